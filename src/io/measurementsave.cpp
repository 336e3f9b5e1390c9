#include "measurementsave.h"
#include "windowaction.h"

#include "measurementtable.h"
#include "plotpicture.h"
#include "plotreport.h"
#include "wholefile.h"

#include <QAction>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageWriter>
#include <QMainWindow>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolBar>
#include <qcustomplot.h>

namespace {

const QString dataTitle = QStringLiteral("Save data");
const QString imageTitle = QStringLiteral("Save image");

// Qt's file dialog keeps its sidebar, history and last folder in the user's
// "QtProject" settings: it reads them when it opens and writes them when it
// closes. Tarvelo stores nothing between runs and writes only the files a
// person names, so the user's settings are pointed, once, at a place where no
// file can be made (under /dev/null, which is no folder): the dialog starts
// fresh every run and leaves nothing behind. The program keeps no settings of
// its own that this could touch.
void keepFileDialogStateInMemory()
{
    static const bool pointedAway = [] {
        const QString nowhere = QStringLiteral("/dev/null");
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, nowhere);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, nowhere);
        return true;
    }();
    Q_UNUSED(pointedAway)
}

// A name that sorts by the time of saving: tarvelo-2026-12-17-143005.csv.
QString proposedName(const QString &suffix)
{
    return QStringLiteral("tarvelo-") +
           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")) +
           QLatin1Char('.') + suffix;
}

} // namespace

MeasurementSave::MeasurementSave(QMainWindow *window, QStackedWidget *pages, QWidget *sweepPage,
                                 QToolBar *toolBar, QCustomPlot *plot,
                                 const MeasurementTableSource *table)
    : QObject(window), window(window), plot(plot), table(table), picture(new PlotPicture(plot)),
      saveDataAction(measurementAction(window, QStringLiteral("actionSaveData"),
                                       QStringLiteral("Save data\u2026"))),
      saveImageAction(measurementAction(window, QStringLiteral("actionSaveImage"),
                                        QStringLiteral("Save image\u2026")))
{
    setObjectName(QStringLiteral("measurementSave"));
    // Ctrl+S, like Ctrl+C for "Copy data", wherever the focus is on the sweep page.
    saveDataAction->setShortcut(QKeySequence::Save);
    saveDataAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    sweepPage->addAction(saveDataAction);

    plot->addAction(saveDataAction);
    plot->addAction(saveImageAction);
    toolBar->addAction(saveDataAction);
    toolBar->addAction(saveImageAction);
    showOnSweepPageOnly(pages, sweepPage);

    connect(saveDataAction, &QAction::triggered, this, [this] { saveData(); });
    connect(saveImageAction, &QAction::triggered, this, [this] { saveImage(); });
}

// The tool bar stays in place on the generator page, where there is no
// measurement to save: the two buttons leave it there.
void MeasurementSave::showOnSweepPageOnly(QStackedWidget *pages, QWidget *sweepPage)
{
    const auto follow = [this, pages, sweepPage] {
        const bool onSweepPage = pages->currentWidget() == sweepPage;
        saveDataAction->setVisible(onSweepPage);
        saveImageAction->setVisible(onSweepPage);
    };
    connect(pages, &QStackedWidget::currentChanged, this, follow);
    follow();
}

void MeasurementSave::sweepStarted()
{
    saveDataAction->setEnabled(true);
    saveImageAction->setEnabled(true);
    picture->release();
}

void MeasurementSave::sweepStopped()
{
    picture->hold();
}

void MeasurementSave::saveData()
{
    const QString fileName = askFileName(dataTitle, {QStringLiteral("CSV files (*.csv)")},
                                         {QStringLiteral("csv")}, nullptr);
    if (fileName.isEmpty())
        return;
    // Taken now, once, and written without holding anything of the shared state.
    const QByteArray csv = tableAsCsv(table->take());
    save(dataTitle, fileName,
         [&csv](QFileDevice &file, QString &) { return file.write(csv) == csv.size(); });
}

void MeasurementSave::saveImage()
{
    QString format;
    const QString fileName = askFileName(
        imageTitle, {QStringLiteral("PNG images (*.png)"), QStringLiteral("PDF documents (*.pdf)")},
        {QStringLiteral("png"), QStringLiteral("pdf")}, &format);
    if (fileName.isEmpty())
        return;
    save(imageTitle, fileName, [this, &format](QFileDevice &file, QString &reason) {
        return format == QLatin1String("pdf") ? writePdf(file, reason) : writePng(file, reason);
    });
}

// The dialog proposes a new name in the folder last used (at first the
// documents folder), adds the chosen filter's extension to a name without
// one, and asks before replacing a file. Empty when cancelled. The suffix
// (one of `suffixes`) is the name's own when it is one of them, else the
// chosen filter's.
QString MeasurementSave::askFileName(const QString &title, const QStringList &filters,
                                     const QStringList &suffixes, QString *chosenSuffix)
{
    keepFileDialogStateInMemory();
    QFileDialog dialog(window, title);
    dialog.setObjectName(QStringLiteral("saveDialog"));
    // Qt's own dialog: the same on every desktop, and one that tests can fill in.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(suffixes.first());
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString &filter) {
        dialog.setDefaultSuffix(suffixes.value(filters.indexOf(filter), suffixes.first()));
    });
    dialog.setDirectory(lastFolder.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                            : lastFolder);
    dialog.selectFile(proposedName(suffixes.first()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();

    const QFileInfo chosen(dialog.selectedFiles().first());
    lastFolder = chosen.absolutePath();
    if (chosenSuffix) {
        const QString suffix = chosen.suffix().toLower();
        *chosenSuffix =
            suffixes.contains(suffix)
                ? suffix
                : suffixes.value(filters.indexOf(dialog.selectedNameFilter()), suffixes.first());
    }
    return chosen.absoluteFilePath();
}

void MeasurementSave::save(const QString &title, const QString &fileName, const Writer &write) const
{
    const QString reason = writeWholeFile(fileName, write);
    if (reason.isEmpty())
        return;
    QMessageBox box(
        QMessageBox::Warning, title,
        QStringLiteral("Could not save %1:\n%2").arg(QDir::toNativeSeparators(fileName), reason),
        QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("saveFailed"));
    box.exec();
}

// The widget's own picture, at the screen's pixel ratio: what the plot shows
// now, with the marker results under it while they are shown.
bool MeasurementSave::writePng(QFileDevice &file, QString &reason) const
{
    QImageWriter writer(&file, "png");
    if (writer.write(plotReportImage(plot)))
        return true;
    reason = writer.errorString();
    return false;
}

// One page the size of the plot (and of the marker results under it, while
// they are shown), at 96 dots per inch (a pixel of the plot on a usual
// screen). The document is made in memory and then written in one piece, so
// that a write cut short shows as one.
bool MeasurementSave::writePdf(QFileDevice &file, QString &reason) const
{
    constexpr int dotsPerInch = 96;
    constexpr double pointsPerInch = 72.0;
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&document);
        pdf.setCreator(QStringLiteral("Tarvelo"));
        pdf.setResolution(dotsPerInch);
        QWidget *footer = plotFooter(plot);
        const QSize size = plot->size() + QSize(0, footer ? footer->height() : 0);
        const QPageSize page(QSizeF(size) * (pointsPerInch / dotsPerInch), QPageSize::Point,
                             QString(), QPageSize::ExactMatch);
        pdf.setPageLayout(QPageLayout(page, QPageLayout::Portrait, QMarginsF()));
        QPainter painter;
        if (!painter.begin(&pdf)) {
            reason = QStringLiteral("the plot could not be drawn into the PDF");
            return false;
        }
        picture->paint(painter);
        if (footer)
            footer->render(&painter, QPoint(0, plot->height()));
        if (!painter.end()) {
            reason = QStringLiteral("the plot could not be drawn into the PDF");
            return false;
        }
    }
    return file.write(document.data()) == document.size();
}
