#ifndef TARVELO_SWEEPMODES_H
#define TARVELO_SWEEPMODES_H

#include <QObject>
#include <QString>

#include <functional>

class ExchangeData;
class QAction;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolBar;

namespace Ui {
class MainWindow;
}

// How the sweep measures, beyond START and STOP: a logarithmic sweep, the
// mean over several passes and a single sweep. Three controls on a tool bar
// of their own ("sweepModesToolBar", in a second row under the main one,
// hidden on the generator page); the two actions are offered in the plot's
// context menu too. All three are off at start, and then the sweep is the
// plain one.
//
// "Log sweep" (actionLogSweep): START's 2000 points lie geometrically from
// start to stop, both ends included (sweepPointFrequency), and the worker
// sends exactly those. Switching it on also switches the log frequency axis
// on. During a sweep it acts as an edit of start or stop does: the frequency
// points are filled again and the worker takes the new ones from its next
// exchange.
//
// "Avg" (spinBoxAverage, 1 to 64): each point shows the mean of its last N
// readings, one per pass, which the worker keeps (see sweepReadings). START
// hands the count to the worker, and so does a change during a sweep (the
// means then start afresh at the next pass); a change after STOP waits for
// the next START, so that the kept sweep and what is copied or saved of it
// stay as measured.
//
// "Single" (actionSingleSweep): STARTs one sweep from point 0 through point
// 1999 (N passes when averaging N), after which the window stops by itself
// as STOP does and the last sweep stays on the plot. It stays checked, and
// the progress bar reads "Single sweep", while it runs; unchecking it, or
// STOP, ends it early. Triggered during an endless sweep, it stops that one
// and starts a single sweep. Log sweep and Avg are disabled while a single
// sweep runs, so that all its passes are measured alike. Disabled whenever
// START is.
class SweepModes : public QObject
{
    Q_OBJECT

public:
    // `rebuildFrequencies` fills a running sweep's frequency points anew,
    // as an edit of start or stop during a sweep does.
    SweepModes(QMainWindow *window, Ui::MainWindow &ui, ExchangeData &exchange,
               QProgressBar &progressBar, std::function<void()> rebuildFrequencies);

    // START, before the worker is told to measure.
    void sweepStarting();
    // STOP (or anything that ends a sweep as STOP does).
    void sweepStopped();
    // True once a single sweep has done its passes: the refresh tick that
    // sees it draws the finished sweep and then ends the sweep as STOP does.
    bool singleSweepDone();

    // The frequency points of a logarithmic sweep from the shared state's
    // start to its stop, point i at sweepPointFrequency(start, stop, i,
    // true); with `clearReadings` every channel's reading at each point
    // (and its mean) is set to 0, as START clears them.
    static void fillLogSweepPoints(ExchangeData &exchange, bool clearReadings);

    // The sweep page's second tool bar, under the main one, which these
    // controls head: others of the sweep page join it where the main tool
    // bar has no room left.
    QToolBar *sweepPageToolBar() const { return toolBar; }

private:
    QAction *createAction(const char *objectName, const QString &text, const QString &iconText,
                          const QString &toolTip);
    void offerControls(QMainWindow *window, Ui::MainWindow &ui);
    void logSweepToggled(bool on);
    void singleSweepTriggered(bool on);
    void averageChanged(int passes);
    void startButtonEnabledChanged();
    void showSingleSweep(bool running);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // START/STOP. Held by pointer, not through the form: the form object
    // goes before the widgets do, and the button's last events still reach
    // the event filter.
    QPushButton *startButton;
    ExchangeData &exchange;
    QProgressBar &progressBar;
    std::function<void()> rebuildFrequencies;
    QString progressFormat; // the progress bar's own format

    QAction *logSweepAction;
    QAction *singleSweepAction;
    QSpinBox *averageBox = nullptr;
    QToolBar *toolBar = nullptr;

    bool sweeping = false;
    bool singleAsked = false;   // the next START is a single sweep's
    bool singleRunning = false; // a single sweep runs
};

#endif // TARVELO_SWEEPMODES_H
