#ifndef TARVELO_SWEEPPOINTS_H
#define TARVELO_SWEEPPOINTS_H

#include <QtGlobal>

// The frequency, in Hz, of sweep point `point` (0..1999) of a sweep from
// freqStart to freqStop.
//
// Linear: freqStart + (freqStop - freqStart) / 2000 * point, the difference
// taken first in double precision: the points divide the span into 2000
// equal steps, so the last one lies a step short of freqStop, and the value
// may have a fraction.
//
// Logarithmic: round(freqStart * (freqStop / freqStart)^(point / 1999)), whole
// Hz: the points lie geometrically from freqStart to freqStop, both ends
// included; a start above the stop gives falling points. A geometric sweep
// needs both ends above 0 Hz: with either at 0 (or below) the points are the
// linear ones.
//
// The parameters take every frequency of the shared state (signed 32-bit)
// and of the command line (unsigned 32-bit) without loss.
double sweepPointFrequency(qint64 freqStart, qint64 freqStop, int point, bool logarithmic);

#endif // TARVELO_SWEEPPOINTS_H
