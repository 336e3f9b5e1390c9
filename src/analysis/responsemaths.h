#ifndef TARVELO_RESPONSEMATHS_H
#define TARVELO_RESPONSEMATHS_H

// The numbers read off a response curve: dB against a reference or against
// the curve's own highest reading, the peak with its -3 dB band, bandwidth
// and Q, and the minimum with its depth.
//
// A curve is two vectors of equal length: frequencies in Hz in rising order
// (equal ones allowed) and values. A value that is NaN is a point without a
// measurement: it is skipped by every search and stays a gap in dB.

#include <QVector>

#include <limits>

namespace ResponseMaths {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

// 20 * log10(value / reference); NaN (a gap, never an infinity) unless both
// are finite and above 0.
double decibels(double value, double reference);

// The highest value that is not NaN; NaN when there is none.
double highestValue(const QVector<double> &values);

// Each value in dB against the reference value at the same index (missing or
// NaN references give gaps).
QVector<double> decibelsAgainst(const QVector<double> &values, const QVector<double> &references);

// Each value in dB against the highest value, so that the peak is 0 dB.
QVector<double> decibelsAgainstPeak(const QVector<double> &values);

// For each of the curve's frequencies, the reference's value there: at one
// of its points that value, between two of its points the straight line
// joining them (linear in frequency), and NaN beyond its span, never an
// extrapolation. A NaN on either side of a point between stays NaN. Both
// frequency vectors rise; an equal frequency takes the reference's first
// point of it.
QVector<double> referenceAt(const QVector<double> &frequencies,
                            const QVector<double> &referenceFrequencies,
                            const QVector<double> &referenceValues);

// value / reference point by point; NaN where either is missing or the
// reference is not above 0.
QVector<double> ratios(const QVector<double> &values, const QVector<double> &references);

// Where a side of the -3 dB band lies. `inSweep` false: the curve does not
// fall to peak / sqrt(2) on that side before the sweep ends there.
struct BandEdge
{
    bool inSweep = false;
    double frequency = noValue;
};

struct PeakMarker
{
    int point = -1; // index into the curve; -1 when it has no value at all
    double frequency = noValue;
    double value = noValue;
    // Only for a peak above 0: a curve that never rises above 0 has no band.
    bool hasBand = false;
    BandEdge lower;
    BandEdge upper;

    bool found() const { return point >= 0; }
    // Both edges inside the sweep and apart.
    bool hasBandwidth() const;
    double bandwidth() const; // NaN without hasBandwidth()
    double q() const;         // peak frequency / bandwidth; NaN without hasBandwidth()
};

// The highest value (at a tie, the one of lowest frequency) and, walking
// outwards from it on each side, the first crossing of peak / sqrt(2),
// placed between the two points around it by linear interpolation in
// frequency. O(points).
PeakMarker findPeak(const QVector<double> &frequencies, const QVector<double> &values);

struct MinimumMarker
{
    int point = -1; // -1 when the curve has no value at all
    double frequency = noValue;
    double value = noValue;
    // dB below the higher of the curve's two end values (its first and last
    // values that are not NaN); NaN when either that or the minimum is not
    // above 0.
    double depth = noValue;

    bool found() const { return point >= 0; }
};

// The lowest value (at a tie, the one of lowest frequency) and its depth.
MinimumMarker findMinimum(const QVector<double> &frequencies, const QVector<double> &values);

// Which points of the running sweep hold a measurement of it. The worker
// measures point 1 first, then on up to the last, then point 0, and so on
// round; the point the sweep stands at may still be in the middle of its
// exchange. So in the first round, points 1 up to the one before the current
// one are measured; once the sweep has come round, all are, but point 0
// while it is being measured for the first time.
class SweepCoverage
{
public:
    // A new sweep: nothing measured.
    void restart();
    // Where the sweep stands, read at a refresh: the number of times it has
    // come round since START (read first), then its current point.
    void observe(int laps, int progress);
    // The same for a sweep of limited passes (a single sweep), which
    // measures point 0 first and then on up to the last in every pass, and
    // once `finished` holds every point.
    void observeLimited(int laps, int progress, bool finished);
    bool isMeasured(int point) const;
    bool hasWrapped() const { return laps > 0; }

private:
    int laps = 0;
    int progress = 0;
    bool limited = false;
    bool finished = false;
};

} // namespace ResponseMaths

#endif // TARVELO_RESPONSEMATHS_H
