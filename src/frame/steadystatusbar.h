#ifndef TARVELO_STEADYSTATUSBAR_H
#define TARVELO_STEADYSTATUSBAR_H

class QLabel;

// Gives the sweep's frequency label a fixed size, as wide as the widest text
// a refresh tick writes in it ("  Freq kHz: " and up to eight characters of
// the number, "  "), so that from START to STOP the status bar keeps its
// widgets in place whatever the frequency: a new text repaints only the
// label, where a label of changing width would lay out and repaint the whole
// status bar at every tick.
void keepFrequencyLabelSteady(QLabel &freqLabel);

#endif // TARVELO_STEADYSTATUSBAR_H
