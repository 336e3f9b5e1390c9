#ifndef TARVELO_FAULTPLAN_H
#define TARVELO_FAULTPLAN_H

// The faults the simulated instrument shows on demand: failed transfers
// (always, after a count, the next few, random bursts), refused opens, short
// answers, forced and extreme readings and slow transfers. Decides, call by
// call, which fault applies and counts what it injected. Deterministic and
// not thread-safe: the link serialises every call.

#include "instrumentmodel.h"
#include "simtypes.h"

class FaultPlan
{
public:
    static constexpr int extremeHigh = 65535;

    // No faults, counts 0.
    void reset();

    void failAlways(bool on) { failAlwaysOn = on; }
    void failAfter(int transfers);
    void failNext(int transfers);
    void refuseOpens(int opens);
    void shortAnswers(int reads, int bytes);
    void forceReading(int ch, int value);
    void setHostile(const TarveloSimHostile *settings);
    const TarveloSimFaults &faults() const { return counts; }

    // Whether this open of the present device is refused.
    bool refuseOpen();
    // Whether this transfer fails (counts sends and reads alike).
    bool transferFails();
    // Extra time this transfer takes beyond the set transfer time.
    int slowTransferExtraUs();
    // How many bytes of a successful answer reach the caller.
    int answerLength();
    // Per channel, the reading an answer carries instead of the circuit's,
    // or -1.
    void fixedReadings(int *fixed);

private:
    bool hostileRoll(int perMille);
    int hostileBetween(int low, int high);
    bool hostileBurstFails();

    bool failAlwaysOn = false;
    bool failAfterArmed = false;
    int failAfterLeft = 0;
    int failNextLeft = 0;
    int refuseOpensLeft = 0;
    int shortAnswersLeft = 0;
    int shortAnswerBytes = 0;
    int forcedReading[InstrumentModel::channelCount] = {-1, -1, -1, -1};
    bool hostile = false;
    TarveloSimHostile hostileSettings{};
    uint64_t hostileState = 0;
    int burstLeft = 0;
    int burstGapLeft = 0;
    int hostileRefusalsLeft = 0;
    TarveloSimFaults counts{};
};

#endif // TARVELO_FAULTPLAN_H
