#include "responsemarkers.h"

#include "responsetext.h"

#include <qcustomplot.h>

#include <cmath>

namespace {

constexpr double labelGap = 4.0;
const QMargins labelPadding(4, 1, 4, 1);
const QColor labelBackground(255, 255, 255, 208);
constexpr double symbolSize = 8.0;
// The labels are long: a little smaller than the plot's other texts.
constexpr double labelFontScale = 0.85;

QFont labelFont(QFont font)
{
    if (font.pointSizeF() > 0.0)
        font.setPointSizeF(font.pointSizeF() * labelFontScale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * labelFontScale));
    return font;
}

QString edgeText(const ResponseMaths::BandEdge &edge, bool withUnit)
{
    if (!edge.inSweep)
        return QStringLiteral("beyond sweep");
    return withUnit ? kilohertzText(edge.frequency)
                    : QString::number(edge.frequency / 1000.0, 'f', 3);
}

} // namespace

QString peakMarkerText(const QString &channelName, const ResponseMaths::PeakMarker &peak,
                       const QString &valueText)
{
    const QString separator = QStringLiteral(" \u00b7 ");
    QString text = channelName + QStringLiteral(" peak ") + kilohertzText(peak.frequency) +
                   QLatin1Char(' ') + valueText + separator;
    if (!peak.hasBand)
        return text + QStringLiteral("no \u22123 dB band");
    // "620.110–681.240 kHz" when both sides are in the sweep.
    const bool bothInSweep = peak.lower.inSweep && peak.upper.inSweep;
    text += QStringLiteral("\u22123 dB ") + edgeText(peak.lower, !bothInSweep) +
            QStringLiteral("\u2013") + edgeText(peak.upper, true);
    if (peak.hasBandwidth()) {
        text += separator + QStringLiteral("BW ") + kilohertzText(peak.bandwidth()) + separator +
                QStringLiteral("Q ") + QString::number(peak.q(), 'f', 2);
    }
    return text;
}

QString minimumMarkerText(const QString &channelName, const ResponseMaths::MinimumMarker &minimum,
                          const QString &valueText)
{
    QString text = channelName + QStringLiteral(" minimum ") + kilohertzText(minimum.frequency) +
                   QLatin1Char(' ') + valueText;
    if (std::isfinite(minimum.depth))
        text += QStringLiteral(" \u00b7 depth ") + decibelText(minimum.depth);
    return text;
}

ResponseMarkers::ResponseMarkers(QCustomPlot *plot) : QObject(plot), plot(plot)
{
    setObjectName(QStringLiteral("responseMarkers"));
    // Over the curves, under the cursor's readout when there is one.
    QCPLayer *top = plot->layer(plot->layerCount() - 1);
    QCPLayer *cursor = plot->layer(QStringLiteral("cursor"));
    if (cursor)
        plot->addLayer(layerName(), cursor, QCustomPlot::limBelow);
    else
        plot->addLayer(layerName(), top, QCustomPlot::limAbove);
    layer = plot->layer(layerName());

    origin = new QCPItemTracer(plot);
    origin->setLayer(layer);
    origin->setSelectable(false);
    origin->setVisible(false);
    origin->setStyle(QCPItemTracer::tsNone);
    origin->position->setType(QCPItemPosition::ptAxisRectRatio);
    origin->position->setAxisRect(plot->axisRect());
    origin->position->setCoords(0.0, 0.0);
}

QString ResponseMarkers::layerName()
{
    return QStringLiteral("markers");
}

void ResponseMarkers::addItems()
{
    auto *symbol = new QCPItemTracer(plot);
    symbol->setLayer(layer);
    symbol->setSelectable(false);
    symbol->setStyle(QCPItemTracer::tsCircle);
    symbol->setSize(symbolSize);
    symbol->position->setType(QCPItemPosition::ptPlotCoords);
    symbol->position->setAxes(plot->xAxis, plot->yAxis);
    symbols.append(symbol);

    auto *label = new QCPItemText(plot);
    label->setLayer(layer);
    label->setSelectable(false);
    label->setPadding(labelPadding);
    label->setFont(labelFont(plot->font()));
    label->setBrush(labelBackground);
    label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextAlignment(Qt::AlignLeft);
    label->position->setType(QCPItemPosition::ptAbsolute);
    label->position->setParentAnchor(origin->position);
    labels.append(label);
}

void ResponseMarkers::show(const QVector<Marker> &markers)
{
    if (!layer)
        return;
    while (labels.size() < markers.size())
        addItems();
    double top = labelGap;
    for (int row = 0; row < labels.size(); ++row) {
        const bool used = row < markers.size();
        labels[row]->setVisible(used);
        symbols[row]->setVisible(false);
        if (!used)
            continue;
        const Marker &marker = markers[row];
        labels[row]->setText(marker.text);
        labels[row]->setColor(marker.colour);
        // Each label right under the one before, as tall as its own text's box:
        // a glyph from a fallback font can make a line taller than the font's.
        labels[row]->position->setCoords(labelGap, top);
        top += labels[row]->bottom->pixelPosition().y() - labels[row]->top->pixelPosition().y();
        if (std::isfinite(marker.value) && std::isfinite(marker.frequency)) {
            symbols[row]->position->setCoords(marker.frequency, marker.value);
            symbols[row]->setPen(QPen(marker.colour, 1.5));
            symbols[row]->setVisible(true);
        }
    }
}
