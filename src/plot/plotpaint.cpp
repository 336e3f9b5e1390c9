#include "plotpaint.h"

#include "plotinternals.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

const QColor groundColour(Qt::white);

} // namespace

PlotPaint::PlotPaint(QCustomPlot *plot) : QObject(plot), plot(plot)
{
    setObjectName(QStringLiteral("plotPaint"));
    plot->setBackground(QBrush(Qt::NoBrush));
    plot->installEventFilter(this);
}

bool PlotPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != plot || event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    const auto &paint = *static_cast<QPaintEvent *>(event);
    if (paintsRectByRect(paint)) {
        paintRectByRect(paint);
        return true;
    }
    // The plot tells Qt that it paints every pixel of its paint events, so
    // Qt puts nothing under them; without a brush of its own, the plot leaves
    // its ground to this fill. The paint event's region clips it.
    QPainter painter(plot);
    painter.fillRect(paint.rect(), groundColour);
    return QObject::eventFilter(watched, event);
}

// Only what the plot's own paint would do the same way: blend its buffers,
// with no background picture or brush of its own, and buffers made for the
// screen's pixel ratio (at another, the plot's paint makes new ones).
bool PlotPaint::paintsRectByRect(const QPaintEvent &event) const
{
    return event.region().rectCount() > 1 && plot->background().isNull() &&
           PlotInternals::backgroundBrush(*plot).style() == Qt::NoBrush &&
           qFuzzyCompare(plot->bufferDevicePixelRatio(), plot->devicePixelRatioF());
}

// Each rectangle alone is a plain clip, within which a buffer is copied as a
// block of pixels.
void PlotPaint::paintRectByRect(const QPaintEvent &event)
{
    QCPPainter painter(plot);
    if (!painter.isActive())
        return;
    const PlotInternals::PaintBuffers &buffers = PlotInternals::paintBuffers(*plot);
    for (const QRect &rect : event.region()) {
        painter.setClipRect(rect);
        painter.fillRect(rect, groundColour);
        for (const auto &buffer : buffers)
            buffer->draw(&painter);
    }
}
