#ifndef TARVELO_FIGURETABLE_H
#define TARVELO_FIGURETABLE_H

#include "benchutil.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The benchmark's one table: each figure, what it was compared with in the
// same run, its target, how much its ratio moved over its turns, and whether
// the target was met. A figure whose target lies within that spread is
// marked close: whether it meets its target in a run is partly chance.
class FigureTable
{
public:
    // A measured figure; `met` says whether its target holds. Rows are
    // printed in the order of `position`, whatever order they were measured in.
    // `ratio`, where the figure has one, is the measured figure over its
    // limit, the number that compares across machines and Qt generations.
    // `spread` is that of the ratio over the turns, `targetRatio` the
    // target in the same terms.
    void add(int position, const QString &figure, const QString &measured, const QString &limit,
             const QString &target, bool met, double ratio = noRatio,
             const Bench::Spread &spread = {}, double targetRatio = noRatio);
    // A figure reported without a target.
    void addInfo(int position, const QString &figure, const QString &measured, const QString &limit,
                 const QString &note, double ratio = noRatio, const Bench::Spread &spread = {});
    // A figure that could not be measured (counts as a missed target).
    void addFailure(int position, const QString &figure, const QString &target,
                    const QString &reason);

    // Prints the table as Markdown, then the reasons of any failed measurement.
    void print() const;
    // Writes "position<TAB>figure<TAB>ratio (and its spread) or measured<TAB>result" lines.
    bool save(const QString &path) const;
    bool allMet() const;

    static constexpr double noRatio = -1.0;

private:
    struct Row
    {
        int position;
        QString figure;
        QString measured;
        QString limit;
        QString target;
        QString result;
        double ratio;
        Bench::Spread spread;
    };
    static QString spreadText(const Row &row);
    QVector<Row> ordered() const;
    QVector<Row> rows;
    QStringList failures;
    bool everyTargetMet = true;
};

// Number formatting for the table.
QString fixed(double value, int decimals);
QString grouped(double value); // 412345 -> "412,345"

#endif // TARVELO_FIGURETABLE_H
