#ifndef TARVELO_REPORTBYTES_H
#define TARVELO_REPORTBYTES_H

// The fields of a 9-byte report, decoded here with the byte order written
// out, so that what a test expects comes from the bytes the simulator saw
// or answered and never from the program's own decoder.

#include <QtGlobal>

#include <cmath>

namespace ReportBytes {

// Bytes 1-4, little-endian, as the signed 32-bit frequency a request carries.
inline qint32 frequency(const unsigned char *bytes)
{
    const quint32 value = quint32(bytes[1]) | quint32(bytes[2]) << 8 | quint32(bytes[3]) << 16 |
                          quint32(bytes[4]) << 24;
    return qint32(value);
}

// The reading of channel ch in a readings report: the pairs are crossed, so
// channel 0, 1, 2, 3 sit at bytes 3, 1, 7, 5 (low byte first).
inline quint16 reading(const unsigned char *bytes, int ch)
{
    static const int lowByte[4] = {3, 1, 7, 5};
    const int at = lowByte[ch];
    return quint16(bytes[at] | bytes[at + 1] << 8);
}

// The frequency of sweep point `point` as the instrument must receive it:
// start + (stop - start) / 2000 * point, truncated toward zero to whole Hz.
// Only for sweeps whose points lie within the 32-bit range.
inline qint32 sweepPointHz(int start, int stop, int point)
{
    const double span = double(stop) - double(start);
    return qint32(std::trunc(start + span / 2000.0 * point));
}

} // namespace ReportBytes

#endif // TARVELO_REPORTBYTES_H
