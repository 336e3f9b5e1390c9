#ifndef TARVELO_PLOTCURSOR_H
#define TARVELO_PLOTCURSOR_H

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QVector>

#include <functional>

class QCPAbstractPlottable;
class QCPItemStraightLine;
class QCPLayer;
class QCustomPlot;
class ReadoutText;

// The cursor readout over the response curves. While the plot holds curves
// and the pointer rests over its axis rect with no button pressed, a vertical
// line marks the sweep point nearest the pointer, and beside it a column of
// texts reads that point's frequency and each enabled channel's reading, in
// the colour of the channel's curve.
//
// Line and texts live on a buffered layer of their own, made when the pointer
// first comes over the curves: a pointer move redraws only that layer, and
// the window repaints only where the readout stood before and stands now.
// For those repaints to be cheap, the plot's white ground is painted by a
// plain fill (PlotPaint) rather than by the plot itself. Each line of the
// readout is a ReadoutText, a text item cheaper to draw.
//
// A full redraw of the plot (a refresh tick, a drag, a zoom, a resize) reads
// the point under the pointer again from the curves it is about to draw, so
// the readout follows the data as it fills in.
class PlotCursor : public QObject
{
    Q_OBJECT

public:
    // Tells whether a channel (0..3) is measured; its graph is graph(channel).
    using ChannelFilter = std::function<bool(int channel)>;

    // How a channel's reading at a point of its graph is written; by default
    // the value as readingText writes it.
    using ValueText = std::function<QString(int channel, int point, double value)>;

    // The plottable that draws a channel's curve (a graph or a curve
    // plottable, its points in rising frequency); null for none. By default
    // the channel's graph, while the plot holds it.
    using CurveLookup = std::function<const QCPAbstractPlottable *(int channel)>;

    // A child of the plot. `channelNames` name the channels in the readout.
    PlotCursor(QCustomPlot *plot, const QStringList &channelNames, ChannelFilter channelEnabled);

    void setValueText(ValueText text);
    // Where the channels' curves are, and which of them the readout reads:
    // the sweep's graphs while it runs, the kept curves after it.
    void setCurves(CurveLookup curves, ChannelFilter channelShown);

    // Hides the readout until the pointer moves over the curves again. Only
    // the cursor's layer is redrawn: the rest of the picture stays as it is.
    void hide();

    // The name of the cursor's layer, the topmost of the plot.
    static QString layerName();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void shareOverlayBuffer();
    bool haveItems();
    void createItems();
    bool isShown() const;
    void pointerMoved(const QPoint &position, bool buttonPressed);
    void refresh();
    void showPoint(int point, const QCPAbstractPlottable &reference);
    void measureReadoutWidth();
    void arrangeBeside(bool leftOfLine);
    const QCPAbstractPlottable *referenceCurve() const;
    void setShown(bool shown);
    void redrawLayer();
    QVector<QRect> readoutRects() const;

    QCustomPlot *plot;
    // Made when the pointer first comes over the curves; null until then, and
    // once the plot has begun to destroy its layers and items.
    QPointer<QCPLayer> layer;
    bool itemsMade = false;
    QCPItemStraightLine *line = nullptr;
    QVector<ReadoutText *> texts; // the frequency, then one per channel
    double rowHeight = 0.0;       // of a text with its padding, in pixels
    double readoutWidth = 0.0;    // of the widest text in use with its padding, in pixels
    bool readoutLeftOfLine = false;
    QStringList channelNames;
    ChannelFilter channelEnabled;
    ValueText valueText;
    CurveLookup curveOf;

    QPoint pointer;
    bool pointerOver = false; // over the axis rect, no button pressed
    int shownPoint = -1;      // index into the reference curve's points; -1 hidden
    int rows = 0;             // texts in use: the frequency and the enabled channels
    // Where the layer's picture, as last drawn, covers the plot, in pixels.
    QVector<QRect> drawnRects;
    int fullRedraws = 0; // of the whole plot so far
};

#endif // TARVELO_PLOTCURSOR_H
