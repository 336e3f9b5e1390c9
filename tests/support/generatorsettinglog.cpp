/*
 * Picks generator settings out of the simulator's log. Queries add newly taken records to those
 * already seen and filter them all, so they cover everything since the last restart. The last
 * frequency outlives a restart, as the answer until a new setting arrives.
 */
#include "generatorsettinglog.h"

#include <QStringList>
#include <QTest>

void GeneratorSettingLog::restart()
{
    // Must precede the clear: lastSent() pulls in pending records, which would otherwise count as
    // sent after the restart.
    lastBeforeRestart = lastSent();
    seen.clear();
}

std::optional<qint32> GeneratorSettingLog::lastSent()
{
    const QVector<TarveloSimRecord> found = settings();
    if (found.isEmpty())
        return lastBeforeRestart;
    return frequencyOf(found.last());
}

QVector<TarveloSimRecord> GeneratorSettingLog::settings()
{
    seen += sim.takeLog();
    QVector<TarveloSimRecord> found;
    for (const TarveloSimRecord &record : qAsConst(seen)) {
        if (isGeneratorSetting(record))
            found << record;
    }
    return found;
}

bool GeneratorSettingLog::waitForLast(qint32 hz, int timeoutMs)
{
    const bool arrived = QTest::qWaitFor(
        [this, hz] {
            const QVector<TarveloSimRecord> found = settings();
            return !found.isEmpty() && frequencyOf(found.last()) == hz;
        },
        timeoutMs);
    if (!arrived) {
        QStringList sent;
        for (const TarveloSimRecord &record : settings())
            sent << QString::number(frequencyOf(record));
        qWarning("waited for %d Hz; settings seen: %s", hz, qPrintable(sent.join(", ")));
    }
    return arrived;
}

qint32 GeneratorSettingLog::frequencyOf(const TarveloSimRecord &record)
{
    // Bytes 1 to 4 hold the frequency, lowest first: 0x40, 0x42, 0x0F, 0x00 give 1000000 Hz.
    // Widening to quint32 keeps the top shift unsigned.
    return qint32(quint32(record.bytes[1]) | quint32(record.bytes[2]) << 8 |
                  quint32(record.bytes[3]) << 16 | quint32(record.bytes[4]) << 24);
}

bool GeneratorSettingLog::isGeneratorSetting(const TarveloSimRecord &record)
{
    return record.direction == TARVELO_SIM_SENT && record.result != -1 && record.bytes[5] == 0 &&
           record.bytes[6] == 0 && record.bytes[7] == 0 && record.bytes[8] == 0;
}
