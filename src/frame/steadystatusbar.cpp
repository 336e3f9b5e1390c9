#include "steadystatusbar.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

void keepFrequencyLabelSteady(QLabel &freqLabel)
{
    // Six significant digits of kHz, for the frequencies of the form's range
    // (30 Hz .. 40 MHz): at most eight characters, "0.0" and six digits or
    // five digits, a point and a digit.
    const QFontMetrics metrics(freqLabel.font());
    QChar widest = QLatin1Char('0');
    for (char digit = '0'; digit <= '9'; ++digit) {
        if (metrics.horizontalAdvance(QLatin1Char(digit)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(digit);
    }
    const QString number = QStringLiteral("0.") + QString(7, widest);
    const QString before = freqLabel.text();
    freqLabel.setText(QStringLiteral("  Freq kHz: ") + number + QStringLiteral("  "));
    const QSize size = freqLabel.sizeHint();
    freqLabel.setText(before);
    freqLabel.setFixedSize(size);
}
