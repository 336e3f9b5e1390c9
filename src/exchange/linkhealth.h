#ifndef TARVELO_LINKHEALTH_H
#define TARVELO_LINKHEALTH_H

// When an open instrument counts as lost. The device watch drops the link
// by this rule (ExchangeData::connectDevice), and everything that ends a
// measurement on a lost instrument asks the same question
// (ExchangeData::isInstrumentLost).
namespace LinkHealth {

// More failed transfers than this since the last good readings: lost.
constexpr int failLimit = 10;

// `settingLost`: a generator setting failed on the device as it is open
// now, or the device was found gone; one such failure is enough.
constexpr bool isLost(int failCount, bool settingLost)
{
    return failCount > failLimit || settingLost;
}

} // namespace LinkHealth

#endif // TARVELO_LINKHEALTH_H
