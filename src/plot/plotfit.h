#ifndef TARVELO_PLOTFIT_H
#define TARVELO_PLOTFIT_H

class QCPRange;
class QCustomPlot;

// Fits the plot's axes to the curves it shows: every visible plottable on
// its two main axes (the sweep's graphs, the kept sweep, the references),
// with the values as drawn (readings or dB; gaps left out). On a logarithmic
// frequency axis only the frequencies above 0 count. A small margin keeps the
// curves off the edges.
namespace PlotFit {

// The range of the shown values; false when no curve shows any.
bool shownValueRange(QCustomPlot &plot, QCPRange *range);

// Each fits its axis and returns false, leaving it as it was, when there is
// nothing to fit to.
bool fitFrequencyAxis(QCustomPlot &plot);
bool fitValueAxis(QCustomPlot &plot);

} // namespace PlotFit

#endif // TARVELO_PLOTFIT_H
