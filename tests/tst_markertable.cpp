// The peak and minimum markers through the real window, worker thread and
// simulator: the results table's numbers for curves worked out by hand, the
// marker symbols at the values shown (in dB too), a marker that goes with its
// channel, the curves' pixels left as they are with markers on, tags that
// cover no curve, the table carried under the plot by "Copy image", and its
// numbers whole at any window size.

#include "markertable.h"
#include "plotreadouttesthelpers.h"
#include "responsetext.h"
#include "waitfor.h"

#include <QClipboard>
#include <QLabel>
#include <QtTest>

#include <cmath>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr int speedUpdate = 50;
const QString dash = QStringLiteral("\u2014");
const QColor red(255, 0, 0);
const QColor green(0, 255, 0);

// The hand-worked curves: Chanel1 a triangle rising from 0 at point 0 to
// 1000 at point 1000 (650 kHz) and falling again; Chanel2 a V, 20 at point
// 600 (510 kHz), 620 at point 0 and 1419 at point 1999.
double triangle(int point)
{
    return 1000.0 - std::abs(point - 1000);
}

double notch(int point)
{
    return 20.0 + std::abs(point - 600);
}

// The frequency of a fractional point of the default sweep (350 Hz a point).
double hzAt(double point)
{
    return 300000.0 + 350.0 * point;
}

QString kHz(double hz)
{
    return QString::number(hz / 1000.0, 'f', 3);
}

// A pixel of a curve: saturated, or dark (the black curve); the ground is
// white and the grid light grey.
bool isCurvePixel(QRgb pixel)
{
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high - low > 60 || high < 100;
}

} // namespace

class TestMarkerTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void tableOfHandWorkedCurves();
    void symbolsStandAtTheValuesShown();
    void markerGoesWithItsChannel();
    void curvesStayVisible();
    void copiedImageCarriesTheTable();
    void numbersWholeAtAnySize();

private:
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }
    MarkerTable *table() const
    {
        return fixture.window->findChild<MarkerTable *>(QStringLiteral("markerTable"));
    }
    QAction *action(const char *name) const
    {
        return fixture.window->findChild<QAction *>(QLatin1String(name));
    }
    void setChecked(const char *name, bool on) const
    {
        if (action(name)->isChecked() != on)
            action(name)->trigger();
    }
    void setMarkers(bool on) const
    {
        setChecked("actionMarkerPeak", on);
        setChecked("actionMarkerMinimum", on);
    }
    void sweepHandWorkedCurves();
    QStringList rowOf(const QString &channel) const;
    QList<QCPItemText *> shownTags() const;
    QList<QCPItemTracer *> shownSymbols() const;
    QImage plotPicture(const QSize &size) const;

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestMarkerTable::initTestCase()
{
    QVERIFY(openWithQuietInstrument(sim, fixture));
    inspect = fixture.inspect.get();
    QVERIFY(table());
}

void TestMarkerTable::init()
{
    resetSweepPage(*inspect, speedUpdate);
    pointerLeaves(plot());
}

void TestMarkerTable::cleanup()
{
    sim.holdTransfers(false);
    if (inspect->ui().pushButton->isChecked())
        clickStartStop(*inspect);
    setMarkers(false);
    setChecked("actionDecibels", false);
    fixture.window->resize(707, 451);
}

void TestMarkerTable::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

// A sweep that has come round, held still inside a transfer, its first two
// channels' readings then written by hand, and a refresh tick: every point
// counts as measured, and the curves are the hand-worked ones.
void TestMarkerTable::sweepHandWorkedCurves()
{
    clickStartStop(*inspect);
    ExchangeData &exchange = inspect->exchange();
    WAIT_VERIFY(exchange.getSweepLaps() > 0 && exchange.getProgress() > 10);
    sim.holdTransfers(true);
    WAIT_VERIFY(sim.heldTransfers() > 0);
    for (int point = 0; point < 2000; ++point) {
        exchange.setChannelPoint(0, point, triangle(point));
        exchange.setChannelPoint(1, point, notch(point));
    }
    inspect->refreshTick();
}

QStringList TestMarkerTable::rowOf(const QString &channel) const
{
    for (int row = 0; row < table()->rowCount(); ++row) {
        if (table()->rowTexts(row).value(0) == channel)
            return table()->rowTexts(row);
    }
    return {};
}

QList<QCPItemText *> TestMarkerTable::shownTags() const
{
    QList<QCPItemText *> tags;
    for (QCPLayerable *child : plot()->layer(QStringLiteral("markers"))->children()) {
        auto *tag = qobject_cast<QCPItemText *>(child);
        if (tag && tag->visible())
            tags << tag;
    }
    return tags;
}

QList<QCPItemTracer *> TestMarkerTable::shownSymbols() const
{
    QList<QCPItemTracer *> symbols;
    for (QCPLayerable *child : plot()->layer(QStringLiteral("markers"))->children()) {
        auto *symbol = qobject_cast<QCPItemTracer *>(child);
        if (symbol && symbol->visible())
            symbols << symbol;
    }
    return symbols;
}

// The plot drawn at the given size, whatever the layout gives it, on white.
QImage TestMarkerTable::plotPicture(const QSize &size) const
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawPixmap(0, 0, plot()->toPixmap(size.width(), size.height()));
    return picture;
}

void TestMarkerTable::tableOfHandWorkedCurves()
{
    setMarkers(true);
    QVERIFY(table()->isVisible());
    sweepHandWorkedCurves();
    QCOMPARE(table()->header(),
             (QStringList{"Peak kHz", "\u22123 dB kHz", "BW kHz", "Min kHz", "Depth"}));

    // The triangle falls to 1000 / sqrt(2) at points 707.107 and 1292.893.
    const double lower = hzAt(1000.0 / std::sqrt(2.0));
    const double upper = hzAt(2000.0 - 1000.0 / std::sqrt(2.0));
    QCOMPARE(kHz(lower), QStringLiteral("547.487"));
    const QStringList chanel1{"Chanel1",
                              "650.000\n1000",
                              kHz(lower) + QStringLiteral(" \u2013\n") + kHz(upper),
                              kHz(upper - lower) + "\nQ " +
                                  QString::number(650000.0 / (upper - lower), 'f', 2),
                              "300.000\n0",
                              dash};
    // The V peaks at its last point; it falls to 1419 / sqrt(2) only below it.
    const double edge = hzAt(600.0 + 1419.0 / std::sqrt(2.0) - 20.0);
    const QStringList chanel2{
        "Chanel2", "999.650\n1419", kHz(edge) + QStringLiteral(" \u2013\nbeyond"),
        dash,      "510.000\n20",   QStringLiteral("37.02 dB")};
    QCOMPARE(rowOf(QStringLiteral("Chanel1")), chanel1);
    QCOMPARE(rowOf(QStringLiteral("Chanel2")), chanel2);
    QCOMPARE(table()->rowCount(), 4);
    // Each row in its channel's colour.
    const QList<QLabel *> cells = table()->findChildren<QLabel *>();
    const auto cellColour = [&](const QString &text) {
        for (QLabel *cell : cells) {
            if (cell->isVisible() && cell->text() == text)
                return cell->palette().color(QPalette::WindowText);
        }
        return QColor();
    };
    QCOMPARE(cellColour(chanel1[2]), red);
    QCOMPARE(cellColour(QStringLiteral("37.02 dB")), QColor(0, 128, 0));

    // Only the peaks: their five columns.
    setChecked("actionMarkerMinimum", false);
    QCOMPARE(table()->header().size(), 3);
    QCOMPARE(rowOf(QStringLiteral("Chanel1")), chanel1.mid(0, 4));
    // After STOP, the kept sweep's numbers.
    setChecked("actionMarkerMinimum", true);
    clickStartStop(*inspect);
    QCOMPARE(rowOf(QStringLiteral("Chanel2")), chanel2);
    setMarkers(false);
    QVERIFY(!table()->isVisible());
}

// In dB against each curve's peak, the triangle's peak stands at 0 dB and the
// V's minimum at 20 log10(20 / 1419) dB: so do their circles.
void TestMarkerTable::symbolsStandAtTheValuesShown()
{
    setMarkers(true);
    sweepHandWorkedCurves();
    setChecked("actionDecibels", true);
    const double notchDb = 20.0 * std::log10(20.0 / 1419.0);
    QCOMPARE(rowOf(QStringLiteral("Chanel2")).value(4), "510.000\n" + decibelText(notchDb));
    bool peakFound = false;
    bool notchFound = false;
    for (QCPItemTracer *symbol : shownSymbols()) {
        const QPointF at = symbol->position->coords();
        if (symbol->pen().color() == red && at.x() == 650000.0) {
            QCOMPARE(at.y(), 0.0);
            peakFound = true;
        }
        if (symbol->pen().color() == green && at.x() == 510000.0) {
            QVERIFY(std::fabs(at.y() - notchDb) < 1e-9);
            notchFound = true;
        }
    }
    QVERIFY(peakFound && notchFound);
    QStringList tags;
    for (QCPItemText *tag : shownTags())
        tags << tag->text();
    QVERIFY2(tags.contains(QStringLiteral("P1")) && tags.contains(QStringLiteral("M2")),
             qPrintable(tags.join(' ')));
}

void TestMarkerTable::markerGoesWithItsChannel()
{
    setMarkers(true);
    sweepHandWorkedCurves();
    QVERIFY(!rowOf(QStringLiteral("Chanel2")).isEmpty());
    clickCheckBox(inspect->ui().checkBoxC2);
    inspect->refreshTick();
    QVERIFY(rowOf(QStringLiteral("Chanel2")).isEmpty());
    QCOMPARE(table()->rowCount(), 3);
    for (QCPItemText *tag : shownTags())
        QVERIFY2(!tag->text().endsWith(QLatin1Char('2')), qPrintable(tag->text()));
    for (QCPItemTracer *symbol : shownSymbols())
        QVERIFY(symbol->pen().color() != green);
    clickCheckBox(inspect->ui().checkBoxC2);
    inspect->refreshTick();
    QCOMPARE(table()->rowCount(), 4);
}

// With markers on, the curves' pixels stay as they are with markers off
// (the circles take a few), and no tag lies over a curve.
void TestMarkerTable::curvesStayVisible()
{
    sweepHandWorkedCurves();
    for (const QSize size : {QSize(500, 300), QSize(900, 600)}) {
        const QImage without = plotPicture(size);
        setMarkers(true);
        const QImage with = plotPicture(size);
        // Each tag's box, as placed for this size.
        QVector<QPair<QString, QRect>> boxes;
        for (QCPItemText *tag : shownTags())
            boxes.append({tag->text(),
                          QRectF(tag->topLeft->pixelPosition(), tag->bottomRight->pixelPosition())
                              .toAlignedRect()});
        QVERIFY(boxes.size() >= 4);
        setMarkers(false);

        int curve = 0;
        int kept = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                if (!isCurvePixel(without.pixel(x, y)))
                    continue;
                ++curve;
                kept += with.pixel(x, y) == without.pixel(x, y);
            }
        QVERIFY(curve > 2000);
        QVERIFY2(kept >= curve * 0.97,
                 qPrintable(QStringLiteral("%1 of %2 curve pixels kept").arg(kept).arg(curve)));

        // No tag over a curve pixel, each inside the picture.
        for (const auto &box : boxes) {
            QVERIFY2(QRect(QPoint(0, 0), size).contains(box.second), qPrintable(box.first));
            int covered = 0;
            for (int y = box.second.top(); y <= box.second.bottom(); ++y)
                for (int x = box.second.left(); x <= box.second.right(); ++x)
                    covered += isCurvePixel(without.pixel(x, y));
            QVERIFY2(covered == 0, qPrintable(QStringLiteral("%1 at %2,%3 covers %4 pixels")
                                                  .arg(box.first)
                                                  .arg(box.second.x())
                                                  .arg(box.second.y())
                                                  .arg(covered)));
        }
    }
}

void TestMarkerTable::copiedImageCarriesTheTable()
{
    setMarkers(true);
    sweepHandWorkedCurves();
    clickStartStop(*inspect);
    QCoreApplication::processEvents();
    action("actionCopyImage")->trigger();
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage shownPlot = plot()->grab().toImage();
    const QImage shownTable = table()->grab().toImage();
    QCOMPARE(copied.height(), shownPlot.height() + shownTable.height());
    QCOMPARE(copied.copy(0, 0, shownPlot.width(), shownPlot.height()),
             shownPlot.convertToFormat(copied.format()));
    QCOMPARE(copied.copy(0, shownPlot.height(), shownTable.width(), shownTable.height()),
             shownTable.convertToFormat(copied.format()));
}

// The window cannot be made so small that a number of the table is cut.
void TestMarkerTable::numbersWholeAtAnySize()
{
    setMarkers(true);
    setSweepRange(*inspect, 30, 40000000);
    sweepHandWorkedCurves();
    for (const QSize size : {QSize(707, 451), QSize(300, 200), QSize(1200, 800)}) {
        fixture.window->resize(size);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (QLabel *cell : table()->findChildren<QLabel *>()) {
            if (!cell->isVisible())
                continue;
            QVERIFY2(cell->width() >= cell->sizeHint().width() &&
                         cell->height() >= cell->sizeHint().height() &&
                         table()->rect().contains(cell->geometry()),
                     qPrintable(QStringLiteral("%1 at %2x%3: %4 wide of %5")
                                    .arg(cell->text())
                                    .arg(size.width())
                                    .arg(size.height())
                                    .arg(cell->width())
                                    .arg(cell->sizeHint().width())));
        }
    }
}

QTEST_MAIN(TestMarkerTable)
#include "tst_markertable.moc"
