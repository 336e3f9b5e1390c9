/*
 * Recomputes each expected reading from the recorded answers, looked up by frequency in Hz, and
 * describes the first disagreement in text. Channel sizes are checked before anything else, so the
 * later indexing by point stays in range.
 */
#include "sweepcheck.h"

#include "reportbytes.h"

QString sweepMismatch(const KnownSweep &sweep, const QHash<quint32, Answer> &answers,
                      const QVector<double> (&channels)[4])
{
    constexpr int pointCount = 2000;
    for (int ch = 0; ch < 4; ++ch) {
        if (channels[ch].size() != pointCount)
            return QStringLiteral("channel %1 holds %2 points").arg(ch).arg(channels[ch].size());
    }
    for (int point = 0; point < pointCount; ++point) {
        const quint32 hz = quint32(ReportBytes::sweepPointHz(sweep.start, sweep.stop, point));
        const auto answer = answers.constFind(hz);
        if (answer == answers.constEnd())
            return QStringLiteral("point %1 (%2 Hz) was never measured").arg(point).arg(hz);
        for (int ch = 0; ch < 4; ++ch) {
            // The division comes before the conversion to double, so integer readings lose their
            // remainder: 7 with divider 2 gives 3. The stored value must equal that exactly, with
            // no tolerance.
            const double expected =
                double(ReportBytes::reading(answer->data(), ch) / quint32(sweep.dividers[ch]));
            if (channels[ch][point] != expected)
                return QStringLiteral("point %1 (%2 Hz), channel %3: stored %4, the instrument "
                                      "answered %5 (divider %6)")
                    .arg(point)
                    .arg(hz)
                    .arg(ch)
                    .arg(channels[ch][point])
                    .arg(expected)
                    .arg(sweep.dividers[ch]);
        }
    }
    return QString();
}
