// The status bar during a sweep, through the real window and worker: the
// progress bar and the labels keep their place and size from START to STOP,
// whatever the frequency text, and a tick repaints only the widgets whose
// content changed, not the whole status bar.

#include "sweepwindowtesthelpers.h"
#include "waitfor.h"

#include <QPaintEvent>
#include <QStatusBar>
#include <QtTest>

using namespace SweepWindowTest;

namespace {

// Collects the paint events of the widgets it watches, in their parent's
// coordinates.
class PaintLog : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    QRegion painted(QWidget *widget) const { return regions.value(widget); }
    int layoutRequests = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && event->type() == QEvent::Paint)
            regions[widget] += static_cast<QPaintEvent *>(event)->region();
        if (event->type() == QEvent::LayoutRequest)
            ++layoutRequests;
        return false;
    }

private:
    QHash<QWidget *, QRegion> regions;
};

} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void widgetsHoldStillAcrossTicks();
    void tickRepaintsOnlyWhatChanged();

private:
    void startHeldSweep();
    QVector<QRect> geometries() const;

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestStatusBar::initTestCase()
{
    sim.reset();
    sim.setTransferMicroseconds(0);
    QVERIFY(fixture.open());
    inspect = fixture.inspect.get();
    QVERIFY(tickUntilReady(*inspect));
    inspect->ui().horizontalSlider_SpeedDiff->setValue(50);
}

void TestStatusBar::cleanupTestCase()
{
    sim.holdTransfers(false);
    QVERIFY(fixture.close());
}

// A sweep whose worker stands still inside a transfer, with its own ticks
// stopped: each tick is then run by hand, on a frequency set by hand.
void TestStatusBar::startHeldSweep()
{
    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 5));
    sim.holdTransfers(true);
    QVERIFY(QTest::qWaitFor([this] { return sim.heldTransfers() > 0; }, patienceMs));
    inspect->refreshTimer()->stop();
    inspect->refreshTick();
    QCoreApplication::processEvents();
}

QVector<QRect> TestStatusBar::geometries() const
{
    return {inspect->progressBar().geometry(), inspect->freqLabel().geometry(),
            inspect->statusLabel().geometry()};
}

void TestStatusBar::widgetsHoldStillAcrossTicks()
{
    startHeldSweep();
    const QVector<QRect> first = geometries();
    // The label's shortest and longest numbers, and some between.
    for (const double hz :
         {30.0, 30.035, 999.65, 1234567.0, 39999700.0, 40000000.0, 300000.0, 100.5, 12345.6}) {
        inspect->exchange().setCurrentFreq(hz);
        inspect->exchange().setProgress(int(hz) % 2000);
        inspect->refreshTick();
        QCoreApplication::processEvents();
        QVERIFY2(geometries() == first, qPrintable(inspect->freqLabel().text()));
        const QLabel &label = inspect->freqLabel();
        QVERIFY2(label.width() >= label.sizeHint().width(), qPrintable(label.text()));
    }
    sim.holdTransfers(false);
    clickStartStop(*inspect);
}

void TestStatusBar::tickRepaintsOnlyWhatChanged()
{
    startHeldSweep();
    QStatusBar *bar = inspect->ui().statusBar;
    PaintLog log;
    for (QWidget *widget :
         {static_cast<QWidget *>(bar), static_cast<QWidget *>(&inspect->progressBar()),
          static_cast<QWidget *>(&inspect->freqLabel()),
          static_cast<QWidget *>(&inspect->statusLabel())})
        log.watch(widget);
    inspect->exchange().setCurrentFreq(1234567.0);
    inspect->exchange().setProgress(1500);
    inspect->refreshTick();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    QVERIFY(!log.painted(&inspect->freqLabel()).isEmpty());
    QVERIFY(!log.painted(&inspect->progressBar()).isEmpty());
    QVERIFY(log.painted(&inspect->statusLabel()).isEmpty());
    QCOMPARE(log.layoutRequests, 0);
    const QRegion changed =
        QRegion(inspect->progressBar().geometry()) + QRegion(inspect->freqLabel().geometry());
    const QRegion beyond = log.painted(bar) - changed;
    QVERIFY2(beyond.isEmpty(), qPrintable(QStringLiteral("status bar repainted at %1,%2 %3x%4")
                                              .arg(beyond.boundingRect().x())
                                              .arg(beyond.boundingRect().y())
                                              .arg(beyond.boundingRect().width())
                                              .arg(beyond.boundingRect().height())));
    sim.holdTransfers(false);
    clickStartStop(*inspect);
}

QTEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
