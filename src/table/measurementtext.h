#ifndef TARVELO_MEASUREMENTTEXT_H
#define TARVELO_MEASUREMENTTEXT_H

// How the readout and the copied table write the numbers of a sweep.

#include <QString>

// A frequency in Hz as kHz with three decimals: "650.350 kHz".
inline QString kilohertzText(double hz)
{
    return QString::number(hz / 1000.0, 'f', 3) + QStringLiteral(" kHz");
}

// A frequency point or a reading. Both are whole numbers (Hz, and readings
// divided in whole numbers), written in full: no exponent, no decimals.
inline QString readingText(double value)
{
    return QString::number(value, 'g', 15);
}

#endif // TARVELO_MEASUREMENTTEXT_H
