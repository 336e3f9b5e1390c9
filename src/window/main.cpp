/*
 * Turns on high-DPI scaling before the application object exists, then shows the window and runs
 * the event loop.
 */
#include "highdpiscaling.h"
#include "mainwindow.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    enableHighDpiScaling();
    QApplication application(argc, argv);
    MainWindow window;
    window.show();
    return application.exec();
}
