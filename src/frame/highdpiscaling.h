#ifndef TARVELO_HIGHDPISCALING_H
#define TARVELO_HIGHDPISCALING_H

// Qt 5 scales the window with the screen's pixel density only when asked,
// Qt 6 always does: asks for it on Qt 5, as the launchers do, so that the
// program started directly looks the same on a high-density screen. A
// person's own QT_ENABLE_HIGHDPI_SCALING=0 still turns it off. Must run
// before the application object is made.
void enableHighDpiScaling();

#endif // TARVELO_HIGHDPISCALING_H
