#ifndef TARVELO_RESPONSEVIEWS_H
#define TARVELO_RESPONSEVIEWS_H

#include "responsemaths.h"

#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>
#include <qcustomplot.h>

class ExchangeData;
class KeptSweep;
class MarkerTable;
class QAction;
class QCPAbstractPlottable;
class QCPAxisTicker;
class QCPCurve;
class QCustomPlot;
class QMainWindow;
class MeasurementTableSource;
class ResponseMarkers;

namespace Ui {
class MainWindow;
}

// How the response is read: in dB (against a held reference or against each
// curve's own peak), on a logarithmic frequency axis, with peak and minimum
// markers. Six actions of the window switch them, offered in the plot's
// context menu and on the tool bar (hidden on the generator page).
//
// The graphs hold the readings as the refresh tick writes them; the views
// then rewrite their values in place as shown (dB, or a gap where a point
// has no place on the axis), keeping the readings aside so that a view can be
// switched off again. Only points measured since START count: the markers
// and the dB scale are taken from them alone, and the readout shows "—" for
// the others.
//
// From STOP to the next START the last sweep stays on the plot as the kept
// sweep (KeptSweep), and every view works on it as on the running sweep.
//
// Nothing is kept between runs of the program.
class ResponseViews : public QObject
{
    Q_OBJECT

public:
    ResponseViews(QMainWindow *window, Ui::MainWindow &ui, ExchangeData &exchange);

    // START has just set up the four graphs and the axes.
    void sweepPlotSetUp();
    // A refresh tick begins, before it takes the readings.
    void refreshBegins();
    // The refresh tick has written the enabled channels' readings into
    // their graphs and is about to rescale and redraw.
    void curvesRefreshed();
    // STOP has just taken the four graphs out of the plot: the sweep's
    // readings, which stay in the shared state, are kept on it instead.
    void sweepPlotCleared();

    // Holds the readings as the channels' references, in place of any held
    // now, drawn and used exactly as those "Hold as reference" holds:
    // `readings` has one vector per channel, as long as `frequencies`
    // (rising), or an empty one for a channel without a reference. Returns
    // the number of channels held.
    int holdReferenceFrom(const QVector<double> &frequencies,
                          const QVector<QVector<double>> &readings);

    bool inDecibels() const;
    // The text the readout shows for a graph's point, as the view shows it.
    QString readoutText(int channel, int graphPoint, double shownValue) const;

private:
    struct Reference
    {
        QVector<double> frequencies; // rising
        QVector<double> readings;    // NaN where the sweep had not measured
        QCPCurve *curve = nullptr;
    };

    QAction *createAction(QMainWindow *window, const char *objectName, const QString &text,
                          const QString &toolTip, bool checkable);
    void offerActions(Ui::MainWindow &ui);
    void sweepToggled(bool sweeping);

    void holdReference();
    void addReference(int channel, const QVector<double> &frequencies,
                      const QVector<double> &readings);
    void referencesChanged();
    void clearReference();
    void decibelsToggled(bool on);
    void logFrequencyToggled(bool on);
    void markersToggled();

    QCPAbstractPlottable *curveOf(int channel) const;
    bool showsChannel(int channel) const;
    void connectCursor();
    bool takeCurve(int channel);
    void invalidateShown();
    const QVector<double> &shownFor(int channel);
    bool isMeasured(int channel, int graphPoint) const;
    QVector<double> measuredReadings(int channel) const;
    QVector<double> referenceFor(int channel) const;
    QVector<double> shownValues(int channel) const;
    void showCurve(int channel);
    void showAllCurves();
    void showReferences();
    void updateMarkers();
    void setDecibelAxis();
    void fitDecibelAxisWhenCut();
    void setTableView();
    QVector<double> tableDecibels(int channel, QVector<double> frequencies,
                                  QVector<double> readings) const;
    void redraw();

    QCustomPlot *plot;
    ExchangeData &exchange;
    QStringList channelNames;

    QAction *holdAction;
    QAction *clearAction;
    QAction *decibelsAction;
    QAction *logAction;
    QAction *peakAction;
    QAction *minimumAction;

    bool sweeping = false;
    bool risingSweep = true; // graph point i is sweep point i; else the reverse
    ResponseMaths::SweepCoverage coverage;
    // What each channel's graph holds as written by the sweep (graph order).
    QVector<double> keys[4];
    QVector<double> readings[4];
    // The values as shown, worked out again only when the readings, the
    // measured points or a view have changed: a tick of a sweep that holds
    // still costs two passes over each curve.
    QVector<double> shown[4];
    bool shownValid[4] = {false, false, false, false};
    bool markersStale = true;
    int lastLaps = -1;
    int lastProgress = -1;
    bool lastFinished = false;
    bool channelMeasured[4] = {false, false, false, false};
    Reference references[4];
    bool referenceHeld = false;

    QString readingLabel;  // the value axis's own label
    QCPRange readingRange; // and range, while dB is shown
    QSharedPointer<QCPAxisTicker> linearTicker;
    QSharedPointer<QCPAxisTicker> logTicker;
    ResponseMarkers *markers = nullptr;      // made when first needed
    MarkerTable *markerTable = nullptr;      // under the plot, while markers are on
    KeptSweep *kept = nullptr;               // the last sweep, from STOP to START
    MeasurementTableSource *table = nullptr; // what "Copy data" copies
};

#endif // TARVELO_RESPONSEVIEWS_H
