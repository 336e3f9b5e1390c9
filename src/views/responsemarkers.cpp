#include "responsemarkers.h"

#include "plottablepoints.h"

#include <qcustomplot.h>

#include <cmath>

namespace {

constexpr double symbolSize = 8.0;
const QMargins tagPadding(2, 0, 2, 0);
// Distances from a circle's centre at which a tag is tried, in pixels.
const int tagDistances[] = {6, 12, 20, 32, 48, 68, 92};
// Pixels kept clear around a tag, for the antialiased edges of the lines.
constexpr int tagClearance = 3;
// Pixels between a tag and the edges of the axis rect.
constexpr int edgeClearance = 8;

// Which cells of the axis rect something drawn covers, in cells of a few
// pixels: the curves, the circles and the tags placed so far.
class CoverMap
{
public:
    explicit CoverMap(const QRect &area)
        : area(area), columns(area.width() / cell + 1), rows(area.height() / cell + 1),
          cells(size_t(columns) * size_t(rows), false)
    {}

    // Marks the cells a straight line crosses, within the area.
    void addLine(QPointF from, QPointF to)
    {
        if (!clip(from, to))
            return;
        const QPointF delta = to - from;
        const int steps = int(std::ceil(std::max(std::fabs(delta.x()), std::fabs(delta.y())))) + 1;
        for (int step = 0; step <= steps; ++step)
            mark(from + delta * (double(step) / steps));
    }

    void addRect(const QRect &rect)
    {
        forCells(rect, [this](int column, int row) { cells[index(column, row)] = true; });
    }

    bool isFree(const QRect &rect) const
    {
        bool free = true;
        forCells(rect, [&](int column, int row) { free = free && !cells[index(column, row)]; });
        return free;
    }

private:
    static constexpr int cell = 2;

    size_t index(int column, int row) const
    {
        return size_t(row) * size_t(columns) + size_t(column);
    }

    void mark(const QPointF &point)
    {
        const int column = int(std::floor((point.x() - area.left()) / cell));
        const int row = int(std::floor((point.y() - area.top()) / cell));
        if (column >= 0 && column < columns && row >= 0 && row < rows)
            cells[index(column, row)] = true;
    }

    template <typename Visit> void forCells(const QRect &rect, Visit visit) const
    {
        const int firstColumn = std::max(0, (rect.left() - area.left()) / cell);
        const int lastColumn = std::min(columns - 1, (rect.right() - area.left()) / cell);
        const int firstRow = std::max(0, (rect.top() - area.top()) / cell);
        const int lastRow = std::min(rows - 1, (rect.bottom() - area.top()) / cell);
        for (int row = firstRow; row <= lastRow; ++row)
            for (int column = firstColumn; column <= lastColumn; ++column)
                visit(column, row);
    }

    // Liang-Barsky: the part of the line within the area (widened by a
    // cell); false when none is.
    bool clip(QPointF &from, QPointF &to) const
    {
        const QRectF bounds = QRectF(area).adjusted(-cell, -cell, cell, cell);
        const double dx = to.x() - from.x();
        const double dy = to.y() - from.y();
        double enter = 0.0;
        double leave = 1.0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {from.x() - bounds.left(), bounds.right() - from.x(),
                             from.y() - bounds.top(), bounds.bottom() - from.y()};
        for (int side = 0; side < 4; ++side) {
            if (p[side] == 0.0) {
                if (q[side] < 0.0)
                    return false;
                continue;
            }
            const double t = q[side] / p[side];
            if (p[side] < 0.0)
                enter = std::max(enter, t);
            else
                leave = std::min(leave, t);
        }
        if (enter > leave)
            return false;
        const QPointF start = from;
        from = start + QPointF(dx, dy) * enter;
        to = start + QPointF(dx, dy) * leave;
        return true;
    }

    QRect area;
    int columns;
    int rows;
    std::vector<bool> cells;
};

// Every curve the plot draws on its main axes, as drawn.
void addCurves(QCustomPlot &plot, CoverMap &cover)
{
    for (int i = 0; i < plot.plottableCount(); ++i) {
        const QCPAbstractPlottable *plottable = plot.plottable(i);
        if (!plottable->visible() || plottable->keyAxis() != plot.xAxis)
            continue;
        QPointF last;
        bool haveLast = false;
        PlottablePoints::forEach(*plottable, [&](double key, double value) {
            const QPointF point(plot.xAxis->coordToPixel(key), plot.yAxis->coordToPixel(value));
            const bool drawn = std::isfinite(point.x()) && std::isfinite(point.y());
            if (drawn && haveLast)
                cover.addLine(last, point);
            else if (drawn)
                cover.addLine(point, point);
            last = point;
            haveLast = drawn;
        });
    }
}

// Where a tag of the size stands at the distance from the centre, in one of
// eight directions (0: up right, then up left, down right, down left, up,
// down, right, left).
QRect tagPlace(const QPointF &centre, const QSize &size, int distance, int direction)
{
    static const int dx[8] = {1, -1, 1, -1, 0, 0, 1, -1};
    static const int dy[8] = {-1, -1, 1, 1, -1, 1, 0, 0};
    const double left = dx[direction] > 0   ? centre.x() + distance
                        : dx[direction] < 0 ? centre.x() - distance - size.width()
                                            : centre.x() - size.width() / 2.0;
    const double top = dy[direction] > 0   ? centre.y() + distance
                       : dy[direction] < 0 ? centre.y() - distance - size.height()
                                           : centre.y() - size.height() / 2.0;
    return QRect(QPoint(qRound(left), qRound(top)), size);
}

} // namespace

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
    // Once the axes are laid out, before anything is drawn.
    connect(plot, &QCustomPlot::afterLayout, this, [this] { placeTags(); });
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

    auto *tag = new QCPItemText(plot);
    tag->setLayer(layer);
    tag->setSelectable(false);
    tag->setPadding(tagPadding);
    tag->setFont(plot->font());
    tag->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
    tag->setTextAlignment(Qt::AlignLeft);
    tag->position->setType(QCPItemPosition::ptAbsolute);
    tags.append(tag);
}

void ResponseMarkers::show(const QVector<Marker> &markers)
{
    if (!layer)
        return;
    while (symbols.size() < markers.size())
        addItems();
    shown = 0;
    for (int row = 0; row < symbols.size(); ++row) {
        symbols[row]->setVisible(false);
        tags[row]->setVisible(false);
        if (row >= markers.size())
            continue;
        const Marker &marker = markers[row];
        if (!std::isfinite(marker.value) || !std::isfinite(marker.frequency))
            continue;
        // The markers with a circle first, in the order given.
        QCPItemTracer *symbol = symbols[shown];
        QCPItemText *tag = tags[shown];
        ++shown;
        symbol->position->setCoords(marker.frequency, marker.value);
        symbol->setPen(QPen(marker.colour, 1.5));
        symbol->setVisible(true);
        tag->setText(marker.tag);
        tag->setColor(marker.colour);
    }
    placeTags();
}

void ResponseMarkers::placeTags()
{
    if (!layer || shown == 0)
        return;
    const QRect area = plot->axisRect()->rect();
    if (area.width() <= 0 || area.height() <= 0)
        return;
    CoverMap cover(area);
    addCurves(*plot, cover);
    QVector<QPointF> centres;
    for (int row = 0; row < shown; ++row) {
        const QPointF centre = symbols[row]->position->pixelPosition();
        centres << centre;
        const int reach = int(symbolSize / 2.0) + 2;
        cover.addRect(QRect(centre.toPoint() - QPoint(reach, reach), QSize(2 * reach, 2 * reach)));
    }
    // Clear of the axes' tick marks, which reach into the axis rect.
    const QRect inside =
        area.adjusted(edgeClearance, edgeClearance, -edgeClearance, -edgeClearance);
    const QMargins clearance(tagClearance, tagClearance, tagClearance, tagClearance);
    for (int row = 0; row < shown; ++row) {
        QCPItemText *tag = tags[row];
        const QFontMetrics metrics(tag->font());
        const QSize size =
            metrics.boundingRect(0, 0, 0, 0, Qt::TextDontClip | Qt::AlignLeft, tag->text()).size() +
            QSize(tagPadding.left() + tagPadding.right(), tagPadding.top() + tagPadding.bottom());
        bool placed = false;
        for (const int distance : tagDistances) {
            for (int direction = 0; direction < 8 && !placed; ++direction) {
                const QRect place = tagPlace(centres[row], size, distance, direction);
                if (!inside.contains(place) || !cover.isFree(place + clearance))
                    continue;
                tag->position->setCoords(place.topLeft());
                cover.addRect(place + clearance);
                placed = true;
            }
            if (placed)
                break;
        }
        tag->setVisible(placed);
    }
}
