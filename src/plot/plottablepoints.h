#ifndef TARVELO_PLOTTABLEPOINTS_H
#define TARVELO_PLOTTABLEPOINTS_H

#include <functional>

class QCPAbstractPlottable;

// The points of a response curve, whether a graph draws it (the running
// sweep) or a curve plottable (the sweep kept after STOP, a reference). Both
// hold their points in rising frequency; a point is found by its index.
// Any other plottable holds no points here.
namespace PlottablePoints {

int count(const QCPAbstractPlottable &plottable);
double key(const QCPAbstractPlottable &plottable, int point);
double value(const QCPAbstractPlottable &plottable, int point);

// The index of the point whose key is nearest `key` (the lower one of two
// at the same distance); -1 for no points.
int nearest(const QCPAbstractPlottable &plottable, double key);

// Calls `visit` with each point's key and value, in order.
void forEach(const QCPAbstractPlottable &plottable,
             const std::function<void(double key, double value)> &visit);

} // namespace PlottablePoints

#endif // TARVELO_PLOTTABLEPOINTS_H
