// Takes the README's screenshots with the program's own window: a sweep
// against the instrument simulator, caught halfway through its first cycle,
// the cursor readout over the resonance a little later, the peak and minimum
// markers once the sweep has passed the notch, and the generator page with a
// frequency typed on the keypad.
//
// Run it in the simulator's directory (build/sim-run) under the offscreen
// platform; scripts/screenshots does both. The one argument is the directory
// the four PNG files go to (default: the current directory).

#include "mainwindow.h"
#include "mainwindowinspector.h"
#include "simclient.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QSize>
#include <QTextStream>
#include <QTimer>

#include <functional>

namespace {

constexpr int readyTimeoutMs = 10000;
// About 40 % of the first cycle: curves partly drawn, at the default pace
// some seven seconds after START.
constexpr int sweepPointForPicture = 800;
// The readout rests on the resonance of Chanel3 (point 1001, 650.350 kHz),
// once the sweep has passed it.
constexpr double readoutHz = 650350.0;
constexpr int sweepPointForReadout = 1300;
// Past Chanel4's notch (800 kHz, point 1429), so that every marker stands.
constexpr int sweepPointForMarkers = 1800;
constexpr int sweepTimeoutMs = 60000;
constexpr int generatorTimeoutMs = 5000;
const QSize screenshotSize(960, 640);

void report(const QString &text)
{
    QTextStream(stderr) << "tarvelo_screenshots: " << text << '\n';
}

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition() || elapsed.hasExpired(timeoutMs))
            loop.quit();
    });
    poll.start(20);
    if (!condition())
        loop.exec();
    return condition();
}

void waitMs(int ms)
{
    waitFor([] { return false; }, ms);
}

bool save(QWidget &window, const QDir &directory, const QString &name)
{
    const QString path = directory.absoluteFilePath(name);
    if (!window.grab().save(path, "PNG")) {
        report(QStringLiteral("cannot write %1").arg(path));
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

// The pointer comes to rest over the plot at the given frequency, halfway up.
void hoverPlot(QCustomPlot *plot, double hz)
{
    const QPoint position(qRound(plot->xAxis->coordToPixel(hz)),
                          plot->axisRect()->rect().center().y());
    QMouseEvent move(QEvent::MouseMove, position, plot->mapToGlobal(position), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &move);
}

// The keys of the generator keypad, by the digit they type.
QPushButton *digitKey(Ui::MainWindow &ui, QChar digit)
{
    QPushButton *const keys[10] = {
        ui.pushButton_9, ui.pushButton_4,  ui.pushButton_7, ui.pushButton_12, ui.pushButton_3,
        ui.pushButton_6, ui.pushButton_11, ui.pushButton_2, ui.pushButton_5,  ui.pushButton_10};
    return keys[digit.digitValue()];
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QDir outputDirectory(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    if (!outputDirectory.exists()) {
        report(QStringLiteral("no directory %1").arg(outputDirectory.path()));
        return 1;
    }

    // The simulator at its defaults: 1 ms per transfer, a little noise.
    SimClient simulator;
    simulator.reset();

    MainWindow window;
    MainWindowInspector inspect(window);
    Ui::MainWindow &ui = inspect.ui();
    // Wider than the form's default, so that the frequency axis has room
    // for its tick labels.
    window.resize(screenshotSize);
    window.show();

    if (!waitFor([&] { return ui.pushButton->isEnabled(); }, readyTimeoutMs)) {
        report(QStringLiteral("the instrument did not become ready: \"%1\"")
                   .arg(inspect.statusLabel().text()));
        return 1;
    }

    // As a mouse click on START would, which also takes the focus.
    ui.pushButton->setFocus(Qt::MouseFocusReason);
    ui.pushButton->click();
    const bool halfway = waitFor(
        [&] { return inspect.progressBar().value() >= sweepPointForPicture; }, sweepTimeoutMs);
    if (!halfway) {
        report(QStringLiteral("the sweep did not get under way"));
        return 1;
    }
    if (!save(window, outputDirectory, QStringLiteral("sweep.png")))
        return 1;

    if (!waitFor([&] { return inspect.progressBar().value() >= sweepPointForReadout; },
                 sweepTimeoutMs)) {
        report(QStringLiteral("the sweep did not pass the resonance"));
        return 1;
    }
    hoverPlot(ui.widgetCustomPlot, readoutHz);
    waitMs(100);
    if (!save(window, outputDirectory, QStringLiteral("readout.png")))
        return 1;

    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(ui.widgetCustomPlot, &leave);
    if (!waitFor([&] { return inspect.progressBar().value() >= sweepPointForMarkers; },
                 sweepTimeoutMs)) {
        report(QStringLiteral("the sweep did not pass the notch"));
        return 1;
    }
    for (const char *name : {"actionMarkerPeak", "actionMarkerMinimum"})
        window.findChild<QAction *>(QLatin1String(name))->trigger();
    waitMs(600); // a refresh tick
    if (!save(window, outputDirectory, QStringLiteral("markers.png")))
        return 1;
    for (const char *name : {"actionMarkerPeak", "actionMarkerMinimum"})
        window.findChild<QAction *>(QLatin1String(name))->trigger();

    // Highlighting "Freq gen" ends the sweep and shows the keypad.
    ui.actionFreq_gen->hover();
    ui.pushButton_14->click(); // C
    const QString typed = QStringLiteral("455000");
    for (const QChar digit : typed)
        digitKey(ui, digit)->click();
    if (!waitFor([&] { return simulator.generatorFrequency() == typed.toUInt(); },
                 generatorTimeoutMs))
        report(QStringLiteral("the generator was not set to %1 Hz").arg(typed));
    waitMs(100);
    if (!save(window, outputDirectory, QStringLiteral("generator.png")))
        return 1;

    // Destroying the window waits for the worker loop, which is running by now.
    return 0;
}
