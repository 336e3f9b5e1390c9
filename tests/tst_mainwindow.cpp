// The main window's assembly: its slot table, the by-name bindings, what the
// constructor leaves behind, and a clean shutdown.

#include "mainwindowinspector.h"
#include "patience.h"
#include "simclient.h"
#include "waitfor.h"

#include <QElapsedTimer>
#include <QMetaMethod>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Two tests read this table, so its order and spelling both count:
// slotTableMatchesTheWindowsInterface compares it entry by entry with the window's meta-object,
// and eachNamedSlotIsConnectedExactlyOnce_data cuts each "on_" entry into an object name and a
// signal. A slot added to the window, moved or renamed there needs the same change here, written
// as a normalised signature without parameter names.
const char *const slotTable[] = {
    "on_pushButton_clicked()",
    "timer_ticket_overflow()",
    "timer_dev_ctr_overflow()",
    "on_spinBoxFreqStart_editingFinished()",
    "on_spinBoxFreqStop_editingFinished()",
    "on_spinBoxFreqStep_editingFinished()",
    "on_spinBoxFreqStart_valueChanged(int)",
    "on_spinBoxFreqStop_valueChanged(int)",
    "on_spinBoxFreqStep_valueChanged(int)",
    "on_hS_Chanel0_valueChanged(int)",
    "on_hS_Chanel1_valueChanged(int)",
    "on_hS_Chanel2_valueChanged(int)",
    "on_hS_Chanel3_valueChanged(int)",
    "on_checkBoxC1_clicked()",
    "on_checkBoxC2_clicked()",
    "on_checkBoxC3_clicked()",
    "on_checkBoxC4_clicked()",
    "on_actionTarvelo_changed()",
    "on_actionFreq_gen_changed()",
    "on_actionTarvelo_hovered()",
    "on_actionFreq_gen_hovered()",
    "on_pushButton_2_clicked()",
    "on_pushButton_5_clicked()",
    "on_pushButton_10_clicked()",
    "on_pushButton_3_clicked()",
    "on_pushButton_6_clicked()",
    "on_pushButton_11_clicked()",
    "on_pushButton_4_clicked()",
    "on_pushButton_7_clicked()",
    "on_pushButton_12_clicked()",
    "on_pushButton_9_clicked()",
    "on_pushButton_8_clicked()",
    "on_pushButton_13_clicked()",
    "on_pushButton_14_clicked()",
    "on_pushButton_15_clicked()",
    "on_pushButton_16_clicked()",
    "on_pushButton_17_clicked()",
    "on_pushButton_18_clicked()",
    "on_pushButton_19_clicked()",
    "on_pushButton_20_clicked()",
    "on_pushButton_21_clicked()",
};

// QObject::receivers() is protected. A pointer to it, formed through a
// derived class, may be applied to any QObject without a downcast.
class ConnectionCounter : public QObject
{
public:
    // The signal must carry the leading code digit that SIGNAL() puts before a signature, since
    // receivers() expects that form.
    static int count(const QObject *sender, const char *signal)
    {
        using Receivers = int (QObject::*)(const char *) const;
        // Naming receivers through this class satisfies the protected access check, while the
        // resulting pointer is still of type QObject::*, so it applies to a sender of another
        // class.
        const Receivers receivers = &ConnectionCounter::receivers;
        return (sender->*receivers)(signal);
    }
};

// Collects the warnings Qt prints while it is installed.
class WarningCollector
{
public:
    // The message handler is process-wide, so the one replaced is kept and put back by the
    // destructor. Keep a collector in a narrow scope: while it lives, messages are not passed on
    // to the previous handler.
    WarningCollector() { previous = qInstallMessageHandler(&WarningCollector::handle); }
    ~WarningCollector() { qInstallMessageHandler(previous); }
    // Static because a message handler is a plain function with no object to reach. The list
    // therefore outlives the collector and can be read after it is gone, but it also keeps old
    // entries until someone clears it.
    static QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Everything above debug and info is kept, so critical messages count as well as warnings.
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings << text;
    }
    QtMessageHandler previous = nullptr;
};
QStringList WarningCollector::warnings;

} // namespace

// Qt Test runs the private slots in the order declared here, and they share one window. The
// closing test hides that window and runs the application's event loop until it quits, so it
// stands after the tests that need the window on screen.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void slotTableMatchesTheWindowsInterface();
    void eachNamedSlotIsConnectedExactlyOnce_data();
    void eachNamedSlotIsConnectedExactlyOnce();
    void constructorLeavesTheSweepPageReady();
    void sweepParametersAreSharedBeforeTheWorkerRuns();
    void channelControlsWearTheirCurveColours_data();
    void channelControlsWearTheirCurveColours();
    void statusBarHoldsProgressFrequencyAndStatus();
    void workerThreadRunsTheExchangeLoop();

    void closingTheWindowEndsTheWorkerAndTheProgram();

private:
    std::unique_ptr<MainWindow> window;
    // Declared after the window it inspects, so that it is destroyed first even if cleanupTestCase
    // has not released it.
    std::unique_ptr<MainWindowInspector> inspect;
};

void TestMainWindow::initTestCase()
{
    // The simulator is reset before the window is built, so the reset cannot cut into an exchange
    // this window has begun.
    SimClient().reset();
    window = std::make_unique<MainWindow>();
    inspect = std::make_unique<MainWindowInspector>(*window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), patienceMs));
}

void TestMainWindow::cleanupTestCase()
{
    inspect.reset();
    window.reset();
}

void TestMainWindow::slotTableMatchesTheWindowsInterface()
{
    const QMetaObject &meta = MainWindow::staticMetaObject;
    QCOMPARE(QString::fromLatin1(meta.className()), QStringLiteral("MainWindow"));
    QCOMPARE(meta.superClass(), &QMainWindow::staticMetaObject);
    // These counts include inherited entries and the offsets are where the class's own begin, so
    // equality means MainWindow adds no properties, enumerators or class infos.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QCOMPARE(meta.classInfoCount(), meta.classInfoOffset());

    // Signals and invokable methods are counted here too, so adding either to the window fails
    // this test just as an unlisted slot does.
    const int ownMethods = meta.methodCount() - meta.methodOffset();
    QCOMPARE(ownMethods, int(std::size(slotTable)));
    for (int index = 0; index < ownMethods; ++index) {
        const QMetaMethod method = meta.method(meta.methodOffset() + index);
        QCOMPARE(method.methodSignature(), QByteArray(slotTable[index]));
        QCOMPARE(method.methodType(), QMetaMethod::Slot);
        QCOMPARE(method.access(), QMetaMethod::Private);
        QCOMPARE(method.returnType(), int(QMetaType::Void));
    }
}

// Qt Test pairs this with the test of the same name without "_data" and runs that once per row.
void TestMainWindow::eachNamedSlotIsConnectedExactlyOnce_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("signal");
    // The timer slots are bound explicitly; every other slot by name.
    for (const char *entry : slotTable) {
        const QByteArray slot(entry);
        if (!slot.startsWith("on_"))
            continue;
        // The last underscore is the divider, because object names contain underscores themselves.
        // In "on_hS_Chanel0_valueChanged(int)" it is at index 13, so signalStart is 14, the name
        // is the 10 characters from index 3, "hS_Chanel0", and the signal is "valueChanged(int)".
        const int signalStart = slot.lastIndexOf('_') + 1;
        const QString objectName = QString::fromLatin1(slot.mid(3, signalStart - 4));
        const QByteArray signal = slot.mid(signalStart);
        QTest::newRow(entry) << objectName << signal;
    }
}

// Counted against the same form on a plain QMainWindow, so that connections
// Qt makes for itself do not count.
void TestMainWindow::eachNamedSlotIsConnectedExactlyOnce()
{
    QFETCH(QString, objectName);
    QFETCH(QByteArray, signal);

    QMainWindow plain;
    Ui::MainWindow plainForm;
    plainForm.setupUi(&plain);

    QObject *sender = window->findChild<QObject *>(objectName);
    QObject *plainSender = plain.findChild<QObject *>(objectName);
    QVERIFY2(sender, qPrintable(objectName));
    QVERIFY(plainSender);
    // Gives "2clicked()" for "clicked()", the text SIGNAL(clicked()) would produce.
    const QByteArray signalSignature = QByteArray::number(QSIGNAL_CODE) + signal;
    // Looked up without the code digit. A misspelt signal is reported here by name, not as a
    // puzzling count of 0 below.
    QVERIFY2(sender->metaObject()->indexOfSignal(signal) >= 0, signal.constData());
    // A difference of 0 means the slot was never bound; 2 means it was bound twice, for instance
    // by an explicit connect on top of the by-name one, and would run twice per signal.
    QCOMPARE(ConnectionCounter::count(sender, signalSignature) -
                 ConnectionCounter::count(plainSender, signalSignature),
             1);
}

void TestMainWindow::constructorLeavesTheSweepPageReady()
{
    Ui::MainWindow &ui = inspect->ui();
    QCOMPARE(ui.stackedWidget->currentIndex(), 0);
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page1);
    QVERIFY(!ui.pushButton->isChecked());
    QCOMPARE(ui.pushButton->text(), QStringLiteral("START"));
    QCOMPARE(ui.lcdNumber->intValue(), 1000000);
    QCOMPARE(ui.lcdNumber->value(), 1000000.0);
    // The device timer repeats every second from construction on, whereas the refresh timer is
    // idle while no sweep runs.
    QVERIFY(inspect->deviceTimer()->isActive());
    QCOMPARE(inspect->deviceTimer()->interval(), 1000);
    QVERIFY(!inspect->deviceTimer()->isSingleShot());
    QVERIFY(!inspect->refreshTimer()->isActive());
    QCOMPARE(inspect->calcOperation(), 0);
    QCOMPARE(inspect->calcMemory(), 0.0);
}

void TestMainWindow::sweepParametersAreSharedBeforeTheWorkerRuns()
{
    // A window freshly built: START is disabled until the device watch has
    // seen the instrument, and the form's sweep values are already shared.
    MainWindow fresh;
    // No events are processed between construction and the end of this test, so the device timer
    // cannot tick and enable START before the checks.
    MainWindowInspector freshInspect(fresh);
    QCOMPARE(freshInspect.exchange().getFreqStart(), 300000);
    QCOMPARE(freshInspect.exchange().getFreqStop(), 1000000);
    QCOMPARE(freshInspect.exchange().getFreqStep(), 1);
    QVERIFY(!freshInspect.ui().pushButton->isEnabled());
    // isHidden() and not isVisible(): in a window that was never shown, isVisible() is false for
    // every child and would prove nothing.
    QVERIFY(freshInspect.progressBar().isHidden());
    QVERIFY(freshInspect.statusLabel().text().isEmpty());
    QVERIFY(freshInspect.freqLabel().text().isEmpty());
}

void TestMainWindow::channelControlsWearTheirCurveColours_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("checkBoxC1") << "checkBoxC1"
                                << "QCheckBox { color: red }";
    QTest::newRow("checkBoxC2") << "checkBoxC2"
                                << "QCheckBox { color: green }";
    QTest::newRow("checkBoxC3") << "checkBoxC3"
                                << "QCheckBox { color: blue }";
    QTest::newRow("checkBoxC4") << "checkBoxC4"
                                << "QCheckBox { color: black }";
    // Check boxes count from 1 and sliders from 0, so checkBoxC1 and hS_Chanel0 share red.
    QTest::newRow("hS_Chanel0") << "hS_Chanel0"
                                << "QSlider { color: red }";
    QTest::newRow("hS_Chanel1") << "hS_Chanel1"
                                << "QSlider { color: green }";
    QTest::newRow("hS_Chanel2") << "hS_Chanel2"
                                << "QSlider { color: blue }";
    QTest::newRow("hS_Chanel3") << "hS_Chanel3"
                                << "QSlider { color: black }";
}

void TestMainWindow::channelControlsWearTheirCurveColours()
{
    QFETCH(QString, objectName);
    QFETCH(QString, styleSheet);
    QWidget *widget = window->findChild<QWidget *>(objectName);
    QVERIFY(widget);
    // Compared as text, so even a change of spacing in the style sheet fails.
    QCOMPARE(widget->styleSheet(), styleSheet);
}

void TestMainWindow::statusBarHoldsProgressFrequencyAndStatus()
{
    QStatusBar *bar = inspect->ui().statusBar;
    QCOMPARE(inspect->progressBar().parentWidget(), bar);
    QCOMPARE(inspect->freqLabel().parentWidget(), bar);
    QCOMPARE(inspect->statusLabel().parentWidget(), bar);
    QCOMPARE(inspect->progressBar().minimum(), 0);
    QCOMPARE(inspect->progressBar().maximum(), 2000);

    // Left to right: progress bar, frequency, status.
    inspect->progressBar().show();
    // Both labels get some text so that each has a width to compare.
    inspect->freqLabel().setText(QStringLiteral("f"));
    inspect->statusLabel().setText(QStringLiteral("s"));
    // Showing the bar and setting texts only schedule a new layout, so the first comparison waits
    // for it; the second can then be made at once.
    WAIT_VERIFY(inspect->progressBar().geometry().right() < inspect->freqLabel().geometry().left());
    QVERIFY(inspect->freqLabel().geometry().right() < inspect->statusLabel().geometry().left());
    inspect->progressBar().hide();
}

void TestMainWindow::workerThreadRunsTheExchangeLoop()
{
    QThread *worker = inspect->workerThread();
    QVERIFY(worker->isRunning());
    QVERIFY(worker != QThread::currentThread());
    // The exchange object belongs to the worker thread, so slots reached by queued connections run
    // there and not in the window's thread.
    QCOMPARE(inspect->exchange().thread(), worker);
    WAIT_COMPARE(inspect->exchange().getWorkerState(), int(ExchangeData::Running));
}

void TestMainWindow::closingTheWindowEndsTheWorkerAndTheProgram()
{
    auto closing = std::make_unique<MainWindow>();
    MainWindowInspector closingInspect(*closing);
    closing->show();
    QVERIFY(QTest::qWaitForWindowExposed(closing.get(), patienceMs));
    // Waits for the loop to be running, so that the shutdown below has to stop a busy worker and
    // not one that has yet to start.
    WAIT_COMPARE(closingInspect.exchange().getWorkerState(), int(ExchangeData::Running));

    std::atomic<bool> workerFinished{false};
    // The direct connection runs the lambda in the thread that emits finished. A queued one would
    // need this thread's event loop, which no longer runs once exec() has returned. The flag is
    // atomic because the two threads share it.
    connect(
        closingInspect.workerThread(), &QThread::finished, this,
        [&workerFinished] { workerFinished = true; }, Qt::DirectConnection);

    // The test's own window would keep the application alive.
    window->hide();
    // The close is posted to run inside exec(). Closing earlier would ask the application to quit
    // before its loop had started, and exec() would then not return.
    QTimer::singleShot(0, closing.get(), &QWidget::close);
    QCOMPARE(qApp->exec(), 0);
    QVERIFY(!closing->isVisible());

    WarningCollector::warnings.clear();
    {
        // The inner scope covers just the window's destruction and restores the handler before the
        // checks print anything. closingInspect is still in scope afterwards but must not be used,
        // as its window is gone.
        WarningCollector collector;
        closing.reset();
    }
    // Checked only after the destructor, so the worker may end either on close or during
    // destruction, but no later.
    QVERIFY(workerFinished);
    QVERIFY2(WarningCollector::warnings.isEmpty(),
             qPrintable(WarningCollector::warnings.join(QLatin1Char('\n'))));
    window->show();
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
