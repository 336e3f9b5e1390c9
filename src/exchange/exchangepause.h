#ifndef TARVELO_EXCHANGEPAUSE_H
#define TARVELO_EXCHANGEPAUSE_H

#include <QtGlobal>

// The pause between a sweep exchange's frequency setting and its
// measurement request: the update period times 10 microseconds, rounded down
// to whole milliseconds (0 to 5 ms over the Speed Update range of 1 to 500).
// A pause of 0 only yields the processor.
namespace ExchangePause {

constexpr qint64 microsecondsPerPeriodStep = 10;

constexpr qint64 afterFrequencySettingMs(int updatePeriod)
{
    return updatePeriod <= 0 ? 0 : qint64(updatePeriod) * microsecondsPerPeriodStep / 1000;
}

} // namespace ExchangePause

#endif // TARVELO_EXCHANGEPAUSE_H
