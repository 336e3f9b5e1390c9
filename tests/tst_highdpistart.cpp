// The program's own high-DPI setting, made before the application object as
// the program's main() makes it, on a headless screen of twice the usual
// density (192 dots per inch) and with no high-DPI switch in the
// environment (on Qt 6 only the one that makes its VNC screen report that
// density): the window is scaled by 2 on Qt 5 as on Qt 6, and at its
// default size all the tool bars' buttons stay in view.

#include "highdpiscaling.h"
#include "mainwindowinspector.h"

#include <QApplication>
#include <QToolBar>
#include <QtTest>

class TestHighDpiStart : public QObject
{
    Q_OBJECT

private slots:
    void windowScaledByTheScreensDensity();
};

void TestHighDpiStart::windowScaledByTheScreensDensity()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.devicePixelRatioF(), 2.0);
    // The main tool bar and the sweep modes' row under it.
    const QList<QToolBar *> bars = window.findChildren<QToolBar *>();
    QVERIFY(bars.contains(MainWindowInspector(window).ui().mainToolBar));
    QCOMPARE(bars.size(), 2);
    for (QToolBar *bar : bars) {
        auto *more = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY2(!more || !more->isVisible(), qPrintable(bar->objectName()));
    }
}

int main(int argc, char *argv[])
{
    // 1414 x 902 pixels on 187 x 119 mm: 192 dots per inch.
    qputenv("QT_QPA_PLATFORM", "vnc:size=1414x902:mmsize=187x119:port=0");
    qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    qunsetenv("QT_SCALE_FACTOR");
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    // Qt 6 scales by the logical density a desktop reports, and its VNC
    // screen reports 96 dots per inch whatever its size: told to take the
    // screen's physical density instead, it sees the 192 of a dense screen.
    qputenv("QT_USE_PHYSICAL_DPI", "1");
#endif
    enableHighDpiScaling();
    QApplication application(argc, argv);
    TestHighDpiStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpistart.moc"
