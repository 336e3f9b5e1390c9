#include "logfrequencyticker.h"

#include <cmath>

namespace {

// More decades than this are ticked at the decades only.
constexpr int decadesWithSteps = 3;
// And more than this at every so many decades, so that labels never crowd.
constexpr int mostDecadeTicks = 8;

} // namespace

QString LogFrequencyTicker::frequencyLabel(double hz)
{
    const double size = std::fabs(hz);
    if (size >= 1e6)
        return QString::number(hz / 1e6, 'g', 6) + QStringLiteral(" MHz");
    if (size >= 1e3)
        return QString::number(hz / 1e3, 'g', 6) + QStringLiteral(" kHz");
    return QString::number(hz, 'g', 6) + QStringLiteral(" Hz");
}

int LogFrequencyTicker::getSubTickCount(double tickStep)
{
    Q_UNUSED(tickStep)
    return 0;
}

QString LogFrequencyTicker::getTickLabel(double tick, const QLocale &locale, QChar formatChar,
                                         int precision)
{
    Q_UNUSED(locale)
    Q_UNUSED(formatChar)
    Q_UNUSED(precision)
    return frequencyLabel(tick);
}

QVector<double> LogFrequencyTicker::createTickVector(double tickStep, const QCPRange &range)
{
    QVector<double> ticks;
    // A logarithmic axis keeps its range above 0; anything else is ticked linearly.
    if (range.lower > 0.0 && range.upper > range.lower && std::isfinite(range.upper)) {
        const int firstDecade = int(std::floor(std::log10(range.lower)));
        const int lastDecade = int(std::ceil(std::log10(range.upper)));
        const int decades = lastDecade - firstDecade;
        const int decadeStep = std::max(1, (decades + mostDecadeTicks - 1) / mostDecadeTicks);
        static const QVector<double> steps{1.0, 2.0, 5.0};
        static const QVector<double> decadeOnly{1.0};
        const QVector<double> &mantissas = decades > decadesWithSteps ? decadeOnly : steps;
        for (int decade = firstDecade; decade <= lastDecade; decade += decadeStep) {
            for (const double mantissa : mantissas) {
                const double tick = mantissa * std::pow(10.0, decade);
                if (tick >= range.lower && tick <= range.upper)
                    ticks.append(tick);
            }
        }
    }
    if (ticks.size() >= 2)
        return ticks;
    return QCPAxisTicker::createTickVector(tickStep, range);
}
