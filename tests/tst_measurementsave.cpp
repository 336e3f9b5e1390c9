// "Save data…" and "Save image…" through the real window, worker thread and
// simulator, answering the real file dialog and message boxes as a person
// would: the saved CSV against the shared state, the PNG, JPEG, PDF and SVG
// by extension and by filter, a name of another kind's extension, the name
// and folder the dialog proposes (the home folder without a documents
// folder), the extension it adds, the question before replacing, and
// failures that leave no file behind and an earlier file as it was, while
// the sweep goes on, and bring the dialog back at the name that failed.

#include "modalanswer.h"
#include "plotreadouttesthelpers.h"
#include "waitfor.h"

#include <QComboBox>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace SweepWindowTest;
using namespace PlotReadoutTest;

namespace {

constexpr int speedUpdate = 50;
const QString pngFilter = QStringLiteral("PNG images (*.png)");
const QString pdfFilter = QStringLiteral("PDF documents (*.pdf)");
const QString jpegFilter = QStringLiteral("JPEG images (*.jpg *.jpeg)");
const QString svgFilter = QStringLiteral("SVG drawings (*.svg)");
const QByteArray oldContent = QByteArrayLiteral("an earlier file of that name\n");

bool isFileDialog(QWidget *widget)
{
    return qobject_cast<QFileDialog *>(widget);
}

bool isFailureBox(QWidget *widget)
{
    return qobject_cast<QMessageBox *>(widget) &&
           widget->objectName() == QLatin1String("saveFailed");
}

// The file dialog's own question before it replaces a file.
bool isReplaceQuestion(QWidget *widget)
{
    return qobject_cast<QMessageBox *>(widget) &&
           widget->objectName() != QLatin1String("saveFailed");
}

// Where a file dialog stood when it was shown.
struct DialogSeen
{
    QString folder;
    QString name;
};

DialogSeen seenIn(QWidget *dialog)
{
    return {qobject_cast<QFileDialog *>(dialog)->directory().absolutePath(),
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text()};
}

QLineEdit *nameEdit(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
}

// Picks the filter in the dialog's type box with the keyboard, as a person
// would (the dialog tells of the choice only then).
void chooseFilter(QWidget *dialog, const QString &filter)
{
    auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    const int wanted = types->findText(filter);
    while (wanted >= 0 && types->currentIndex() != wanted)
        QTest::keyClick(types, wanted > types->currentIndex() ? Qt::Key_Down : Qt::Key_Up);
}

// Types the name into the dialog and presses its Save button.
void enterName(QWidget *dialog, const QString &name)
{
    nameEdit(dialog)->setText(name);
    qobject_cast<QDialog *>(dialog)->accept(); // the dialog's Save button
}

void pressButton(QWidget *box, QMessageBox::StandardButton button)
{
    qobject_cast<QMessageBox *>(box)->button(button)->click();
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeContent(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// RFC 4180 records: fields separated by commas; a quoted field may hold
// commas, line feeds and doubled quotes. Every record must end with a line
// feed. Empty, with `error` set, when the text is not such CSV.
QVector<QStringList> readCsv(const QString &text, QString *error)
{
    QVector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"'))
                field += text[++i];
            else
                quoted = false;
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            record << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            records << (record << field);
            record.clear();
            field.clear();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\r')) {
            *error =
                QStringLiteral("stray %1 at %2")
                    .arg(c == QLatin1Char('"') ? QStringLiteral("quote") : QStringLiteral("CR"))
                    .arg(i);
            return {};
        } else {
            field += c;
        }
    }
    if (quoted || !field.isEmpty() || !record.isEmpty()) {
        *error = QStringLiteral("the last record does not end with a line feed");
        return {};
    }
    return records;
}

// Limits the size of any file the process writes, for as long as it lives:
// a write past the limit fails (EFBIG) as on a full disk, also for root.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = rlim_t(bytes);
        applied = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    bool isApplied() const { return applied; }

private:
    rlimit saved{};
    void (*previousHandler)(int) = nullptr;
    bool applied = false;
};

} // namespace

class TestMeasurementSave : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    // First: nothing has been measured yet.
    void actionsWaitForTheFirstSweep();
    void saveShortcutOnTheSweepPageOnly();
    void savedCsvIsTheSharedState_data();
    void savedCsvIsTheSharedState();
    void savedImage_data();
    void savedImage();
    void imageNeverTakesAnotherKindsName();
    void firstFolderWithoutDocumentsIsHome();
    void pdfAfterStopIsThePlotAsShown();
    void dialogProposesNameAndFolder();
    void replacingAsksFirst();
    void dialogLeavesNoStateBehind();
    void unwritableTargetLeavesNoFile();
    void failedReplaceKeepsTheEarlierFile_data();
    void failedReplaceKeepsTheEarlierFile();

private:
    MainWindowInspector &inspect() const { return *fixture.inspect; }
    QCustomPlot *plot() const { return inspect().ui().widgetCustomPlot; }
    QAction *action(const char *name) const;
    bool measuredEveryPoint() const;
    bool plotShowsEveryPoint() const;
    QString csvMismatch(const QString &path, bool falling) const;
    void sweepUntilMeasured();
    QString saveThrough(const char *actionName, const QString &name,
                        const QString &filter = QString(), DialogSeen *reopened = nullptr);

    SimClient sim;
    WindowFixture fixture;
    QTemporaryDir home;
    std::unique_ptr<QTemporaryDir> folder; // a fresh one for each test
    QString documents;
};

void TestMeasurementSave::initTestCase()
{
    QVERIFY(home.isValid());
    // The documents folder, where the first dialog of a run starts, is the
    // test's own; so is the file dialog's record of its state.
    documents = home.filePath(QStringLiteral("Documents"));
    QVERIFY(QDir().mkpath(documents));
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);

    QVERIFY(openWithQuietInstrument(sim, fixture));
    QApplication::setActiveWindow(fixture.window.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
}

void TestMeasurementSave::init()
{
    resetSweepPage(inspect(), speedUpdate);
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
}

void TestMeasurementSave::cleanupTestCase()
{
    QVERIFY(fixture.close());
}

QAction *TestMeasurementSave::action(const char *name) const
{
    return fixture.window->findChild<QAction *>(QLatin1String(name));
}

// True once every enabled channel holds the instrument's answer at every point.
bool TestMeasurementSave::measuredEveryPoint() const
{
    ExchangeData &exchange = inspect().exchange();
    const QVector<double> points = exchange.getFreqAxis();
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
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

// True once the plot's curves, redrawn at the refresh ticks, show every
// point the instrument answered: the shared state alone may be ahead of them.
bool TestMeasurementSave::plotShowsEveryPoint() const
{
    ExchangeData &exchange = inspect().exchange();
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        if (!exchange.isChannelEnabled(ch))
            continue;
        if (plot()->graphCount() <= ch)
            return false;
        const QSharedPointer<QCPGraphDataContainer> shown = plot()->graph(ch)->data();
        if (shown->size() != ExchangeData::pointCount)
            return false;
        for (const QCPGraphData &point : *shown) {
            if (point.value != sim.response(ch, uint32_t(point.key)))
                return false;
        }
    }
    return true;
}

// Sweeps until both the shared state and the plot hold every point's answer.
void TestMeasurementSave::sweepUntilMeasured()
{
    clickStartStop(inspect());
    WAIT_VERIFY(measuredEveryPoint());
    WAIT_VERIFY(plotShowsEveryPoint());
}

// Saves through the action's dialog under the name typed (with the filter
// chosen first, if any), answering Yes if it is asked to replace a file.
// Returns the text of the failure box, empty when none was shown. After a
// failure the dialog opens again: where it stood then goes to `reopened`,
// and it is cancelled.
QString TestMeasurementSave::saveThrough(const char *actionName, const QString &name,
                                         const QString &filter, DialogSeen *reopened)
{
    QString failure;
    int dialogs = 0;
    ModalAnswer dialog(
        isFileDialog,
        [&](QWidget *w) {
            if (++dialogs > 1) {
                if (reopened)
                    *reopened = seenIn(w);
                qobject_cast<QDialog *>(w)->reject();
                return;
            }
            if (!filter.isEmpty())
                chooseFilter(w, filter);
            enterName(w, name);
        },
        true);
    ModalAnswer replace(isReplaceQuestion, [](QWidget *w) { pressButton(w, QMessageBox::Yes); });
    ModalAnswer failed(isFailureBox, [&](QWidget *w) {
        failure = qobject_cast<QMessageBox *>(w)->text();
        pressButton(w, QMessageBox::Ok);
    });
    action(actionName)->trigger();
    if (!dialog.answered())
        return QStringLiteral("no file dialog was shown");
    if (failure.isEmpty() && dialogs > 1)
        return QStringLiteral("the dialog opened again without a failure");
    if (!failure.isEmpty() && dialogs != 2)
        return QStringLiteral("the dialog did not open again after the failure: %1").arg(failure);
    return failure;
}

// Empty when the CSV file holds the shared state's sweep: the header, then
// one record per point with rising frequency (for a falling sweep, from the
// last point back), holding the enabled channels' readings. Else the first
// difference.
QString TestMeasurementSave::csvMismatch(const QString &path, bool falling) const
{
    QString error;
    const QVector<QStringList> records = readCsv(QString::fromUtf8(contentOf(path)), &error);
    if (!error.isEmpty())
        return error;
    ExchangeData &exchange = inspect().exchange();
    const QVector<double> points = exchange.getFreqAxis();
    QStringList header{QStringLiteral("Freq Hz")};
    QVector<QVector<double>> columns;
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        if (exchange.isChannelEnabled(ch)) {
            header << QStringLiteral("Chanel%1").arg(ch + 1);
            columns << exchange.getChannelData(ch);
        }
    }
    if (records.size() != 1 + ExchangeData::pointCount)
        return QStringLiteral("%1 records").arg(records.size());
    if (records.first() != header)
        return QStringLiteral("header \"%1\"").arg(records.first().join(QLatin1Char('|')));
    for (int row = 0; row < ExchangeData::pointCount; ++row) {
        const int point = falling ? ExchangeData::pointCount - 1 - row : row;
        QVector<double> expected{points.at(point)};
        for (const QVector<double> &column : columns)
            expected << column.at(point);
        const QStringList &record = records.at(row + 1);
        bool same = record.size() == expected.size();
        for (int i = 0; same && i < expected.size(); ++i) {
            bool number = false;
            same = record[i].toDouble(&number) == expected[i] && number;
        }
        if (!same)
            return QStringLiteral("record %1: \"%2\"").arg(row).arg(record.join(QLatin1Char(',')));
    }
    return QString();
}

void TestMeasurementSave::actionsWaitForTheFirstSweep()
{
    QAction *saveData = action("actionSaveData");
    QAction *saveImage = action("actionSaveImage");
    QVERIFY(saveData);
    QVERIFY(saveImage);
    QCOMPARE(saveData->parent(), fixture.window.get());
    QCOMPARE(saveImage->parent(), fixture.window.get());
    QCOMPARE(saveData->text(), QStringLiteral("Save data\u2026"));
    QCOMPARE(saveImage->text(), QStringLiteral("Save image\u2026"));
    QCOMPARE(saveData->shortcut(), QKeySequence(QKeySequence::Save));
    QVERIFY(saveImage->shortcut().isEmpty());
    // In the plot's context menu right after the copy actions, and in the tool bar.
    QCOMPARE(plot()->actions().mid(0, 4),
             (QList<QAction *>{action("actionCopyData"), action("actionCopyImage"), saveData,
                               saveImage}));
    const QList<QAction *> toolBar = inspect().ui().mainToolBar->actions();
    QVERIFY(toolBar.contains(saveData));
    QVERIFY(toolBar.contains(saveImage));

    QVERIFY(!saveData->isEnabled());
    QVERIFY(!saveImage->isEnabled());
    ModalAnswer dialog(isFileDialog, [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    inspect().ui().checkBoxC1->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!dialog.answered());

    clickStartStop(inspect());
    QVERIFY(saveData->isEnabled());
    QVERIFY(saveImage->isEnabled());
    clickStartStop(inspect());
    QVERIFY(saveData->isEnabled());
    QVERIFY(saveImage->isEnabled());
}

void TestMeasurementSave::saveShortcutOnTheSweepPageOnly()
{
    Ui::MainWindow &ui = inspect().ui();
    clickStartStop(inspect());
    for (QWidget *focus : {static_cast<QWidget *>(ui.pushButton),
                           static_cast<QWidget *>(ui.horizontalSlider_SpeedDiff)}) {
        // A closed dialog leaves the window inactive under the offscreen platform.
        QApplication::setActiveWindow(fixture.window.get());
        QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
        focus->setFocus();
        ModalAnswer dialog(isFileDialog, [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        QVERIFY2(dialog.answered(), qPrintable(focus->objectName()));
    }
    QVERIFY(filesIn(documents).isEmpty());

    // The generator page has neither the key nor the tool bar's buttons.
    ui.actionFreq_gen->hover();
    QCOMPARE(ui.stackedWidget->currentWidget(), ui.page2);
    WAIT_VERIFY(!ui.mainToolBar->widgetForAction(action("actionSaveData"))->isVisible());
    WAIT_VERIFY(!ui.mainToolBar->widgetForAction(action("actionSaveImage"))->isVisible());
    ModalAnswer dialog(isFileDialog, [](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    ui.pushButton_14->setFocus();
    QTest::keyClick(ui.pushButton_14, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!dialog.answered());

    ui.actionTarvelo->hover();
    WAIT_VERIFY(ui.mainToolBar->widgetForAction(action("actionSaveData"))->isVisible());
    WAIT_VERIFY(ui.mainToolBar->widgetForAction(action("actionSaveImage"))->isVisible());
}

void TestMeasurementSave::savedCsvIsTheSharedState_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("uncheckedBox"); // -1: all four channels
    QTest::addColumn<bool>("afterStop");

    QTest::newRow("rising, all channels, sweeping") << 300000 << 1000000 << -1 << false;
    QTest::newRow("falling, Chanel2 off, sweeping") << 1000000 << 300000 << 1 << false;
    QTest::newRow("rising, Chanel4 off, after STOP") << 300000 << 1000000 << 3 << true;
}

void TestMeasurementSave::savedCsvIsTheSharedState()
{
    QFETCH(int, start);
    QFETCH(int, stop);
    QFETCH(int, uncheckedBox);
    QFETCH(bool, afterStop);
    Ui::MainWindow &ui = inspect().ui();
    QCheckBox *const boxes[4] = {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4};
    if (uncheckedBox >= 0)
        clickCheckBox(boxes[uncheckedBox]);
    setSweepRange(inspect(), start, stop);
    sweepUntilMeasured();
    if (afterStop)
        clickStartStop(inspect());

    // No extension typed: the dialog adds ".csv".
    const QString failure = saveThrough("actionSaveData", folder->filePath(QStringLiteral("run")));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(filesIn(folder->path()), QStringList{QStringLiteral("run.csv")});
    const QString mismatch = csvMismatch(folder->filePath(QStringLiteral("run.csv")), start > stop);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Still sweeping, or still stopped.
    QCOMPARE(ui.pushButton->isChecked(), !afterStop);
}

void TestMeasurementSave::savedImage_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter"); // empty: the one the dialog offers first
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("format");

    QTest::newRow("PNG, extension added") << "plot" << QString() << "plot.png"
                                          << "png";
    QTest::newRow("PDF filter, extension added") << "plot" << pdfFilter << "plot.pdf"
                                                 << "pdf";
    QTest::newRow("JPEG filter, extension added") << "plot" << jpegFilter << "plot.jpg"
                                                  << "jpeg";
    QTest::newRow("SVG filter, extension added") << "plot" << svgFilter << "plot.svg"
                                                 << "svg";
    QTest::newRow("PDF by its extension") << "plot.pdf" << pngFilter << "plot.pdf"
                                          << "pdf";
    QTest::newRow("PNG by its extension, in capitals") << "plot.PNG" << pdfFilter << "plot.PNG"
                                                       << "png";
    QTest::newRow("JPEG by .jpg") << "pic.jpg" << pngFilter << "pic.jpg"
                                  << "jpeg";
    QTest::newRow("JPEG by .jpeg") << "pic.jpeg" << svgFilter << "pic.jpeg"
                                   << "jpeg";
    QTest::newRow("SVG by its extension") << "plot.svg" << QString() << "plot.svg"
                                          << "svg";
    QTest::newRow("another extension: the filter's added")
        << "odd.csv" << QString() << "odd.csv.png"
        << "png";
    QTest::newRow("another extension, PDF filter") << "notes.txt" << pdfFilter << "notes.txt.pdf"
                                                   << "pdf";
}

void TestMeasurementSave::savedImage()
{
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, saved);
    QFETCH(QString, format);
    sweepUntilMeasured();
    clickStartStop(inspect());
    const QImage shown = plot()->grab().toImage();

    const QString failure = saveThrough("actionSaveImage", folder->filePath(typed), filter);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(filesIn(folder->path()), QStringList{saved});
    const QByteArray content = contentOf(folder->filePath(saved));
    if (format == QLatin1String("pdf")) {
        QVERIFY(content.startsWith("%PDF-"));
        // Drawn, not a picture of pixels.
        QVERIFY(!content.contains("/Subtype /Image"));
    } else if (format == QLatin1String("svg")) {
        QVERIFY(content.startsWith("<?xml"));
        QVERIFY(content.contains("<svg"));
        // Drawn: the curves are paths, not an embedded picture.
        QVERIFY(content.contains("<path") || content.contains("<polyline"));
        QVERIFY(!content.contains("<image"));
    } else {
        QImage image;
        QVERIFY2(image.loadFromData(content, format == QLatin1String("png") ? "PNG" : "JPEG"),
                 qPrintable(saved));
        QCOMPARE(image.size(), plot()->size() * plot()->devicePixelRatioF());
        // After STOP, the picture the plot still shows (a JPEG's, near enough
        // to tell curves from the ground).
        if (format == QLatin1String("png"))
            QCOMPARE(image.convertToFormat(shown.format()), shown);
        else
            QVERIFY(content.startsWith("\xff\xd8\xff"));
    }
}

// "Save image…" typed over an earlier file of another kind (a measurement
// saved as CSV) leaves it alone: the image goes to the name with its own
// extension added, and replacing that is asked about by its name.
void TestMeasurementSave::imageNeverTakesAnotherKindsName()
{
    sweepUntilMeasured();
    const QString csv = folder->filePath(QStringLiteral("filter.csv"));
    QVERIFY(writeContent(csv, oldContent));
    QVERIFY(saveThrough("actionSaveImage", csv).isEmpty());
    QCOMPARE(contentOf(csv), oldContent);
    QVERIFY(contentOf(csv + QStringLiteral(".png")).startsWith("\x89PNG"));

    QString question;
    ModalAnswer replace(isReplaceQuestion, [&](QWidget *w) {
        question = qobject_cast<QMessageBox *>(w)->text();
        pressButton(w, QMessageBox::Yes);
    });
    ModalAnswer dialog(isFileDialog, [&](QWidget *w) { enterName(w, csv); });
    action("actionSaveImage")->trigger();
    QVERIFY(replace.answered());
    QVERIFY2(question.contains(QDir::toNativeSeparators(csv + QStringLiteral(".png"))),
             qPrintable(question));
    QCOMPARE(contentOf(csv), oldContent);
    QCOMPARE(filesIn(folder->path()),
             (QStringList{QStringLiteral("filter.csv"), QStringLiteral("filter.csv.png")}));
}

// Without a documents folder, a run's first dialog opens in the home
// folder, not in the folder the program was started in.
void TestMeasurementSave::firstFolderWithoutDocumentsIsHome()
{
    QVERIFY(fixture.close());
    QVERIFY(QDir(documents).removeRecursively());
    QVERIFY(openWithQuietInstrument(sim, fixture));
    QApplication::setActiveWindow(fixture.window.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
    clickStartStop(inspect());
    DialogSeen first;
    ModalAnswer dialog(isFileDialog, [&](QWidget *w) {
        first = seenIn(w);
        qobject_cast<QDialog *>(w)->reject();
    });
    action("actionSaveData")->trigger();
    QVERIFY(QDir(documents).mkpath(documents));
    QVERIFY(dialog.answered());
    QCOMPARE(first.folder, QDir(home.path()).absolutePath());
    QVERIFY(QDir::currentPath() != first.folder);
    QVERIFY(filesIn(home.path()).isEmpty());
}

// After STOP the graphs are out of the plot and the sweep is kept on it in
// their place: the PDF shows the curves, before a redraw and after it, and
// only a zoom away from them leaves the axes alone.
void TestMeasurementSave::pdfAfterStopIsThePlotAsShown()
{
    sweepUntilMeasured();
    clickStartStop(inspect());
    QCOMPARE(plot()->graphCount(), 0);
    QVERIFY(
        saveThrough("actionSaveImage", folder->filePath(QStringLiteral("stopped.pdf"))).isEmpty());
    plot()->replot();
    QVERIFY(
        saveThrough("actionSaveImage", folder->filePath(QStringLiteral("redrawn.pdf"))).isEmpty());
    plot()->xAxis->setRange(10, 20);
    plot()->replot();
    QVERIFY(saveThrough("actionSaveImage", folder->filePath(QStringLiteral("elsewhere.pdf")))
                .isEmpty());

    // Four curves of 2000 points outweigh the axes many times over.
    const int stopped = contentOf(folder->filePath(QStringLiteral("stopped.pdf"))).size();
    const int redrawn = contentOf(folder->filePath(QStringLiteral("redrawn.pdf"))).size();
    const int elsewhere = contentOf(folder->filePath(QStringLiteral("elsewhere.pdf"))).size();
    QVERIFY2(redrawn > stopped * 9 / 10 && redrawn < stopped * 11 / 10,
             qPrintable(QStringLiteral("%1 bytes stopped, %2 redrawn").arg(stopped).arg(redrawn)));
    QVERIFY2(
        elsewhere * 3 < redrawn * 2,
        qPrintable(QStringLiteral("%1 bytes redrawn, %2 zoomed away").arg(redrawn).arg(elsewhere)));
}

// A run's first dialog starts in the documents folder; later ones in the
// folder of the last file named in either dialog. The name proposed is new
// each time: tarvelo-<date>-<time>.<extension>.
void TestMeasurementSave::dialogProposesNameAndFolder()
{
    // A new run: nothing saved yet.
    QVERIFY(fixture.close());
    QVERIFY(openWithQuietInstrument(sim, fixture));
    QApplication::setActiveWindow(fixture.window.get());
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
    clickStartStop(inspect());

    struct Seen
    {
        QString folder;
        QString name;
    };
    const auto look = [this](const char *actionName, const QString &saveAs) {
        Seen seen;
        ModalAnswer dialog(isFileDialog, [&](QWidget *w) {
            seen.folder = qobject_cast<QFileDialog *>(w)->directory().absolutePath();
            seen.name = nameEdit(w)->text();
            if (saveAs.isEmpty())
                qobject_cast<QDialog *>(w)->reject();
            else
                enterName(w, saveAs);
        });
        action(actionName)->trigger();
        return seen;
    };
    const QString pattern = QStringLiteral("tarvelo-(\\d{4}-\\d\\d-\\d\\d-\\d{6})\\.%1");

    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const Seen first = look("actionSaveData", QString());
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QCOMPARE(first.folder, documents);
    const QRegularExpressionMatch csvName =
        QRegularExpression(QRegularExpression::anchoredPattern(pattern.arg(QStringLiteral("csv"))))
            .match(first.name);
    QVERIFY2(csvName.hasMatch(), qPrintable(first.name));
    const QDateTime proposed =
        QDateTime::fromString(csvName.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
    QVERIFY2(proposed >= before && proposed <= after, qPrintable(first.name));

    // Cancelled: nothing written, the folder still the documents.
    QVERIFY(filesIn(documents).isEmpty());
    QCOMPARE(look("actionSaveImage", QString()).folder, documents);

    // The image's folder is then the data's.
    const Seen toFolder = look("actionSaveImage", folder->filePath(QStringLiteral("a.png")));
    QVERIFY(
        QRegularExpression(QRegularExpression::anchoredPattern(pattern.arg(QStringLiteral("png"))))
            .match(toFolder.name)
            .hasMatch());
    QCOMPARE(look("actionSaveData", QString()).folder, QDir(folder->path()).absolutePath());
    QCOMPARE(filesIn(folder->path()), QStringList{QStringLiteral("a.png")});
}

// The file the person names is the only one written: Qt's file dialog keeps
// its own state (history, last folder, sidebar) nowhere, so the home folder,
// where it would keep it, stays as it was.
void TestMeasurementSave::dialogLeavesNoStateBehind()
{
    clickStartStop(inspect());
    const QString failure =
        saveThrough("actionSaveData", folder->filePath(QStringLiteral("a.csv")));
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QCOMPARE(filesIn(folder->path()), QStringList{QStringLiteral("a.csv")});

    QStringList written;
    QDirIterator files(home.path(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        written << files.next();
    QVERIFY2(written.isEmpty(), qPrintable(written.join(QLatin1Char(' '))));
}

// The program asks before it replaces a file: No leaves it and opens the
// dialog again at that name, Yes replaces it whole.
void TestMeasurementSave::replacingAsksFirst()
{
    sweepUntilMeasured();
    const QString target = folder->filePath(QStringLiteral("run.csv"));
    QVERIFY(writeContent(target, oldContent));

    {
        QString question;
        DialogSeen again;
        ModalAnswer dialog(
            isFileDialog,
            [&](QWidget *w) {
                if (again.name.isEmpty() && question.isEmpty()) {
                    enterName(w, target);
                } else {
                    again = seenIn(w);
                    qobject_cast<QDialog *>(w)->reject();
                }
            },
            true);
        ModalAnswer replace(isReplaceQuestion, [&](QWidget *w) {
            question = qobject_cast<QMessageBox *>(w)->text();
            pressButton(w, QMessageBox::No);
        });
        action("actionSaveData")->trigger();
        QVERIFY(replace.answered());
        QVERIFY2(question.contains(QDir::toNativeSeparators(target)), qPrintable(question));
        QCOMPARE(dialog.answers(), 2);
        QCOMPARE(again.folder, QDir(folder->path()).absolutePath());
        QCOMPARE(again.name, QStringLiteral("run.csv"));
        QCOMPARE(contentOf(target), oldContent);
    }
    QVERIFY(saveThrough("actionSaveData", target).isEmpty());
    QCOMPARE(filesIn(folder->path()), QStringList{QStringLiteral("run.csv")});
    const QString mismatch = csvMismatch(target, false);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// A name under a regular file cannot be written, whoever runs the program.
// The message names the file and the reason; nothing is written, and the
// sweep goes on meanwhile.
void TestMeasurementSave::unwritableTargetLeavesNoFile()
{
    const QString regularFile = folder->filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeContent(regularFile, oldContent));
    clickStartStop(inspect());

    const QVector<QPair<const char *, QString>> saves{{"actionSaveData", "run.csv"},
                                                      {"actionSaveImage", "plot.png"},
                                                      {"actionSaveImage", "plot.pdf"}};
    for (const auto &save : saves) {
        const char *actionName = save.first;
        const QString target = regularFile + QLatin1Char('/') + save.second;
        QString failure;
        bool sweepWentOn = false;
        DialogSeen again;
        ModalAnswer dialog(
            isFileDialog,
            [&](QWidget *w) {
                if (failure.isEmpty()) {
                    enterName(w, target);
                } else {
                    again = seenIn(w);
                    qobject_cast<QDialog *>(w)->reject();
                }
            },
            true);
        ModalAnswer failed(isFailureBox, [&](QWidget *w) {
            failure = qobject_cast<QMessageBox *>(w)->text();
            // The worker is not held up while the box waits.
            const int seen = inspect().exchange().getProgress();
            sweepWentOn = TestWait::until(
                [&] { return inspect().exchange().getProgress() != seen; }, patienceMs);
            pressButton(w, QMessageBox::Ok);
        });
        action(actionName)->trigger();
        QVERIFY2(failed.answered(), actionName);
        QVERIFY2(failure.contains(QDir::toNativeSeparators(target)), qPrintable(failure));
        QVERIFY2(!failure.section(QLatin1Char('\n'), 1).trimmed().isEmpty(), qPrintable(failure));
        QVERIFY(sweepWentOn);
        // Then the dialog again, at the name that failed.
        QCOMPARE(dialog.answers(), 2);
        QCOMPARE(again.name, save.second);
    }
    QCOMPARE(filesIn(folder->path()), QStringList{QStringLiteral("notes.txt")});
    QCOMPARE(contentOf(regularFile), oldContent);
    QVERIFY(inspect().ui().pushButton->isChecked());
}

void TestMeasurementSave::failedReplaceKeepsTheEarlierFile_data()
{
    QTest::addColumn<QString>("actionName");
    QTest::addColumn<QString>("name");

    QTest::newRow("CSV") << "actionSaveData"
                         << "run.csv";
    QTest::newRow("PNG") << "actionSaveImage"
                         << "plot.png";
    QTest::newRow("PDF") << "actionSaveImage"
                         << "plot.pdf";
}

// The disk fills up halfway through the new file: the file it was to
// replace stays as it was, and nothing else is left behind.
void TestMeasurementSave::failedReplaceKeepsTheEarlierFile()
{
    QFETCH(QString, actionName);
    QFETCH(QString, name);
    sweepUntilMeasured();
    clickStartStop(inspect());
    // The plot redrawn once after STOP shows what it will show until the next
    // START, so both saves below draw the same picture.
    plot()->replot();
    const QByteArray actionLatin1 = actionName.toLatin1();
    const char *saving = actionLatin1.constData();

    // How big the whole file is, saved first under another name in the same
    // folder, so that the dialog opens there again for the second save.
    const QString probe = folder->filePath(QStringLiteral("probe-") + name);
    QVERIFY(saveThrough(saving, probe).isEmpty());
    const qint64 wholeSize = QFileInfo(probe).size();
    QVERIFY(wholeSize > 2 * oldContent.size());
    QVERIFY(QFile::remove(probe));

    const QString target = folder->filePath(name);
    QVERIFY(writeContent(target, oldContent));
    QString failure;
    DialogSeen again;
    {
        FileSizeLimit halfFull(wholeSize / 2);
        QVERIFY(halfFull.isApplied());
        failure = saveThrough(saving, target, QString(), &again);
    }
    QVERIFY2(failure.contains(QDir::toNativeSeparators(target)), qPrintable(failure));
    QCOMPARE(again.folder, QDir(folder->path()).absolutePath());
    QCOMPARE(again.name, name);
    QCOMPARE(contentOf(target), oldContent);
    QCOMPARE(filesIn(folder->path()), QStringList{name});
}

QTEST_MAIN(TestMeasurementSave)
#include "tst_measurementsave.moc"
