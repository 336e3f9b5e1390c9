/*
 * Fits the plot's x and y axes to the data of its visible plottables. Both fits unite the ranges
 * the plottables report, widen the union by a margin and set it on the axis; with no usable data
 * they return false and leave the axis as it was. On a logarithmic axis only positive data counts,
 * which the margin's ratio relies on. Nothing here replots, so a new range shows at the next
 * replot.
 */
#include "plotfit.h"

#include <qcustomplot.h>

#include <cmath>

namespace {

// Of the span, on each side.
constexpr double marginShare = 0.03;

// Writes *range only once a plottable qualifies, so on false it still holds what the caller put
// there.
template <typename Measure> bool unitedRange(QCustomPlot &plot, Measure measure, QCPRange *range)
{
    bool any = false;
    for (int i = 0; i < plot.plottableCount(); ++i) {
        const QCPAbstractPlottable *plottable = plot.plottable(i);
        // A plottable on other axes is scaled by those, so its bounds mean nothing for this fit.
        if (!plottable->visible() || plottable->keyAxis() != plot.xAxis ||
            plottable->valueAxis() != plot.yAxis)
            continue;
        bool found = false;
        const QCPRange part = measure(*plottable, found);
        // One NaN or infinite bound would spoil the whole union.
        if (!found || !std::isfinite(part.lower) || !std::isfinite(part.upper))
            continue;
        *range =
            any ? QCPRange(std::min(range->lower, part.lower), std::max(range->upper, part.upper))
                : part;
        any = true;
    }
    return any;
}

QCPRange withMargin(const QCPRange &range, bool logarithmic)
{
    if (logarithmic) {
        // A factor gives equal room at both ends on a logarithmic scale: 10..1000 has the ratio
        // 100, so the factor is about 1.15 and the result about 8.7..1148. A single value has the
        // ratio 1, which would add no room, hence the fixed 1.05.
        const double factor =
            range.upper > range.lower ? std::pow(range.upper / range.lower, marginShare) : 1.05;
        return QCPRange(range.lower / factor, range.upper * factor);
    }
    // The span -40..0 gains 1.2 on each side. A flat curve has no span, so its level sets the
    // margin: 100 gives 95..105, and 0 gives -1..1 through the minimum of 1.
    const double margin = range.size() > 0.0 ? range.size() * marginShare
                                             : std::max(1.0, std::fabs(range.lower) * 0.05);
    return QCPRange(range.lower - margin, range.upper + margin);
}

bool isLogarithmic(const QCPAxis *axis)
{
    return axis->scaleType() == QCPAxis::stLogarithmic;
}

} // namespace

namespace PlotFit {

bool shownValueRange(QCustomPlot &plot, QCPRange *range)
{
    const QCP::SignDomain domain = isLogarithmic(plot.yAxis) ? QCP::sdPositive : QCP::sdBoth;
    return unitedRange(
        plot,
        [domain](const QCPAbstractPlottable &plottable, bool &found) {
            // No key range is passed, so points outside the x axis's present range count too.
            return plottable.getValueRange(found, domain);
        },
        range);
}

bool fitFrequencyAxis(QCustomPlot &plot)
{
    const bool logarithmic = isLogarithmic(plot.xAxis);
    const QCP::SignDomain domain = logarithmic ? QCP::sdPositive : QCP::sdBoth;
    QCPRange range;
    if (!unitedRange(
            plot,
            [domain](const QCPAbstractPlottable &plottable, bool &found) {
                return plottable.getKeyRange(found, domain);
            },
            &range))
        return false;
    plot.xAxis->setRange(withMargin(range, logarithmic));
    return true;
}

bool fitValueAxis(QCustomPlot &plot)
{
    QCPRange range;
    if (!shownValueRange(plot, &range))
        return false;
    plot.yAxis->setRange(withMargin(range, isLogarithmic(plot.yAxis)));
    return true;
}

} // namespace PlotFit
