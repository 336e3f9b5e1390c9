#include "plotcursor.h"

#include "layerredraw.h"
#include "measurementtext.h"
#include "plotpaint.h"
#include "plottablepoints.h"
#include "readouttext.h"

#include <QEvent>
#include <QMouseEvent>
#include <qcustomplot.h>

#include <algorithm>

namespace {

// Pixels between the line and the readout beside it, and below the top of
// the axis rect.
constexpr double readoutGap = 4.0;
const QMargins readoutPadding(4, 1, 4, 1);
// Opaque: an opaque box is filled as plain pixels, where a translucent one is
// blended pixel by pixel at every pointer move.
const QColor readoutBackground(Qt::white);
const QColor lineColour(96, 96, 96);
// Pixels around the line and the texts that antialiasing and rounding may touch.
constexpr int paintMargin = 2;

// Drops the repaints a widget asks for while it lives. Unlike
// QWidget::setUpdatesEnabled, it asks for no repaint of the whole widget at
// its end. Leaves a widget whose updates someone else holds as it is.
class HeldRepaints
{
public:
    explicit HeldRepaints(QWidget *widget) : widget(widget), holding(widget->updatesEnabled())
    {
        if (holding)
            widget->setAttribute(Qt::WA_UpdatesDisabled, true);
    }
    ~HeldRepaints()
    {
        if (holding)
            widget->setAttribute(Qt::WA_UpdatesDisabled, false);
    }
    HeldRepaints(const HeldRepaints &) = delete;
    HeldRepaints &operator=(const HeldRepaints &) = delete;

private:
    QWidget *widget;
    bool holding;
};

// The readout's texts are digits, Latin letters and spaces, which read as
// well without the cosmetic shaping (kerning, ligatures) a font may offer.
// Without it they cost far less to lay out, which they are at every move.
QFont readoutFont(QFont font)
{
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

} // namespace

PlotCursor::PlotCursor(QCustomPlot *plot, const QStringList &channelNames,
                       ChannelFilter channelEnabled)
    : QObject(plot), plot(plot), channelNames(channelNames),
      channelEnabled(std::move(channelEnabled)),
      valueText([](int, int, double value) { return readingText(value); }),
      curveOf([plot](int channel) -> const QCPAbstractPlottable * {
          return channel < plot->graphCount() ? plot->graph(channel) : nullptr;
      })
{
    setObjectName(QStringLiteral("plotCursor"));
    new PlotPaint(plot);
    shareOverlayBuffer();
    // Moves without a button pressed reach the plot only while it tracks the mouse.
    plot->setMouseTracking(true);
    plot->installEventFilter(this);
    // Every full redraw reads the point under the pointer again, once the
    // axes are laid out and before anything is drawn.
    connect(plot, &QCustomPlot::afterLayout, this, [this] { refresh(); });
    connect(plot, &QCustomPlot::afterReplot, this, [this] {
        ++fullRedraws;
        if (layer)
            drawnRects = readoutRects();
    });
}

void PlotCursor::setValueText(ValueText text)
{
    valueText = std::move(text);
}

void PlotCursor::setCurves(CurveLookup curves, ChannelFilter channelShown)
{
    curveOf = std::move(curves);
    channelEnabled = std::move(channelShown);
}

QString PlotCursor::layerName()
{
    return QStringLiteral("cursor");
}

// The overlay layer holds only the selection rectangle, which this plot never
// draws. As a buffer of its own it would be cleared at every full redraw and
// blended into every repaint for nothing; as a logical layer it shares the
// buffer of the layers under it.
void PlotCursor::shareOverlayBuffer()
{
    if (QCPLayer *overlay = plot->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
}

// The line, the texts and their layer are made when the pointer first comes
// over the curves: a window that is never hovered, and every window until it
// is, draws and blends no buffer for them (the start-up's first frame among
// them).
bool PlotCursor::haveItems()
{
    if (itemsMade)
        return !layer.isNull();
    if (!pointerOver || !referenceCurve())
        return false;
    createItems();
    itemsMade = true;
    return true;
}

void PlotCursor::createItems()
{
    plot->addLayer(layerName(), plot->layer(plot->layerCount() - 1), QCustomPlot::limAbove);
    layer = plot->layer(layerName());
    layer->setMode(QCPLayer::lmBuffered);

    line = new QCPItemStraightLine(plot);
    line->setLayer(layer);
    line->setSelectable(false);
    line->setPen(QPen(lineColour, 0, Qt::DashLine));
    // One crisp column of pixels, drawn at every pointer move: cheaper than
    // an antialiased line smeared over two columns, and easier to read.
    line->setAntialiased(false);
    // Vertical: at the point's frequency, from the top of the axis rect to its bottom.
    for (QCPItemPosition *end : {line->point1, line->point2}) {
        end->setTypeX(QCPItemPosition::ptPlotCoords);
        end->setTypeY(QCPItemPosition::ptAxisRectRatio);
        end->setAxes(plot->xAxis, plot->yAxis);
        end->setAxisRect(plot->axisRect());
    }
    line->point1->setCoords(0.0, 0.0);
    line->point2->setCoords(0.0, 1.0);

    // The frequency, then one row per channel, beside the top of the line
    // (arrangeBeside picks the side).
    for (int row = 0; row <= channelNames.size(); ++row) {
        auto *text = new ReadoutText(plot);
        text->setLayer(layer);
        text->setSelectable(false);
        text->setPadding(readoutPadding);
        text->setBrush(readoutBackground);
        text->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Without antialiasing the box is filled as whole pixels, at a fraction
        // of the cost of an antialiased fill; the letters keep their own
        // (text) antialiasing.
        text->setAntialiased(false);
        text->setFont(readoutFont(text->font()));
        text->position->setType(QCPItemPosition::ptAbsolute);
        text->position->setParentAnchor(line->point1);
        texts.append(text);
    }
    rowHeight = texts[0]->boxSize().height();
    arrangeBeside(false);
    setShown(false);
}

bool PlotCursor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != plot || (itemsMade && !layer))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        pointerMoved(mouse->pos(), mouse->buttons() != Qt::NoButton);
        break;
    }
    // A press begins a drag, a selection or the context menu: the readout
    // steps aside until the pointer moves freely again.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Leave:
        hide();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void PlotCursor::pointerMoved(const QPoint &position, bool buttonPressed)
{
    pointer = position;
    pointerOver = !buttonPressed && plot->axisRect()->rect().contains(position);
    if (!haveItems())
        return;
    const int before = shownPoint;
    refresh();
    if (shownPoint != before)
        redrawLayer();
}

void PlotCursor::hide()
{
    pointerOver = false;
    if (!isShown() || !layer)
        return;
    refresh();
    redrawLayer();
}

bool PlotCursor::isShown() const
{
    return shownPoint >= 0;
}

// The curve whose points the cursor snaps to: that of the first shown
// channel (a disabled channel's graph may still hold the points of an earlier
// frequency range), else the first there is. Null while the plot holds no
// curves.
const QCPAbstractPlottable *PlotCursor::referenceCurve() const
{
    const QCPAbstractPlottable *first = nullptr;
    for (int ch = 0; ch < channelNames.size(); ++ch) {
        const QCPAbstractPlottable *curve = curveOf(ch);
        if (curve && channelEnabled(ch))
            return curve;
        if (!first)
            first = curve;
    }
    return first;
}

void PlotCursor::refresh()
{
    if (!layer)
        return;
    const QCPAbstractPlottable *reference = pointerOver ? referenceCurve() : nullptr;
    const int point =
        reference ? PlottablePoints::nearest(*reference, plot->xAxis->pixelToCoord(pointer.x()))
                  : -1;
    if (point >= 0)
        showPoint(point, *reference);
    shownPoint = point;
    setShown(point >= 0);
}

// Moves the line to the point and writes the readout: the frequency, then
// the enabled channels' readings as their curves show them.
void PlotCursor::showPoint(int point, const QCPAbstractPlottable &reference)
{
    const double hz = PlottablePoints::key(reference, point);
    line->point1->setCoords(hz, 0.0);
    line->point2->setCoords(hz, 1.0);
    texts[0]->setText(kilohertzText(hz));
    rows = 1;
    for (int ch = 0; ch < channelNames.size(); ++ch) {
        const QCPAbstractPlottable *curve = curveOf(ch);
        if (!curve || !channelEnabled(ch) || point >= PlottablePoints::count(*curve))
            continue;
        ReadoutText *text = texts[rows++];
        const QString label = channelNames[ch] + QLatin1Char(' ');
        text->setLabel(label);
        text->setText(label + valueText(ch, point, PlottablePoints::value(*curve, point)));
        text->setColor(curve->pen().color());
    }
    measureReadoutWidth();
    // Beside the line, on the side with more room.
    const double linePixel = plot->xAxis->coordToPixel(hz);
    arrangeBeside(linePixel > plot->axisRect()->rect().center().x());
}

// The width of the widest box in use: what a repaint of the readout's place
// must cover. The items' anchors would tell it too, but they lay their texts
// out again for every corner asked for.
void PlotCursor::measureReadoutWidth()
{
    readoutWidth = 0.0;
    for (int row = 0; row < rows; ++row)
        readoutWidth = std::max(readoutWidth, texts[row]->boxSize().width());
}

// The rows stand one under the other, each placed from the top of the line
// rather than hung from the row above: an anchor of a text item measures its
// text, and a chain of them would measure every row above again.
void PlotCursor::arrangeBeside(bool leftOfLine)
{
    readoutLeftOfLine = leftOfLine;
    const Qt::Alignment side = leftOfLine ? Qt::AlignRight : Qt::AlignLeft;
    for (int row = 0; row < texts.size(); ++row) {
        texts[row]->setPositionAlignment(side | Qt::AlignTop);
        texts[row]->position->setCoords(leftOfLine ? -readoutGap : readoutGap,
                                        readoutGap + row * rowHeight);
    }
}

void PlotCursor::setShown(bool shown)
{
    line->setVisible(shown);
    for (int row = 0; row < texts.size(); ++row)
        texts[row]->setVisible(shown && row < rows);
}

// Redraws the layer's buffer where the readout stood and now stands, then
// repaints the plot only there: blending all the plot's buffers over the
// whole widget would cost a good part of a full redraw. The places are
// repainted in one paint event, rectangle by rectangle (PlotPaint).
void PlotCursor::redrawLayer()
{
    if (!layer)
        return;
    const QVector<QRect> before = drawnRects;
    const int fullRedrawsBefore = fullRedraws;
    if (!redrawLayerWithin(*layer, before)) {
        // The layer asks for a repaint of the whole plot.
        const HeldRepaints held(plot);
        layer->replot();
    }
    // A layer whose buffer is out of date (after a resize, say) has the whole
    // plot redrawn instead, and that is to be repainted whole.
    if (fullRedraws != fullRedrawsBefore) {
        plot->update();
        return;
    }
    drawnRects = readoutRects();
    QRegion places;
    for (const QRect &rect : before + drawnRects)
        places += rect;
    plot->repaint(places);
}

// Where the shown line and texts cover the plot: the texts with the line
// beside them, and the line below them, down the axis rect.
QVector<QRect> PlotCursor::readoutRects() const
{
    if (!isShown())
        return {};
    const QMargins margin(paintMargin, paintMargin, paintMargin, paintMargin);
    const QRect axes = plot->axisRect()->rect();
    const QPointF top = line->point1->pixelPosition();
    const QRect lineColumn =
        QRectF(top.x() - 0.5, axes.top(), 1.0, axes.height()).toAlignedRect() + margin;
    const double textsLeft =
        readoutLeftOfLine ? top.x() - readoutGap - readoutWidth : top.x() + readoutGap;
    const QRect textColumn =
        QRectF(textsLeft, top.y() + readoutGap, readoutWidth, rows * rowHeight).toAlignedRect() +
        margin;
    QRect lineBeside = lineColumn;
    lineBeside.setBottom(std::min(textColumn.bottom(), lineColumn.bottom()));
    QRect lineBelow = lineColumn;
    lineBelow.setTop(lineBeside.bottom() + 1);
    QVector<QRect> rects{textColumn | lineBeside};
    if (!lineBelow.isEmpty())
        rects.append(lineBelow);
    return rects;
}
