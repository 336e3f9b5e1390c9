#ifndef TARVELO_REPORTFORMAT_H
#define TARVELO_REPORTFORMAT_H

#include <QtGlobal>

// The 9-byte feature reports exchanged with the instrument.
//
// Request (to the instrument): byte 0 report number 0, bytes 1-4 frequency in
// whole Hz, bytes 5-8 control word of which only byte 5 carries bits (channel
// enables and pace flags). Readings (from the instrument): byte 0 report
// number, then four unsigned 16-bit readings in crossed pairs: channel 1,
// channel 0, channel 3, channel 2. All fields are little-endian.
namespace ReportFormat {

constexpr int reportSize = 9;
using Report = unsigned char[reportSize];

// Pace flags of the control byte, chosen by the update period.
constexpr unsigned char paceAbove250 = 0x80;
constexpr unsigned char paceAbove450 = 0x40;

// The control-byte bit of channel ch (0..3); 0 for any other channel.
unsigned char channelBit(int ch);

// The pace flags for an update period: none up to 250, 0x80 above 250 and
// 0x80 | 0x40 above 450.
unsigned char paceFlags(int updatePeriod);

// Channel bits (see channelBit) combined with the pace flags.
unsigned char controlByte(unsigned char channelBits, int updatePeriod);

// A generator setting: frequency hz, control word 0.
void buildGeneratorSetting(Report &report, qint32 hz);

// A sweep request: frequency hz, control byte as given, bytes 6-8 zero.
void buildSweepRequest(Report &report, qint32 hz, unsigned char control);

// Replaces only the frequency field (bytes 1-4).
void setFrequency(Report &report, qint32 hz);

// The frequency field as a signed 32-bit value.
qint32 frequency(const Report &report);

// The raw reading of channel ch (0..3) in a readings report; 0 for any other channel.
quint16 channelReading(const Report &report, int ch);

// A frequency in Hz truncated toward zero to whole Hz, saturated to the
// 32-bit range; a value that is not finite gives 0.
qint32 wholeHz(double hz);

} // namespace ReportFormat

#endif // TARVELO_REPORTFORMAT_H
