/*
 * Packs and unpacks the instrument's reports with shifts, so the host's byte order does not
 * matter. Both builders fill the whole buffer, while setFrequency patches a request already built.
 * Readings are taken from a buffer of the same type at their own offsets.
 */
#include "reportformat.h"

#include <cmath>
#include <limits>

namespace ReportFormat {

namespace {

constexpr int frequencyOffset = 1;
constexpr int controlOffset = 5;
// Byte offset of each channel's reading: the pairs are crossed.
constexpr int readingOffset[4] = {3, 1, 7, 5};

void putLittleEndian32(Report &report, int offset, quint32 value)
{
    // 1000 Hz (0x3E8) is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        report[offset + i] = static_cast<unsigned char>(value >> (8 * i));
}

} // namespace

unsigned char channelBit(int ch)
{
    if (ch < 0 || ch > 3)
        return 0;
    return static_cast<unsigned char>(1u << ch);
}

unsigned char paceFlags(int updatePeriod)
{
    unsigned char flags = 0;
    if (updatePeriod > 250)
        flags |= paceAbove250;
    // The flags add up: a period of 300 gives 0x80, 500 gives 0xC0.
    if (updatePeriod > 450)
        flags |= paceAbove450;
    return flags;
}

unsigned char controlByte(unsigned char channelBits, int updatePeriod)
{
    // The mask keeps stray channel bits out of the pace flags; channels 0 and 2 at period 300 give
    // 0x85.
    return static_cast<unsigned char>((channelBits & 0x0F) | paceFlags(updatePeriod));
}

void buildGeneratorSetting(Report &report, qint32 hz)
{
    buildSweepRequest(report, hz, 0);
}

void buildSweepRequest(Report &report, qint32 hz, unsigned char control)
{
    report[0] = 0;
    setFrequency(report, hz);
    // Writing all four bytes also clears readings left in a reused buffer.
    putLittleEndian32(report, controlOffset, control);
}

void setFrequency(Report &report, qint32 hz)
{
    // The 32-bit pattern: two's complement for a negative value.
    putLittleEndian32(report, frequencyOffset, static_cast<quint32>(hz));
}

qint32 frequency(const Report &report)
{
    quint32 value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | report[frequencyOffset + i];
    return static_cast<qint32>(value);
}

quint16 channelReading(const Report &report, int ch)
{
    if (ch < 0 || ch > 3)
        return 0;
    const int offset = readingOffset[ch];
    return static_cast<quint16>(report[offset] | (report[offset + 1] << 8));
}

qint32 wholeHz(double hz)
{
    // NaN would pass both range checks below, and converting it or an out-of-range double to an
    // integer is undefined.
    if (!std::isfinite(hz))
        return 0;
    if (hz >= static_cast<double>(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (hz <= static_cast<double>(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return static_cast<qint32>(hz); // truncates toward zero
}

} // namespace ReportFormat
