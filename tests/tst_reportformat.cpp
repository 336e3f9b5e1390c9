// The 9-byte reports exchanged with the instrument, byte by byte.

#include "reportformat.h"
#include "simclient.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace ReportFormat;

// Builds reports in memory and compares them, as hex text or as numbers, with literals worked out
// beforehand. Frequencies go low byte first into bytes 1 to 4 and the control byte into byte 5,
// while an answer carries its readings in bytes 1 to 8. Each _data slot fills the table from which
// its namesake runs once per row. Each test works on its own Report, so the tests do not depend on
// their order.
class TestReportFormat : public QObject
{
    Q_OBJECT

private slots:
    void generatorSetting_data();
    void generatorSetting();
    void sweepRequestAndMeasurementRequest();
    void paceFlags_data();
    void paceFlags();
    void controlByteKeepsOnlyChannelBits();
    void readingsReport();
    void readingOfUnknownChannel();
    void wholeHz_data();
    void wholeHz();
};

static QString hexOf(const Report &report)
{
    return reportHex(report, reportSize);
}

void TestReportFormat::generatorSetting_data()
{
    QTest::addColumn<qint32>("hz");
    QTest::addColumn<QString>("bytes");
    // 1000000 is 0x000F4240, so bytes 1 to 4 read 40 42 0F 00.
    QTest::newRow("1 MHz") << 1000000 << "00 40 42 0F 00 00 00 00 00";
    QTest::newRow("0 Hz") << 0 << "00 00 00 00 00 00 00 00 00";
    QTest::newRow("50 MHz") << 50000000 << "00 80 F0 FA 02 00 00 00 00";
    QTest::newRow("negative, two's complement") << -1 << "00 FF FF FF FF 00 00 00 00";
}

void TestReportFormat::generatorSetting()
{
    QFETCH(qint32, hz);
    QFETCH(QString, bytes);
    Report report;
    // Any byte the builder fails to write would show up as AA in the hex text, so the zeros
    // expected in byte 0 and bytes 5 to 8 must be written too.
    std::fill(std::begin(report), std::end(report), 0xAA); // whatever the last answer left
    buildGeneratorSetting(report, hz);
    QCOMPARE(hexOf(report), bytes);
    QCOMPARE(frequency(report), hz);
}

void TestReportFormat::sweepRequestAndMeasurementRequest()
{
    Report report;
    std::fill(std::begin(report), std::end(report), 0x55);
    // Channels 0 and 2 give 0x01 | 0x04 = 0x05, and a period of 500 adds 0xC0, hence 0xC5.
    const unsigned char control = controlByte(channelBit(0) | channelBit(2), 500);
    QCOMPARE(control, static_cast<unsigned char>(0xC5));

    buildSweepRequest(report, 300000, control);
    QCOMPARE(hexOf(report), QStringLiteral("00 E0 93 04 00 C5 00 00 00"));

    // Only bytes 1 to 4 may change here: the C5 in byte 5 has to survive the new frequency.
    setFrequency(report, 0);
    QCOMPARE(hexOf(report), QStringLiteral("00 00 00 00 00 C5 00 00 00"));
}

void TestReportFormat::paceFlags_data()
{
    QTest::addColumn<int>("updatePeriod");
    QTest::addColumn<int>("flags");
    QTest::newRow("1") << 1 << 0x00;
    QTest::newRow("250") << 250 << 0x00;
    // The rows sit on both sides of each step: 250 is the last period without a flag, 450 the last
    // with 0x80 alone.
    QTest::newRow("251") << 251 << 0x80;
    QTest::newRow("450") << 450 << 0x80;
    QTest::newRow("451") << 451 << 0xC0;
    QTest::newRow("500") << 500 << 0xC0;
    QTest::newRow("negative") << -7 << 0x00;
}

void TestReportFormat::paceFlags()
{
    QFETCH(int, updatePeriod);
    QFETCH(int, flags);
    // The qualifier is needed: inside this class the plain name finds the test slot, which hides
    // the namespace's function.
    QCOMPARE(int(ReportFormat::paceFlags(updatePeriod)), flags);
    // With no channel enabled the control byte is only the pace flags.
    QCOMPARE(int(controlByte(0, updatePeriod)), flags);
    QCOMPARE(int(controlByte(0x0F, updatePeriod)), flags | 0x0F);
}

void TestReportFormat::controlByteKeepsOnlyChannelBits()
{
    QCOMPARE(int(channelBit(0)), 0x01);
    QCOMPARE(int(channelBit(1)), 0x02);
    QCOMPARE(int(channelBit(2)), 0x04);
    QCOMPARE(int(channelBit(3)), 0x08);
    QCOMPARE(int(channelBit(4)), 0);
    QCOMPARE(int(channelBit(-1)), 0);
    // Bits 4 and 5 are never set.
    QCOMPARE(int(controlByte(0xFF, 1)), 0x0F);
}

void TestReportFormat::readingsReport()
{
    // The channels are not in order in the answer: bytes 1-2 hold channel 1, 3-4 channel 0, 5-6
    // channel 3 and 7-8 channel 2. Channel 0 is therefore 78 56, low byte first, 0x5678 = 22136.
    const Report answer = {0x00, 0x34, 0x12, 0x78, 0x56, 0x00, 0x01, 0xFF, 0xFF};
    QCOMPARE(int(channelReading(answer, 0)), 22136);
    QCOMPARE(int(channelReading(answer, 1)), 4660);
    // Readings are unsigned: FF FF is 65535, not -1.
    QCOMPARE(int(channelReading(answer, 2)), 65535);
    QCOMPARE(int(channelReading(answer, 3)), 256);
}

void TestReportFormat::readingOfUnknownChannel()
{
    const Report answer = {0x00, 0x34, 0x12, 0x78, 0x56, 0x00, 0x01, 0xFF, 0xFF};
    QCOMPARE(int(channelReading(answer, 4)), 0);
    QCOMPARE(int(channelReading(answer, -1)), 0);
}

void TestReportFormat::wholeHz_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<qint32>("expected");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("fraction") << 30.035 << 30;
    QTest::newRow("just below a whole Hz") << 300349.999 << 300349;
    QTest::newRow("negative fraction toward zero") << -0.5 << 0;
    QTest::newRow("negative") << -12.9 << -12;
    // Finite values outside the range stop at its nearer end. A plain cast of such a double to an
    // integer would be undefined behaviour in C++.
    QTest::newRow("above 32 bits") << 1e12 << std::numeric_limits<qint32>::max();
    QTest::newRow("below 32 bits") << -1e12 << std::numeric_limits<qint32>::min();
    QTest::newRow("32-bit maximum") << 2147483647.0 << std::numeric_limits<qint32>::max();
    QTest::newRow("32-bit minimum") << -2147483648.0 << std::numeric_limits<qint32>::min();
    // Infinities give 0 and not an end of the range, unlike 1e12 above.
    QTest::newRow("infinity") << inf << 0;
    QTest::newRow("minus infinity") << -inf << 0;
    QTest::newRow("not a number") << std::nan("") << 0;
}

void TestReportFormat::wholeHz()
{
    QFETCH(double, hz);
    QFETCH(qint32, expected);
    QCOMPARE(ReportFormat::wholeHz(hz), expected);
}

QTEST_APPLESS_MAIN(TestReportFormat)
#include "tst_reportformat.moc"
