#include "logfrequencyticker.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Pixels at least between two neighbouring ticks, and between two labels.
constexpr double tickGap = 16.0;
constexpr double labelGap = 8.0;
// Beyond this many ticks a set is too fine for any plot.
constexpr int mostTicks = 2000;
// The width assumed for an axis not yet laid out.
constexpr double unknownWidth = 400.0;

// One set of ticks: every `decadeStep` decades (when above 0), the 1-2-5
// steps of each decade (`oneTwoFive`), or steps of `step` x 10^`stepExponent`
// x the decade (`step` 1, 2 or 5, `stepExponent` 0 or below).
struct TickSet
{
    int decadeStep = 0;
    bool oneTwoFive = false;
    int step = 1;
    int stepExponent = 0;
};

// The sets from the coarsest to the finest.
QVector<TickSet> tickSets()
{
    QVector<TickSet> sets;
    for (const int decades : {10, 5, 3, 2, 1})
        sets.append(TickSet{decades, false, 1, 0});
    sets.append(TickSet{0, true, 1, 0});
    // Steps of 1, 0.5, 0.2, 0.1, 0.05 … times the decade.
    sets.append(TickSet{0, false, 1, 0});
    for (int exponent = -1; exponent >= -10; --exponent) {
        for (const int step : {5, 2, 1})
            sets.append(TickSet{0, false, step, exponent});
    }
    return sets;
}

int decadeOf(double hz)
{
    // A little tolerance, so that 1000 counts as 10^3 however log10 rounds.
    return int(std::floor(std::log10(hz) + 1e-12));
}

// The set's ticks within the range, rising, with the decimals each needs in kHz.
bool ticksOf(const TickSet &set, const QCPRange &range, QVector<double> *ticks,
             QVector<int> *decimals)
{
    const int first = decadeOf(range.lower);
    const int last = decadeOf(range.upper);
    const auto add = [&](double tick, int unitExponent) {
        if (tick < range.lower || tick > range.upper)
            return;
        if (!ticks->isEmpty() && tick <= ticks->last())
            return;
        ticks->append(tick);
        decimals->append(std::max(0, 3 - unitExponent));
    };
    for (int decade = first; decade <= last; ++decade) {
        const double unit = std::pow(10.0, decade);
        if (set.decadeStep > 0) {
            if (decade % set.decadeStep == 0)
                add(unit, decade);
        } else if (set.oneTwoFive) {
            for (const int mantissa : {1, 2, 5})
                add(mantissa * unit, decade);
        } else {
            const int exponent = decade + set.stepExponent;
            const double stepHz = set.step * std::pow(10.0, exponent);
            const double from = std::max(range.lower, unit);
            const double to = std::min(range.upper, 10.0 * unit);
            if ((to - from) / stepHz + ticks->size() > mostTicks)
                return false;
            for (double j = std::ceil(from / stepHz - 1e-9); j * stepHz <= to * (1 + 1e-12); ++j)
                add(std::round(j * set.step) * std::pow(10.0, exponent), exponent);
        }
    }
    return true;
}

// The index of the finest of the sets from `first` on whose neighbouring
// ticks within the range stand `tickGap` apart at least; -1 when not even
// the first does.
int finestSet(const QVector<TickSet> &sets, int first, const QCPRange &range,
              double pixelsPerDecade)
{
    int finest = -1;
    for (int set = first; set < sets.size(); ++set) {
        QVector<double> ticks;
        QVector<int> decimals;
        if (!ticksOf(sets[set], range, &ticks, &decimals))
            break;
        double closest = std::numeric_limits<double>::infinity();
        for (int i = 1; i < ticks.size(); ++i)
            closest = std::min(closest, std::log10(ticks[i] / ticks[i - 1]));
        if (closest * pixelsPerDecade < tickGap)
            break;
        finest = set;
    }
    return finest;
}

// How round a tick is: 0 for a decade, then the 5s and 2s of a decade, its
// other whole steps, then the halves, fifths and tenths of those, and so on.
int roundness(double tick)
{
    const int decade = decadeOf(tick);
    const double mantissa = tick / std::pow(10.0, decade);
    for (int digits = 0; digits <= 12; ++digits) {
        const double scaled = mantissa * std::pow(10.0, digits);
        const double whole = std::round(scaled);
        if (std::fabs(scaled - whole) > 1e-6 * std::max(1.0, whole))
            continue;
        const long long number = (long long)whole;
        if (digits == 0 && number == 1)
            return 0;
        return 3 * digits + (number % 5 == 0 ? 1 : number % 2 == 0 ? 2 : 3);
    }
    return 1000;
}

// The tick's frequency in kHz, as few decimals as it needs.
QString kilohertzNumber(double hz, int decimals)
{
    QString number = QString::number(hz / 1000.0, 'f', decimals);
    if (number.contains(QLatin1Char('.'))) {
        while (number.endsWith(QLatin1Char('0')))
            number.chop(1);
        if (number.endsWith(QLatin1Char('.')))
            number.chop(1);
    }
    return number;
}

const QString unit = QStringLiteral(" kHz");

} // namespace

LogFrequencyTicker::LogFrequencyTicker(QCPAxis *axis) : axis(axis) {}

QString LogFrequencyTicker::frequencyLabel(double hz)
{
    return kilohertzNumber(hz, 6) + unit;
}

int LogFrequencyTicker::getSubTickCount(double tickStep)
{
    Q_UNUSED(tickStep)
    return 0;
}

// The width the axis will have at the next redraw. The ticks are made before
// the plot lays itself out: after a resize its axis rect still has its old
// size, but the plot's own size is already the new one.
double LogFrequencyTicker::axisWidth() const
{
    if (!axis || !axis->axisRect())
        return unknownWidth;
    QCPAxisRect *rect = axis->axisRect();
    const QCustomPlot *plot = axis->parentPlot();
    const int margins = rect->outerRect().width() - rect->width();
    if (rect->width() <= 0 || !plot)
        return unknownWidth;
    const double width = plot->viewport().width() - margins;
    return width > 0.0 ? width : unknownWidth;
}

QVector<double> LogFrequencyTicker::createTickVector(double tickStep, const QCPRange &range)
{
    labels.clear();
    QVector<double> ticks;
    QVector<int> decimals;
    // A logarithmic axis keeps its range above 0; anything else is ticked linearly.
    if (range.lower > 0.0 && range.upper > range.lower && std::isfinite(range.upper)) {
        const double pixelsPerDecade =
            axisWidth() / (std::log10(range.upper) - std::log10(range.lower));
        const QVector<TickSet> sets = tickSets();
        // The finest set whose neighbouring ticks keep their distance over
        // the whole range; then, decade by decade, finer steps where a
        // decade has room for them.
        const int coarse = finestSet(sets, 0, range, pixelsPerDecade);
        if (coarse >= 0 && sets[coarse].decadeStep > 0) {
            ticksOf(sets[coarse], range, &ticks, &decimals);
        } else if (coarse >= 0) {
            QMap<double, int> merged;
            for (int decade = decadeOf(range.lower); decade <= decadeOf(range.upper); ++decade) {
                const QCPRange part(std::max(range.lower, std::pow(10.0, decade)),
                                    std::min(range.upper, std::pow(10.0, decade + 1)));
                const int set = std::max(coarse, finestSet(sets, coarse, part, pixelsPerDecade));
                QVector<double> partTicks;
                QVector<int> partDecimals;
                ticksOf(sets[set], part, &partTicks, &partDecimals);
                for (int i = 0; i < partTicks.size(); ++i) {
                    if (!merged.contains(partTicks[i]))
                        merged.insert(partTicks[i], partDecimals[i]);
                }
            }
            for (auto it = merged.cbegin(); it != merged.cend(); ++it) {
                ticks.append(it.key());
                decimals.append(it.value());
            }
        }
    }
    if (ticks.size() < 2) {
        ticks = QCPAxisTicker::createTickVector(tickStep, range);
        decimals.clear();
        const int stepExponent = int(std::floor(std::log10(std::max(tickStep, 1e-9))));
        for (int i = 0; i < ticks.size(); ++i)
            decimals.append(std::max(0, 3 - stepExponent));
    }
    chooseLabels(ticks, decimals, range);
    return ticks;
}

// The roundest ticks first, each labelled where its label keeps clear of
// those already labelled and of the plot's edges. The labels are numbers in
// kHz; the highest carries the unit.
void LogFrequencyTicker::chooseLabels(const QVector<double> &ticks, const QVector<int> &decimals,
                                      const QCPRange &range)
{
    const QFontMetricsF metrics(axis ? axis->tickLabelFont() : QFont());
    const bool logarithmic = range.lower > 0.0;
    const double width = axisWidth();
    // Labels may reach into the margins beside the axis, not beyond the plot.
    double leftRoom = 0.0;
    double rightRoom = 0.0;
    if (axis && axis->axisRect()) {
        const QCPAxisRect *rect = axis->axisRect();
        leftRoom = rect->left() - rect->outerRect().left();
        rightRoom = rect->outerRect().right() - rect->right();
    }
    const auto pixel = [&](double tick) {
        if (logarithmic)
            return width * std::log10(tick / range.lower) / std::log10(range.upper / range.lower);
        return width * (tick - range.lower) / range.size();
    };
    struct Placed
    {
        double tick;
        QString text;
        double left;
        double right;
    };
    const auto place = [&](double tick, const QString &text) {
        const double centre = pixel(tick);
        const double half = metrics.horizontalAdvance(text) / 2.0;
        return Placed{tick, text, centre - half - labelGap / 2.0, centre + half + labelGap / 2.0};
    };
    const auto fits = [&](const Placed &label) {
        return label.left + labelGap / 2.0 >= -leftRoom &&
               label.right - labelGap / 2.0 <= width + rightRoom;
    };
    const auto overlaps = [](const Placed &a, const Placed &b) {
        return a.left < b.right && b.left < a.right;
    };

    // The unit goes on one of the highest ticks whose label has room for it
    // (the roundest of the first three), placed before all others.
    QVector<Placed> taken;
    int carrier = -1;
    for (int i = ticks.size() - 1, candidates = 0; i >= 0 && candidates < 3; --i) {
        if (!fits(place(ticks[i], kilohertzNumber(ticks[i], decimals[i]) + unit)))
            continue;
        ++candidates;
        if (carrier < 0 || roundness(ticks[i]) < roundness(ticks[carrier]))
            carrier = i;
    }
    if (carrier >= 0)
        taken.append(
            place(ticks[carrier], kilohertzNumber(ticks[carrier], decimals[carrier]) + unit));

    QVector<int> order(ticks.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return roundness(ticks[a]) < roundness(ticks[b]); });
    for (const int i : order) {
        if (i == carrier)
            continue;
        const Placed label = place(ticks[i], kilohertzNumber(ticks[i], decimals[i]));
        // Only below the unit's label, which stays the highest.
        if (carrier >= 0 && ticks[i] > ticks[carrier])
            continue;
        if (fits(label) && std::none_of(taken.cbegin(), taken.cend(), [&](const Placed &other) {
                return overlaps(label, other);
            }))
            taken.append(label);
    }
    for (const Placed &label : taken)
        labels.insert(label.tick, label.text);
}

QVector<QString> LogFrequencyTicker::createLabelVector(const QVector<double> &ticks,
                                                       const QLocale &locale, QChar formatChar,
                                                       int precision)
{
    Q_UNUSED(locale)
    Q_UNUSED(formatChar)
    Q_UNUSED(precision)
    QVector<QString> texts;
    texts.reserve(ticks.size());
    for (const double tick : ticks)
        texts.append(labels.value(tick));
    return texts;
}
