#ifndef TARVELO_RESPONSETEXT_H
#define TARVELO_RESPONSETEXT_H

// How the dB view and the markers write their numbers.

#include "measurementtext.h"

#include <QString>

#include <cmath>

// Shown for a point that holds no measurement or no number.
inline QString noReadingText()
{
    return QStringLiteral("\u2014");
}

// A negative number written with a true minus sign.
inline QString signedText(double value, int decimals)
{
    const QString digits = QString::number(std::fabs(value), 'f', decimals);
    return value < 0.0 && digits != QString::number(0.0, 'f', decimals)
               ? QStringLiteral("\u2212") + digits
               : digits;
}

// "−3.01 dB"; the no-reading text for a gap.
inline QString decibelText(double db)
{
    if (!std::isfinite(db))
        return noReadingText();
    return signedText(db, 2) + QStringLiteral(" dB");
}

// A reading as the view shows it: in dB, or as the whole number it is.
inline QString viewedValueText(double value, bool inDecibels)
{
    if (inDecibels)
        return decibelText(value);
    return std::isfinite(value) ? readingText(value) : noReadingText();
}

#endif // TARVELO_RESPONSETEXT_H
