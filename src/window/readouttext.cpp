/*
 * Draws a plain one-line text item with a direct rectangle fill and a single text call, and leaves
 * the other forms to QCPItemText. The box comes from boxSize(), which keeps the last measured
 * width together with its text and font, so repeated paints of the same text skip the measuring.
 */
#include "readouttext.h"

#include <QFontMetricsF>

#include <cmath>

ReadoutText::ReadoutText(QCustomPlot *plot) : QCPItemText(plot) {}

QSizeF ReadoutText::boxSize() const
{
    const QFont font = mainFont();
    const QFontMetricsF metrics(font);
    // Only the width is cached, as it alone depends on the text; a change of font must also renew
    // it.
    if (text() != measuredText || font != measuredFont) {
        measuredText = text();
        measuredFont = font;
        measuredAdvance = metrics.horizontalAdvance(measuredText);
    }
    const QMargins pad = padding();
    return QSizeF(std::ceil(measuredAdvance) + pad.left() + pad.right(),
                  std::ceil(metrics.height()) + pad.top() + pad.bottom());
}

void ReadoutText::draw(QCPPainter *painter)
{
    // A turned text, one of several lines or a box with an outline is the
    // base item's to draw.
    if (!qFuzzyIsNull(rotation()) || text().contains(QLatin1Char('\n')) ||
        mainPen().style() != Qt::NoPen) {
        QCPItemText::draw(painter);
        return;
    }
    const QSizeF size = boxSize();
    // Whole pixels, as the base item places its box.
    const QPoint topLeft =
        getTextDrawPoint(position->pixelPosition(), QRectF(QPointF(), size), positionAlignment())
            .toPoint();
    const QRectF box(topLeft, size);
    if (!box.intersects(clipRect()))
        return;
    const QBrush brush = mainBrush();
    if (brush.style() != Qt::NoBrush && brush.color().alpha() != 0)
        painter->fillRect(box, brush);
    const QFont font = mainFont();
    painter->setFont(font);
    painter->setPen(mainColor());
    const QMargins pad = padding();
    // drawText() with a point takes the baseline, not the top edge, hence the ascent: a top of 10,
    // padding 2 and ascent 12 put the baseline at 24.
    painter->drawText(
        QPointF(topLeft.x() + pad.left(), topLeft.y() + pad.top() + QFontMetricsF(font).ascent()),
        text());
}
