#ifndef TARVELO_LOGFREQUENCYTICKER_H
#define TARVELO_LOGFREQUENCYTICKER_H

#include <qcustomplot.h>

// Ticks of a logarithmic frequency axis at 1-2-5 steps of each decade (only
// at the decades themselves when the range spans many), labelled in Hz, kHz
// or MHz. A range too narrow to hold two such ticks is ticked as a linear
// axis would be, with the same labels.
class LogFrequencyTicker : public QCPAxisTicker
{
public:
    // "500 Hz", "20 kHz", "1.5 MHz".
    static QString frequencyLabel(double hz);

protected:
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                         int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
};

#endif // TARVELO_LOGFREQUENCYTICKER_H
