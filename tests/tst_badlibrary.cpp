// Whatever lies in the working directory as libhidapi.so is loaded and run.
// A file that is no library, a library without hidapi's functions, and one
// that finds no instrument each end in the usual error text, without a
// crash, and a good library in another directory still connects afterwards.

#include "exchangedata.h"
#include "mainwindowinspector.h"
#include "patience.h"
#include "processscope.h"
#include "simclient.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString connectError = QStringLiteral("Connect error");

enum class Content { RandomBytes, Empty, TruncatedLibrary, NotHidapi, FindsNothing };

QString simulatorPath()
{
    return QStringLiteral(TARVELO_SIM_DIR "/libhidapi.so");
}

// Puts a libhidapi.so of the given kind into the directory.
bool placeLibrary(const QString &directory, Content content)
{
    const QString target = QDir(directory).filePath(QStringLiteral("libhidapi.so"));
    switch (content) {
    case Content::NotHidapi:
        return QFile::copy(QStringLiteral(TARVELO_SIM_VARIANTS_DIR "/not_hidapi/libhidapi.so"),
                           target);
    case Content::FindsNothing:
        if (!QFile::copy(simulatorPath(), target))
            return false;
        // The copy is an instance of its own, steered here and found by the
        // program under the same path.
        SimClient(directory).setPresent(false);
        return true;
    default:
        break;
    }
    QByteArray bytes;
    if (content == Content::RandomBytes) {
        QRandomGenerator generator(20240501);
        bytes.resize(64 * 1024);
        for (char &byte : bytes)
            byte = static_cast<char>(generator.bounded(256));
    } else if (content == Content::TruncatedLibrary) {
        QFile library(simulatorPath());
        if (!library.open(QIODevice::ReadOnly))
            return false;
        bytes = library.read(4096); // the ELF header and a little more
    }
    QFile file(target);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(Content)

class TestBadLibrary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badLibraryFailsThenGoodOneConnects_data();
    void badLibraryFailsThenGoodOneConnects();
    void windowShowsTheErrorThenTheInstrument();

private:
    QString simDirectory;
};

void TestBadLibrary::initTestCase()
{
    simDirectory = QDir::currentPath();
    QVERIFY2(QFile::exists(QDir(simDirectory).filePath(QStringLiteral("libhidapi.so"))),
             "the tests run in the simulator's directory");
    SimClient().reset();
}

void TestBadLibrary::badLibraryFailsThenGoodOneConnects_data()
{
    QTest::addColumn<Content>("content");
    QTest::addColumn<QString>("loaderSays"); // empty: the library loads
    QTest::newRow("random bytes") << Content::RandomBytes << "invalid ELF header)";
    QTest::newRow("empty file") << Content::Empty << "file too short)";
    // The system loader would crash on this one; the program refuses it.
    QTest::newRow("truncated library") << Content::TruncatedLibrary << "file too short)";
    QTest::newRow("library without the four functions") << Content::NotHidapi << QString();
    QTest::newRow("hid_open finds nothing") << Content::FindsNothing << QString();
}

void TestBadLibrary::badLibraryFailsThenGoodOneConnects()
{
    QFETCH(Content, content);
    QFETCH(QString, loaderSays);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(placeLibrary(directory.path(), content));

    ExchangeData data;
    {
        WorkingDirectory cwd(directory.path());
        QVERIFY(cwd.isChanged());
        QByteArray printed;
        bool results[2] = {true, true};
        {
            StdoutCapture capture;
            results[0] = data.connectDevice();
            results[1] = data.connectDevice();
            printed = capture.finish();
        }
        const QString loaderMessage = data.getHidLink()->loadError;
        QVERIFY(!results[0] && !results[1]);
        QVERIFY(!data.isConnected());
        QVERIFY(!data.getHidLink()->device);
        QCOMPARE(data.getErrorString(), loaderMessage + connectError);
        if (loaderSays.isEmpty()) {
            QVERIFY(loaderMessage.isEmpty());
            QVERIFY(printed.isEmpty());
        } else {
            QVERIFY2(loaderMessage.contains(QDir(directory.path()).absolutePath()),
                     qPrintable(loaderMessage));
            QVERIFY2(loaderMessage.endsWith(loaderSays), qPrintable(loaderMessage));
            QCOMPARE(QString::fromLocal8Bit(printed), loaderMessage + loaderMessage);
        }
    }

    // The simulator's directory: another path, so the loader really loads.
    QVERIFY(QDir::setCurrent(simDirectory));
    QVERIFY(!data.connectDevice());
    QVERIFY(data.isConnected());
    QVERIFY(data.connectDevice());
}

// The same through the window: the device watch shows the loader's message
// and keeps START disabled, then finds the instrument once the program looks
// in a directory with a good library.
void TestBadLibrary::windowShowsTheErrorThenTheInstrument()
{
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    QVERIFY(placeLibrary(directory.path(), Content::RandomBytes));
    MainWindow window;
    MainWindowInspector inspect(window);
    inspect.deviceTimer()->stop(); // ticked by hand, in the directory chosen
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, patienceMs));
    {
        WorkingDirectory cwd(directory.path());
        QVERIFY(cwd.isChanged());
        StdoutCapture capture;
        inspect.deviceTick();
    }
    const QString loaderMessage = inspect.exchange().getHidLink()->loadError;
    QVERIFY(!loaderMessage.isEmpty());
    QCOMPARE(inspect.statusLabel().text(), loaderMessage + connectError);
    QVERIFY(!inspect.ui().pushButton->isEnabled());
    QVERIFY(!inspect.ui().cB_device_enable->isChecked());

    QVERIFY(QDir::setCurrent(simDirectory));
    inspect.deviceTick();
    inspect.deviceTick();
    QCOMPARE(inspect.statusLabel().text(), QStringLiteral("Connect Device"));
    QVERIFY(inspect.ui().pushButton->isEnabled());
}

QTEST_MAIN(TestBadLibrary)
#include "tst_badlibrary.moc"
