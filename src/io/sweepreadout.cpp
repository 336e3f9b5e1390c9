/*
 * Builds the cursor, table, copy and save objects, then ties them to the START/STOP button. Copy
 * and save read the same table object. One lambda on the button's toggled signal passes each
 * change on, to the table before the two that use it.
 */
#include "sweepreadout.h"

#include "exchangedata.h"
#include "measurementcopy.h"
#include "measurementsave.h"
#include "measurementtable.h"
#include "plotcursor.h"
#include "ui_mainwindow.h"

void installSweepReadout(QMainWindow *window, Ui::MainWindow &ui, ExchangeData &exchange)
{
    const QStringList channelNames{ui.checkBoxC1->text(), ui.checkBoxC2->text(),
                                   ui.checkBoxC3->text(), ui.checkBoxC4->text()};
    // The enabled state is asked for at each call, not copied, so exchange must outlive the
    // cursor.
    auto *cursor = new PlotCursor(ui.widgetCustomPlot, channelNames,
                                  [&exchange](int ch) { return exchange.isChannelEnabled(ch); });
    auto *table = new MeasurementTableSource(exchange, channelNames, window);
    auto *copy = new MeasurementCopy(window, ui.page1, ui.widgetCustomPlot, table);
    auto *save = new MeasurementSave(window, ui.stackedWidget, ui.page1, ui.mainToolBar,
                                     ui.widgetCustomPlot, table);

    // The button toggles before its click runs START or STOP: at STOP the
    // curves are still there, and the channels are still those of the sweep.
    QObject::connect(ui.pushButton, &QPushButton::toggled, copy,
                     [cursor, table, copy, save](bool sweeping) {
                         if (sweeping) {
                             table->sweepStarted();
                             copy->sweepStarted();
                             save->sweepStarted();
                         } else {
                             cursor->hide();
                             table->sweepStopped();
                             // Copy gets no call at STOP: its actions stay enabled for the last
                             // sweep.
                             save->sweepStopped();
                         }
                     });
}
