// The installed launchers, run from a staged install (DESTDIR). The demo
// launcher's program runs in the demo directory, loads the simulator
// installed there and sweeps against it; the device launcher's runs in the
// device directory and loads the system's hidapi. Everything is watched from
// outside the program's process: /proc for its directory and libraries, and
// the demo's window over Qt's headless VNC platform, where a click on START
// is sent as a user's would be and the plot is read back from the screen.

#include "mainwindowinspector.h"
#include "rfbviewer.h"
#include "waitfor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int deadlineMs = 60000;
const QString screenSize = QStringLiteral("1024x768");

// Polls until the condition holds or the deadline passes; unlike QTRY_*,
// evaluates it exactly once per poll, as it may talk to the program.
template <typename Condition> bool waitFor(Condition condition)
{
    QDeadlineTimer deadline(deadlineMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(50);
    }
    return true;
}

QString vncPlatform(quint16 port)
{
    return QStringLiteral("vnc:size=%1:port=%2").arg(screenSize).arg(port);
}

// A port that nothing listens on now.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QString procLink(qint64 pid, const char *name)
{
    return QFileInfo(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)))
        .symLinkTarget();
}

bool mapsLibrary(qint64 pid, const QString &path)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(path.toUtf8() + '\n');
}

// Whether the environment the process started with holds `entry`
// (NAME=value). The kernel shows a new executable in /proc before it has set
// up the new environment, so a process caught in the middle of its exec
// reads as having none yet: callers ask again until it holds.
bool programEnvironmentHas(qint64 pid, const QByteArray &entry)
{
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    return environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(entry);
}

// START shows black text when enabled, grey text when disabled.
bool hasBlackText(const QImage &screen, const QRect &button)
{
    for (int y = button.top() + 3; y <= button.bottom() - 3; ++y)
        for (int x = button.left() + 3; x <= button.right() - 3; ++x)
            if (qGray(screen.pixel(x, y)) < 40)
                return true;
    return false;
}

// Rows of the plot that hold a channel's colour (red, green, blue). Before
// START the plot has no graphs; a sweep that reads only zeros draws flat
// lines along the bottom axis, a few rows; readings draw curves over many.
int colouredRows(const QImage &screen, const QRect &plot)
{
    int rows = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        for (int x = plot.left(); x <= plot.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) -
                    std::min({c.red(), c.green(), c.blue()}) >
                100) {
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// A staged launcher started from another directory, as from a desktop menu.
// The program it becomes ends with the object.
class Launched
{
public:
    Launched(const QString &launcher, const QString &platform)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        // The launcher sets Qt 5's high-DPI switch itself.
        environment.remove(QStringLiteral("QT_ENABLE_HIGHDPI_SCALING"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(elsewhere.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(TARVELO_STAGED_BIN_DIR "/") + launcher, QStringList());
    }
    ~Launched()
    {
        process.terminate();
        if (!process.waitForFinished(deadlineMs))
            process.kill();
    }
    QString programDir(const char *name) const
    {
        return QFileInfo(QStringLiteral(TARVELO_STAGED_PROGRAM_DIR "/") + QLatin1String(name))
            .canonicalFilePath();
    }

    QTemporaryDir elsewhere;
    QProcess process;
};

} // namespace

class TestDemoLauncher : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void demoLauncherSweepsTheSimulator();
    void deviceLauncherLoadsTheSystemHidapi();

private:
    QRect startButton; // on the screen
    QRect plot;
};

// The program's window lies on its VNC screen exactly as this process's own
// window, of the same class on a screen of the same size, lies on its own.
void TestDemoLauncher::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("vnc"),
             qPrintable(QGuiApplication::platformName()));
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The screen's platform grows a window shown smaller than its layout's
    // minimum to that minimum, after the first exposure.
    WAIT_COMPARE_WITHIN(window.size().expandedTo(window.minimumSizeHint()), window.size(),
                        deadlineMs);
    Ui::MainWindow &ui = MainWindowInspector(window).ui();
    startButton = QRect(ui.pushButton->mapToGlobal(QPoint(0, 0)), ui.pushButton->size());
    plot = QRect(ui.widgetCustomPlot->mapToGlobal(QPoint(0, 0)), ui.widgetCustomPlot->size());
    QVERIFY(!startButton.isEmpty() && !plot.isEmpty());
}

void TestDemoLauncher::demoLauncherSweepsTheSimulator()
{
    const quint16 port = freePort();
    Launched launched(QStringLiteral("tarvelo-demo"), vncPlatform(port));
    QProcess &launcher = launched.process;
    QVERIFY2(launcher.waitForStarted(deadlineMs), qPrintable(launcher.errorString()));
    const qint64 pid = launcher.processId();
    const QString demoDir = launched.programDir("demo");

    // The launcher replaces itself with the program, in the demo directory.
    WAIT_COMPARE_WITHIN(procLink(pid, "exe"), launched.programDir("tarvelo"), deadlineMs);
    QCOMPARE(procLink(pid, "cwd"), demoDir);
    WAIT_VERIFY_WITHIN(programEnvironmentHas(pid, "QT_ENABLE_HIGHDPI_SCALING=1"), deadlineMs);
    // The device watch loads the simulator from there.
    const QString simulator = demoDir + QStringLiteral("/libhidapi.so");
    WAIT_VERIFY_WITHIN(mapsLibrary(pid, simulator), deadlineMs);

    RfbViewer viewer(deadlineMs);
    QVERIFY2(waitFor([&] { return launcher.state() == QProcess::Running && viewer.open(port); }),
             qPrintable(viewer.error()));
    QCOMPARE(viewer.screenSize(), QSize(1024, 768));

    // START is enabled once the device watch has seen the instrument.
    QImage screen;
    const auto frameShows = [&](auto condition) {
        return waitFor([&] {
                   screen = viewer.frame();
                   return screen.isNull() || condition();
               }) &&
               !screen.isNull();
    };
    QVERIFY2(frameShows([&] { return hasBlackText(screen, startButton); }),
             qPrintable(viewer.error()));
    QCOMPARE(colouredRows(screen, plot), 0);

    QVERIFY2(viewer.click(startButton.center()), qPrintable(viewer.error()));
    // Readings from the simulator draw the curves.
    const int curveRows = plot.height() / 10;
    QVERIFY2(frameShows([&] { return colouredRows(screen, plot) > curveRows; }),
             qPrintable(viewer.error()));
    QCOMPARE(launcher.state(), QProcess::Running);
}

void TestDemoLauncher::deviceLauncherLoadsTheSystemHidapi()
{
    Launched launched(QStringLiteral("tarvelo"), QStringLiteral("offscreen"));
    QVERIFY2(launched.process.waitForStarted(deadlineMs),
             qPrintable(launched.process.errorString()));
    const qint64 pid = launched.process.processId();

    WAIT_COMPARE_WITHIN(procLink(pid, "exe"), launched.programDir("tarvelo"), deadlineMs);
    QCOMPARE(procLink(pid, "cwd"), launched.programDir("device"));
    // The window scales with the screen on Qt 5 as on Qt 6.
    WAIT_VERIFY_WITHIN(programEnvironmentHas(pid, "QT_ENABLE_HIGHDPI_SCALING=1"), deadlineMs);
    const QString systemHidapi =
        QFileInfo(QStringLiteral(TARVELO_SYSTEM_HIDAPI)).canonicalFilePath();
    QVERIFY(!systemHidapi.isEmpty());
    WAIT_VERIFY_WITHIN(mapsLibrary(pid, systemHidapi), deadlineMs);
    QCOMPARE(launched.process.state(), QProcess::Running);
}

// This process shows its own window on the same kind of screen as the
// program's, to learn where the program's controls are.
int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", vncPlatform(0).toLatin1());
    QApplication application(argc, argv);
    TestDemoLauncher test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_demolauncher.moc"
