/*
 * Turns response curves, held as parallel frequency and value vectors, into decibels, ratios and
 * peak and minimum markers, and tells which points of a running sweep count as measured. NaN
 * stands for a missing result: helpers that cannot compute a number return it and the searches
 * step over it, so gaps pass from one function to the next. The peak search finds the highest
 * point first and then walks outwards on both sides for the band edges, from which the marker
 * derives bandwidth and Q. The curve functions keep no state; the coverage class holds just the
 * last position it was given.
 */
#include "responsemaths.h"

#include <algorithm>
#include <cmath>

namespace ResponseMaths {

namespace {

bool isPositive(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// The frequency where the straight line from (nearFrequency, nearValue),
// above the threshold, to (farFrequency, farValue), at or below it, meets
// the threshold.
double crossing(double threshold, double nearFrequency, double nearValue, double farFrequency,
                double farValue)
{
    // The near value is above the threshold and the far one is not, so the divisor is above 0.
    // With threshold 7, (1000 Hz, 9) and (2000 Hz, 5) the share is 2 / 4 and the crossing lies at
    // 1500 Hz.
    const double share = (nearValue - threshold) / (nearValue - farValue);
    return nearFrequency + share * (farFrequency - nearFrequency);
}

// Walks from the peak by `step` (-1 or +1) to the first value at or below
// the threshold, skipping gaps.
BandEdge walkToEdge(const QVector<double> &frequencies, const QVector<double> &values, int count,
                    int peak, int step, double threshold)
{
    int near = peak;
    for (int point = peak + step; point >= 0 && point < count; point += step) {
        const double value = values[point];
        if (std::isnan(value))
            continue;
        if (value <= threshold) {
            BandEdge edge;
            edge.inSweep = true;
            edge.frequency =
                crossing(threshold, frequencies[near], values[near], frequencies[point], value);
            return edge;
        }
        // Moves only over measured points, so a crossing behind a gap is interpolated across the
        // whole gap.
        near = point;
    }
    return BandEdge();
}

} // namespace

double decibels(double value, double reference)
{
    if (!isPositive(value) || !isPositive(reference))
        return noValue;
    return 20.0 * std::log10(value / reference);
}

double highestValue(const QVector<double> &values)
{
    double highest = noValue;
    for (const double value : values) {
        // The negated comparison is also true while `highest` is still NaN, which lets the first
        // measured value in, even a negative one.
        if (!std::isnan(value) && !(value <= highest))
            highest = value;
    }
    return highest;
}

QVector<double> decibelsAgainst(const QVector<double> &values, const QVector<double> &references)
{
    QVector<double> result(values.size());
    for (int point = 0; point < values.size(); ++point)
        result[point] = decibels(values[point], references.value(point, noValue));
    return result;
}

QVector<double> decibelsAgainstPeak(const QVector<double> &values)
{
    // When the highest value is 0 or below, decibels() refuses it as a reference and the whole
    // result is gaps.
    const double peak = highestValue(values);
    QVector<double> result(values.size());
    for (int point = 0; point < values.size(); ++point)
        result[point] = decibels(values[point], peak);
    return result;
}

QVector<double> referenceAt(const QVector<double> &frequencies,
                            const QVector<double> &referenceFrequencies,
                            const QVector<double> &referenceValues)
{
    QVector<double> result(frequencies.size(), noValue);
    const int references = std::min(referenceFrequencies.size(), referenceValues.size());
    // The reference's first point at or above the curve's frequency.
    int above = 0;
    for (int point = 0; point < frequencies.size(); ++point) {
        const double frequency = frequencies[point];
        // `above` never moves back, so one pass serves both vectors; this holds only while both
        // frequency vectors rise.
        while (above < references && referenceFrequencies[above] < frequency)
            ++above;
        if (above == references)
            break; // beyond the reference's span, and so are all later points
        // An exact hit is taken before any interpolation, so a NaN at the neighbouring reference
        // point cannot spoil it.
        if (referenceFrequencies[above] == frequency) {
            result[point] = referenceValues[above];
        } else if (above > 0 && std::isfinite(frequency)) {
            // Between two of the reference's points: on the straight line
            // joining them; a gap at either end leaves a gap.
            const double lowFrequency = referenceFrequencies[above - 1];
            // Between (1000 Hz, 2) and (2000 Hz, 4), a frequency of 1500 Hz gives share 0.5 and
            // the value 3.
            const double share =
                (frequency - lowFrequency) / (referenceFrequencies[above] - lowFrequency);
            const double low = referenceValues[above - 1];
            result[point] = low + share * (referenceValues[above] - low);
        }
    }
    return result;
}

QVector<double> ratios(const QVector<double> &values, const QVector<double> &references)
{
    QVector<double> result(values.size(), noValue);
    for (int point = 0; point < values.size(); ++point) {
        const double reference = references.value(point, noValue);
        if (std::isfinite(values[point]) && isPositive(reference))
            result[point] = values[point] / reference;
    }
    return result;
}

bool PeakMarker::hasBandwidth() const
{
    // Edges at equal frequencies are refused as well, which keeps q() from dividing by 0.
    return hasBand && lower.inSweep && upper.inSweep && upper.frequency > lower.frequency;
}

double PeakMarker::bandwidth() const
{
    return hasBandwidth() ? upper.frequency - lower.frequency : noValue;
}

double PeakMarker::q() const
{
    return hasBandwidth() ? frequency / bandwidth() : noValue;
}

PeakMarker findPeak(const QVector<double> &frequencies, const QVector<double> &values)
{
    PeakMarker peak;
    const int count = std::min(frequencies.size(), values.size());
    for (int point = 0; point < count; ++point) {
        // Strictly higher: at a tie the first point, of lowest frequency, stays.
        if (!std::isnan(values[point]) && (!peak.found() || values[point] > peak.value)) {
            peak.point = point;
            peak.value = values[point];
        }
    }
    if (!peak.found())
        return peak;
    peak.frequency = frequencies[peak.point];
    // For a negative peak, peak / sqrt(2) would lie above the peak itself, so no walk could start
    // from above the threshold.
    peak.hasBand = isPositive(peak.value);
    if (peak.hasBand) {
        const double threshold = peak.value / std::sqrt(2.0);
        peak.lower = walkToEdge(frequencies, values, count, peak.point, -1, threshold);
        peak.upper = walkToEdge(frequencies, values, count, peak.point, +1, threshold);
    }
    return peak;
}

MinimumMarker findMinimum(const QVector<double> &frequencies, const QVector<double> &values)
{
    MinimumMarker minimum;
    const int count = std::min(frequencies.size(), values.size());
    int first = -1;
    int last = -1;
    for (int point = 0; point < count; ++point) {
        if (std::isnan(values[point]))
            continue;
        if (first < 0)
            first = point;
        last = point;
        if (!minimum.found() || values[point] < minimum.value) {
            minimum.point = point;
            minimum.value = values[point];
        }
    }
    if (!minimum.found())
        return minimum;
    minimum.frequency = frequencies[minimum.point];
    // Ends of 8 and 10 with a minimum of 1 give 20 dB. A single measured point is both ends and
    // the minimum; if above 0, its depth is 0 dB.
    minimum.depth = decibels(std::max(values[first], values[last]), minimum.value);
    return minimum;
}

void SweepCoverage::restart()
{
    observe(0, 0);
}

void SweepCoverage::observe(int lapsNow, int progressNow)
{
    laps = lapsNow;
    progress = progressNow;
    limited = false;
    finished = false;
}

void SweepCoverage::observeLimited(int lapsNow, int progressNow, bool finishedNow)
{
    laps = lapsNow;
    progress = progressNow;
    limited = true;
    finished = finishedNow;
}

bool SweepCoverage::isMeasured(int point) const
{
    if (point < 0)
        return false;
    if (limited)
        return finished || laps > 0 || point < progress;
    if (laps == 0)
        return point >= 1 && point < progress;
    // With laps 1 and progress 0, point 5 is measured but point 0 is not; at progress 1 point 0
    // counts too.
    return point != 0 || laps > 1 || progress > 0;
}

} // namespace ResponseMaths
