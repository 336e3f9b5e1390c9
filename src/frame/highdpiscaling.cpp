/*
 * Sets Qt 5's scaling attribute; does nothing when built with Qt 6.
 */
#include "highdpiscaling.h"

#include <QCoreApplication>

void enableHighDpiScaling()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#endif
}
