#ifndef TARVELO_PLOTREADOUTTESTHELPERS_H
#define TARVELO_PLOTREADOUTTESTHELPERS_H

// Helpers of the tests of the plot's readout and of the copy actions: one
// window sweeping against a quiet simulator, the pointer moved over the plot
// as the windowing system would move it, and the cursor's items read back
// from the plot.

#include "plotcursor.h"
#include "sweepwindowtesthelpers.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStringList>
#include <qcustomplot.h>

namespace PlotReadoutTest {

const QString cursorLayer = PlotCursor::layerName();

// Opens the window against a simulator without transfer time or noise, and
// brings the instrument up: the readings are then exactly its circuits'.
inline bool openWithQuietInstrument(const SimClient &sim, SweepWindowTest::WindowFixture &fixture)
{
    sim.reset();
    sim.setTransferMicroseconds(0);
    sim.setNoise(0, 1);
    return fixture.open() && SweepWindowTest::tickUntilReady(*fixture.inspect);
}

inline void setSweepRange(const MainWindowInspector &inspect, int start, int stop)
{
    inspect.ui().spinBoxFreqStart->setValue(start);
    inspect.ui().spinBoxFreqStop->setValue(stop);
}

// The sweep page as each test begins: shown, no sweep, the default range, all
// four channels ticked, the given Speed Update.
inline void resetSweepPage(const MainWindowInspector &inspect, int speedUpdate)
{
    Ui::MainWindow &ui = inspect.ui();
    if (ui.pushButton->isChecked())
        SweepWindowTest::clickStartStop(inspect);
    ui.actionTarvelo->hover();
    setSweepRange(inspect, 300000, 1000000);
    ui.horizontalSlider_SpeedDiff->setValue(speedUpdate);
    for (QCheckBox *box : {ui.checkBoxC1, ui.checkBoxC2, ui.checkBoxC3, ui.checkBoxC4})
        box->setChecked(true);
}

// A mouse event as the plot gets it from the windowing system. (QTest's
// mouseMove only moves the cursor, which sends no move event to a widget
// under the offscreen platform.)
inline void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &position,
                      Qt::MouseButton button = Qt::NoButton,
                      Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void movePointer(QCustomPlot *plot, const QPoint &position)
{
    sendMouse(plot, QEvent::MouseMove, position);
}

inline void pointerLeaves(QWidget *widget)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// Where the pointer stands over the given frequency, halfway up the axis rect.
inline QPoint pointAt(QCustomPlot *plot, double hz)
{
    return QPoint(qRound(plot->xAxis->coordToPixel(hz)), plot->axisRect()->rect().center().y());
}

// The text items of the cursor's layer, top to bottom as they are created.
// None before the pointer first came over the curves: the layer is made then.
inline QList<QCPItemText *> readoutTexts(QCustomPlot *plot)
{
    QList<QCPItemText *> texts;
    const QCPLayer *layer = plot->layer(cursorLayer);
    if (!layer)
        return texts;
    for (QCPLayerable *child : layer->children()) {
        if (auto *text = qobject_cast<QCPItemText *>(child))
            texts << text;
    }
    return texts;
}

// What the readout shows, line by line; empty when it is hidden.
inline QStringList readoutLines(QCustomPlot *plot)
{
    QStringList lines;
    for (const QCPItemText *text : readoutTexts(plot)) {
        if (text->visible())
            lines << text->text();
    }
    return lines;
}

inline QCPItemStraightLine *cursorLine(QCustomPlot *plot)
{
    const QCPLayer *layer = plot->layer(cursorLayer);
    if (!layer)
        return nullptr;
    for (QCPLayerable *child : layer->children()) {
        if (auto *line = qobject_cast<QCPItemStraightLine *>(child))
            return line;
    }
    return nullptr;
}

} // namespace PlotReadoutTest

#endif // TARVELO_PLOTREADOUTTESTHELPERS_H
