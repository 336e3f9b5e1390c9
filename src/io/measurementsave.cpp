#include "measurementsave.h"
#include "windowaction.h"

#include "filedialogs.h"
#include "measurementtable.h"
#include "plotpicture.h"
#include "plotreport.h"
#include "wholefile.h"

#include <algorithm>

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
#include <QStackedWidget>
#include <QStandardPaths>
#include <QSvgGenerator>
#include <QToolBar>
#include <qcustomplot.h>

namespace {

const QString dataTitle = QStringLiteral("Save data");
const QString imageTitle = QStringLiteral("Save image");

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
    const QVector<FileType> types{{QStringLiteral("CSV files (*.csv)"), {QStringLiteral("csv")}}};
    saveThroughDialog(dataTitle, types, [this](int) -> Writer {
        // Taken now, once, and written without holding anything of the shared state.
        const QByteArray csv = tableAsCsv(table->take());
        return [csv](QFileDevice &file, QString &) { return file.write(csv) == csv.size(); };
    });
}

void MeasurementSave::saveImage()
{
    enum ImageType { Png, Jpeg, Pdf, Svg };
    const QVector<FileType> types{
        {QStringLiteral("PNG images (*.png)"), {QStringLiteral("png")}},
        {QStringLiteral("JPEG images (*.jpg *.jpeg)"),
         {QStringLiteral("jpg"), QStringLiteral("jpeg")}},
        {QStringLiteral("PDF documents (*.pdf)"), {QStringLiteral("pdf")}},
        {QStringLiteral("SVG drawings (*.svg)"), {QStringLiteral("svg")}},
    };
    saveThroughDialog(imageTitle, types, [this](int type) -> Writer {
        return [this, type](QFileDevice &file, QString &reason) {
            switch (type) {
            case Jpeg:
                return writeJpeg(file, reason);
            case Pdf:
                return writePdf(file, reason);
            case Svg:
                return writeSvg(file, reason);
            default:
                return writePng(file, reason);
            }
        };
    });
}

void MeasurementSave::saveThroughDialog(const QString &title, const QVector<FileType> &types,
                                        const std::function<Writer(int type)> &writerFor)
{
    QString proposed;
    for (;;) {
        const Choice choice = askFileName(title, types, proposed);
        if (choice.fileName.isEmpty() || save(title, choice.fileName, writerFor(choice.type)))
            return;
        proposed = choice.fileName;
    }
}

// The dialog proposes a new name (or, after a failure, the name that
// failed), adds the chosen type's extension to a name without one of that
// type's, and asks before replacing a file. The type is the one of the name's
// own extension when it has one the dialog offers, else the chosen filter's.
MeasurementSave::Choice
MeasurementSave::askFileName(const QString &title, const QVector<FileType> &types, QString proposed)
{
    keepFileDialogStateInMemory();
    QStringList filters;
    for (const FileType &type : types)
        filters << type.filter;
    for (;;) {
        QFileDialog dialog(window, title);
        dialog.setObjectName(QStringLiteral("saveDialog"));
        // Qt's own dialog: the same on every desktop, and one that tests can fill in.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // The question is asked below, of the name that is written.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setNameFilters(filters);
        if (proposed.isEmpty()) {
            dialog.setDirectory(fileDialogFolder(lastFolder));
            dialog.selectFile(proposedName(types.first().suffixes.first()));
        } else {
            const QFileInfo again(proposed);
            dialog.setDirectory(again.absolutePath());
            dialog.selectFile(again.fileName());
        }
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return Choice();

        const QFileInfo chosen(dialog.selectedFiles().first());
        lastFolder = chosen.absolutePath();
        Choice choice;
        choice.fileName = chosen.absoluteFilePath();
        const QString suffix = chosen.suffix().toLower();
        const auto named = std::find_if(types.cbegin(), types.cend(), [&](const FileType &type) {
            return type.suffixes.contains(suffix);
        });
        if (named != types.cend() && !chosen.fileName().startsWith(QLatin1Char('.') + suffix)) {
            choice.type = int(named - types.cbegin());
        } else {
            choice.type = std::max(0, int(filters.indexOf(dialog.selectedNameFilter())));
            choice.fileName += QLatin1Char('.') + types[choice.type].suffixes.first();
        }
        if (!QFileInfo::exists(choice.fileName) || confirmReplace(title, choice.fileName))
            return choice;
        proposed = choice.fileName;
    }
}

bool MeasurementSave::confirmReplace(const QString &title, const QString &fileName) const
{
    QMessageBox box(QMessageBox::Question, title,
                    QStringLiteral("%1 already exists.\nDo you want to replace it?")
                        .arg(QDir::toNativeSeparators(fileName)),
                    QMessageBox::Yes | QMessageBox::No, window);
    box.setObjectName(QStringLiteral("replaceQuestion"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

bool MeasurementSave::save(const QString &title, const QString &fileName, const Writer &write) const
{
    const QString reason = writeWholeFile(fileName, write);
    if (reason.isEmpty())
        return true;
    QMessageBox box(
        QMessageBox::Warning, title,
        QStringLiteral("Could not save %1:\n%2").arg(QDir::toNativeSeparators(fileName), reason),
        QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("saveFailed"));
    box.exec();
    return false;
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

// The same picture as the PNG, on white: JPEG holds no transparency.
bool MeasurementSave::writeJpeg(QFileDevice &file, QString &reason) const
{
    const QImage report = plotReportImage(plot);
    QImage flat(report.size(), QImage::Format_RGB32);
    flat.setDevicePixelRatio(report.devicePixelRatio());
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(QPointF(0, 0), report);
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(95);
    if (writer.write(flat))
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

// A drawing the size of the plot (and of the marker results under it, while
// they are shown), one unit to a pixel of the plot, for editing in a drawing
// program. Made in memory and written in one piece, as the PDF is.
bool MeasurementSave::writeSvg(QFileDevice &file, QString &reason) const
{
    QBuffer drawing;
    drawing.open(QIODevice::WriteOnly);
    {
        QWidget *footer = plotFooter(plot);
        const QSize size = plot->size() + QSize(0, footer ? footer->height() : 0);
        QSvgGenerator svg;
        svg.setOutputDevice(&drawing);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(QStringLiteral("Tarvelo"));
        QPainter painter;
        if (!painter.begin(&svg)) {
            reason = QStringLiteral("the plot could not be drawn into the SVG");
            return false;
        }
        picture->paint(painter);
        if (footer)
            footer->render(&painter, QPoint(0, plot->height()));
        painter.end();
    }
    return file.write(drawing.data()) == drawing.size();
}
