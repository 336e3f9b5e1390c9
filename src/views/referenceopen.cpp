/*
 * Adds an action that loads a saved measurement from disk and hands it to ResponseViews as the
 * held reference. Triggering it runs one straight path: pick a file, read a bounded amount, parse
 * it against the channel names, pass the result on. A failure at any step shows a message and
 * returns before the views are touched. The action and this object are children of the main
 * window, which deletes them.
 */
#include "referenceopen.h"

#include "filedialogs.h"
#include "referencefile.h"
#include "responseviews.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMessageBox>
#include <QToolBar>

namespace {
const QString title = QStringLiteral("Open reference");
}

ReferenceOpen::ReferenceOpen(QMainWindow *window, Ui::MainWindow &ui, ResponseViews *views,
                             QToolBar *toolBar)
    : QObject(window), window(window), views(views),
      openAction(new QAction(QStringLiteral("Open reference\u2026"), window)),
      channelNames{ui.checkBoxC1->text(), ui.checkBoxC2->text(), ui.checkBoxC3->text(),
                   ui.checkBoxC4->text()}
{
    setObjectName(QStringLiteral("referenceOpen"));
    openAction->setObjectName(QStringLiteral("actionOpenReference"));
    openAction->setIconText(QStringLiteral("Open ref."));
    openAction->setToolTip(QStringLiteral(
        "Hold a measurement saved by \"Save data\u2026\" as the reference, to compare in dB"));
    // Shows in the context menu because ResponseViews gives the plot the ActionsContextMenu
    // policy.
    ui.widgetCustomPlot->addAction(openAction);
    toolBar->addAction(openAction);
    QWidget *sweepPage = ui.page1;
    // One action serves both menu and tool bar, so hiding it here removes it from both.
    connect(ui.stackedWidget, &QStackedWidget::currentChanged, this,
            [this, sweepPage, stack = ui.stackedWidget] {
                openAction->setVisible(stack->currentWidget() == sweepPage);
            });
    connect(openAction, &QAction::triggered, this, [this] { open(); });
}

void ReferenceOpen::open()
{
    const QString fileName = askFileName();
    if (fileName.isEmpty())
        return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        tell(fileName, file.errorString());
        return;
    }
    // One byte beyond the most a reference file may hold tells a larger one
    // without reading it all.
    const QByteArray content = file.read(ReferenceFile::maxBytes + 1);
    // A failed read also returns bytes, perhaps none, so the error is checked before parsing;
    // otherwise it would be told as a bad table.
    if (file.error() != QFileDevice::NoError) {
        tell(fileName, file.errorString());
        return;
    }
    const ReferenceFile reference =
        readReferenceFile(content, QStringList(std::begin(channelNames), std::end(channelNames)));
    if (!reference.isRead()) {
        tell(fileName, reference.error);
        return;
    }
    // This call clears the old references first, so it must come after every check.
    views->holdReferenceFrom(reference.frequencies, reference.readings);
}

QString ReferenceOpen::askFileName()
{
    keepFileDialogStateInMemory();
    QFileDialog dialog(window, title);
    dialog.setObjectName(QStringLiteral("openDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {QStringLiteral("Measurements (*.csv *.tsv *.txt)"), QStringLiteral("All files (*)")});
    dialog.setDirectory(fileDialogFolder(lastFolder));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QFileInfo chosen(dialog.selectedFiles().first());
    // Set before the file is read, so a file that then fails still moves the folder; a cancelled
    // dialog leaves it alone.
    lastFolder = chosen.absolutePath();
    return chosen.absoluteFilePath();
}

void ReferenceOpen::tell(const QString &fileName, const QString &problem) const
{
    // Both texts go into one arg call: chained calls would replace the "%2" in a file named
    // "a%2.csv".
    QMessageBox box(QMessageBox::Warning, title,
                    QStringLiteral("Could not open %1 as a reference:\n%2")
                        .arg(QDir::toNativeSeparators(fileName), problem),
                    QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("openFailed"));
    box.exec();
}
