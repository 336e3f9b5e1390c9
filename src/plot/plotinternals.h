#ifndef TARVELO_PLOTINTERNALS_H
#define TARVELO_PLOTINTERNALS_H

#include <qcustomplot.h>

// Parts of QCustomPlot it keeps protected, which the cursor readout's cheap
// redraws need: the plot's paint buffers and background brush, a layer's
// buffer and its drawing. A class derived for the purpose only lends their
// names; the pointers to members it yields reach them on the plot's own
// objects, which are never cast to a type they are not.
namespace PlotInternals {

struct PlotMembers : QCustomPlot
{
    using QCustomPlot::hasInvalidatedPaintBuffers;
    using QCustomPlot::mBackgroundBrush;
    using QCustomPlot::mPaintBuffers;
};

struct LayerMembers : QCPLayer
{
    using QCPLayer::draw;
    using QCPLayer::mPaintBuffer;
};

using PaintBuffers = QList<QSharedPointer<QCPAbstractPaintBuffer>>;

// The buffers the plot's layers are drawn into, bottom first.
inline const PaintBuffers &paintBuffers(const QCustomPlot &plot)
{
    return plot.*(&PlotMembers::mPaintBuffers);
}

inline const QBrush &backgroundBrush(const QCustomPlot &plot)
{
    return plot.*(&PlotMembers::mBackgroundBrush);
}

// True while a buffer waits for a full redraw (after a resize, a new layer).
inline bool hasInvalidatedPaintBuffers(QCustomPlot &plot)
{
    return (plot.*(&PlotMembers::hasInvalidatedPaintBuffers))();
}

// The buffer a layer is drawn into; null for none.
inline QSharedPointer<QCPAbstractPaintBuffer> layerBuffer(const QCPLayer &layer)
{
    return (layer.*(&LayerMembers::mPaintBuffer)).toStrongRef();
}

// Draws the layer's visible items and plottables, each clipped and
// antialiased as the layer itself draws them.
inline void drawLayer(QCPLayer &layer, QCPPainter *painter)
{
    (layer.*(&LayerMembers::draw))(painter);
}

} // namespace PlotInternals

#endif // TARVELO_PLOTINTERNALS_H
