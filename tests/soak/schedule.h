#ifndef TARVELO_SOAK_SCHEDULE_H
#define TARVELO_SOAK_SCHEDULE_H

// The soak's seeded schedule: what the person does and what happens to the
// instrument, step after step. The steps follow from the seed alone; the
// same seed gives the same steps in the same order, whatever the program
// does with them (a step that does not apply at the time, a click on a
// disabled START say, does nothing).

#include <QString>

#include <cstdint>
#include <random>

struct Step
{
    enum Kind {
        // The person
        StartStop,
        StartFrequency,
        StopFrequency,
        StartAboveStop,
        Resolution,
        Channel,
        Divider,
        SpeedUpdate,
        Scaled,
        SweepPage,
        GeneratorPage,
        KeypadEntry,
        OffsetSwitch,
        OffsetValue,
        Readout,
        CopyData,
        CopyImage,
        View, // a response view's action, a fit, a zoom, a sweep mode: value is which
        // The instrument
        PullOut,
        RefusedTransfers,
        SlowTransfers,
    };

    Kind kind = StartStop;
    int value = 0;  // a frequency, a count, a slider position, a channel
    int other = 0;  // a second value (a divider's channel, a point on the plot)
    QString digits; // a keypad entry

    // PullOut: how long the instrument stays out, the node it comes back as,
    // how many watch ticks its descriptor query fails once back, whether the
    // pull-out waits for the sweep's wrap, and whether a second replug
    // follows within one watch tick of the first.
    int outMs = 0;
    int node = 0;
    int refusedTicks = 0;
    bool atWrap = false;
    bool again = false;

    // The pause after the step.
    int pauseMs = 0;

    bool isInstrumentEvent() const { return kind >= PullOut; }
    QString describe() const;
};

class Schedule
{
public:
    explicit Schedule(uint64_t seed) : engine(seed) {}
    Step next();

private:
    int between(int low, int high); // both included
    bool chance(int percent) { return between(0, 99) < percent; }
    int anyFrequency();
    void personStep(Step &step);
    void instrumentStep(Step &step);

    std::mt19937_64 engine;
};

#endif // TARVELO_SOAK_SCHEDULE_H
