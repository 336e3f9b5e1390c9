// "Open reference…" through the real window, worker thread and simulator,
// answering the real file dialog as a person would: a measurement saved by
// "Save data…" comes back as the reference, so that after a divider changes
// the dB curve is the change point by point; a file over another frequency
// range is read between its points and leaves gaps beyond them; a file can
// be opened before any sweep; and every bad file is told by name and line
// and changes nothing.

#include "modalanswer.h"
#include "plotreadouttesthelpers.h"
#include "waitfor.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <cmath>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr int speedUpdate = 50;
const double gap = std::nan("");

bool isFileDialog(QWidget *widget)
{
    return qobject_cast<QFileDialog *>(widget);
}

bool isMessage(QWidget *widget, const char *name)
{
    return qobject_cast<QMessageBox *>(widget) && widget->objectName() == QLatin1String(name);
}

bool writeContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

double decibels(double value, double reference)
{
    return value > 0.0 && reference > 0.0 ? 20.0 * std::log10(value / reference) : gap;
}

// Empty when the values are the expected ones, within rounding; else the
// first difference.
QString mismatch(const QVector<double> &values, const QVector<double> &expected)
{
    if (values.size() != expected.size())
        return QStringLiteral("%1 values, expected %2").arg(values.size()).arg(expected.size());
    for (int i = 0; i < values.size(); ++i) {
        const bool same = std::isnan(expected[i])
                              ? std::isnan(values[i])
                              : std::fabs(values[i] - expected[i]) <=
                                    1e-9 * std::max(1.0, std::fabs(expected[i]));
        if (!same)
            return QStringLiteral("point %1: %2, expected %3")
                .arg(i)
                .arg(values[i])
                .arg(expected[i]);
    }
    return QString();
}

QVector<double> valuesOf(const QCPGraph *graph)
{
    QVector<double> values;
    for (const QCPGraphData &point : *graph->data())
        values << point.value;
    return values;
}

} // namespace

class TestReferenceOpen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void openBeforeAnySweep();
    void savedSweepComesBackAsTheReference();
    void fileFromAnotherRange();
    void badFileChangesNothing_data();
    void badFileChangesNothing();

private:
    MainWindowInspector &inspect() const { return *fixture.inspect; }
    QCustomPlot *plot() const { return inspect().ui().widgetCustomPlot; }
    QAction *action(const char *name) const
    {
        return fixture.window->findChild<QAction *>(QLatin1String(name));
    }
    void setChecked(const char *name, bool on) const;
    QString openThrough(const QString &path);
    QVector<QCPCurve *> referenceCurves() const;
    QVector<QVector<double>> referencePoints() const;
    void sweepWhole();
    QVector<double> answers(int ch, int divider = 1) const;

    SimClient sim;
    WindowFixture fixture;
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> folder;
};

void TestReferenceOpen::initTestCase()
{
    QVERIFY(home.isValid());
    qputenv("HOME", QFile::encodeName(home.path()));
    QVERIFY(openWithQuietInstrument(sim, fixture));
    QApplication::setActiveWindow(fixture.window.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
}

void TestReferenceOpen::init()
{
    resetSweepPage(inspect(), speedUpdate);
    setChecked("actionDecibels", false);
    if (action("actionClearReference")->isEnabled())
        action("actionClearReference")->trigger();
    for (QSlider *divider : {inspect().ui().hS_Chanel0, inspect().ui().hS_Chanel1,
                             inspect().ui().hS_Chanel2, inspect().ui().hS_Chanel3})
        divider->setValue(1);
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestReferenceOpen::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

void TestReferenceOpen::setChecked(const char *name, bool on) const
{
    if (action(name)->isChecked() != on)
        action(name)->trigger();
}

// Opens the file through the dialog, typed into its name box; the text of
// the failure box, empty when none was shown.
QString TestReferenceOpen::openThrough(const QString &path)
{
    QString failure;
    ModalAnswer dialog(isFileDialog, [&](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        qobject_cast<QDialog *>(w)->accept();
    });
    ModalAnswer failed([](QWidget *w) { return isMessage(w, "openFailed"); },
                       [&](QWidget *w) {
                           failure = qobject_cast<QMessageBox *>(w)->text();
                           qobject_cast<QMessageBox *>(w)->button(QMessageBox::Ok)->click();
                       });
    action("actionOpenReference")->trigger();
    if (!dialog.answered())
        return QStringLiteral("no file dialog was shown");
    return failure;
}

// The dashed reference curves on the plot.
QVector<QCPCurve *> TestReferenceOpen::referenceCurves() const
{
    QVector<QCPCurve *> curves;
    for (int i = 0; i < plot()->plottableCount(); ++i) {
        auto *curve = qobject_cast<QCPCurve *>(plot()->plottable(i));
        if (curve && curve->pen().style() == Qt::DashLine)
            curves << curve;
    }
    return curves;
}

// Each reference curve's points, frequency and value in turn.
QVector<QVector<double>> TestReferenceOpen::referencePoints() const
{
    QVector<QVector<double>> points;
    for (QCPCurve *curve : referenceCurves()) {
        QVector<double> values;
        for (const QCPCurveData &point : *curve->data())
            values << point.key << point.value;
        points << values;
    }
    return points;
}

QVector<double> TestReferenceOpen::answers(int ch, int divider) const
{
    QVector<double> values;
    for (const double hz : inspect().exchange().getFreqAxis())
        values << double(sim.response(ch, uint32_t(hz)) / divider);
    return values;
}

// A sweep whose every point has been measured, and a refresh since.
void TestReferenceOpen::sweepWhole()
{
    if (!inspect().ui().pushButton->isChecked())
        clickStartStop(inspect());
    ExchangeData &exchange = inspect().exchange();
    WAIT_VERIFY([&] {
        for (int ch = 0; ch < 4; ++ch) {
            if (exchange.getChannelData(ch) != answers(ch, exchange.getChannelDivider(ch)))
                return false;
        }
        return true;
    }());
    WAIT_VERIFY(exchange.getSweepLaps() >= 1 && exchange.getProgress() > 0);
    inspect().refreshTick();
}

void TestReferenceOpen::openBeforeAnySweep()
{
    QAction *open = action("actionOpenReference");
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("Open reference\u2026"));
    QVERIFY(open->isEnabled());
    QVERIFY(plot()->actions().contains(open));
    const QList<QToolBar *> bars = fixture.window->findChildren<QToolBar *>();
    QVERIFY(std::any_of(bars.cbegin(), bars.cend(),
                        [open](QToolBar *bar) { return bar->actions().contains(open); }));
    const QString path = folder->filePath(QStringLiteral("earlier.csv"));
    QVERIFY(writeContent(path, "Freq Hz,Chanel2\n500000,300\n400000,200\n"));
    const QString failure = openThrough(path);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QVector<QCPCurve *> curves = referenceCurves();
    QCOMPARE(curves.size(), 1);
    QCOMPARE(curves.first()->data()->size(), 2);
    QCOMPARE(curves.first()->data()->begin()->key, 400000.0);
    QVERIFY(action("actionClearReference")->isEnabled());
    action("actionClearReference")->trigger();
    QVERIFY(referenceCurves().isEmpty());
}

// Saved, then Chanel3's divider doubled, then the file opened again: in dB
// Chanel3 reads 20·log10(new / old) at every point, the others 0 dB.
void TestReferenceOpen::savedSweepComesBackAsTheReference()
{
    sweepWhole();
    const QString path = folder->filePath(QStringLiteral("yesterday.csv"));
    ModalAnswer saveDialog(isFileDialog, [&](QWidget *w) {
        w->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
        qobject_cast<QDialog *>(w)->accept();
    });
    action("actionSaveData")->trigger();
    QVERIFY(saveDialog.answered());
    QVERIFY(QFileInfo::exists(path));

    inspect().ui().hS_Chanel2->setValue(2);
    QVERIFY2(openThrough(path).isEmpty(), qPrintable(path));
    QCOMPARE(referenceCurves().size(), 4);
    setChecked("actionDecibels", true);
    sweepWhole();
    const QVector<double> old = answers(2);
    const QVector<double> now = answers(2, 2);
    QVector<double> expected;
    for (int i = 0; i < old.size(); ++i)
        expected << decibels(now[i], old[i]);
    WAIT_COMPARE(mismatch(valuesOf(plot()->graph(2)), expected), QString());
    QVector<double> level;
    for (const double reading : answers(0))
        level << decibels(reading, reading);
    WAIT_COMPARE(mismatch(valuesOf(plot()->graph(0)), level), QString());
}

// A file of Chanel1 over 400 .. 700 kHz, three rows out of order: inside its
// span the reference is the straight line between its rows, beyond it the dB
// curve has gaps.
void TestReferenceOpen::fileFromAnotherRange()
{
    const QString path = folder->filePath(QStringLiteral("narrow.txt"));
    QVERIFY(writeContent(path, "Freq Hz\tChanel1\n700000\t400\n400000\t100\n500000\t300\n"));
    QVERIFY2(openThrough(path).isEmpty(), qPrintable(path));
    setChecked("actionDecibels", true);
    sweepWhole();
    const QVector<double> hz = inspect().exchange().getFreqAxis();
    const QVector<double> readings = answers(0);
    QVector<double> expected;
    int inside = 0;
    for (int i = 0; i < hz.size(); ++i) {
        double reference = gap;
        if (hz[i] >= 400000.0 && hz[i] <= 500000.0)
            reference = 100.0 + 200.0 * (hz[i] - 400000.0) / 100000.0;
        else if (hz[i] > 500000.0 && hz[i] <= 700000.0)
            reference = 300.0 + 100.0 * (hz[i] - 500000.0) / 200000.0;
        inside += !std::isnan(reference);
        expected << decibels(readings[i], reference);
    }
    QVERIFY(inside > 500);
    WAIT_COMPARE(mismatch(valuesOf(plot()->graph(0)), expected), QString());
    // The channels the file does not name read against their own peaks.
    QCOMPARE(referenceCurves().size(), 1);
}

void TestReferenceOpen::badFileChangesNothing_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("problem");
    QTest::newRow("not UTF-8") << QByteArray("Freq Hz,Chanel1\n1000,5\n2000,\xff\n")
                               << "line 3: not UTF-8 text";
    QTest::newRow("saved in dB") << QByteArray("Freq Hz,Chanel1 dB\n1000,-3.010\n2000,0.000\n")
                                 << "line 1: the file holds values in dB";
    QTest::newRow("a bad row after good ones")
        << QByteArray("Freq Hz,Chanel1,Chanel2\n1000,5,6\n2000,7,8\n3000,9,x\n")
        << "line 4: \"x\" is no number";
    QTest::newRow("the same frequency twice")
        << QByteArray("Freq Hz,Chanel2\n1000,5\n1000,6\n") << "line 3: 1000 Hz a second time";
}

// A reference held from a sweep stays as it was, curves and all.
void TestReferenceOpen::badFileChangesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, problem);
    sweepWhole();
    action("actionHoldReference")->trigger();
    const QVector<QVector<double>> before = referencePoints();
    QCOMPARE(before.size(), 4);

    const QString path = folder->filePath(QStringLiteral("bad.csv"));
    QVERIFY(writeContent(path, content));
    const QString failure = openThrough(path);
    QVERIFY2(failure.contains(QDir::toNativeSeparators(path)), qPrintable(failure));
    QVERIFY2(failure.contains(problem), qPrintable(failure));
    QCOMPARE(referencePoints(), before);
    QVERIFY(action("actionClearReference")->isEnabled());
}

QTEST_MAIN(TestReferenceOpen)
#include "tst_referenceopen.moc"
