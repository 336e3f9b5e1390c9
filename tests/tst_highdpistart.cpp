// The program's own high-DPI setting, made before the application object as
// the program's main() makes it, on a headless screen of twice the usual
// density (192 dots per inch) and with no high-DPI switch in the
// environment: the window is scaled by 2 on Qt 5 as on Qt 6, and at its
// default size all the tool bar's buttons stay in view.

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
    QToolBar *bar = MainWindowInspector(window).ui().mainToolBar;
    auto *more = bar->findChild<QWidget *>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!more || !more->isVisible());
}

int main(int argc, char *argv[])
{
    // 1414 x 902 pixels on 187 x 119 mm: 192 dots per inch.
    qputenv("QT_QPA_PLATFORM", "vnc:size=1414x902:mmsize=187x119:port=0");
    qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    qunsetenv("QT_SCALE_FACTOR");
    enableHighDpiScaling();
    QApplication application(argc, argv);
    TestHighDpiStart test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_highdpistart.moc"
