#ifndef TARVELO_MEASUREMENTTEXT_H
#define TARVELO_MEASUREMENTTEXT_H

// How the readout and the copied table write the numbers of a sweep. Every
// number is written the same whatever the person's locale: "." as the
// decimal point and no digit grouping (QString::number, never QLocale).

#include <QString>

#include <algorithm>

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

// A value with a fixed number of decimals: "-0.035". A value that rounds to
// zero is written without a sign.
inline QString decimalText(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    const bool zero = std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('0');
    });
    if (zero && text.startsWith(QLatin1Char('-')))
        text.remove(0, 1);
    return text;
}

#endif // TARVELO_MEASUREMENTTEXT_H
