#ifndef TARVELO_SOAK_SWEEPCHECK_H
#define TARVELO_SOAK_SWEEPCHECK_H

// A full sweep at known settings, compared point by point with what the
// simulator answered: with Resolution 1 every point is measured, and its
// stored readings must be the answer at the point's frequency divided by the
// channel's divider.

#include "simtypes.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <array>

using Answer = std::array<unsigned char, TARVELO_SIM_REPORT_SIZE>;

struct KnownSweep
{
    int start = 0;
    int stop = 0;
    int dividers[4] = {1, 1, 1, 1};
};

// The first point whose readings differ, or that was never answered;
// empty when all 2000 points of all four channels agree.
QString sweepMismatch(const KnownSweep &sweep, const QHash<quint32, Answer> &answers,
                      const QVector<double> (&channels)[4]);

#endif // TARVELO_SOAK_SWEEPCHECK_H
