#ifndef TARVELO_LAYERREDRAW_H
#define TARVELO_LAYERREDRAW_H

#include <QRect>
#include <QVector>

class QCPLayer;

// Redraws a buffered layer whose items moved, clearing its buffer only where
// they stood (`stale`, in the plot's pixels) rather than over the whole plot,
// as QCPLayer::replot does: that clear writes every pixel of the plot, and
// costs a good part of a redraw of a few small items. Nothing is repainted;
// the caller repaints what changed.
//
// Returns false, and draws nothing, when only a full redraw of the plot will
// do (the plot's buffers wait for one) or the layer has no buffer of its own.
// Everything the layer drew before must lie within `stale`.
bool redrawLayerWithin(QCPLayer &layer, const QVector<QRect> &stale);

#endif // TARVELO_LAYERREDRAW_H
