/*
 * Offers one action in the plot's actions and on the tool bar, and sends both it and a left
 * double-click on the plot to fit(), which has PlotFit adjust the axes.
 */
#include "fittocurves.h"

#include "plotfit.h"
#include "ui_mainwindow.h"

#include <QAction>
#include <QMainWindow>
#include <QMouseEvent>

FitToCurves::FitToCurves(QMainWindow *window, Ui::MainWindow &ui)
    : QObject(window), plot(ui.widgetCustomPlot),
      fitAction(new QAction(QStringLiteral("Fit to curves"), window))
{
    setObjectName(QStringLiteral("fitToCurves"));
    fitAction->setObjectName(QStringLiteral("actionFitAxes"));
    fitAction->setIconText(QStringLiteral("Fit"));
    fitAction->setToolTip(QStringLiteral(
        "Fit both axes to every curve shown, references included (or double-click the plot)"));
    plot->addAction(fitAction);
    ui.mainToolBar->addAction(fitAction);
    QWidget *sweepPage = ui.page1;
    connect(ui.stackedWidget, &QStackedWidget::currentChanged, this,
            [this, sweepPage, stack = ui.stackedWidget] {
                fitAction->setVisible(stack->currentWidget() == sweepPage);
            });
    connect(fitAction, &QAction::triggered, this, [this] { fit(); });
    connect(plot, &QCustomPlot::mouseDoubleClick, this, [this](QMouseEvent *event) {
        if (event->button() == Qt::LeftButton)
            fit();
    });
}

void FitToCurves::fit()
{
    // Both results are stored before they are tested. Calling the functions inside the || would
    // skip the value axis whenever the frequency axis had been fitted. The plot is redrawn only if
    // one of them returned true.
    const bool frequencies = PlotFit::fitFrequencyAxis(*plot);
    const bool values = PlotFit::fitValueAxis(*plot);
    if (frequencies || values)
        plot->replot(QCustomPlot::rpImmediateRefresh);
}
