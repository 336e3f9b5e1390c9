#ifndef TARVELO_MARKERTABLE_H
#define TARVELO_MARKERTABLE_H

#include "responsemaths.h"

#include <QColor>
#include <QFrame>
#include <QStringList>
#include <QVector>

class QFormLayout;
class QGridLayout;
class QLabel;

// The numbers of the peak and minimum markers, under the plot while markers
// are on: one row per marked channel, in the channel's colour. The peak's
// cells are its frequency over its value as the curve shows it, the −3 dB
// band's edges, and the bandwidth over Q; the minimum's are its frequency
// over its value, and its depth. Frequencies are in kHz, written as the
// readout writes them.
//
// Every cell is a label as wide as its text: the table asks the window for
// the room its numbers need, so that none is ever cut, at any size.
class MarkerTable : public QFrame
{
    Q_OBJECT

public:
    struct Row
    {
        QString channel;
        QColor colour;
        bool hasPeak = false;
        ResponseMaths::PeakMarker peak;
        QString peakValue; // as the curve shows it
        bool hasMinimum = false;
        ResponseMaths::MinimumMarker minimum;
        QString minimumValue;
    };

    explicit MarkerTable(QWidget *parent);

    // Shows the columns of the kinds of marker on, and one row per channel;
    // hidden when neither kind is on.
    void showRows(bool peaks, bool minima, const QVector<Row> &rows);

    // What the table shows: the header, then each row's cells.
    QStringList header() const;
    int rowCount() const;
    QStringList rowTexts(int row) const;

    // The texts of a row's cells.
    static QStringList peakCells(const ResponseMaths::PeakMarker &peak, const QString &value);
    static QStringList minimumCells(const ResponseMaths::MinimumMarker &minimum,
                                    const QString &value);

private:
    QLabel *cell(int row, int column);
    void setCell(int row, int column, const QString &text, const QColor &colour);
    QStringList textsOf(int row) const;

    QGridLayout *grid;
    QVector<QVector<QLabel *>> cells; // [row][column]; row 0 is the header
    int rowsShown = 0;
    int columnsShown = 0;
};

// Makes the table and places it under the plot, in the plot's place in the
// form: a column of the plot (taking all the height it can) and the table.
MarkerTable *installMarkerTable(QFormLayout *form, QWidget *plot);

#endif // TARVELO_MARKERTABLE_H
