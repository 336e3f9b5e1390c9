#include "plotground.h"

#include <QPaintEvent>
#include <QPainter>
#include <qcustomplot.h>

PlotGround::PlotGround(QCustomPlot *plot) : QObject(plot), plot(plot)
{
    setObjectName(QStringLiteral("plotGround"));
    plot->setBackground(QBrush(Qt::NoBrush));
    plot->installEventFilter(this);
}

bool PlotGround::eventFilter(QObject *watched, QEvent *event)
{
    // The plot tells Qt that it paints every pixel of its paint events, so
    // Qt puts nothing under them; without a brush of its own, the plot leaves
    // its ground to this fill. The paint event's region clips it.
    if (watched == plot && event->type() == QEvent::Paint) {
        QPainter painter(plot);
        painter.fillRect(static_cast<QPaintEvent *>(event)->rect(), Qt::white);
    }
    return QObject::eventFilter(watched, event);
}
