/*
 * Collects benchmark figures as rows in whatever order they are measured and renders them twice:
 * as an aligned Markdown table on standard output and as tab-separated lines in a file. Both
 * outputs go through a copy sorted by position, so the stored rows keep their insertion order. One
 * flag, shared by the adding methods, starts true and is cleared by a missed or unmeasured figure;
 * nothing here sets it again.
 */
#include "figuretable.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>

void FigureTable::add(int position, const QString &figure, const QString &measured,
                      const QString &limit, const QString &target, bool met, double ratio,
                      const Bench::Spread &spread, double targetRatio)
{
    QString result = met ? QStringLiteral("met") : QStringLiteral("MISSED");
    // Closeness is independent of the verdict: with a target of 0.95 and a spread of 0.93 to 0.97,
    // a ratio of 0.96 and one of 0.94 are both close. An unknown spread straddles nothing.
    if (targetRatio != noRatio && spread.straddles(targetRatio))
        result += QStringLiteral(", close");
    rows.append({position, figure, measured, limit, target, result, ratio, spread});
    everyTargetMet = everyTargetMet && met;
}

void FigureTable::addInfo(int position, const QString &figure, const QString &measured,
                          const QString &limit, const QString &note, double ratio,
                          const Bench::Spread &spread)
{
    // Leaves everyTargetMet alone, so an informational figure cannot fail the run.
    rows.append({position, figure, measured, limit, note, QStringLiteral("-"), ratio, spread});
}

void FigureTable::addFailure(int position, const QString &figure, const QString &target,
                             const QString &reason)
{
    rows.append({position,
                 figure,
                 QStringLiteral("-"),
                 QStringLiteral("-"),
                 target,
                 QStringLiteral("NOT MEASURED"),
                 noRatio,
                 {}});
    // The reason is kept apart from the row because it is free text that would widen a column;
    // print() lists the reasons in the order they were added.
    failures.append(figure + QStringLiteral(": ") + reason);
    everyTargetMet = false;
}

void FigureTable::print() const
{
    const QStringList header = {QStringLiteral("Figure"),           QStringLiteral("Measured"),
                                QStringLiteral("Limit (same run)"), QStringLiteral("Target"),
                                QStringLiteral("Ratio's IQR"),      QStringLiteral("Result")};
    QVector<QStringList> lines{header};
    for (const Row &row : ordered())
        lines.append(
            {row.figure, row.measured, row.limit, row.target, spreadText(row), row.result});

    // Each column is as wide as its longest cell, the header included, so all lines must be
    // gathered before the first is printed.
    QVector<int> widths(header.size(), 0);
    for (const QStringList &line : lines) {
        for (int column = 0; column < line.size(); ++column)
            widths[column] = std::max(widths[column], int(line[column].size()));
    }
    const auto printLine = [&widths](const QStringList &cells) {
        QString text = QStringLiteral("|");
        for (int column = 0; column < cells.size(); ++column)
            text += QLatin1Char(' ') + cells[column].leftJustified(widths[column]) +
                    QStringLiteral(" |");
        std::printf("%s\n", text.toUtf8().constData());
    };
    printLine(lines.first());
    // Markdown needs this line of dashes directly below the header to recognise a table.
    QStringList rule;
    for (int width : widths)
        rule.append(QString(width, QLatin1Char('-')));
    printLine(rule);
    for (int line = 1; line < lines.size(); ++line)
        printLine(lines[line]);
    for (const QString &failure : failures)
        std::printf("\nnot measured: %s\n", failure.toUtf8().constData());
    std::fflush(stdout);
}

bool FigureTable::save(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const Row &row : ordered()) {
        QString value = row.measured;
        // A ratio replaces the measured text: ratio 0.957 with quartiles 0.941 and 0.98 is saved
        // as "0.957 x (IQR 0.941 - 0.980)".
        if (row.ratio != noRatio) {
            value = QStringLiteral("%1 x").arg(fixed(row.ratio, 3));
            if (row.spread.isKnown())
                value += QStringLiteral(" (IQR %1)").arg(spreadText(row));
        }
        out << row.position << '\t' << row.figure << '\t' << value << '\t' << row.result << '\n';
    }
    // The stream buffers its text, so a full disk may show only once that is written out; flushing
    // first lets the error check see it.
    out.flush();
    return file.error() == QFile::NoError;
}

QString FigureTable::spreadText(const Row &row)
{
    if (!row.spread.isKnown())
        return QStringLiteral("-");
    return QStringLiteral("%1 - %2").arg(fixed(row.spread.low, 3), fixed(row.spread.high, 3));
}

QVector<FigureTable::Row> FigureTable::ordered() const
{
    QVector<Row> sorted = rows;
    // Stable, so rows sharing a position stay in the order they were added.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Row &a, const Row &b) { return a.position < b.position; });
    return sorted;
}

bool FigureTable::allMet() const
{
    return everyTargetMet;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QString grouped(double value)
{
    // Works on the rounded magnitude, so the sign cannot be counted as a digit. Going from the
    // right keeps the remaining positions valid: 1234567 becomes 1234,567 and then 1,234,567.
    QString digits = QString::number(std::llround(std::fabs(value)));
    for (int at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return value < 0 ? QLatin1Char('-') + digits : digits;
}
