// tarvelo-sweep, the command line, as a process of its own against the
// instrument simulator (--demo, steered by its environment): the CSV it
// writes against what the simulator answers, every bad usage, and the exits
// that must leave nothing behind.

#include "patience.h"
#include "simclient.h"
#include "sweepcli.h"
#include "waitfor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

// Runs tarvelo-sweep as a child process and judges it from outside, by its standard output,
// standard error, exit code and the files left in a temporary directory. Data functions pair an
// argument list with an ExpectedSweep, a message or a variation of the run, and the metatype
// declaration lets an ExpectedSweep travel through such a row. The expected CSV is computed from
// the simulator's own response, asked for inside the test process, while the child gets its
// simulator settings through the environment, so both sides must be given the same settings. The
// exit codes expected are 0 for success, 2 for bad usage, 3 for no usable library or instrument, 4
// for an instrument that fails, and 128 plus the signal number after a signal.
Q_DECLARE_METATYPE(ExpectedSweep)

namespace {

QString describe(const SweepCliRun &run)
{
    // The program's text goes in last: each arg call fills the lowest-numbered marker left, so a
    // "%1" inside the error output would otherwise be taken for a place to fill.
    return QStringLiteral("finished %1, exit %2, stderr: %3")
        .arg(run.finished)
        .arg(run.exitCode)
        .arg(QString::fromLocal8Bit(run.err));
}

QStringList filesIn(const QString &directory)
{
    // Hidden and System are included so that a temporary file with a leading dot, or a dangling
    // link, counts as left behind too. Subdirectories are not listed.
    return QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

QString variant(const char *name)
{
    // The directory is a string literal from the build, joined to the rest at compile time, so
    // only the variant's name is filled in: "not_hidapi" gives <variants>/not_hidapi/libhidapi.so.
    return QStringLiteral(TARVELO_SIM_VARIANTS_DIR "/%1/libhidapi.so").arg(QLatin1String(name));
}

// A pseudo-terminal, to give the program a standard error that is a terminal.
class Terminal
{
public:
    Terminal()
    {
        // openpty writes the slave's path here without being told the buffer's size, so the buffer
        // must be roomy.
        char name[256] = {};
        // On failure both descriptors stay -1 and the path stays empty, which is what a test has
        // to check before using the terminal.
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = QString::fromLocal8Bit(name);
            // The master must not block: read() is polled while the program runs and has to return
            // when nothing is waiting.
            fcntl(master, F_SETFL, O_NONBLOCK);
        }
    }
    ~Terminal()
    {
        // A descriptor is still -1 when openpty failed, and must then not be closed.
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
    QString slavePath() const { return path; }
    // Everything written to it so far.
    QByteArray read()
    {
        char buffer[4096];
        ssize_t got = 0;
        // Drains in pieces of up to 4096 bytes until nothing is waiting; on the non-blocking
        // master that shows as -1, which ends the loop just as an end of file or an error does.
        while ((got = ::read(master, buffer, sizeof buffer)) > 0)
            text.append(buffer, int(got));
        return text;
    }

private:
    int master = -1;
    // Kept open for the object's lifetime although the test never writes to it: on Linux, reading
    // the master fails once no slave descriptor is open, for instance after the program has
    // exited.
    int slave = -1;
    QString path;
    // Grows with every read() and is never cleared, so a later call still holds what an earlier
    // one saw and a text split over two reads is found whole.
    QByteArray text;
};

} // namespace

class TestSweepCli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void csvIsTheSimulatorsAnswers_data();
    void csvIsTheSimulatorsAnswers();
    void outputFileHoldsTheSameCsv();
    void badUsageExitsTwoAndWritesNothing_data();
    void badUsageExitsTwoAndWritesNothing();
    void noLibraryOrInstrumentExitsThree_data();
    void noLibraryOrInstrumentExitsThree();
    void libraryIsNeverTakenFromTheWorkingDirectory_data();
    void libraryIsNeverTakenFromTheWorkingDirectory();
    void lostInstrumentExitsFourAndWritesNothing();
    void signalStopsTheWorkerAndLeavesNoFile_data();
    void signalStopsTheWorkerAndLeavesNoFile();
    void noProgressWhenNotATerminal();
    void listAndDeviceThroughTheSimulator();
    void generatorIsSetAndTheProgramEnds();

private:
    // The simulator's noise-free answers, from the simulator itself.
    SweepResponse simResponse() const
    {
        // The function captures this object, so it may be used only while the test object lives.
        // Channels are counted from 0 here, but from 1 on the command line.
        return [this](int ch, uint32_t hz) { return sim.response(ch, hz); };
    }

    // Lives in the test process and does not see the environment handed to the child; drift, for
    // example, has to reach the expected CSV through ExpectedSweep.
    SimClient sim;
};

void TestSweepCli::initTestCase()
{
    // Qt Test runs no test function when initTestCase fails, so a missing program is reported
    // once, with its path, and not as a failure of every row.
    QVERIFY2(QFile::exists(sweepCliPath()), qPrintable(sweepCliPath()));
}

void TestSweepCli::csvIsTheSimulatorsAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ExpectedSweep>("sweep");

    // Left untouched, this also pins the program's defaults: a run without options must equal a
    // default ExpectedSweep.
    ExpectedSweep sweep;
    QTest::newRow("defaults, all four channels") << QStringList{} << sweep;

    // Starts from the defaults again, so that nothing set for the row before leaks in. The speed
    // has no counterpart in the expectation because it must not change the CSV.
    sweep = ExpectedSweep();
    sweep.dividers[1] = 2;
    sweep.dividers[2] = 7;
    sweep.dividers[3] = 30;
    QTest::newRow("dividers, fastest speed")
        << QStringList{"--att", "1,2,7,30", "--speed", "1"} << sweep;

    // Dividers pair with channels in the order typed, while the expected channels are in ascending
    // order, from 0. "4,2" with "3,5" gives channel 4 the divider 3 (dividers[3]) and channel 2
    // the divider 5 (dividers[1]).
    sweep = ExpectedSweep();
    sweep.start = 1500000;
    sweep.stop = 20000;
    sweep.channels = {1, 3};
    sweep.dividers[1] = 5;
    sweep.dividers[3] = 3;
    QTest::newRow("falling sweep, two channels given out of order")
        << QStringList{"--start", "1.5M", "--stop", "20k", "--channels", "4,2", "--att", "3,5"}
        << sweep;

    // The range is only 70 Hz wide, less than the number of points in a sweep, so neighbouring
    // points lie less than 1 Hz apart.
    sweep = ExpectedSweep();
    sweep.start = 30;
    sweep.stop = 100;
    sweep.resolution = 7;
    sweep.channels = {0, 2};
    QTest::newRow("resolution 7, a range with fractions of Hz")
        << QStringList{"--start", "30", "--stop", "100", "--resolution", "7", "--channels", "1,3"}
        << sweep;

    sweep = ExpectedSweep();
    sweep.start = 1000;
    sweep.stop = 10000000;
    sweep.logarithmic = true;
    sweep.channels = {0, 1};
    QTest::newRow("logarithmic, rising")
        << QStringList{"--log", "--start", "1k", "--stop", "10M", "--channels", "1,2"} << sweep;

    // The logarithmic flag and the two channels carry over from the row above; only the direction
    // and the resolution change.
    sweep.start = 10000000;
    sweep.stop = 1000;
    sweep.resolution = 3;
    QTest::newRow("logarithmic, falling, resolution 3")
        << QStringList{"--log",      "--start", "10M",          "--stop", "1k",
                       "--channels", "1,2",     "--resolution", "3"}
        << sweep;

    // The drift makes readings differ between passes; with constant readings a mean could not be
    // told from a single pass.
    sweep = ExpectedSweep();
    sweep.passes = 3;
    sweep.driftStep = 7;
    sweep.driftPeriod = 3;
    sweep.dividers[1] = 2;
    QTest::newRow("mean of 3 passes whose readings change")
        << QStringList{"--sweeps", "3", "--att", "1,2,1,1", "--speed", "1"} << sweep;

    // Carries on from the row above, so the divider of channel 2 has to go back to 1 by hand.
    sweep.passes = 4;
    sweep.driftStep = 5;
    sweep.driftPeriod = 2;
    sweep.dividers[1] = 1;
    sweep.channels = {3};
    QTest::newRow("mean of 4 passes, one channel")
        << QStringList{"--sweeps", "4", "--channels", "4", "--speed", "1"} << sweep;
}

void TestSweepCli::csvIsTheSimulatorsAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(ExpectedSweep, sweep);
    QProcessEnvironment environment = quietSimulatorEnvironment();
    // Gives the child the same drift that expectedSweepCsv works with; if the two differed, the
    // averaged rows could not match.
    environment.insert(QStringLiteral("TARVELO_SIM_DRIFT_STEP"), QString::number(sweep.driftStep));
    environment.insert(QStringLiteral("TARVELO_SIM_DRIFT_PERIOD"),
                       QString::number(sweep.driftPeriod));

    const SweepCliRun run = runSweepCli(QStringList{"--demo"} + arguments, environment);
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    QCOMPARE(run.err, QByteArray()); // not a terminal: no progress
    const QByteArray expected = expectedSweepCsv(sweep, simResponse());
    if (run.out != expected) {
        // Compares line by line so that a failure shows the first line that differs, not two whole
        // files. When the common lines all agree, one output is longer, and the comparison of the
        // counts fails.
        const QList<QByteArray> got = run.out.split('\n');
        const QList<QByteArray> want = expected.split('\n');
        for (int i = 0; i < qMin(got.size(), want.size()); ++i)
            QCOMPARE(got[i], want[i]);
        QCOMPARE(got.size(), want.size());
    }
}

void TestSweepCli::outputFileHoldsTheSameCsv()
{
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("sweep.csv"));
    const QStringList arguments{"--demo", "--channels", "2", "--att", "4"};
    const SweepCliRun toFile = runSweepCli(arguments + QStringList{"--output", file});
    QVERIFY2(toFile.finished && toFile.exitCode == 0, qPrintable(describe(toFile)));
    // With --output the CSV must go to the file alone, not to standard output as well.
    QCOMPARE(toFile.out, QByteArray());
    const SweepCliRun toStdout = runSweepCli(arguments);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The file is compared with a second run that differs only in where it writes, which works
    // because the simulator answers both runs alike.
    QCOMPARE(written.readAll(), toStdout.out);
    // The CSV must be the only file: a temporary file used while writing would show up here.
    QCOMPARE(filesIn(directory.path()), QStringList{QStringLiteral("sweep.csv")});
}

void TestSweepCli::badUsageExitsTwoAndWritesNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // part of the message

    const auto row = [](const char *name, const QStringList &arguments, const char *message) {
        QTest::newRow(name) << arguments << QString::fromUtf8(message);
    };
    // The messages are fragments, long enough to show that the right check refused the right
    // option. Ranges are tried one step outside their ends: 29 where 30 is the lowest, 51 where 50
    // is the highest.
    row("unknown option", {"--speeed", "5"}, "'speeed'");
    row("a word", {"sweep"}, "takes options only");
    row("start missing its value", {"--start"}, "--start");
    row("start below the range", {"--start", "29"}, "--start 29: a frequency in whole Hz from 30");
    row("stop above the range", {"--stop", "40000001"}, "--stop 40000001: a frequency");
    row("start not a number", {"--start", "abc"}, "--start abc: a frequency");
    // 1.0005k is 1000.5 Hz. A fraction is accepted only when the suffix turns it into whole Hz, as
    // 1.5M does.
    row("stop in millihertz", {"--stop", "1.0005k"}, "--stop 1.0005k: a frequency in whole Hz");
    row("frequency with a fraction", {"--start", "300.5"}, "--start 300.5: a frequency");
    row("lower-case m", {"--stop", "1m"}, "--stop 1m: a frequency");
    // The leading dash must not make the value look like another option; it has to be reported as
    // a bad frequency.
    row("negative start", {"--start", "-300"}, "--start -300: a frequency");
    row("resolution 0", {"--resolution", "0"}, "--resolution 0: a whole number from 1 to 50");
    row("resolution 51", {"--resolution", "51"}, "--resolution 51: a whole number from 1 to 50");
    row("speed 0", {"--speed", "0"}, "--speed 0: a whole number from 1 to 500");
    row("speed 501", {"--speed", "501"}, "--speed 501: a whole number from 1 to 500");
    row("sweeps 0", {"--sweeps", "0"}, "--sweeps 0: a whole number from 1 to 64");
    row("sweeps 65", {"--sweeps", "65"}, "--sweeps 65: a whole number from 1 to 64");
    row("channel 5", {"--channels", "1,5"},
        "--channels 1,5: a comma-separated list of channels 1 to 4");
    row("channel 0", {"--channels", "0"}, "--channels 0: a comma-separated list");
    row("channel twice", {"--channels", "2,2"}, "each at most once");
    row("empty channel list", {"--channels", ""}, "--channels");
    row("divider 0", {"--att", "0,1,1,1"}, "--att 0,1,1,1: dividers from 1 to 30");
    row("divider 31", {"--att", "31,1,1,1"}, "--att 31,1,1,1: dividers from 1 to 30");
    // The number of dividers must match the channels measured: four when --channels is absent, one
    // in the row after this, which selects a single channel.
    row("fewer dividers than channels", {"--att", "2,2"},
        "one divider from 1 to 30 for each of the 4 channels");
    row("more dividers than channels", {"--channels", "1", "--att", "2,2"},
        "for each of the 1 channels");
    row("empty output", {"--output", ""}, "--output");
    row("generator above 50M", {"--generator", "50000001"},
        "--generator 50000001: a frequency in whole Hz from 0 to 50000000");
    row("generator with a sweep option", {"--generator", "1k", "--start", "30"},
        "--start: only a sweep takes it, not --generator");
    row("list with an output", {"--list", "--output", "x.csv"},
        "--output: only a sweep takes it, not --list");
    row("list and generator", {"--list", "--generator", "1k"}, "--list and --generator");
    row("list with a device", {"--list", "--device", "simulator"}, "--device");
    // The row names only --hidapi; the other half of the conflict is the --demo that the test puts
    // before every row's arguments.
    row("demo and hidapi", {"--hidapi", "libx.so"}, "--hidapi: --demo loads the simulator");
    row("empty hidapi", {"--hidapi", ""}, "--hidapi");
    row("option given twice", {"--speed", "5", "--speed", "6"}, "--speed: given more than once");
}

void TestSweepCli::badUsageExitsTwoAndWritesNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QTemporaryDir directory;
    // Every sweep row also names an output file (first, so that an option
    // left without its value stays last): none may appear.
    QStringList withOutput{QStringLiteral("--demo")};
    // Rows for --list and --generator get no output file, since those modes refuse --output and
    // the extra option could trigger a different message from the one awaited.
    if (!arguments.contains(QStringLiteral("--output")) &&
        !arguments.contains(QStringLiteral("--list")) &&
        !arguments.contains(QStringLiteral("--generator")))
        withOutput << QStringLiteral("--output") << directory.filePath(QStringLiteral("out.csv"));
    // The temporary directory is also the working directory, so a relative name such as x.csv
    // would land where filesIn looks.
    const SweepCliRun run =
        runSweepCli(withOutput + arguments, quietSimulatorEnvironment(), directory.path());
    // Separates a deliberate exit from a crash, which could not be judged by its exit code.
    QVERIFY2(run.finished && run.status == QProcess::NormalExit, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(QString::fromLocal8Bit(run.err).contains(message), run.err.constData());
    QVERIFY2(run.err.startsWith("tarvelo-sweep: "), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(filesIn(directory.path()), QStringList());
}

void TestSweepCli::noLibraryOrInstrumentExitsThree_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The value of TARVELO_SIM_PRESENT: "0" hides the instrument, so those rows fail for want of
    // one although the library loads.
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("message");

    QTest::newRow("no such library") << QStringList{"--hidapi", "/nonexistent/libhidapi.so"} << "1"
                                     << "cannot load the hidapi library";
    QTest::newRow("no such soname") << QStringList{"--hidapi", "libtarvelo-nothing.so.0"} << "1"
                                    << "cannot load the hidapi library";
    QTest::newRow("not hidapi") << QStringList{"--hidapi", variant("not_hidapi")} << "1"
                                << "is no hidapi library";
    QTest::newRow("no instrument") << QStringList{"--demo"} << "0"
                                   << "no instrument found";
    QTest::newRow("no instrument at the path")
        << QStringList{"--demo", "--device", "/dev/hidraw9"} << "1"
        << "no instrument at /dev/hidraw9";
    // This variant lacks hid_open_path as well as hid_enumerate, so it serves both this row and
    // the next. Either function is demanded only by the option that needs it.
    QTest::newRow("device without hid_open_path")
        << QStringList{"--hidapi", variant("without_enumeration"), "--device", "simulator"} << "1"
        << "--device needs hid_open_path";
    QTest::newRow("list without hid_enumerate")
        << QStringList{"--hidapi", variant("without_enumeration"), "--list"} << "1"
        << "--list needs hid_enumerate";
    QTest::newRow("list finds nothing") << QStringList{"--demo", "--list"} << "0"
                                        << "no instrument found";
    QTest::newRow("generator without instrument")
        << QStringList{"--demo", "--generator", "1k"} << "0"
        << "no instrument found";
}

void TestSweepCli::noLibraryOrInstrumentExitsThree()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, present);
    QFETCH(QString, message);
    QTemporaryDir directory;
    QProcessEnvironment environment = quietSimulatorEnvironment();
    environment.insert(QStringLiteral("TARVELO_SIM_PRESENT"), present);
    // Only a sweep may be given --output; with --list or --generator it would be bad usage and end
    // with 2 before the library or the instrument mattered.
    const bool sweep = !arguments.contains(QStringLiteral("--list")) &&
                       !arguments.contains(QStringLiteral("--generator"));
    if (sweep)
        arguments << QStringLiteral("--output") << directory.filePath(QStringLiteral("out.csv"));
    const SweepCliRun run = runSweepCli(arguments, environment, directory.path());
    QVERIFY2(run.finished && run.status == QProcess::NormalExit, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 3);
    QVERIFY2(QString::fromLocal8Bit(run.err).contains(message), run.err.constData());
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(filesIn(directory.path()), QStringList());
}

// A simulator that finds an instrument lies in the working directory under
// every name a loader might try there. The default library (Debian's, by
// its soname) or a bare soname given with --hidapi must not be taken from
// it: with no instrument on this machine, the run ends with exit 3.
void TestSweepCli::libraryIsNeverTakenFromTheWorkingDirectory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("default library") << QStringList{};
    QTest::newRow("bare soname") << QStringList{"--hidapi", "libhidapi.so"};
    QTest::newRow("bare name") << QStringList{"--hidapi", "hidapi"};
    QTest::newRow("list with the default library") << QStringList{"--list"};
}

void TestSweepCli::libraryIsNeverTakenFromTheWorkingDirectory()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir directory;
    // If one of these copies were loaded, the program would find an instrument and not end with 3.
    for (const char *name :
         {"libhidapi-hidraw.so.0", "libhidapi.so", "hidapi", "libhidapi-hidraw.so"})
        QVERIFY(QFile::copy(QStringLiteral(TARVELO_SIM_DIR "/libhidapi.so"),
                            directory.filePath(QLatin1String(name))));
    // There is no --demo here, so the program searches for a library as it does in normal use. No
    // message is checked, because the run may end for want of a library or of an instrument,
    // depending on the machine.
    const SweepCliRun run = runSweepCli(QStringList{"--quiet"} + arguments,
                                        quietSimulatorEnvironment(), directory.path());
    QVERIFY2(run.finished && run.status == QProcess::NormalExit, qPrintable(describe(run)));
    QCOMPARE(run.exitCode, 3);
    QCOMPARE(run.out, QByteArray());
}

void TestSweepCli::lostInstrumentExitsFourAndWritesNothing()
{
    QTemporaryDir directory;
    QProcessEnvironment environment = quietSimulatorEnvironment();
    // Some 300 points measured, then every transfer fails.
    environment.insert(QStringLiteral("TARVELO_SIM_FAIL_AFTER"), QStringLiteral("900"));
    const QString file = directory.filePath(QStringLiteral("out.csv"));
    // Tries the file and standard output in turn. Neither may hold the points measured before the
    // failure, so the CSV must not be written while the sweep is still running.
    for (const QStringList &output : {QStringList{"--output", file}, QStringList{}}) {
        const SweepCliRun run =
            runSweepCli(QStringList{"--demo"} + output, environment, directory.path());
        QVERIFY2(run.finished && run.status == QProcess::NormalExit, qPrintable(describe(run)));
        QCOMPARE(run.exitCode, 4);
        QVERIFY2(run.err.contains("the instrument stopped answering"), run.err.constData());
        QCOMPARE(run.out, QByteArray());
        QCOMPARE(filesIn(directory.path()), QStringList());
    }
}

void TestSweepCli::signalStopsTheWorkerAndLeavesNoFile_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<int>("exitCode");
    // The shell's convention, 128 plus the signal number: SIGINT is 2 and gives 130, SIGTERM is 15
    // and gives 143.
    QTest::newRow("SIGINT") << int(SIGINT) << 130;
    QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
}

// Slow transfers make a pass last minutes; the signal comes once the
// progress line on the terminal shows a frequency measured.
void TestSweepCli::signalStopsTheWorkerAndLeavesNoFile()
{
    QFETCH(int, signalNumber);
    QFETCH(int, exitCode);
    QTemporaryDir directory;
    // Declared before the process and therefore destroyed after it, so the terminal outlasts the
    // program that writes to it.
    Terminal terminal;
    QVERIFY(!terminal.slavePath().isEmpty());
    QProcessEnvironment environment = quietSimulatorEnvironment();
    // 20000 microseconds, or 20 ms, for each transfer, which leaves ample time to send the signal
    // before the sweep could finish.
    environment.insert(QStringLiteral("TARVELO_SIM_TRANSFER_US"), QStringLiteral("20000"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(directory.path());
    // Only standard error becomes the terminal; standard output stays a pipe, so the progress line
    // cannot mix with the CSV checked below.
    process.setStandardErrorFile(terminal.slavePath());
    process.start(sweepCliPath(), {"--demo", "--start", "1M", "--stop", "2M", "--output",
                                   directory.filePath(QStringLiteral("out.csv"))});
    QVERIFY(process.waitForStarted(patienceMs));
    // The first exchange is at point 0: 1 MHz.
    WAIT_VERIFY2(terminal.read().contains("1000.000 kHz"), terminal.read().constData());
    // read() returns the text from its start, so this still includes what the wait above has
    // already consumed.
    const QByteArray line = terminal.read();
    QVERIFY2(line.contains("pass 1/1") && line.contains(" %") && line.contains('\r'),
             line.constData());
    ::kill(pid_t(process.processId()), signalNumber);
    QVERIFY(process.waitForFinished(patienceMs));
    // The program has to catch the signal and exit by itself; being killed by it would count as a
    // crash exit here.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), exitCode);
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
    QCOMPARE(filesIn(directory.path()), QStringList());
}

void TestSweepCli::noProgressWhenNotATerminal()
{
    QProcessEnvironment environment = quietSimulatorEnvironment();
    // Standard error is captured here and is no terminal, the opposite of the signal test, so a
    // successful run must leave it empty.
    const SweepCliRun run = runSweepCli({"--demo", "--channels", "1"}, environment);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QByteArray());
}

void TestSweepCli::listAndDeviceThroughTheSimulator()
{
    const SweepCliRun list = runSweepCli({"--demo", "--list"});
    QVERIFY2(list.finished && list.exitCode == 0, qPrintable(describe(list)));
    // Fields are separated by tabs, and the first is the path that --device accepts, as the next
    // run shows by passing "simulator" back.
    QCOMPARE(list.out, QByteArray("simulator\tSIM0001\tTarvelo instrument (simulator)\n"));
    const SweepCliRun byPath = runSweepCli({"--demo", "--device", "simulator", "--channels", "3"});
    QVERIFY2(byPath.finished && byPath.exitCode == 0, qPrintable(describe(byPath)));
    ExpectedSweep e;
    // Channel 3 on the command line is index 2 here.
    e.channels = {2};
    QCOMPARE(byPath.out, expectedSweepCsv(e, simResponse()));
}

void TestSweepCli::generatorIsSetAndTheProgramEnds()
{
    const SweepCliRun run = runSweepCli({"--demo", "--generator", "1.5M"});
    QVERIFY2(run.finished && run.exitCode == 0, qPrintable(describe(run)));
    QCOMPARE(run.out, QByteArray());
    QProcessEnvironment failing = quietSimulatorEnvironment();
    // With 0 the very first transfer already fails. The instrument is still found, so the exit is
    // 4 and not the 3 of a missing instrument.
    failing.insert(QStringLiteral("TARVELO_SIM_FAIL_AFTER"), QStringLiteral("0"));
    const SweepCliRun refused = runSweepCli({"--demo", "--generator", "1.5M"}, failing);
    QCOMPARE(refused.exitCode, 4);
    QVERIFY2(refused.err.contains("refused the generator setting"), refused.err.constData());
}

// The guiless main sets up a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestSweepCli)
#include "tst_sweepcli.moc"
