// The shared state: defaults, accessors, point vectors and the stop
// handshake on an object whose worker loop is not running.

#include "exchangedata.h"
#include "exchangetesthelpers.h"
#include "threadwaits.h"

#include <QtTest>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

// Exercises an ExchangeData object directly, with no simulator, window or device behind it. Each
// test builds its own object, so the tests share no state and may run in any order. Most of them
// are plain set-then-get checks on one thread. Only the last starts the worker loop, because what
// it checks is how a stop request made before the loop outlives the call that made it.
class TestExchangeData : public QObject
{
    Q_OBJECT

private slots:
    void freshObjectDefaults();
    void accessorsStoreWhatTheyAreGiven();
    void channelAccessorsIgnoreUnknownChannels();
    void vectorCopyKeepsItsValues();
    void freqAxisCopyKeepsItsValues();
    // Qt Test pairs this slot with the one of the same name without "_data" and runs that test
    // once per row added here.
    void pointSettersIgnoreOutsideIndices_data();
    void pointSettersIgnoreOutsideIndices();
    void genFreqConversion_data();
    void genFreqConversion();
    void stopWorkerOnIdleObjectReturnsAtOnce();
    void stopBeforeTheLoopStartsIsHonoured();
};

void TestExchangeData::freshObjectDefaults()
{
    ExchangeData data;
    QCOMPARE(data.getProgress(), 0);
    QCOMPARE(data.getUpdatePeriod(), 500);
    QCOMPARE(data.getGenFreq(), 1000000.0);
    QCOMPARE(data.getGenOffset(), 0);
    QCOMPARE(data.getCurrentFreq(), 0.0);
    QCOMPARE(data.getFreqStart(), 0);
    QCOMPARE(data.getFreqStop(), 0);
    QCOMPARE(data.getFreqStep(), 0);
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        QVERIFY(!data.isChannelEnabled(ch));
        QCOMPARE(data.getChannelDivider(ch), 1);
        // The vectors have their full length from the start, so the point setters overwrite
        // entries 0 to 1999 and never append.
        QCOMPARE(data.getChannelData(ch), QVector<double>(2000, 0.0));
    }
    QCOMPARE(data.getFreqAxis(), QVector<double>(2000, 0.0));
    QVERIFY(!data.isConnected());
    QCOMPARE(data.getFailCount(), 0);
    // 1 is the state of an object whose loop is not running; stopWorker finds it and leaves it so.
    QCOMPARE(data.getWorkerState(), 1);
    QCOMPARE(data.getSweepActive(), 0);
    QVERIFY(data.getErrorString().isEmpty());

    HidLink *link = data.getHidLink();
    QVERIFY(link);
    QVERIFY(!link->hidOpen && !link->hidSetNonblocking);
    QVERIFY(!link->hidSendFeatureReport && !link->hidGetFeatureReport);
    QVERIFY(!link->device);
    QVERIFY(link->loadError.isEmpty());
}

// Every value set here differs from the default checked above, so a setter that did nothing would
// fail.
void TestExchangeData::accessorsStoreWhatTheyAreGiven()
{
    ExchangeData data;
    data.setFreqStart(300000);
    data.setFreqStop(1000000);
    data.setFreqStep(5);
    data.setGenOffset(-4000);
    data.setChannelDivider(2, 30);
    data.setChannelEnabled(3, true);
    data.setCurrentFreq(30.035);
    data.setUpdatePeriod(150);
    data.setProgress(1999);
    data.setSweepActive(1);
    data.setFailCount(11);
    data.setConnected(true);
    data.setErrorString(QStringLiteral("Connect error"));

    QCOMPARE(data.getFreqStart(), 300000);
    QCOMPARE(data.getFreqStop(), 1000000);
    QCOMPARE(data.getFreqStep(), 5);
    QCOMPARE(data.getGenOffset(), -4000);
    QCOMPARE(data.getChannelDivider(2), 30);
    // The neighbouring channels keep their defaults, which shows that dividers and enable flags
    // are held per channel.
    QCOMPARE(data.getChannelDivider(1), 1);
    QVERIFY(data.isChannelEnabled(3));
    QVERIFY(!data.isChannelEnabled(2));
    QCOMPARE(data.getCurrentFreq(), 30.035);
    QCOMPARE(data.getUpdatePeriod(), 150);
    QCOMPARE(data.getProgress(), 1999);
    QCOMPARE(data.getSweepActive(), 1);
    QCOMPARE(data.getFailCount(), 11);
    QVERIFY(data.isConnected());
    QCOMPARE(data.getErrorString(), QStringLiteral("Connect error"));
}

void TestExchangeData::channelAccessorsIgnoreUnknownChannels()
{
    ExchangeData data;
    // Channel 3 is the last valid one, so 4 and -1 sit just outside the range on either side.
    data.setChannelEnabled(4, true);
    data.setChannelEnabled(-1, true);
    data.setChannelDivider(4, 7);
    QVERIFY(!data.isChannelEnabled(4));
    QVERIFY(!data.isChannelEnabled(-1));
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        QVERIFY(!data.isChannelEnabled(ch));
        QCOMPARE(data.getChannelDivider(ch), 1);
    }
    // An unknown channel gives an empty vector, not 2000 zeros, so a caller must check the size
    // before indexing.
    QVERIFY(data.getChannelData(4).isEmpty());
}

void TestExchangeData::vectorCopyKeepsItsValues()
{
    ExchangeData data;
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        // QVector shares its data between copies until one is written to. The setter must
        // therefore leave this copy alone: entry 5 stays 0 here and reads 7 only in the copy taken
        // afterwards.
        const QVector<double> before = data.getChannelData(ch);
        data.setChannelPoint(ch, 5, 7);
        const QVector<double> after = data.getChannelData(ch);

        QCOMPARE(before.size(), 2000);
        QCOMPARE(before.at(5), 0.0);
        QCOMPARE(after.size(), 2000);
        QCOMPARE(after.at(5), 7.0);
        // Only that channel's vector changed.
        for (int other = 0; other < ExchangeData::channelCount; ++other) {
            // Lower channels already hold 7 at index 5 from earlier passes, so only the higher
            // ones can still be expected to be zero.
            if (other > ch)
                QCOMPARE(data.getChannelData(other).at(5), 0.0);
        }
    }
    // Several copies held at once: each keeps what it saw.
    const QVector<double> first = data.getChannelData(0);
    data.setChannelPoint(0, 5, 8);
    const QVector<double> second = data.getChannelData(0);
    data.setChannelPoint(0, 5, 9);
    QCOMPARE(first.at(5), 7.0);
    QCOMPARE(second.at(5), 8.0);
    QCOMPARE(data.getChannelData(0).at(5), 9.0);
}

void TestExchangeData::freqAxisCopyKeepsItsValues()
{
    ExchangeData data;
    const QVector<double> before = data.getFreqAxis();
    // 1999 and 0 are the two ends of the valid range, so a bounds check that is off by one at
    // either end fails here.
    data.setFreqAxisPoint(1999, 40000000);
    data.setFreqAxisPoint(0, 30);
    const QVector<double> after = data.getFreqAxis();
    QCOMPARE(before.at(1999), 0.0);
    QCOMPARE(before.at(0), 0.0);
    QCOMPARE(after.at(1999), 40000000.0);
    QCOMPARE(after.at(0), 30.0);
    QCOMPARE(after.size(), 2000);
}

void TestExchangeData::pointSettersIgnoreOutsideIndices_data()
{
    QTest::addColumn<int>("ch");
    QTest::addColumn<int>("index");
    QTest::newRow("index -1") << 0 << -1;
    QTest::newRow("index 2000") << 1 << 2000;
    QTest::newRow("large index") << 2 << std::numeric_limits<int>::max();
    QTest::newRow("channel 4") << 4 << 5;
    QTest::newRow("channel -1") << -1 << 5;
}

void TestExchangeData::pointSettersIgnoreOutsideIndices()
{
    QFETCH(int, ch);
    QFETCH(int, index);
    ExchangeData data;
    data.setChannelPoint(ch, index, 7);
    data.setFreqAxisPoint(index, 7);
    const QVector<double> zeros(2000, 0.0);
    for (int c = 0; c < ExchangeData::channelCount; ++c)
        QCOMPARE(data.getChannelData(c), zeros);
    // The axis setter takes no channel. In the two rows with a bad channel, index 5 is valid and
    // the axis rightly receives the 7, so it is compared with zeros only when the index itself is
    // outside.
    if (index < 0 || index >= 2000)
        QCOMPARE(data.getFreqAxis(), zeros);
}

// Converting a double to int is undefined in C++ when the value does not fit, so the setter has to
// sort out such input first. Infinities and NaN become 0, while finite values beyond the int range
// stop at its nearest end.
void TestExchangeData::genFreqConversion_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("stored");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("12.9 truncates") << 12.9 << 12.0;
    QTest::newRow("-0.5 truncates toward zero") << -0.5 << 0.0;
    QTest::newRow("-12.9 truncates toward zero") << -12.9 << -12.0;
    QTest::newRow("whole") << 50000000.0 << 50000000.0;
    QTest::newRow("infinity") << inf << 0.0;
    QTest::newRow("minus infinity") << -inf << 0.0;
    QTest::newRow("not a number") << std::nan("") << 0.0;
    QTest::newRow("1e12 saturates") << 1e12 << 2147483647.0;
    QTest::newRow("-1e12 saturates") << -1e12 << -2147483648.0;
    // 2147483648 is one more than the largest 32-bit int. QCOMPARE on doubles allows a relative
    // difference of about 1e-12, and this one is near 5e-10, so a missing clamp would still be
    // noticed.
    QTest::newRow("just past the top") << 2147483648.0 << 2147483647.0;
    QTest::newRow("the bottom itself") << -2147483648.0 << -2147483648.0;
}

void TestExchangeData::genFreqConversion()
{
    QFETCH(double, value);
    QFETCH(double, stored);
    ExchangeData data;
    data.setGenFreq(value);
    QCOMPARE(data.getGenFreq(), stored);
}

void TestExchangeData::stopWorkerOnIdleObjectReturnsAtOnce()
{
    // Once first, so that everything the call runs is loaded and in memory.
    ExchangeData first;
    QVERIFY(first.stopWorker());

    ExchangeData data;
    const long waitsBefore = waitsOfThisThread();
    QVERIFY(data.stopWorker());
    // It never waited: a poll would have slept.
    QCOMPARE(waitsOfThisThread() - waitsBefore, 0L);
    // The state reads 1 before and after the call, so it does not reveal that a stop was
    // requested; the next test shows that the request is remembered all the same.
    QCOMPARE(data.getWorkerState(), 1);
}

void TestExchangeData::stopBeforeTheLoopStartsIsHonoured()
{
    // The window may be closed before its worker thread has entered the
    // loop: stopWorker finds the loop idle and returns, and the loop that
    // starts afterwards must leave at once instead of running for ever.
    ExchangeData data;
    QVERIFY(data.stopWorker());
    std::atomic<bool> returned{false};
    std::thread late([&] {
        data.run();
        returned = true;
    });
    // A bounded wait, since joining straight away would hang the test if the loop never left.
    const bool left = ExchangeTest::waitFor([&] { return returned.load(); });
    if (!left)
        data.setWorkerState(ExchangeData::StopRequested); // free the thread before failing
    // Join before QVERIFY: a failing QVERIFY returns from the function, and destroying a thread
    // that is still joinable terminates the program. The thread also uses data and returned by
    // reference, so it must end before they do.
    late.join();
    QVERIFY(left);
    QCOMPARE(data.getWorkerState(), 1);

    // That request is spent: a later start runs as usual (in sweep mode
    // without a device its passes are quick to stop).
    data.setSweepActive(1);
    // Runs on the same object on purpose, as a fresh one could not show whether the earlier
    // request was cleared.
    ExchangeTest::WorkerRun worker(data);
    QVERIFY(worker.isStarted());
    QVERIFY(worker.stop());
}

// The guiless main creates a QCoreApplication, so this test needs no display.
QTEST_GUILESS_MAIN(TestExchangeData)
#include "tst_exchangedata.moc"
