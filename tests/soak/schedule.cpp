/*
 * Turns a seed into an endless series of steps. next() first chooses between person and
 * instrument, lets personStep() or instrumentStep() fill in the kind and its values, then draws
 * the pause. Each draw goes through between() and advances the one engine, so adding, removing or
 * reordering draws changes all that follows for a given seed.
 */
#include "schedule.h"

#include <QStringList>

namespace {

// Indexed by Step::Kind, so the order must match the enum; a new kind needs its name at the same
// place.
const char *const kindNames[] = {
    "START/STOP",     "start frequency", "stop frequency", "start above stop", "Resolution",
    "channel",        "divider",         "Speed Update",   "Scaled",           "sweep page",
    "keypad page",    "keypad entry",    "offset on/off",  "offset value",     "readout",
    "copy data",      "copy image",      "view",           "pull-out",         "refused transfers",
    "slow transfers",
};

} // namespace

QString Step::describe() const
{
    QString text = QString::fromLatin1(kindNames[kind]);
    switch (kind) {
    case KeypadEntry:
        return text + QLatin1Char(' ') + digits;
    case PullOut:
        return text +
               QStringLiteral(" for %1 ms, back as /dev/hidraw%2, descriptor refused for %3 "
                              "ticks%4%5")
                   .arg(outMs)
                   .arg(node)
                   .arg(refusedTicks)
                   .arg(atWrap ? QStringLiteral(", at the wrap") : QString())
                   .arg(again ? QStringLiteral(", replugged again within a tick") : QString());
    case StartStop:
    case Scaled:
    case SweepPage:
    case GeneratorPage:
    case OffsetSwitch:
    case CopyData:
    case CopyImage:
        return text;
    default:
        // A zero second value is left out: divider 12 on channel 0 reads "divider 12", on channel
        // 2 "divider 12 (2)".
        return text + QStringLiteral(" %1").arg(value) +
               (other ? QStringLiteral(" (%1)").arg(other) : QString());
    }
}

int Schedule::between(int low, int high)
{
    // The 64-bit arithmetic keeps wide ranges from overflowing. The bounds must satisfy low <=
    // high: with high one below low the span is 0 and the modulo divides by zero.
    const uint64_t span = uint64_t(int64_t(high) - int64_t(low)) + 1;
    return int(int64_t(low) + int64_t(engine() % span));
}

int Schedule::anyFrequency()
{
    const int pick = between(0, 9);
    // Each limit gets one draw in ten to itself, since an even draw over 40 million values would
    // hardly ever hit it.
    return pick == 0 ? 30 : pick == 1 ? 40000000 : between(30, 40000000);
}

Step Schedule::next()
{
    Step step;
    if (chance(12))
        instrumentStep(step);
    else
        personStep(step);
    // Mostly quick succession, sometimes time for sweeps and the watch.
    const int pace = between(0, 99);
    step.pauseMs = pace < 60 ? between(0, 50) : pace < 90 ? between(50, 800) : between(800, 4000);
    return step;
}

void Schedule::personStep(Step &step)
{
    const int pick = between(0, 99);
    // The numbers are ascending upper bounds, so a kind's share in percent is its bound less the
    // one before. A pick of 50 passes over Divider's bound 50 and stops at 56, SpeedUpdate, which
    // has 6 percent; 97 to 99 fall through to View.
    const auto kindAt = [pick](std::initializer_list<std::pair<int, Step::Kind>> table) {
        for (const auto &entry : table) {
            if (pick < entry.first)
                return entry.second;
        }
        return Step::View;
    };
    step.kind = kindAt({{14, Step::StartStop},
                        {20, Step::StartFrequency},
                        {26, Step::StopFrequency},
                        {29, Step::StartAboveStop},
                        {35, Step::Resolution},
                        {43, Step::Channel},
                        {50, Step::Divider},
                        {56, Step::SpeedUpdate},
                        {60, Step::Scaled},
                        {66, Step::SweepPage},
                        {72, Step::GeneratorPage},
                        {81, Step::KeypadEntry},
                        {84, Step::OffsetSwitch},
                        {87, Step::OffsetValue},
                        {92, Step::Readout},
                        {95, Step::CopyData},
                        {97, Step::CopyImage}});
    switch (step.kind) {
    case Step::StartFrequency:
    case Step::StopFrequency:
        step.value = anyFrequency();
        break;
    case Step::StartAboveStop:
        step.value = between(1000, 40000000);
        // Strictly below the start; the start's minimum of 1000 keeps this range from being empty.
        step.other = between(30, step.value - 1);
        break;
    case Step::Resolution:
        step.value = chance(30) ? 1 : between(1, 100);
        break;
    case Step::Channel:
        step.value = between(0, 3);
        break;
    case Step::Divider:
        step.value = between(1, 30);
        step.other = between(0, 3);
        break;
    case Step::SpeedUpdate:
        step.value = chance(25) ? 1 : chance(25) ? 500 : between(1, 500);
        // The second chance is drawn only if the first fails: 25 percent give 1 outright, 18.75
        // percent give 500, and the rest are spread over the whole range.
        break;
    case Step::KeypadEntry: {
        const int length = between(1, 8);
        // The first digit is never 0, so the entry keeps its full length.
        for (int i = 0; i < length; ++i)
            step.digits += QChar('0' + between(i == 0 ? 1 : 0, 9));
        break;
    }
    case Step::OffsetValue:
        step.value = between(-1000000, 1000000);
        break;
    case Step::View:
        // The six view actions, "Fit to curves", a wheel zoom, a double-click;
        // "Log sweep", "Single" and "Avg" (to a number of passes).
        step.value = between(0, 11);
        if (step.value == 11)
            step.other = chance(40) ? 1 : between(2, 64);
        break;
    case Step::Readout:
        step.value = between(0, 999); // per mille of the plot's width
        step.other = between(0, 999); // and of its height
        break;
    default:
        break;
    }
}

void Schedule::instrumentStep(Step &step)
{
    const int pick = between(0, 99);
    if (pick < 60) {
        step.kind = Step::PullOut;
        // One outage in five is kept to 900 ms at most; checkPulledOut() judges only those that
        // last two watch ticks or more.
        step.outMs = chance(20) ? between(0, 900) : between(900, 5000);
        step.node = chance(30) ? 1 : 0;
        step.refusedTicks = chance(20) ? between(1, 3) : 0;
        step.atWrap = chance(25);
        step.again = chance(25);
    } else if (pick < 85) {
        step.kind = Step::RefusedTransfers;
        step.value = between(1, 30);
    } else {
        step.kind = Step::SlowTransfers;
        step.value = between(20, 200) * 1000; // microseconds per transfer
        // SoakRun counts down as each step begins, so with 2 the next step still runs slow and the
        // one after starts at the usual speed. A checked sweep ends the spell early.
        step.other = between(2, 8);           // for this many steps
    }
}
