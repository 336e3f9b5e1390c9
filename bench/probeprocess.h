#ifndef TARVELO_PROBEPROCESS_H
#define TARVELO_PROBEPROCESS_H

#include <QHash>
#include <QProcess>
#include <QStringList>

// One run of a probe program (probewindow.cpp, probeminimal.cpp) in the
// simulator's directory, headless, with its "key value" result lines
// collected as they arrive.
class ProbeProcess
{
public:
    ProbeProcess(const QString &program, const QStringList &arguments,
                 const QString &workingDirectory);

    // Starts the probe; startNs() is the CLOCK_MONOTONIC time just before.
    bool start();
    qint64 startNs() const { return startedNs; }

    // Waits until the probe has reported `key` (true) or has ended or the
    // time is up (false).
    bool waitForKey(const QString &key, int timeoutMs);
    // Waits for the probe to end; true when it ended with exit code 0.
    bool waitForExit(int timeoutMs);

    bool has(const QString &key) const { return results.contains(key); }
    double value(const QString &key) const; // the last value reported; NaN when none
    QVector<double> values(const QString &key) const;

    // What went wrong, for the report: exit status and the probe's error output.
    QString failure() const;

private:
    void collectLines();

    QProcess process;
    QString program;
    QStringList arguments;
    qint64 startedNs = 0;
    QByteArray partialLine;
    QByteArray errorOutput;
    QHash<QString, QVector<double>> results;
};

#endif // TARVELO_PROBEPROCESS_H
