#include "readouttext.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace {

// Room left of the label's first letter in its picture, for a letter that
// reaches left of where it stands.
constexpr int pictureMargin = 2;

} // namespace

ReadoutText::ReadoutText(QCustomPlot *plot) : QCPItemText(plot) {}

void ReadoutText::setLabel(const QString &newLabel)
{
    if (newLabel == label)
        return;
    label = newLabel;
    picture = QImage();
}

// The label in the text's font and colour on a clear ground, its baseline
// at the font's ascent, at the pixel ratio of the device drawn on; measures
// its advance too.
const QImage &ReadoutText::labelPicture(qreal pixelRatio) const
{
    const QFont font = mainFont();
    const QColor colour = mainColor();
    if (!picture.isNull() && picture.devicePixelRatio() == pixelRatio && font == pictureFont &&
        colour == pictureColour)
        return picture;
    const QFontMetricsF metrics(font);
    labelAdvance = metrics.horizontalAdvance(label);
    const QSizeF size(pictureMargin + std::ceil(labelAdvance) + pictureMargin,
                      std::ceil(metrics.height()));
    picture = QImage((size * pixelRatio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(pixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(pictureMargin, metrics.ascent()), label);
    pictureFont = font;
    pictureColour = colour;
    return picture;
}

QSizeF ReadoutText::boxSize() const
{
    const QFont font = mainFont();
    const QFontMetricsF metrics(font);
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
    const QFontMetricsF metrics(font);
    const QMargins pad = padding();
    QPointF textAt(topLeft.x() + pad.left(), topLeft.y() + pad.top());
    QString rest = text();
    // Only into pixels: a PDF keeps its texts as text.
    const bool intoPixels = painter->paintEngine()->type() == QPaintEngine::Raster;
    if (intoPixels && !label.isEmpty() && rest.startsWith(label)) {
        painter->drawImage(textAt - QPointF(pictureMargin, 0),
                           labelPicture(painter->device()->devicePixelRatioF()));
        textAt.rx() += labelAdvance;
        rest.remove(0, label.size());
    }
    painter->setFont(font);
    painter->setPen(mainColor());
    painter->drawText(textAt + QPointF(0, metrics.ascent()), rest);
}
