#include "sweeppoints.h"

#include <cmath>

namespace {

constexpr int pointCount = 2000;

} // namespace

double sweepPointFrequency(qint64 freqStart, qint64 freqStop, int point, bool logarithmic)
{
    const double start = double(freqStart);
    const double stop = double(freqStop);
    if (!logarithmic || freqStart <= 0 || freqStop <= 0)
        return start + ((stop - start) / pointCount) * point;
    // The exponent runs from 0 at the first point to 1 at the last, so both
    // ends come out as the start and stop themselves.
    const double exponent = double(point) / (pointCount - 1);
    return std::round(start * std::pow(stop / start, exponent));
}
