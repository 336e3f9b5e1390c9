#ifndef TARVELO_SIMCLIENT_H
#define TARVELO_SIMCLIENT_H

#include "simcontrol.h"

#include <QString>
#include <QVector>

// Reaches the controls of the instrument simulator that the program has
// loaded (or will load) from the current working directory: the same file,
// so the same instance in this process.
class SimClient
{
public:
    // Loads ./libhidapi.so of the current directory (or the given directory)
    // and resolves the controls; aborts the test program when they are missing.
    explicit SimClient(const QString &directory = QString());

    void reset() const;
    void setTransferMicroseconds(int us) const;
    void setPresent(bool present) const;
    void failAlways(bool on) const;
    void failAfter(int transfers) const;
    void failNext(int transfers) const;
    void setNoise(int amplitude, uint32_t seed) const;
    void setDrift(int step, int period) const;
    void setLog(bool on) const;
    QVector<TarveloSimRecord> takeLog() const;
    uint32_t generatorFrequency() const;
    int openHandles() const;
    long long transferCount() const;
    int response(int ch, uint32_t hz) const;
    int handleMisuses() const;

    // The hostile instrument (see simcontrol.h).
    void refuseOpens(int opens) const;
    void shortAnswers(int reads, int bytes) const;
    void forceReading(int ch, int value) const;
    void holdTransfers(bool on) const;
    int heldTransfers() const;
    void setHostile(const TarveloSimHostile &hostile) const;
    void hostileOff() const;
    TarveloSimFaults faults() const;

private:
    template <typename Fn> Fn resolve(const char *name) const;
    void *library = nullptr;
};

// "00 40 42 0F ..." for a report, for readable comparisons.
QString reportHex(const unsigned char *bytes, int size = TARVELO_SIM_REPORT_SIZE);

#endif // TARVELO_SIMCLIENT_H
