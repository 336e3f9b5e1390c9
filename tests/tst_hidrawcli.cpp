// tarvelo-sweep through Debian's real hidapi library against instruments
// emulated at the kernel boundary (see tst_hidraw.cpp): the program loads
// libhidapi-hidraw.so.0 by its soname, as installed, and reaches the
// testbed of this process through umockdev's preload library, which it
// inherits with the testbed's location. Two instruments sit in the testbed,
// on two USB ports, with two serial numbers.

#include "hidrawinstrument.h"
#include "instrumentmodel.h"
#include "patience.h"
#include "preloadedmain.h"
#include "sweepcli.h"
#include "waitfor.h"

#include <QtTest>

#include <memory>

namespace {

// A reading no circuit of the model gives, to tell the second instrument's
// answers from the first's.
constexpr int forcedReading = 777;

QString describe(const SweepCliRun &run)
{
    return QStringLiteral("finished %1, exit %2, stderr: %3")
        .arg(run.finished)
        .arg(run.exitCode)
        .arg(QString::fromLocal8Bit(run.err));
}

QByteArray sortedLines(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    std::sort(lines.begin(), lines.end());
    return lines.join('\n');
}

SweepResponse modelResponse()
{
    return [](int ch, uint32_t hz) { return InstrumentModel::response(ch, hz); };
}

SweepResponse forcedResponse()
{
    return [](int, uint32_t) { return forcedReading; };
}

QProcessEnvironment environment()
{
    // The child inherits LD_PRELOAD and UMOCKDEV_DIR from this process.
    return QProcessEnvironment::systemEnvironment();
}

} // namespace

class TestHidrawCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listNamesBothInstruments();
    void sweepWithTheDefaultLibrary();
    void twoInstrumentsMeasuredSideBySide();

private:
    std::unique_ptr<HidrawInstrument> first;
    std::unique_ptr<HidrawInstrument> second;
};

void TestHidrawCli::initTestCase()
{
    first = std::make_unique<HidrawInstrument>();
    QVERIFY2(first->isReady(), first->error().c_str());
    second = std::make_unique<HidrawInstrument>(*first);
    QVERIFY2(second->isReady(), second->error().c_str());
    for (HidrawInstrument *instrument : {first.get(), second.get()}) {
        instrument->link().setTransferMicroseconds(0);
        instrument->link().setNoise(0, 1);
    }
    second->link().forceReading(0, forcedReading);
    second->link().forceReading(1, forcedReading);
    second->link().forceReading(2, forcedReading);
    second->link().forceReading(3, forcedReading);
}

void TestHidrawCli::listNamesBothInstruments()
{
    const SweepCliRun run = runSweepCli({"--list"}, environment());
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    const QByteArray expected = QByteArray("/dev/hidraw0\tTV0001\tTarvelo instrument\n") +
                                "/dev/hidraw2\tTV0002\tTarvelo instrument\n";
    QCOMPARE(sortedLines(run.out), sortedLines(expected));
}

// No --hidapi: Debian's library by its soname. The first instrument is
// taken out of the testbed meanwhile, so that the one left is measured.
void TestHidrawCli::sweepWithTheDefaultLibrary()
{
    first->unplug();
    const long long before = second->link().transferCount();
    const SweepCliRun run =
        runSweepCli({"--channels", "1,4", "--att", "1,3", "--speed", "1"}, environment());
    first->plug();
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    ExpectedSweep sweep;
    sweep.channels = {0, 3};
    sweep.dividers[3] = 3;
    QCOMPARE(run.out, expectedSweepCsv(sweep, forcedResponse()));
    // One measurement request and one read per point.
    QVERIFY(second->link().transferCount() - before >= 2 * 2000);
}

// The emulation answers both instruments in one thread, so neither can be
// held still while the other goes on (nor can a process be stopped: the
// thread would wait for it in the middle of a transfer). Instead the second
// process starts first and measures eight passes of 1 ms transfers, half a
// minute at least; once it is measuring the first process starts and must
// measure its whole sweep while the second still runs. Then the transfers
// take no time, so that the second's remaining passes end soon.
void TestHidrawCli::twoInstrumentsMeasuredSideBySide()
{
    for (HidrawInstrument *instrument : {first.get(), second.get()})
        instrument->link().setTransferMicroseconds(1000);
    const long long firstBefore = first->link().transferCount();
    const long long secondBefore = second->link().transferCount();
    QProcess a;
    QProcess b;
    for (QProcess *process : {&a, &b})
        process->setProcessEnvironment(environment());
    b.start(sweepCliPath(), {"--device", QString::fromStdString(second->path()), "--channels",
                             "2,4", "--att", "2,5", "--speed", "1", "--sweeps", "8", "--quiet"});
    QVERIFY(b.waitForStarted(patienceMs));
    WAIT_VERIFY(second->link().transferCount() > secondBefore || b.state() == QProcess::NotRunning);
    QVERIFY2(b.state() == QProcess::Running, "the second process ended before it measured");

    a.start(sweepCliPath(), {"--device", QString::fromStdString(first->path()), "--channels",
                             "1,2,3", "--speed", "1", "--quiet"});
    QVERIFY(a.waitForFinished(patienceMs));
    const bool sideBySide =
        first->link().transferCount() > firstBefore && b.state() == QProcess::Running;
    for (HidrawInstrument *instrument : {first.get(), second.get()})
        instrument->link().setTransferMicroseconds(0);
    QVERIFY(b.waitForFinished(patienceMs));
    QVERIFY2(sideBySide, "the second process ended before the first had measured");
    QCOMPARE(a.exitCode(), 0);
    QCOMPARE(b.exitCode(), 0);

    ExpectedSweep onFirst;
    onFirst.channels = {0, 1, 2};
    QCOMPARE(a.readAllStandardOutput(), expectedSweepCsv(onFirst, modelResponse()));
    ExpectedSweep onSecond;
    onSecond.channels = {1, 3};
    onSecond.dividers[1] = 2;
    onSecond.dividers[3] = 5;
    onSecond.passes = 8;
    QCOMPARE(b.readAllStandardOutput(), expectedSweepCsv(onSecond, forcedResponse()));
}

TARVELO_HIDRAW_TEST_MAIN(TestHidrawCli)
#include "tst_hidrawcli.moc"
