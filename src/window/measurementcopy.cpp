/*
 * Puts the readings of a sweep, or a picture of the plot, on the clipboard when one of two actions
 * is triggered. Copying data picks the channels, fetches their readings and the frequency points
 * from the shared state, and formats them as text sorted by frequency. The start and stop calls
 * steer that choice: during a sweep the channel flags are read live, afterwards a list saved at
 * the stop is used. The readings themselves are not saved here, so a copy takes whatever the
 * shared state holds at that moment.
 */
#include "measurementcopy.h"

#include "exchangedata.h"
#include "measurementtext.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <qcustomplot.h>

#include <algorithm>
#include <numeric>

MeasurementCopy::MeasurementCopy(QMainWindow *window, QWidget *sweepPage, QCustomPlot *plot,
                                 ExchangeData &exchange, const QStringList &channelNames)
    : QObject(window), plot(plot), exchange(exchange), channelNames(channelNames),
      copyDataAction(
          createAction(window, QStringLiteral("actionCopyData"), QStringLiteral("Copy data"))),
      copyImageAction(
          createAction(window, QStringLiteral("actionCopyImage"), QStringLiteral("Copy image")))
{
    setObjectName(QStringLiteral("measurementCopy"));
    // Ctrl+C copies the data wherever the focus is on the sweep page, unless
    // the focused widget copies text of its own (a spin box). The generator
    // page never sees it.
    copyDataAction->setShortcut(QKeySequence::Copy);
    copyDataAction->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A widget-scoped shortcut works relative to the widgets that hold the action, so being a
    // child of the window is not enough; the page must hold it too.
    sweepPage->addAction(copyDataAction);

    plot->addAction(copyDataAction);
    plot->addAction(copyImageAction);
    // With this policy Qt builds the context menu from the plot's own action list, which is why
    // the data action is added here as well as to the page.
    plot->setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(copyDataAction, &QAction::triggered, this, [this] { copyData(); });
    connect(copyImageAction, &QAction::triggered, this, [this] { copyImage(); });
}

QAction *MeasurementCopy::createAction(QMainWindow *window, const QString &objectName,
                                       const QString &text)
{
    auto *action = new QAction(text, window);
    action->setObjectName(objectName);
    action->setEnabled(false);
    return action;
}

void MeasurementCopy::sweepStarted()
{
    sweeping = true;
    copyDataAction->setEnabled(true);
    copyImageAction->setEnabled(true);
}

void MeasurementCopy::sweepStopped()
{
    // Must run before the flag is cleared: copiedChannels() reads the live channel flags only
    // while sweeping is true, and would otherwise hand back the old list.
    channelsAtStop = copiedChannels();
    sweeping = false;
}

QVector<int> MeasurementCopy::copiedChannels() const
{
    if (!sweeping)
        return channelsAtStop;
    QVector<int> channels;
    for (int ch = 0; ch < ExchangeData::channelCount; ++ch) {
        if (exchange.isChannelEnabled(ch))
            channels << ch;
    }
    return channels;
}

QString MeasurementCopy::table() const
{
    QStringList names;
    QVector<QVector<double>> columns;
    for (const int ch : copiedChannels()) {
        names << channelNames.value(ch);
        columns << exchange.getChannelData(ch);
    }
    return formatTable(exchange.getFreqAxis(), names, columns);
}

QString MeasurementCopy::formatTable(const QVector<double> &frequencies, const QStringList &names,
                                     const QVector<QVector<double>> &columns)
{
    QVector<int> order(frequencies.size());
    std::iota(order.begin(), order.end(), 0);
    // Sorts point indices, not the values, so that one order serves the frequencies and every
    // column. Frequencies 300, 100, 100 give the order 1, 2, 0; the stable sort keeps the two
    // equal points in sweep order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return frequencies[a] < frequencies[b]; });

    const QChar tab(QLatin1Char('\t'));
    const QChar lineEnd(QLatin1Char('\n'));
    QString text = QStringLiteral("Freq Hz");
    for (const QString &name : names)
        text += tab + name;
    text += lineEnd;
    for (const int point : order) {
        // value() yields 0.0 for an index past the end, so a column shorter than the frequencies
        // is filled up with zeros.
        text += readingText(frequencies[point]);
        for (const QVector<double> &column : columns)
            text += tab + readingText(column.value(point));
        text += lineEnd;
    }
    return text;
}

void MeasurementCopy::copyData() const
{
    QGuiApplication::clipboard()->setText(table());
}

// The widget's own picture: what the plot shows now, even after STOP, when
// the curves are gone from the plot but still on the screen.
void MeasurementCopy::copyImage() const
{
    QGuiApplication::clipboard()->setImage(plot->grab().toImage());
}
