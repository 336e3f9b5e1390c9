#ifndef TARVELO_LOGFREQUENCYTICKER_H
#define TARVELO_LOGFREQUENCYTICKER_H

#include <QMap>
#include <QPointer>
#include <qcustomplot.h>

// Ticks of a logarithmic frequency axis, labelled in kHz as the readout
// writes frequencies: numbers ("300", "0.05", "1500"), the highest label
// with the unit ("700 kHz").
//
// The ticks are the finest of these that leave room between them: every so
// many decades, 1-2-5 in each decade, or steps of 1, 0.5, 0.2, 0.1 … within
// each decade (1..9 over a short span, finer over a shorter one). Of those,
// the roundest get labels first (decades, then 5s and 2s, then the others),
// each only where its label keeps clear of the labels already placed; the
// rest stay ticks without labels. So labels never overlap, nor reach beyond
// the plot, at any size of it. A span too narrow to hold two ticks is ticked as a linear axis
// would be, with the same labels.
class LogFrequencyTicker : public QCPAxisTicker
{
public:
    // The axis whose width and tick label font place the labels.
    explicit LogFrequencyTicker(QCPAxis *axis = nullptr);

    // A frequency in Hz as a tick label with its unit: "650.35 kHz".
    static QString frequencyLabel(double hz);

protected:
    int getSubTickCount(double tickStep) override;
    QVector<double> createTickVector(double tickStep, const QCPRange &range) override;
    QVector<QString> createLabelVector(const QVector<double> &ticks, const QLocale &locale,
                                       QChar formatChar, int precision) override;

private:
    double axisWidth() const;
    void chooseLabels(const QVector<double> &ticks, const QVector<int> &decimals,
                      const QCPRange &range);

    QPointer<QCPAxis> axis;
    QMap<double, QString> labels; // the labelled ticks of the last range
};

#endif // TARVELO_LOGFREQUENCYTICKER_H
