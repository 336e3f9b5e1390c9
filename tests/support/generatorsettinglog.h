#ifndef TARVELO_GENERATORSETTINGLOG_H
#define TARVELO_GENERATORSETTINGLOG_H

#include "simclient.h"

#include <QVector>

#include <optional>

// The generator settings that the instrument simulator receives, read from
// its log: the reports sent with a control word of 0 (a sweep's reports
// always carry channel or pace bits). The worker looks at the generator
// frequency once a second, so a setting arrives a pass or two after a key.
class GeneratorSettingLog
{
public:
    explicit GeneratorSettingLog(const SimClient &sim) : sim(sim) {}

    // Forgets what the simulator has logged so far, except which setting
    // came last.
    void restart();
    // Collects the simulator's log and returns the generator settings seen
    // since restart().
    QVector<TarveloSimRecord> settings();
    // Every record collected since restart(), settings or not.
    const QVector<TarveloSimRecord> &records() const { return seen; }
    // Waits until the last generator setting seen carries hz; when it does not
    // come, says which settings did.
    bool waitForLast(qint32 hz, int timeoutMs);
    // The frequency of the last generator setting seen, also before
    // restart(); none before the first.
    std::optional<qint32> lastSent();

    static qint32 frequencyOf(const TarveloSimRecord &record);
    static bool isGeneratorSetting(const TarveloSimRecord &record);

private:
    const SimClient &sim;
    QVector<TarveloSimRecord> seen;
    std::optional<qint32> lastBeforeRestart;
};

#endif // TARVELO_GENERATORSETTINGLOG_H
