// The window on a screen of twice the usual pixel density (Qt's scale factor
// 2, which both Qt generations honour on every platform): its texts fit
// their widgets as at the usual density, and the plot, with its readout and
// markers, is drawn at the screen's resolution rather than enlarged.

#include "plotreadouttesthelpers.h"
#include "waitfor.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include <algorithm>
#include <array>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr qreal scaleFactor = 2.0;

// The shown texts (labels and buttons) whose widget is smaller than the text
// asks for, with both sizes.
QStringList clippedTexts(QWidget *window)
{
    QStringList clipped;
    QList<QWidget *> texts;
    for (QLabel *label : window->findChildren<QLabel *>())
        texts << label;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        texts << button;
    for (QWidget *widget : texts) {
        if (!widget->isVisibleTo(window))
            continue;
        const QSize wanted = widget->sizeHint();
        if (widget->width() < wanted.width() || widget->height() < wanted.height())
            clipped << QStringLiteral("%1 (%2): %3x%4 < %5x%6")
                           .arg(widget->objectName(),
                                QString::fromLatin1(widget->metaObject()->className()))
                           .arg(widget->width())
                           .arg(widget->height())
                           .arg(wanted.width())
                           .arg(wanted.height());
    }
    return clipped;
}

// Whether a 2x2 block of device pixels, aligned on a logical pixel, holds
// more than one colour, among the blocks where `image` differs from `other`
// (all of them when `other` is null): a picture drawn at the usual
// resolution and enlarged has no such block.
bool hasDetailFinerThanALogicalPixel(const QImage &image, const QImage &other = QImage())
{
    const auto block = [](const QImage &picture, int x, int y) {
        return std::array<QRgb, 4>{picture.pixel(x, y), picture.pixel(x + 1, y),
                                   picture.pixel(x, y + 1), picture.pixel(x + 1, y + 1)};
    };
    for (int y = 0; y + 1 < image.height(); y += 2)
        for (int x = 0; x + 1 < image.width(); x += 2) {
            const std::array<QRgb, 4> pixels = block(image, x, y);
            if (!other.isNull() && pixels == block(other, x, y))
                continue;
            if (std::any_of(pixels.cbegin(), pixels.cend(),
                            [&](QRgb pixel) { return pixel != pixels[0]; }))
                return true;
        }
    return false;
}

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void textsFit_data();
    void textsFit();
    void plotDrawnAtTheScreensResolution();
    void toolBarAndMarkerTableFit();

private:
    QCustomPlot *plot() const { return inspect->ui().widgetCustomPlot; }

    SimClient sim;
    WindowFixture fixture;
    MainWindowInspector *inspect = nullptr;
};

void TestHighDpi::initTestCase()
{
    QVERIFY(openWithQuietInstrument(sim, fixture));
    inspect = fixture.inspect.get();
    QCOMPARE(fixture.window->devicePixelRatioF(), scaleFactor);
}

void TestHighDpi::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

void TestHighDpi::textsFit_data()
{
    QTest::addColumn<QString>("pageAction");
    QTest::newRow("sweep page") << QStringLiteral("actionTarvelo");
    QTest::newRow("generator page") << QStringLiteral("actionFreq_gen");
}

void TestHighDpi::textsFit()
{
    QFETCH(QString, pageAction);
    auto *action = fixture.window->findChild<QAction *>(pageAction);
    QVERIFY(action);
    action->hover();
    QWidget *window = fixture.window.get();
    // The layouts settle with the window's next events.
    QCoreApplication::processEvents();
    const QStringList clipped = clippedTexts(window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
}

void TestHighDpi::plotDrawnAtTheScreensResolution()
{
    resetSweepPage(*inspect, 50);
    clickStartStop(*inspect);
    // Past the middle of the sweep; then the plot stands still (the worker
    // sweeps on) so that the pictures can be compared.
    QVERIFY(waitForPoint(*inspect, 1200));
    inspect->refreshTimer()->stop();
    inspect->refreshTick();

    QCOMPARE(plot()->bufferDevicePixelRatio(), scaleFactor);
    const QImage curves = plot()->grab().toImage();
    QCOMPARE(curves.size(), plot()->size() * scaleFactor);
    QVERIFY(hasDetailFinerThanALogicalPixel(curves));

    // The readout and the cursor's line, drawn on a layer of their own.
    movePointer(plot(), pointAt(plot(), 650000));
    WAIT_VERIFY(!readoutLines(plot()).isEmpty());
    const QImage withReadout = plot()->grab().toImage();
    QCOMPARE(withReadout.size(), curves.size());
    QVERIFY(withReadout != curves);
    QVERIFY(hasDetailFinerThanALogicalPixel(withReadout, curves));

    // A move redraws the readout's layer only where the readout stood and
    // stands, in whole device pixels: nothing of its old place stays behind.
    movePointer(plot(), pointAt(plot(), 500000));
    movePointer(plot(), pointAt(plot(), 650000));
    QCOMPARE(plot()->grab().toImage(), withReadout);
    pointerLeaves(plot());
    QCOMPARE(plot()->grab().toImage(), curves);
    clickStartStop(*inspect);
}

// At the default size, every button of the tool bar stays in view (no "»"
// for the rest), and with markers on every number of their table is whole.
void TestHighDpi::toolBarAndMarkerTableFit()
{
    fixture.window->resize(707, 451);
    resetSweepPage(*inspect, 50);
    QCoreApplication::processEvents();
    // (The window is as large as its layout needs, with this screen's fonts.)
    const QSize before = fixture.window->size();
    for (const char *name : {"actionMarkerPeak", "actionMarkerMinimum"})
        fixture.window->findChild<QAction *>(QLatin1String(name))->trigger();
    clickStartStop(*inspect);
    QVERIFY(waitForPoint(*inspect, 1200));
    clickStartStop(*inspect);
    QCoreApplication::processEvents();
    // The table takes its room from the plot, not from the screen.
    QCOMPARE(fixture.window->size(), before);

    QToolBar *bar = inspect->ui().mainToolBar;
    auto *more = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!more || !more->isVisible());
    for (QAction *action : bar->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        QWidget *button = bar->widgetForAction(action);
        QVERIFY2(button && button->isVisible() && bar->rect().contains(button->geometry()),
                 qPrintable(action->iconText()));
    }
    const QStringList clipped = clippedTexts(fixture.window.get());
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
    for (const char *name : {"actionMarkerPeak", "actionMarkerMinimum"})
        fixture.window->findChild<QAction *>(QLatin1String(name))->trigger();
}

int main(int argc, char *argv[])
{
    // Before the application reads it.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scaleFactor));
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestHighDpi test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpi.moc"
