// "Copy data" and "Copy image" through the real window, worker thread and
// simulator: disabled until the first sweep, the copied table against the
// shared state and the instrument's answer (rising, falling and flat sweeps,
// during a sweep and after STOP), Ctrl+C only on the sweep page, and the
// copied picture.

#include "patience.h"
#include "plotreadouttesthelpers.h"
#include "waitfor.h"

#include <QClipboard>
#include <QtTest>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr int speedUpdate = 50;
const QString sentinel = QStringLiteral("left on the clipboard by the test");

} // namespace

class TestMeasurementCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // First: nothing has been measured yet.
    void actionsWaitForTheFirstSweep();
    void copiedTable_data();
    void copiedTable();
    void copyShortcutOnTheSweepPageOnly();
    void copiedImageIsThePlotAsShown();

private:
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }
    QAction *action(const char *name) const;
    QString tableMismatch(const QString &table, bool falling) const;
    bool measuredEveryPoint() const;
    void pressCopyKeys();

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestMeasurementCopy::initTestCase()
{
    QVERIFY(openWithQuietInstrument(sim, fixture));
    inspect = fixture.inspect.get();
    QApplication::setActiveWindow(fixture.window.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
}

void TestMeasurementCopy::init()
{
    resetSweepPage(*inspect, speedUpdate);
    QGuiApplication::clipboard()->setText(sentinel);
}

void TestMeasurementCopy::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

QAction *TestMeasurementCopy::action(const char *name) const
{
    return fixture.window->findChild<QAction *>(QLatin1String(name));
}

// Ctrl+C, as the keyboard sends it to the widget with the focus.
void TestMeasurementCopy::pressCopyKeys()
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, Qt::Key_C, Qt::ControlModifier);
}

// True once every enabled channel holds the instrument's answer at every point.
bool TestMeasurementCopy::measuredEveryPoint() const
{
    ExchangeData &exchange = inspect->exchange();
    const QVector<double> points = exchange.getFreqAxis();
    for (int ch = 0; ch < 4; ++ch) {
        if (!exchange.isChannelEnabled(ch))
            continue;
        const QVector<double> readings = exchange.getChannelData(ch);
        for (int i = 0; i < points.size(); ++i) {
            if (readings.at(i) != sim.response(ch, uint32_t(points.at(i))))
                return false;
        }
    }
    return true;
}

// Empty when the table is the shared state's sweep: the header, then one row
// per point with rising frequency (for a falling sweep, from the last point
// back), holding the enabled channels' readings. Else the first difference.
QString TestMeasurementCopy::tableMismatch(const QString &table, bool falling) const
{
    ExchangeData &exchange = inspect->exchange();
    const QVector<double> points = exchange.getFreqAxis();
    QStringList header{QStringLiteral("Freq Hz")};
    QVector<QVector<double>> columns;
    for (int ch = 0; ch < 4; ++ch) {
        if (exchange.isChannelEnabled(ch)) {
            header << QStringLiteral("Chanel%1").arg(ch + 1);
            columns << exchange.getChannelData(ch);
        }
    }
    QStringList lines = table.split(QLatin1Char('\n'));
    if (lines.size() != 2002 || !lines.last().isEmpty())
        return QStringLiteral("%1 lines, expected 2001 ended by line feeds").arg(lines.size() - 1);
    if (lines.first() != header.join(QLatin1Char('\t')))
        return QStringLiteral("header \"%1\"").arg(lines.first());
    for (int row = 0; row < 2000; ++row) {
        const int point = falling ? 1999 - row : row;
        QStringList expected{QString::number(points.at(point), 'f', 0)};
        for (const QVector<double> &column : columns)
            expected << QString::number(column.at(point), 'f', 0);
        const QString line = lines.at(row + 1);
        if (line != expected.join(QLatin1Char('\t')))
            return QStringLiteral("row %1: \"%2\", expected \"%3\"")
                .arg(row)
                .arg(line, expected.join(QLatin1Char('\t')));
    }
    return QString();
}

void TestMeasurementCopy::actionsWaitForTheFirstSweep()
{
    QAction *copyData = action("actionCopyData");
    QAction *copyImage = action("actionCopyImage");
    QVERIFY(copyData);
    QVERIFY(copyImage);
    QCOMPARE(copyData->parent(), fixture.window.get());
    QCOMPARE(copyImage->parent(), fixture.window.get());
    QCOMPARE(copyData->text(), QStringLiteral("Copy data"));
    QCOMPARE(copyImage->text(), QStringLiteral("Copy image"));
    QCOMPARE(copyData->shortcut(), QKeySequence(QKeySequence::Copy));
    QVERIFY(copyImage->shortcut().isEmpty());
    // Offered first in the plot's context menu (the save actions and the
    // response views follow).
    QCOMPARE(plot()->contextMenuPolicy(), Qt::ActionsContextMenu);
    QCOMPARE(plot()->actions().mid(0, 2), (QList<QAction *>{copyData, copyImage}));

    QVERIFY(!copyData->isEnabled());
    QVERIFY(!copyImage->isEnabled());
    inspect->ui().checkBoxC1->setFocus();
    pressCopyKeys();
    QCOMPARE(QGuiApplication::clipboard()->text(), sentinel);

    clickStartStop(*inspect);
    QVERIFY(copyData->isEnabled());
    QVERIFY(copyImage->isEnabled());
    clickStartStop(*inspect);
    QVERIFY(copyData->isEnabled());
    QVERIFY(copyImage->isEnabled());
}

void TestMeasurementCopy::copiedTable_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("uncheckedBox"); // -1: all four channels
    QTest::addColumn<bool>("falling");

    QTest::newRow("rising, all channels") << 300000 << 1000000 << -1 << false;
    QTest::newRow("rising, Chanel2 off") << 300000 << 1000000 << 1 << false;
    QTest::newRow("falling, Chanel4 off") << 1000000 << 300000 << 3 << true;
    QTest::newRow("start equals stop") << 500000 << 500000 << -1 << false;
    QTest::newRow("low, repeated frequencies") << 30 << 100 << 0 << false;
}

void TestMeasurementCopy::copiedTable()
{
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(int, uncheckedBox);
    QFETCH(bool, falling);
    Ui::MainWindow &ui = inspect->ui();
    QCheckBox *const boxes[4] = {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4};
    if (uncheckedBox >= 0)
        clickCheckBox(boxes[uncheckedBox]);
    setSweepRange(*inspect, start, stop);
    clickStartStop(*inspect);
    WAIT_VERIFY(measuredEveryPoint());

    // During the sweep: the readings, every point measured.
    action("actionCopyData")->trigger();
    const QString during = QGuiApplication::clipboard()->text();
    QString mismatch = tableMismatch(during, falling);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // After STOP the same sweep, whatever the boxes say now: the unchecked
    // channel was not measured, Chanel3 was.
    clickStartStop(*inspect);
    if (uncheckedBox >= 0)
        clickCheckBox(boxes[uncheckedBox]);
    clickCheckBox(ui.checkBoxC3);
    QGuiApplication::clipboard()->setText(sentinel);
    action("actionCopyData")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), during);

    // The next START begins a new sweep with the boxes as they are then.
    clickStartStop(*inspect);
    action("actionCopyData")->trigger();
    const QString header = QGuiApplication::clipboard()->text().section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(header, QStringLiteral("Freq Hz\tChanel1\tChanel2\tChanel4"));
}

void TestMeasurementCopy::copyShortcutOnTheSweepPageOnly()
{
    Ui::MainWindow &ui = inspect->ui();
    clickStartStop(*inspect);
    WAIT_VERIFY(inspect->progressBar().value() > 0);

    // Anywhere on the sweep page.
    for (QWidget *focus :
         {static_cast<QWidget *>(ui.pushButton), static_cast<QWidget *>(ui.checkBoxC2),
          static_cast<QWidget *>(ui.horizontalSlider_SpeedDiff)}) {
        QGuiApplication::clipboard()->setText(sentinel);
        focus->setFocus();
        pressCopyKeys();
        QVERIFY2(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Freq Hz\t")),
                 focus->objectName().toLatin1());
    }

    // A spin box keeps Ctrl+C for the text it holds.
    QGuiApplication::clipboard()->setText(sentinel);
    ui.spinBoxFreqStop->setFocus();
    ui.spinBoxFreqStop->selectAll();
    pressCopyKeys();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1000000"));

    // On the generator page Ctrl+C copies nothing and presses no key.
    ui.actionFreq_gen->hover();
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page2);
    const double shown = ui.lcdNumber->value();
    for (QWidget *focus :
         {static_cast<QWidget *>(ui.pushButton_14), static_cast<QWidget *>(ui.pushButton_2)}) {
        QGuiApplication::clipboard()->setText(sentinel);
        focus->setFocus();
        pressCopyKeys();
        QCOMPARE(QGuiApplication::clipboard()->text(), sentinel);
    }
    QCOMPARE(ui.lcdNumber->value(), shown);
}

// After STOP the plot shows the last sweep kept in place of its graphs: the
// copy is the picture shown, and a redraw shows the same.
void TestMeasurementCopy::copiedImageIsThePlotAsShown()
{
    // The bar keeps the last sweep's progress until the first tick.
    inspect->progressBar().setValue(0);
    clickStartStop(*inspect);
    WAIT_VERIFY(inspect->progressBar().value() > 500);
    clickStartStop(*inspect);
    QCOMPARE(plot()->graphCount(), 0);

    action("actionCopyImage")->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    QCOMPARE(copied.size(), plot()->size() * plot()->devicePixelRatio());
    const QImage shown = plot()->grab().toImage();
    QCOMPARE(copied.convertToFormat(shown.format()), shown);

    plot()->replot();
    QCOMPARE(plot()->grab().toImage(), shown);
}

QTEST_MAIN(TestMeasurementCopy)
#include "tst_measurementcopy.moc"
