// The instrument simulator on its own: its hidapi entry points, resolved from
// the built libhidapi.so, and its controls, through SimClient.

#include "simclient.h"
#include "simhidapi.h"
#include "threadwaits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace {

using SimHid::productId;
using SimHid::Report;
using SimHid::reportSize;
using SimHid::request;
using SimHid::simulatorPath;
using SimHid::vendorId;

// Largest deviation, in counts, that the simulator's noise is expected to have after a reset;
// resetRestoresDefaults measures it. With noise on, a response of 500 may read as anything from
// 497 to 503.
constexpr int defaultNoise = 3;

using ChannelValues = std::array<int, 4>;

// Passed by transferTimeFromEnvironment to the copies of this executable it starts, and recognised
// by main() only as the sole argument.
const char *const timeTransfersOption = "--time-transfers";

// The readings report carries the channels in crossed pairs: 1, 0, 3, 2.
ChannelValues decodeReadings(const Report &answer)
{
    // Each channel is a 16-bit word, low byte first, behind the report number in byte 0. Bytes
    // 0x8A 0x02 at offset 3 give 0x8A | 0x02 << 8 = 650 for channel 0; the shift binds tighter
    // than the OR.
    const auto word = [&answer](int offset) { return answer[offset] | answer[offset + 1] << 8; };
    return {word(3), word(1), word(7), word(5)};
}

// Frequencies from 30 Hz to 40 MHz (the sweep's range), 40 per decade.
QVector<uint32_t> logGrid()
{
    QVector<uint32_t> grid;
    // Each step multiplies by about 1.059, so even at the bottom it is nearly 2 Hz and no point
    // repeats after truncation to whole hertz. The grid has 245 points and ends near 37.8 MHz,
    // because the next step would pass 40 MHz.
    for (double hz = 30.0; hz <= 40e6; hz *= std::pow(10.0, 1.0 / 40))
        grid << static_cast<uint32_t>(hz);
    return grid;
}

int argMax(const QVector<int> &values)
{
    // Gives the first index when several values share the maximum. An empty vector would give 0,
    // which is no valid index, so callers must pass at least one value.
    return int(std::max_element(values.begin(), values.end()) - values.begin());
}

int argMin(const QVector<int> &values)
{
    // As in argMax, the first of equal values wins and the vector must not be empty.
    return int(std::min_element(values.begin(), values.end()) - values.begin());
}

// Child mode: load the simulator afresh in this process, time 20 sends and
// print the microseconds they took and how often the process waited in them
// (slept). Used to see TARVELO_SIM_TRANSFER_US at load.
int timeTransfers()
{
    // The simulator must not have been loaded earlier in this process, or the variable would no
    // longer be read for this run. The exit codes 2 and 3 tell the parent whether loading or
    // opening failed.
    SimHid::Api hid;
    if (!hid.load())
        return 2;
    hid_device *device = hid.open(vendorId, productId, nullptr);
    if (!device)
        return 3;
    const Report report = request(1000, 0x0F);
    QElapsedTimer timer;
    timer.start();
    // Taken after loading and opening, so that only waits from here on enter the difference.
    const long waitsBefore = waitsOfThisThread();
    for (int i = 0; i < 20; ++i)
        hid.sendFeatureReport(device, report.data(), report.size());
    const long waits = waitsOfThisThread() - waitsBefore;
    // The parent splits this line at the space and requires exactly two numbers, the time first.
    // Changing the format means changing transferTimeFromEnvironment too.
    std::printf("%lld %ld\n", static_cast<long long>(timer.nsecsElapsed() / 1000), waits);
    hid.close(device);
    return 0;
}

} // namespace

namespace QTest {
// QCOMPARE uses this to print both sides of a mismatch in readings. It has to be declared before
// the first comparison of ChannelValues below.
template <> char *toString(const ChannelValues &values)
{
    // Qt Test releases the returned string with delete[], hence qstrdup. The temporary byte array
    // lives until the end of the full expression, long enough to be copied.
    return qstrdup(QStringLiteral("{%1, %2, %3, %4}")
                       .arg(values[0])
                       .arg(values[1])
                       .arg(values[2])
                       .arg(values[3])
                       .toLatin1()
                       .constData());
}
} // namespace QTest

// Qt Test runs the slots in order of declaration and calls init() and cleanup() around each data
// row. The simulator's state belongs to the loaded library and outlives a single test, so each row
// depends on the reset in init() rather than on what ran before. The hid member carries the
// transfers while sim steers and inspects the same simulator; most tests set a condition through
// sim, transfer through hid and compare with sim.response().
class TstSimulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openMatchesOnlyThePresentInstrument_data();
    void openMatchesOnlyThePresentInstrument();
    void openHandlesCountUntilClosed();
    void nullDeviceFailsWithoutTransfer();
    void malformedReportsFail_data();
    void malformedReportsFail();

    void readingsUseCrossedLayout_data();
    void readingsUseCrossedLayout();
    void disabledChannelsReadZero_data();
    void disabledChannelsReadZero();
    void generatorFollowsNonZeroSends_data();
    void generatorFollowsNonZeroSends();
    void zeroFrequencySendStillLatchesControl();
    void circuitsAreDistinctAndBelievable();

    void noiseStaysWithinAmplitude_data();
    void noiseStaysWithinAmplitude();
    void noiseIsClampedToReadingRange();
    void noiseIsDeterministicPerSeed();
    void driftChangesReadingsFromPassToPass();

    void failureModes_data();
    void failureModes();
    void failedTransfersChangeNothing();

    void logRecordsExactBytesAndResults();
    void logStopsKeepsAndRestarts();
    void logKeepsTheNewestMillion();

    void transferTimeIsHonoured_data();
    void transferTimeIsHonoured();
    void transferTimeFromEnvironment();

    void concurrentUseIsSafe();
    void resetRestoresDefaults();
    void variantsLackTheirFunction_data();
    void variantsLackTheirFunction();

private:
    int send(uint32_t hz, unsigned char control);
    int read(Report &answer);
    ChannelValues readChannels();

    SimClient sim{QStringLiteral(TARVELO_SIM_DIR)};
    SimHid::Api hid;
    // The fixture's own handle, valid between init() and cleanup(). It is the reason tests compare
    // handle counts with a base instead of with 0.
    hid_device *device = nullptr;
};

// Returns the number of bytes sent, or -1 on failure. The frequency goes low byte first into bytes
// 1 to 4 and the control byte into byte 5: 300000 (0x493E0) with 0xC5 becomes 00 E0 93 04 00 C5 00
// 00 00.
int TstSimulator::send(uint32_t hz, unsigned char control)
{
    const Report report = request(hz, control);
    return hid.sendFeatureReport(device, report.data(), report.size());
}

int TstSimulator::read(Report &answer)
{
    // Byte 0 must hold report number 0 on entry, since another number makes the read fail.
    // Clearing the rest keeps old bytes from passing as readings.
    answer.fill(0);
    return hid.getFeatureReport(device, answer.data(), answer.size());
}

// A failed read yields -1 for all four channels. Real readings lie between 0 and 1023, so a
// comparison with expected values then fails visibly.
ChannelValues TstSimulator::readChannels()
{
    Report answer;
    const int result = read(answer);
    if (result == -1)
        return {-1, -1, -1, -1};
    return decodeReadings(answer);
}

void TstSimulator::initTestCase()
{
    // If this check fails, Qt Test runs none of the test functions, so they may use the entry
    // points without checking them again.
    QVERIFY2(hid.load(), "the simulator lacks a hidapi entry point");
}

void TstSimulator::init()
{
    // The order matters: reset() makes the instrument present, which the open below needs, and
    // puts the transfer time back to 1000 us, so the time can be set to 0 only afterwards.
    sim.reset();
    sim.setTransferMicroseconds(0);
    device = hid.open(vendorId, productId, nullptr);
    QVERIFY(device);
    // This call does not count as a transfer; tests that check transferCount() rely on starting
    // from 0.
    QCOMPARE(hid.setNonblocking(device, 1), 0);
}

void TstSimulator::cleanup()
{
    // reset() does not release handles, so without this close the open count would grow with each
    // row.
    hid.close(device);
    device = nullptr;
    sim.reset();
}

// --- Opening ------------------------------------------------------------------

void TstSimulator::openMatchesOnlyThePresentInstrument_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("opens");

    // The base case; each row below it changes the IDs or the presence, so a failure points to one
    // cause.
    QTest::newRow("instrument") << 0x16C0 << 0x05DF << true << true;
    QTest::newRow("other vendor") << 0x16C1 << 0x05DF << true << false;
    QTest::newRow("other product") << 0x16C0 << 0x05DE << true << false;
    QTest::newRow("IDs swapped") << 0x05DF << 0x16C0 << true << false;
    QTest::newRow("no IDs") << 0 << 0 << true << false;
    QTest::newRow("instrument unplugged") << 0x16C0 << 0x05DF << false << false;
}

void TstSimulator::openMatchesOnlyThePresentInstrument()
{
    QFETCH(int, vendor);
    QFETCH(int, product);
    QFETCH(bool, present);
    QFETCH(bool, opens);

    // Set before the count is taken, so that the comparison below sees only what the open itself
    // changes.
    sim.setPresent(present);
    const int handlesBefore = sim.openHandles();
    hid_device *opened = hid.open(static_cast<unsigned short>(vendor),
                                  static_cast<unsigned short>(product), nullptr);
    QCOMPARE(opened != nullptr, opens);
    // Counts from the fixture's handle: a successful open goes from 1 to 2, a refused one must
    // stay at 1 and leave nothing allocated.
    QCOMPARE(sim.openHandles(), handlesBefore + (opens ? 1 : 0));
    // In the rows where the open is refused this passes null, which must leave the count alone.
    hid.close(opened);
    QCOMPARE(sim.openHandles(), handlesBefore);
}

void TstSimulator::openHandlesCountUntilClosed()
{
    const int base = sim.openHandles(); // the fixture's own handle
    hid_device *first = hid.open(vendorId, productId, nullptr);
    hid_device *second = hid.open(vendorId, productId, nullptr);
    // The handles must be separate objects; if they were shared, closing the first would take the
    // second away as well.
    QVERIFY(first && second && first != second && first != device);
    QCOMPARE(sim.openHandles(), base + 2);

    sim.reset(); // the handles are still allocated
    QCOMPARE(sim.openHandles(), base + 2);

    hid.close(first);
    QCOMPARE(sim.openHandles(), base + 1);
    hid.close(nullptr);
    QCOMPARE(sim.openHandles(), base + 1);
    // The remaining handle still works.
    const Report report = request(440000, 0x0F);
    QCOMPARE(hid.sendFeatureReport(second, report.data(), report.size()), reportSize);
    QCOMPARE(sim.generatorFrequency(), 440000u);
    hid.close(second);
    QCOMPARE(sim.openHandles(), base);
}

void TstSimulator::nullDeviceFailsWithoutTransfer()
{
    // The report is well formed, so the null device is the only possible cause of the failures
    // below.
    Report report = request(500000, 0x0F);
    QCOMPARE(hid.sendFeatureReport(nullptr, report.data(), report.size()), -1);
    QCOMPARE(hid.getFeatureReport(nullptr, report.data(), report.size()), -1);
    QCOMPARE(hid.setNonblocking(nullptr, 1), -1);
    // Unlike a malformed report on an open device, a call without a device is not even counted as
    // a transfer.
    QCOMPARE(sim.transferCount(), 0LL);
    QCOMPARE(sim.generatorFrequency(), 0u);
    // Compared with a freshly built request, this shows that the failed read wrote nothing into
    // the caller's buffer.
    QCOMPARE(reportHex(report.data()), reportHex(request(500000, 0x0F).data()));
}

void TstSimulator::malformedReportsFail_data()
{
    QTest::addColumn<bool>("isRead");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("reportNumber");

    // A proper report has 9 bytes and number 0. Each row breaks just one of the two, so length and
    // number are tested separately for both directions.
    QTest::newRow("send, 8 bytes") << false << 8 << 0;
    QTest::newRow("send, 0 bytes") << false << 0 << 0;
    QTest::newRow("send, report 1") << false << 9 << 1;
    QTest::newRow("read, 8 bytes") << true << 8 << 0;
    QTest::newRow("read, report 2") << true << 9 << 2;
}

void TstSimulator::malformedReportsFail()
{
    QFETCH(bool, isRead);
    QFETCH(int, length);
    QFETCH(int, reportNumber);

    // Sets a known state, 500000 Hz with all four channels enabled, that the malformed transfer
    // must leave alone.
    QCOMPARE(send(500000, 0x0F), reportSize);
    // Differs from the valid send in both fields: if it were applied by mistake, the generator
    // would move to 700000 Hz and all channels would read 0.
    Report report = request(700000, 0x00);
    report[0] = static_cast<unsigned char>(reportNumber);
    const Report original = report;
    const size_t size = static_cast<size_t>(length);
    const int result = isRead ? hid.getFeatureReport(device, report.data(), size)
                              : hid.sendFeatureReport(device, report.data(), size);
    QCOMPARE(result, -1);
    QCOMPARE(reportHex(report.data()), reportHex(original.data()));
    // The valid send and the rejected transfer both count.
    QCOMPARE(sim.transferCount(), 2LL);
    // Neither the generator nor the latched channels moved.
    QCOMPARE(sim.generatorFrequency(), 500000u);
    // With noise off the readings can be compared exactly. That this read works also shows that
    // one malformed transfer does not spoil the next one.
    sim.setNoise(0, 1);
    const ChannelValues values = readChannels();
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(values[ch], sim.response(ch, 500000));
}

// --- Readings -----------------------------------------------------------------

void TstSimulator::readingsUseCrossedLayout_data()
{
    QTest::addColumn<uint>("hz");

    for (uint hz : {1000u, 300000u, 550000u, 650000u, 800000u, 1000000u, 5000000u})
        QTest::addRow("%u Hz", hz) << hz;
}

void TstSimulator::readingsUseCrossedLayout()
{
    QFETCH(uint, hz);

    // Amplitude 0 makes each reading equal to response(), so a wrong channel order shows as an
    // exact mismatch.
    sim.setNoise(0, 1);
    QCOMPARE(send(hz, 0x0F), reportSize);
    Report answer;
    QCOMPARE(read(answer), reportSize);
    QCOMPARE(int(answer[0]), 0);
    ChannelValues expected;
    // The expected values are asked for by channel number and never pass through the report, so
    // they do not depend on its layout.
    for (int ch = 0; ch < 4; ++ch)
        expected[ch] = sim.response(ch, hz);
    QCOMPARE(decodeReadings(answer), expected);

    sim.setNoise(defaultNoise, 7);
    // All 20 reads rest on the single send above; the frequency and the enabled channels stay
    // latched from read to read.
    for (int i = 0; i < 20; ++i) {
        const ChannelValues noisy = readChannels();
        for (int ch = 0; ch < 4; ++ch)
            QVERIFY2(std::abs(noisy[ch] - expected[ch]) <= defaultNoise,
                     qPrintable(QStringLiteral("channel %1: %2 vs %3")
                                    .arg(ch)
                                    .arg(noisy[ch])
                                    .arg(expected[ch])));
    }
}

void TstSimulator::disabledChannelsReadZero_data()
{
    QTest::addColumn<int>("control");

    QTest::newRow("none") << 0x00;
    QTest::newRow("channel 0") << 0x01;
    QTest::newRow("channel 1") << 0x02;
    QTest::newRow("channel 2") << 0x04;
    QTest::newRow("channel 3") << 0x08;
    QTest::newRow("channels 0 and 2") << 0x05;
    QTest::newRow("channels 1 and 3") << 0x0A;
    QTest::newRow("channels 0, 1, 3") << 0x0B;
    // 0xC3 is 0xC0 | 0x03: the two upper bits must neither enable a channel nor disable one,
    // leaving channels 0 and 1 on.
    QTest::newRow("channels 0, 1 with both pace flags") << 0xC3;
    QTest::newRow("all with pace flag 0x80") << 0x8F;
    // Bits 4 and 5 belong to no channel, so all four must read 0.
    QTest::newRow("unused bits only") << 0x30;
}

void TstSimulator::disabledChannelsReadZero()
{
    QFETCH(int, control);

    const uint32_t hz = 650000; // every channel well above 0 here
    sim.setNoise(0, 1);
    QCOMPARE(send(hz, static_cast<unsigned char>(control)), reportSize);
    const ChannelValues values = readChannels();
    for (int ch = 0; ch < 4; ++ch) {
        // Bit n of the control byte enables channel n. With 0x0A, channel 1 gives 0x0A & 0x02,
        // which is not 0, while channel 0 gives 0.
        const bool enabled = control & (1 << ch);
        // If the response were 0 here, an enabled channel could not be told from a disabled one.
        QVERIFY(sim.response(ch, hz) > 0);
        QCOMPARE(values[ch], enabled ? sim.response(ch, hz) : 0);
    }
}

void TstSimulator::generatorFollowsNonZeroSends_data()
{
    QTest::addColumn<QVector<uint>>("sent");
    QTest::addColumn<uint>("generator");

    QTest::newRow("nothing sent") << QVector<uint>{} << 0u;
    QTest::newRow("one setting") << QVector<uint>{300350} << 300350u;
    // A frequency of 0 asks for a measurement and leaves the generator where it is, so the two
    // zeros must not undo the setting.
    QTest::newRow("setting, then measurement requests") << QVector<uint>{300350, 0, 0} << 300350u;
    QTest::newRow("two settings") << QVector<uint>{500000, 999650} << 999650u;
    QTest::newRow("only zero") << QVector<uint>{0} << 0u;
    QTest::newRow("1 Hz") << QVector<uint>{1} << 1u;
    // -10 as an unsigned 32-bit number is 0xFFFFFFF6. The simulator has to keep the whole pattern,
    // without clamping it or treating it as no frequency.
    QTest::newRow("negative keypad value as 32-bit pattern")
        << QVector<uint>{0xFFFFFFF6u} << 0xFFFFFFF6u;
}

void TstSimulator::generatorFollowsNonZeroSends()
{
    QFETCH(QVector<uint>, sent);
    QFETCH(uint, generator);

    for (uint hz : sent)
        QCOMPARE(send(hz, 0x0F), reportSize);
    QCOMPARE(sim.generatorFrequency(), generator);

    // The readings follow the generator, not the last frequency field.
    sim.setNoise(0, 1);
    // Without any send no channel is latched and all would read 0, whereas the low-pass and the
    // notch are at full scale at 0 Hz. A zero send enables the channels and leaves the generator
    // untuned.
    if (sent.isEmpty())
        QCOMPARE(send(0, 0x0F), reportSize);
    const ChannelValues values = readChannels();
    for (int ch = 0; ch < 4; ++ch)
        QCOMPARE(values[ch], sim.response(ch, generator));
}

void TstSimulator::zeroFrequencySendStillLatchesControl()
{
    sim.setNoise(0, 1);
    QCOMPARE(send(800000, 0x0F), reportSize);
    QCOMPARE(send(0, 0x02), reportSize); // measurement request, channel 1 only
    // Combines the frequency of the first send with the control byte of the second. The extra
    // parentheses keep the preprocessor from splitting the braced list at its commas.
    QCOMPARE(readChannels(), (ChannelValues{0, sim.response(1, 800000), 0, 0}));
    QCOMPARE(sim.generatorFrequency(), 800000u);
}

void TstSimulator::circuitsAreDistinctAndBelievable()
{
    // The curves come straight from response(), with no transfer, so noise, drift and latched
    // channels play no part in this test.
    const QVector<uint32_t> grid = logGrid();
    QVector<int> curve[4];
    for (int ch = 0; ch < 4; ++ch)
        for (uint32_t hz : grid)
            curve[ch] << sim.response(ch, hz);
    // Turns a grid index into its frequency and checks it against the band from 300 kHz to 1 MHz,
    // both ends included.
    const auto inBand = [&grid](int index) {
        return grid[index] >= 300000 && grid[index] <= 1000000;
    };

    // Channel 0, low-pass: full scale at the bottom, falls all the way.
    QVERIFY(std::is_sorted(curve[0].rbegin(), curve[0].rend()));
    // Together with the order check above, which allows equal neighbours because readings are
    // whole counts, this fixes the shape from 30 Hz to about 37.8 MHz.
    QVERIFY(curve[0].first() >= 950 && curve[0].last() < 50);
    // The fall must also be clear inside the band: more than 200 of 1023 counts.
    QVERIFY(sim.response(0, 300000) - sim.response(0, 1000000) > 200);

    // Channel 1, high-pass: rises from nothing to full scale.
    QVERIFY(std::is_sorted(curve[1].begin(), curve[1].end()));
    QVERIFY(curve[1].first() < 50 && curve[1].last() >= 950);
    QVERIFY(sim.response(1, 1000000) - sim.response(1, 300000) > 200);

    // Channel 2, resonance: one peak near full scale inside the band.
    const int peak = argMax(curve[2]);
    QVERIFY2(inBand(peak), qPrintable(QString::number(grid[peak])));
    QVERIFY(curve[2][peak] >= 900);
    // Never falls up to the peak; the next check walks backwards from the last point to the peak
    // and must never fall either. Both together leave room for just one peak.
    QVERIFY(std::is_sorted(curve[2].begin(), curve[2].begin() + peak));
    QVERIFY(std::is_sorted(curve[2].rbegin(), curve[2].rend() - peak));
    // Both band edges must lie below half the peak: with a peak of 1000 they must read less than
    // 500.
    QVERIFY(sim.response(2, 300000) < curve[2][peak] / 2);
    QVERIFY(sim.response(2, 1000000) < curve[2][peak] / 2);

    // Channel 3, notch: a deep dip inside the band, near full scale around it.
    const int dip = argMin(curve[3]);
    QVERIFY2(inBand(dip), qPrintable(QString::number(grid[dip])));
    QVERIFY(curve[3][dip] < 100);
    QVERIFY(curve[3].first() >= 950 && curve[3].last() >= 950);
    // With less than 100 counts at the bottom and more than 500 at both band edges, the dip has to
    // be confined to the band.
    QVERIFY(sim.response(3, 300000) > 500 && sim.response(3, 1000000) > 500);

    // Four different circuits.
    for (int a = 0; a < 4; ++a)
        for (int b = a + 1; b < 4; ++b) {
            // Each of the six pairs needs only one grid frequency at which the two curves differ
            // by more than 200 counts; they may cross or touch elsewhere.
            int largestGap = 0;
            for (int i = 0; i < grid.size(); ++i)
                largestGap = std::max(largestGap, std::abs(curve[a][i] - curve[b][i]));
            QVERIFY2(largestGap > 200, qPrintable(QStringLiteral("channels %1, %2").arg(a).arg(b)));
        }

    // Readings stay in range at the extremes; an unknown channel reads nothing.
    for (uint32_t hz : {0u, 1u, 0xFFFFFFFFu})
        for (int ch = 0; ch < 4; ++ch)
            QVERIFY(sim.response(ch, hz) >= 0 && sim.response(ch, hz) <= 1023);
    QCOMPARE(sim.response(-1, 650000), 0);
    QCOMPARE(sim.response(4, 650000), 0);
}

// --- Noise --------------------------------------------------------------------

void TstSimulator::noiseStaysWithinAmplitude_data()
{
    QTest::addColumn<int>("amplitude");

    QTest::newRow("off") << 0;
    QTest::newRow("1 count") << 1;
    QTest::newRow("default") << defaultNoise;
    QTest::newRow("10 counts") << 10;
}

void TstSimulator::noiseStaysWithinAmplitude()
{
    QFETCH(int, amplitude);

    // The readings must have room on both sides here. Near 0 or 1023 the clamping would cut the
    // noise and hide its full amplitude.
    const uint32_t hz = 700000;
    // The fixed seed makes the 300 reads give the same values in each run, so the exact extremes
    // demanded below do not depend on luck.
    sim.setNoise(amplitude, 12345);
    QCOMPARE(send(hz, 0x0F), reportSize);
    // Both extremes start at 0, which is also what they must still be in the row with noise off.
    int lowest = 0;
    int highest = 0;
    for (int i = 0; i < 300; ++i) {
        const ChannelValues values = readChannels();
        for (int ch = 0; ch < 4; ++ch) {
            const int deviation = values[ch] - sim.response(ch, hz);
            lowest = std::min(lowest, deviation);
            highest = std::max(highest, deviation);
        }
    }
    // Staying within the limits is not enough; both must be reached. With amplitude 10, the 1200
    // readings must include a deviation of -10 and one of +10.
    QCOMPARE(lowest, -amplitude);
    QCOMPARE(highest, amplitude);
}

void TstSimulator::noiseIsClampedToReadingRange()
{
    // At 0 Hz (the generator after reset) the low-pass and the notch read
    // full scale and the high-pass and the resonance read 0.
    sim.setNoise(100, 99);
    QCOMPARE(send(0, 0x0F), reportSize);
    // These two checks guard the test itself: channel 1 must sit at the lower limit and channel 0
    // within 100 counts of the upper one, or the noise could not push a reading past the range.
    QCOMPARE(sim.response(1, 0), 0);
    QVERIFY(sim.response(0, 0) + 100 > 1023);
    bool sawZero = false;
    bool sawTop = false;
    for (int i = 0; i < 200; ++i) {
        const ChannelValues values = readChannels();
        for (int value : values)
            QVERIFY(value >= 0 && value <= 1023);
        // Channel 1 starts from 0, so negative noise has to end at exactly 0; channel 0 has to
        // stop at 1023 in the same way.
        sawZero = sawZero || values[1] == 0;
        sawTop = sawTop || values[0] == 1023;
    }
    QVERIFY(sawZero);
    QVERIFY(sawTop);
}

void TstSimulator::noiseIsDeterministicPerSeed()
{
    QCOMPARE(send(650000, 0x0F), reportSize);
    // Setting the noise restarts its sequence, so each call begins at the start of the given
    // seed's sequence however many reads went before. Nothing is sent in here, so only the seed
    // differs between calls.
    const auto sequence = [this](uint32_t seed) {
        sim.setNoise(defaultNoise, seed);
        QVector<ChannelValues> values;
        for (int i = 0; i < 50; ++i)
            values << readChannels();
        return values;
    };
    const QVector<ChannelValues> first = sequence(42);
    QCOMPARE(sequence(42), first);
    QVERIFY(sequence(43) != first);
    // Seed 0 must be usable as well and give a sequence other than that of 42.
    QVERIFY(sequence(0) != first);
}

// Two frequencies measured in turn, as two points of a sweep pass after
// pass: each answer at a frequency adds the step once more, up to the period,
// and the other frequency keeps its own count.
void TstSimulator::driftChangesReadingsFromPassToPass()
{
    sim.setNoise(0, 1);
    // A step of 7 counts with a period of 3 adds 0, 7, 14, 0, 7, 14, 0 over the seven passes, so
    // the return to the start is seen twice.
    sim.setDrift(7, 3);
    const uint32_t frequencies[2] = {650000, 2000000};
    for (int pass = 0; pass < 7; ++pass) {
        // The frequencies alternate on purpose: with one count shared between them, the second
        // would already be 7 counts up in the first pass.
        for (const uint32_t hz : frequencies) {
            QCOMPARE(send(hz, 0x0F), reportSize);
            const ChannelValues values = readChannels();
            for (int ch = 0; ch < 4; ++ch) {
                // Drift does not carry a reading beyond 1023, so the expected value is capped too.
                const int expected = std::min(sim.response(ch, hz) + 7 * (pass % 3), 1023);
                QCOMPARE(values[ch], expected);
            }
        }
    }
    // Off again: the circuits' own values; a fresh setting counts from 0.
    sim.setDrift(0, 1);
    // The loop left the generator at 2 MHz, so it has to be tuned back before comparing at 650
    // kHz.
    QCOMPARE(send(650000, 0x0F), reportSize);
    QCOMPARE(readChannels()[2], sim.response(2, 650000));
    sim.setDrift(-100, 2);
    QCOMPARE(readChannels()[2], sim.response(2, 650000));
    // No send lies between these two reads, so it is the answers that advance the drift: the first
    // adds 0, the second -100.
    QCOMPARE(readChannels()[2], sim.response(2, 650000) - 100);
}

// --- Failures -----------------------------------------------------------------

void TstSimulator::failureModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("count");
    // Outcome of successive transfers (send, read, send, read, ...): S or F.
    QTest::addColumn<QString>("outcomes");

    QTest::newRow("always") << "always" << 1 << "FFFFFF";
    QTest::newRow("always off") << "always" << 0 << "SSSS";
    // Fails from the first transfer on, so 0 must not be mistaken for switched off; that is what
    // -1 does in the row below the next.
    QTest::newRow("after 0") << "after" << 0 << "FFFF";
    // Three transfers pass, and all later ones fail until the mode is disarmed.
    QTest::newRow("after 3") << "after" << 3 << "SSSFFFFF";
    QTest::newRow("after -1 (disarmed)") << "after" << -1 << "SSSS";
    QTest::newRow("next 1") << "next" << 1 << "FSSS";
    // Fails three transfers, counting sends and reads alike, then recovers without another call.
    QTest::newRow("next 3") << "next" << 3 << "FFFSSS";
    QTest::newRow("next 0") << "next" << 0 << "SSSS";
}

void TstSimulator::failureModes()
{
    QFETCH(QString, mode);
    QFETCH(int, count);
    QFETCH(QString, outcomes);

    // Maps the one count column to the three controls. For always, the count is only a switch, off
    // at 0 and on otherwise.
    const auto apply = [this, &mode](int value) {
        if (mode == QLatin1String("always"))
            sim.failAlways(value != 0);
        else if (mode == QLatin1String("after"))
            sim.failAfter(value);
        else
            sim.failNext(value);
    };
    // Even indexes send and odd ones read, matching the outcome strings. Each send uses a
    // frequency of its own, such as 100002 for index 2.
    const auto transfer = [this](int index) {
        Report answer;
        return index % 2 == 0 ? send(100000 + index, 0x0F) : read(answer);
    };

    apply(count);
    QString seen;
    for (int i = 0; i < outcomes.size(); ++i) {
        const int result = transfer(i);
        QVERIFY(result == -1 || result == reportSize);
        seen += result == -1 ? QLatin1Char('F') : QLatin1Char('S');
    }
    QCOMPARE(seen, outcomes);
    // Failed transfers count like successful ones.
    QCOMPARE(sim.transferCount(), static_cast<long long>(outcomes.size()));

    // Each mode recovers as documented: off for always, -1 for after; next by itself.
    if (mode != QLatin1String("next"))
        apply(mode == QLatin1String("always") ? 0 : -1);
    // Index 0 sends and index 1 reads, so recovery is checked in both directions.
    QCOMPARE(transfer(0), reportSize);
    QCOMPARE(transfer(1), reportSize);

    // And reset clears any of them.
    apply(count == 0 ? 1 : count);
    // The call above arms the mode again, with 1 in place of 0, since a count of 0 leaves always
    // and next switched off.
    sim.reset();
    // The reset has just restored 1000 us per transfer.
    sim.setTransferMicroseconds(0);
    QCOMPARE(transfer(0), reportSize);
}

void TstSimulator::failedTransfersChangeNothing()
{
    sim.setNoise(0, 1);
    QCOMPARE(send(500000, 0x0F), reportSize);

    sim.failNext(1);
    // Had this been applied, the generator would be at 700000 Hz and only channel 0 would still
    // answer; the readings at the end would show either.
    QCOMPARE(send(700000, 0x01), -1); // neither tunes nor latches
    QCOMPARE(sim.generatorFrequency(), 500000u);

    sim.failNext(1);
    // Byte 0 is a valid report number, so only the armed failure can stop the read. The other
    // bytes all differ, so any write would show.
    Report buffer = {0, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x11, 0x22, 0x33};
    const Report untouched = buffer;
    QCOMPARE(hid.getFeatureReport(device, buffer.data(), buffer.size()), -1);
    QCOMPARE(reportHex(buffer.data()), reportHex(untouched.data()));

    ChannelValues expected;
    for (int ch = 0; ch < 4; ++ch)
        expected[ch] = sim.response(ch, 500000);
    QCOMPARE(readChannels(), expected);
    // Two successful and two failed transfers.
    QCOMPARE(sim.transferCount(), 4LL);
}

// --- Log ----------------------------------------------------------------------

void TstSimulator::logRecordsExactBytesAndResults()
{
    sim.setNoise(0, 1);
    sim.setLog(true);

    // 0xC5 enables channels 0 and 2 and also sets the two upper bits, which the log must reproduce
    // unchanged.
    const Report setting = request(300000, 0xC5);
    QCOMPARE(hid.sendFeatureReport(device, setting.data(), setting.size()), reportSize);
    const Report measurement = request(0, 0xC5);
    QCOMPARE(hid.sendFeatureReport(device, measurement.data(), measurement.size()), reportSize);
    Report answer;
    QCOMPARE(read(answer), reportSize);
    // Covers the next two transfers, one send and one read, so both directions are logged with a
    // failure.
    sim.failNext(2);
    const Report failedSetting = request(450000, 0x0F);
    QCOMPARE(hid.sendFeatureReport(device, failedSetting.data(), failedSetting.size()), -1);
    Report failedRead = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    QCOMPARE(hid.getFeatureReport(device, failedRead.data(), failedRead.size()), -1);

    const QVector<TarveloSimRecord> log = sim.takeLog();
    QCOMPARE(log.size(), 5);
    // The frequency is where the generator stands after the transfer, not the field in the report.
    // The second record carries 0 in its bytes and the fourth 450000, yet both must report 300000.
    struct Expected
    {
        int direction;
        int result;
        uint32_t frequency;
        QString bytes;
    };
    // The bytes follow from the numbers: 300000 is 0x000493E0 and 450000 is 0x0006DDD0, each
    // stored low byte first. A failed read is logged with the caller's buffer as it was passed in.
    const Expected expected[] = {
        {TARVELO_SIM_SENT, reportSize, 300000, QStringLiteral("00 E0 93 04 00 C5 00 00 00")},
        {TARVELO_SIM_SENT, reportSize, 300000, QStringLiteral("00 00 00 00 00 C5 00 00 00")},
        {TARVELO_SIM_ANSWERED, reportSize, 300000, reportHex(answer.data())},
        {TARVELO_SIM_SENT, -1, 300000, QStringLiteral("00 D0 DD 06 00 0F 00 00 00")},
        {TARVELO_SIM_ANSWERED, -1, 300000, QStringLiteral("00 01 02 03 04 05 06 07 08")},
    };
    // The size was checked to be 5 above, so the index stays inside the expected array.
    for (int i = 0; i < log.size(); ++i) {
        QCOMPARE(log[i].direction, expected[i].direction);
        QCOMPARE(log[i].result, expected[i].result);
        QCOMPARE(log[i].frequency, expected[i].frequency);
        QCOMPARE(reportHex(log[i].bytes), expected[i].bytes);
    }
    // The answer holds channels 0 and 2 (bits 0x05), crossed.
    QCOMPARE(decodeReadings(answer),
             (ChannelValues{sim.response(0, 300000), 0, sim.response(2, 300000), 0}));

    QVERIFY(sim.takeLog().isEmpty()); // taken records are gone
}

void TstSimulator::logStopsKeepsAndRestarts()
{
    sim.setLog(true);
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(send(1000 * i, 0x0F), reportSize);

    // A partial take returns the oldest records and leaves the rest.
    TarveloSimRecord records[5] = {};
    // Calls the entry point directly, because the capacity of 2 is what is tested here;
    // sim.takeLog() fetches everything.
    QCOMPARE(hid.takeLog(records, 2), 2);
    QCOMPARE(records[0].frequency, 1000u);
    QCOMPARE(records[1].frequency, 2000u);
    // Neither a capacity of 0 nor a null buffer may remove records: the count of three checked
    // below is 5 - 2.
    QCOMPARE(hid.takeLog(records, 0), 0);
    QCOMPARE(hid.takeLog(nullptr, 5), 0);

    sim.setLog(false); // stops, keeps the three left
    // Sent while logging is off, so it must not appear; the newest record stays the one for 5000
    // Hz.
    QCOMPARE(send(9000, 0x0F), reportSize);
    QVector<TarveloSimRecord> kept = sim.takeLog();
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept.last().frequency, 5000u);

    QCOMPARE(send(6000, 0x0F), reportSize);
    sim.setLog(false);
    sim.setLog(true); // starts empty
    QVERIFY(sim.takeLog().isEmpty());
    QCOMPARE(send(7000, 0x0F), reportSize);
    QCOMPARE(sim.takeLog().size(), 1);
}

void TstSimulator::logKeepsTheNewestMillion()
{
    const int limit = 1000000;
    const int extra = 7;
    sim.setLog(true);
    // Only possible because init() set the transfer time to 0; at 1000 us each, these sends would
    // take over 16 minutes.
    for (int i = 0; i < limit + extra; ++i) {
        // One is added because a frequency of 0 would not tune the generator, and each record
        // needs its own number to be recognised.
        const Report setting = request(static_cast<uint32_t>(i + 1), 0x0F);
        QCOMPARE(hid.sendFeatureReport(device, setting.data(), setting.size()), reportSize);
    }
    // The transfer count is not bound by the log's limit.
    QCOMPARE(sim.transferCount(), static_cast<long long>(limit + extra));
    const QVector<TarveloSimRecord> log = sim.takeLog();
    QCOMPARE(log.size(), limit);
    // The sends used 1 to 1000007. The seven oldest records are dropped, so the log runs from 8 to
    // 1000007.
    QCOMPARE(log.first().frequency, static_cast<uint32_t>(extra + 1));
    QCOMPARE(log.last().frequency, static_cast<uint32_t>(limit + extra));
}

// --- Timing -------------------------------------------------------------------

void TstSimulator::transferTimeIsHonoured_data()
{
    QTest::addColumn<int>("microseconds");
    QTest::addColumn<int>("transfers");
    QTest::addColumn<bool>("failing");

    QTest::newRow("20 at 2000 us") << 2000 << 20 << false;
    QTest::newRow("100 at 300 us") << 300 << 100 << false;
    // A failing transfer has to take its time as well: 20 at 1500 us make at least 30000 us.
    QTest::newRow("20 failing at 1500 us") << 1500 << 20 << true;
}

void TstSimulator::transferTimeIsHonoured()
{
    QFETCH(int, microseconds);
    QFETCH(int, transfers);
    QFETCH(bool, failing);

    sim.setTransferMicroseconds(microseconds);
    sim.failAlways(failing);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < transfers; ++i) {
        Report answer;
        const int result = i % 2 == 0 ? send(600000, 0x0F) : read(answer);
        QCOMPARE(result, failing ? -1 : reportSize);
    }
    const qint64 elapsedUs = timer.nsecsElapsed() / 1000;
    const qint64 requiredUs = qint64(microseconds) * transfers;
    // Never shorter. How much longer depends on the machine's load; the
    // benchmark compares a whole sweep cycle with its ideal time.
    QVERIFY2(elapsedUs >= requiredUs, qPrintable(QString::number(elapsedUs)));
}

void TstSimulator::transferTimeFromEnvironment()
{
    // The minimum is 20 times the time per send, so 30000 us gives 600000. Text that is no number
    // and negative values must both fall back to the default.
    struct Case
    {
        QString value; // empty: not set
        qint64 atLeastUs;
        bool sleeps; // false: a transfer takes no time, so nothing ever waits
    };
    // 20 sends each; the default is 1000 us.
    const Case cases[] = {
        {QString(), 20000, true},
        {QStringLiteral("30000"), 600000, true},
        {QStringLiteral("0"), 0, false},
        {QStringLiteral("many"), 20000, true},
        {QStringLiteral("-5"), 20000, true},
    };
    // The children run side by side.
    std::vector<std::unique_ptr<QProcess>> children;
    for (const Case &c : cases) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Removes a value inherited from the shell, or the case without a setting would not test
        // the default.
        environment.remove(QStringLiteral("TARVELO_SIM_TRANSFER_US"));
        if (!c.value.isEmpty())
            environment.insert(QStringLiteral("TARVELO_SIM_TRANSFER_US"), c.value);
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        children.push_back(std::make_unique<QProcess>());
        children.back()->setProcessEnvironment(environment);
        children.back()->start(QCoreApplication::applicationFilePath(),
                               {QString::fromLatin1(timeTransfersOption)});
    }
    // Child i was started from case i, so both are read with the same index. Waiting in turn costs
    // little, as all children are already running.
    for (size_t i = 0; i < children.size(); ++i) {
        QProcess &child = *children[i];
        const Case &c = cases[i];
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        // The trailing newline is trimmed so that the line splits into two plain numbers.
        const QList<QByteArray> printed = child.readAllStandardOutput().trimmed().split(' ');
        QCOMPARE(printed.size(), 2);
        bool timeOk = false;
        bool waitsOk = false;
        const qint64 elapsedUs = printed[0].toLongLong(&timeOk);
        const long waits = printed[1].toLong(&waitsOk);
        QVERIFY(timeOk && waitsOk);
        const QString label =
            QStringLiteral("%1: %2 us, %3 waits").arg(c.value).arg(elapsedUs).arg(waits);
        QVERIFY2(elapsedUs >= c.atLeastUs, qPrintable(label));
        // A loaded machine can stretch the elapsed time without any sleep, so an upper limit on it
        // would be unreliable. The number of waits shows directly that nothing slept.
        if (!c.sleeps)
            QVERIFY2(waits == 0, qPrintable(label));
    }
}

// --- Robustness ---------------------------------------------------------------

void TstSimulator::concurrentUseIsSafe()
{
    // The program's worker transfers while the GUI thread steers the simulator.
    const int exchanges = 5000;
    // Shared by both threads, hence atomic. The worker only counts bad results and leaves the
    // checking to the test thread after the join.
    std::atomic<bool> done{false};
    std::atomic<int> badResults{0};
    std::thread worker([&] {
        for (int i = 0; i < exchanges; ++i) {
            Report answer;
            const int sent = send(300000 + static_cast<uint32_t>(i), 0x0F);
            const int got = read(answer);
            // -1 is an acceptable result, because the other thread keeps arming failures; anything
            // besides that and the full report size is an error.
            if ((sent != -1 && sent != reportSize) || (got != -1 && got != reportSize))
                ++badResults;
        }
        done = true;
    });
    int round = 0;
    while (!done) {
        // Logging goes on and off while records are being added and taken, so all users of the log
        // meet.
        sim.setLog(round % 2 == 0);
        sim.takeLog();
        sim.setNoise(round % 5, static_cast<uint32_t>(round));
        // Arms one failure in every third round and clears a pending one in the others.
        sim.failNext(round % 3 == 0 ? 1 : 0);
        (void)sim.generatorFrequency();
        (void)sim.transferCount();
        ++round;
    }
    worker.join();
    QCOMPARE(badResults.load(), 0);
    // Read after the join, so the number is final: 10000, failed transfers included. Lost updates
    // between the threads would make it smaller.
    QCOMPARE(sim.transferCount(), 2LL * exchanges);
}

void TstSimulator::resetRestoresDefaults()
{
    // Change everything away from its default.
    sim.setNoise(50, 5);
    // The sends come before the failure modes are armed, since they would fail afterwards.
    QCOMPARE(send(650000, 0x0F), reportSize);
    sim.setLog(true);
    QCOMPARE(send(0, 0x01), reportSize);
    // All three failure modes are armed together, so that one left behind by the reset would make
    // the sends below fail.
    sim.failAlways(true);
    sim.failAfter(0);
    sim.failNext(10);
    sim.setPresent(false);
    sim.setTransferMicroseconds(5);

    sim.reset();

    QCOMPARE(sim.generatorFrequency(), 0u);
    QCOMPARE(sim.transferCount(), 0LL);
    QVERIFY(sim.takeLog().isEmpty());
    hid_device *second = hid.open(vendorId, productId, nullptr); // present again
    QVERIFY(second);
    hid.close(second);

    // No channel latched: a read before any send answers zeros, and it succeeds.
    QCOMPARE(readChannels(), (ChannelValues{0, 0, 0, 0}));

    // 1000 us per transfer.
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 10; ++i)
        QCOMPARE(send(0, 0x0F), reportSize); // latches all channels, leaves 0 Hz
    // In nanoseconds: 10 sends of 1000 us make 10 ms. Only the lower limit is firm.
    QVERIFY(timer.nsecsElapsed() >= 10 * 1000 * 1000);
    sim.setTransferMicroseconds(0);
    QVERIFY(sim.takeLog().isEmpty()); // logging is off

    // Noise of the default amplitude with the default seed: the same sequence
    // after every reset.
    const auto readings = [this] {
        // The first call follows a read made while no channel was latched, the second does not.
        // Their sequences can match only if that read used up no noise.
        QVector<ChannelValues> values;
        for (int i = 0; i < 100; ++i)
            values << readChannels();
        return values;
    };
    const QVector<ChannelValues> afterFirstReset = readings();
    int largestDeviation = 0;
    for (const ChannelValues &values : afterFirstReset)
        largestDeviation = std::max(largestDeviation, std::abs(values[0] - sim.response(0, 0)));
    QCOMPARE(largestDeviation, defaultNoise);

    sim.reset();
    sim.setTransferMicroseconds(0);
    // The reset cleared the latched channels, so they must be enabled again or all readings would
    // be 0.
    QCOMPARE(send(0, 0x0F), reportSize);
    QCOMPARE(readings(), afterFirstReset);
}

void TstSimulator::variantsLackTheirFunction_data()
{
    QTest::addColumn<QString>("missing");

    for (const char *name :
         {"hid_open", "hid_set_nonblocking", "hid_send_feature_report", "hid_get_feature_report"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TstSimulator::variantsLackTheirFunction()
{
    QFETCH(QString, missing);

    // For hid_open this gives the directory without_hid_open. Each variant keeps the file name
    // libhidapi.so and differs by its directory.
    const QString path =
        QStringLiteral(TARVELO_SIM_VARIANTS_DIR "/without_%1/libhidapi.so").arg(missing);
    // RTLD_LOCAL keeps the variant's symbols from serving other libraries, so it cannot fill in
    // for the simulator the remaining tests use.
    void *variant = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY2(variant, dlerror());
    for (const char *name : {"hid_open", "hid_set_nonblocking", "hid_send_feature_report",
                             "hid_get_feature_report", "hid_close", "tarvelo_sim_reset"}) {
        const bool present = dlsym(variant, name) != nullptr;
        // Exactly one function may be absent. hid_close and tarvelo_sim_reset are in no row, so
        // they must be found in each variant.
        QCOMPARE(present, missing != QLatin1String(name));
    }
    // A separate instance: a variant never stands in for the shared simulator.
    void *shared = dlopen(simulatorPath().toLocal8Bit().constData(), RTLD_NOW);
    // Loading the same library twice returns the same handle, so a different one proves that the
    // two are separate.
    QVERIFY(shared && shared != variant);
}

int main(int argc, char *argv[])
{
    // Checked before anything else, because Qt Test would reject the option and the child must not
    // run the tests, which would start children again.
    if (argc == 2 && qstrcmp(argv[1], timeTransfersOption) == 0)
        return timeTransfers();
    QCoreApplication app(argc, argv);
    TstSimulator test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_simulator.moc"
