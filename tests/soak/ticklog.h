#ifndef TARVELO_SOAK_TICKLOG_H
#define TARVELO_SOAK_TICKLOG_H

// What the window showed after each tick of its device watch, numbered from
// the start of the run. Only the latest ticks are kept, in room taken once,
// so that a run of hours holds no more of them than a run of minutes: the
// checks look a few ticks back from a pull-out or a put-back, never further.

#include <QString>

#include <array>

struct Tick
{
    bool ready = false; // "Connect Device"
    bool startEnabled = false;
    bool plugged = false;
    int openings = 0; // descriptor queries so far: one per opening attempt
    QString status;
};

class TickLog
{
public:
    // Ticks seen since the start: the number the next one gets.
    int size() const { return count; }

    void append(const Tick &tick) { kept[count++ % kept.size()] = tick; }

    // The tick numbered `index`: one of the latest (index < size(), and
    // within the kept ones; older ones read as a tick that showed nothing).
    const Tick &operator[](int index) const
    {
        static const Tick forgotten;
        if (index < 0 || index >= count || count - index > int(kept.size()))
            return forgotten;
        return kept[index % kept.size()];
    }

private:
    // About seventeen minutes of one-second ticks.
    std::array<Tick, 1024> kept;
    int count = 0;
};

#endif // TARVELO_SOAK_TICKLOG_H
