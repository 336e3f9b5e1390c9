// What the generator keypad makes the instrument do: keys clicked on the real
// window, the real worker thread sending to the instrument simulator, and the
// simulator's log of every report. The worker looks at the generator
// frequency once a second, so each check waits for a pass or two.

#include "eventloopexit.h"
#include "generatorsettinglog.h"
#include "mainwindowinspector.h"
#include "patience.h"
#include "simclient.h"
#include "waitfor.h"

#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>

class TestGenerator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void typedValueIsSentOnlyWhenItChanges();
    void offsetIsAddedOnceToWhatIsSent();
    void pendingOperationSurvivesPageSwitchesAndASweep();
    void settingsEntryIsShownDisabled();
    // Closes the shared window, so it runs last.
    void exitClosesTheWindowAndEndsTheWorker();

private:
    void press(const QString &label);
    void typeSequence(const QString &sequence);
    double value() const { return inspect->exchange().getGenFreq(); }

    static qint32 frequencyOf(const TarveloSimRecord &record)
    {
        return GeneratorSettingLog::frequencyOf(record);
    }
    bool waitForSetting(qint32 hz) { return log.waitForLast(hz, patienceMs); }

    SimClient sim;
    GeneratorSettingLog log{sim};
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MainWindowInspector> inspect;
    QHash<QString, QPushButton *> keys;
};

void TestGenerator::initTestCase()
{
    sim.reset();
    sim.setLog(true);
    window = std::make_unique<MainWindow>();
    inspect = std::make_unique<MainWindowInspector>(*window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get(), patienceMs));
    inspect->ui().actionFreq_gen->hover();
    for (QPushButton *button : inspect->ui().page2->findChildren<QPushButton *>())
        keys.insert(button->text(), button);
    QCOMPARE(keys.size(), 20);

    // Once the device watch has opened the instrument, the first generator
    // pass sends the start value.
    QVERIFY(waitForSetting(1000000));
    const QVector<TarveloSimRecord> settings = log.settings();
    QCOMPARE(settings.size(), 1);
    QCOMPARE(reportHex(settings.first().bytes), QStringLiteral("00 40 42 0F 00 00 00 00 00"));
    QCOMPARE(sim.generatorFrequency(), 1000000u);
}

void TestGenerator::cleanupTestCase()
{
    if (window)
        WAIT_COMPARE(inspect->exchange().getWorkerState(), int(ExchangeData::Running));
    inspect.reset();
    window.reset();
}

// A test that failed half-way leaves no offset in force for the next one.
void TestGenerator::cleanup()
{
    if (window)
        inspect->ui().checkBoxOffSet->setChecked(false);
}

void TestGenerator::press(const QString &label)
{
    QPushButton *button = keys.value(label);
    QVERIFY2(button, qPrintable(label));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Space-separated key labels; a run of digits is typed digit by digit.
void TestGenerator::typeSequence(const QString &sequence)
{
    for (const QString &token : sequence.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (keys.contains(token)) {
            press(token);
            continue;
        }
        for (const QChar digit : token)
            press(QString(digit));
    }
}

void TestGenerator::typedValueIsSentOnlyWhenItChanges()
{
    log.restart();
    typeSequence(QStringLiteral("C 12345"));
    QVERIFY(waitForSetting(12345));

    // A value that stood at a pass may have gone out on the way, but each
    // setting differs from the one before it, and all are typed values.
    const QVector<TarveloSimRecord> settings = log.settings();
    QCOMPARE(reportHex(settings.last().bytes), QStringLiteral("00 39 30 00 00 00 00 00 00"));
    const QVector<qint32> typedOnTheWay{0, 1, 12, 123, 1234, 12345};
    for (int i = 0; i < settings.size(); ++i) {
        QVERIFY(typedOnTheWay.contains(frequencyOf(settings.at(i))));
        if (i > 0)
            QVERIFY(frequencyOf(settings.at(i)) != frequencyOf(settings.at(i - 1)));
    }
    QCOMPARE(sim.generatorFrequency(), 12345u);

    // Keys that leave the value as it is send nothing, pass after pass.
    log.restart();
    typeSequence(QStringLiteral("M ="));
    QCOMPARE(value(), 12345.0);
    QTest::qWait(1500);
    QVERIFY(log.settings().isEmpty());
    QCOMPARE(log.records().size(), 0);

    press(QStringLiteral("=>"));
    QVERIFY(waitForSetting(12355));
    QCOMPARE(log.settings().size(), 1);
    QCOMPARE(reportHex(log.settings().last().bytes), QStringLiteral("00 43 30 00 00 00 00 00 00"));
}

void TestGenerator::offsetIsAddedOnceToWhatIsSent()
{
    Ui::MainWindow &ui = inspect->ui();
    log.restart();
    typeSequence(QStringLiteral("C 20000"));
    QTest::keyClick(ui.spinBoxOffSet, Qt::Key_Up);
    QCOMPARE(ui.spinBoxOffSet->value(), 1000);
    QTest::mouseClick(ui.checkBoxOffSet, Qt::LeftButton);
    QVERIFY(ui.checkBoxOffSet->isChecked());
    typeSequence(QStringLiteral("=> => <="));

    // The keypad and the LCD keep the typed value; the instrument gets the
    // typed value plus the offset, added once however many keys follow.
    QCOMPARE(value(), 20010.0);
    QCOMPARE(ui.lcdNumber->value(), 20010.0);
    QVERIFY(waitForSetting(21010));
    const QVector<qint32> typed{0, 2, 20, 200, 2000, 20000, 20010, 20020};
    for (const TarveloSimRecord &record : log.settings()) {
        const qint32 hz = frequencyOf(record);
        QVERIFY2(typed.contains(hz) || typed.contains(hz - 1000), qPrintable(QString::number(hz)));
    }
    QCOMPARE(value(), 20010.0);
    QCOMPARE(ui.lcdNumber->value(), 20010.0);

    // A new offset goes out without a key.
    QTest::keyClick(ui.spinBoxOffSet, Qt::Key_Down);
    QTest::keyClick(ui.spinBoxOffSet, Qt::Key_Down);
    QCOMPARE(ui.spinBoxOffSet->value(), -1000);
    QVERIFY(waitForSetting(19010));
    QCOMPARE(ui.lcdNumber->value(), 20010.0);

    // Unticked, the plain typed value goes out again.
    QTest::mouseClick(ui.checkBoxOffSet, Qt::LeftButton);
    QVERIFY(!ui.checkBoxOffSet->isChecked());
    QVERIFY(waitForSetting(20010));
    QCOMPARE(value(), 20010.0);
    QCOMPARE(ui.lcdNumber->value(), 20010.0);
}

void TestGenerator::pendingOperationSurvivesPageSwitchesAndASweep()
{
    Ui::MainWindow &ui = inspect->ui();
    typeSequence(QStringLiteral("C 7 + 5"));
    QCOMPARE(inspect->calcOperation(), 15);

    ui.actionTarvelo->hover();
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page1);
    WAIT_VERIFY(ui.pushButton->isEnabled());
    log.restart();
    QTest::mouseClick(ui.pushButton, Qt::LeftButton);
    QCOMPARE(ui.pushButton->text(), QStringLiteral("STOP"));
    // The sweep is under way once the worker reads the channels.
    QVERIFY(QTest::qWaitFor(
        [this] {
            log.settings();
            const QVector<TarveloSimRecord> &seen = log.records();
            return std::any_of(seen.cbegin(), seen.cend(), [](const TarveloSimRecord &record) {
                return record.direction == TARVELO_SIM_ANSWERED;
            });
        },
        patienceMs));
    QCOMPARE(value(), 5.0);
    QTest::mouseClick(ui.pushButton, Qt::LeftButton);
    QCOMPARE(ui.pushButton->text(), QStringLiteral("START"));

    ui.actionFreq_gen->hover();
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page2);
    QCOMPARE(value(), 5.0);
    QCOMPARE(ui.lcdNumber->value(), 5.0);
    QCOMPARE(inspect->calcOperation(), 15);
    QVERIFY(!ui.pushButton_17->isEnabled());

    log.restart();
    press(QStringLiteral("="));
    QCOMPARE(ui.lcdNumber->value(), 12.0);
    QVERIFY(ui.pushButton_17->isEnabled());
    QVERIFY(waitForSetting(12));
    QCOMPARE(reportHex(log.settings().last().bytes), QStringLiteral("00 0C 00 00 00 00 00 00 00"));
}

void TestGenerator::settingsEntryIsShownDisabled()
{
    const Ui::MainWindow &ui = inspect->ui();
    QVERIFY(ui.menuFile->actions().contains(ui.actionSettings));
    QVERIFY(ui.actionSettings->isVisible());
    QVERIFY(!ui.actionSettings->isEnabled());
    QVERIFY(ui.actionExit->isEnabled());
}

void TestGenerator::exitClosesTheWindowAndEndsTheWorker()
{
    WAIT_COMPARE(inspect->exchange().getWorkerState(), int(ExchangeData::Running));
    const ThreadFinishWatch worker(inspect->workerThread());

    QCOMPARE(triggerInsideEventLoop(inspect->ui().actionExit, patienceMs), 0);
    QVERIFY(!window->isVisible());
    QVERIFY(inspect->workerThread()->isRunning());

    inspect.reset();
    window.reset();
    QVERIFY(worker.hasFinished());
}

QTEST_MAIN(TestGenerator)
#include "tst_generator.moc"
