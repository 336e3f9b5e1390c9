/*
 * Reads smaps line by line, adding each mapping's Rss to a total under the mapping's name, and
 * compares two such maps to tell which names grew. Mappings with the same name share one total, so
 * the several segments of a library count together.
 */
#include "residentmap.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <algorithm>
#include <utility>

namespace {

// A mapping's header line: "start-end perms offset dev inode [name]". Its
// name is the sixth field, if any; a file is named by its file name alone.
QString mappingName(const QByteArray &header)
{
    const QList<QByteArray> fields = header.simplified().split(' ');
    if (fields.size() < 6)
        return QStringLiteral("[anonymous]");
    const QString name = QString::fromLocal8Bit(fields.mid(5).join(' '));
    // Any name that begins with "[stack" is folded into one entry; other bracketed names stay as
    // they are.
    if (name.startsWith(QLatin1Char('[')))
        return name.startsWith(QLatin1String("[stack")) ? QStringLiteral("[stack]") : name;
    return QFileInfo(name).fileName();
}

bool isMappingHeader(const QByteArray &line)
{
    // Field lines are "Name:   value kB"; headers start with an address range.
    const int dash = line.indexOf('-');
    // "7f00-7f10 r-xp 00000000 08:01 ..." passes: its dash comes before the first colon and the
    // first space. "Rss:   412 kB" has no dash and fails.
    return dash > 0 && line.indexOf(':') > dash && line.indexOf(' ') > dash;
}

} // namespace

ResidentMap ResidentMap::now()
{
    ResidentMap map;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return map;
    QString current = QStringLiteral("[anonymous]");
    for (const QByteArray &line : smaps.readAll().split('\n')) {
        if (line.startsWith("Rss:")) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2)
                map.residentKiB[current] += fields[1].toLongLong();
        } else if (isMappingHeader(line)) {
            // The Rss line follows its header, so the name has to be kept until then.
            current = mappingName(line);
        }
    }
    return map;
}

QString ResidentMap::growthSince(const ResidentMap &earlier, int count) const
{
    QVector<std::pair<long long, QString>> growths;
    for (auto it = residentKiB.cbegin(); it != residentKiB.cend(); ++it) {
        // A name absent from the earlier map counts as 0 there, so a new mapping of 180 KiB shows
        // as +180.
        const long long grown = it.value() - earlier.residentKiB.value(it.key());
        if (grown > 0)
            growths.append({grown, it.key()});
    }
    std::sort(growths.begin(), growths.end(),
              [](const auto &a, const auto &b) { return a.first > b.first; });
    QStringList parts;
    for (int i = 0; i < std::min(count, int(growths.size())); ++i)
        parts << QStringLiteral("%1 +%2 KiB").arg(growths[i].second).arg(growths[i].first);
    return parts.isEmpty() ? QStringLiteral("nothing") : parts.join(QStringLiteral(", "));
}
