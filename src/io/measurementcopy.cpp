#include "measurementcopy.h"
#include "windowaction.h"

#include "measurementtable.h"
#include "plotreport.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <qcustomplot.h>

MeasurementCopy::MeasurementCopy(QMainWindow *window, QWidget *sweepPage, QCustomPlot *plot,
                                 const MeasurementTableSource *table)
    : QObject(window), plot(plot), table(table),
      copyDataAction(
          measurementAction(window, QStringLiteral("actionCopyData"), QStringLiteral("Copy data"))),
      copyImageAction(measurementAction(window, QStringLiteral("actionCopyImage"),
                                        QStringLiteral("Copy image")))
{
    setObjectName(QStringLiteral("measurementCopy"));
    // Ctrl+C copies the data wherever the focus is on the sweep page, unless
    // the focused widget copies text of its own (a spin box). The generator
    // page never sees it.
    copyDataAction->setShortcut(QKeySequence::Copy);
    copyDataAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    sweepPage->addAction(copyDataAction);

    plot->addAction(copyDataAction);
    plot->addAction(copyImageAction);
    plot->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(copyDataAction, &QAction::triggered, this, [this] { copyData(); });
    connect(copyImageAction, &QAction::triggered, this, [this] { copyImage(); });
}

void MeasurementCopy::sweepStarted()
{
    copyDataAction->setEnabled(true);
    copyImageAction->setEnabled(true);
}

void MeasurementCopy::copyData() const
{
    QGuiApplication::clipboard()->setText(tableAsTabSeparated(table->take()));
}

// The widget's own picture: what the plot shows now, with the marker
// results under it while they are shown.
void MeasurementCopy::copyImage() const
{
    QGuiApplication::clipboard()->setImage(plotReportImage(plot));
}
