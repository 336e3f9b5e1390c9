/*
 * Reads response points from two kinds of plottable through one template. withPoints finds the
 * concrete type by cast and hands its container to a generic lambda, so each accessor is written
 * once for both; another kind gets the fallback value. Nothing is cached: each call reads the
 * plottable's current container.
 */
#include "plottablepoints.h"

#include <qcustomplot.h>

#include <algorithm>

namespace {

// Calls `use` with the plottable's data container; `none` when it has no
// container of response points.
template <typename Use, typename Result>
Result withPoints(const QCPAbstractPlottable &plottable, Use use, Result none)
{
    if (const auto *graph = qobject_cast<const QCPGraph *>(&plottable))
        return use(*graph->data());
    if (const auto *curve = qobject_cast<const QCPCurve *>(&plottable))
        return use(*curve->data());
    return none;
}

// The container's keys rise with its order (a curve's points are stored by
// index, and the program gives them in rising frequency).
template <typename Container> int nearestIn(const Container &points, double key)
{
    if (points.isEmpty())
        return -1;
    const auto begin = points.constBegin();
    const auto above =
        std::lower_bound(begin, points.constEnd(), key,
                         [](const auto &point, double wanted) { return point.key < wanted; });
    // Past the last key the last point is nearest. This test comes before `above` is read, since
    // the end iterator stands for no point.
    if (above == points.constEnd())
        return points.size() - 1;
    if (above == begin)
        return 0;
    const auto below = above - 1;
    // Between keys 10 and 20, a wanted 15 gives 5 <= 5 and takes the lower; 16 gives 6 <= 4,
    // false, and takes the upper.
    return int((key - below->key <= above->key - key ? below : above) - begin);
}

} // namespace

namespace PlottablePoints {

int count(const QCPAbstractPlottable &plottable)
{
    return withPoints(
        plottable, [](const auto &points) { return points.size(); }, 0);
}

double key(const QCPAbstractPlottable &plottable, int point)
{
    // The index is the caller's to keep within 0 and count() - 1.
    return withPoints(
        plottable, [point](const auto &points) { return points.at(point)->key; }, 0.0);
}

double value(const QCPAbstractPlottable &plottable, int point)
{
    return withPoints(
        plottable, [point](const auto &points) { return points.at(point)->value; }, 0.0);
}

int nearest(const QCPAbstractPlottable &plottable, double key)
{
    return withPoints(
        plottable, [key](const auto &points) { return nearestIn(points, key); }, -1);
}

void forEach(const QCPAbstractPlottable &plottable,
             const std::function<void(double key, double value)> &visit)
{
    withPoints(
        plottable,
        [&visit](const auto &points) {
            for (auto it = points.constBegin(); it != points.constEnd(); ++it)
                visit(it->key, it->value);
            // withPoints has to return something; this 0 is dropped.
            return 0;
        },
        0);
}

} // namespace PlottablePoints
