/*
 * Shows the markers of each channel as a grid of labels below the plot. showRows() turns every row
 * into texts and passes them to setCell(), which gets its label from cell(), where labels are made
 * on first use. Labels are kept and hidden when a later call needs fewer, so the functions that
 * return texts go by rowsShown and columnsShown and not by the labels that exist.
 */
#include "markertable.h"

#include "responsetext.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

using namespace ResponseMaths;

namespace {

// Each cell holds up to two lines, so that a row stays narrow enough to
// stand under the plot at the window's usual size.
const QStringList peakHeader{QStringLiteral("Peak kHz"), QStringLiteral("\u22123 dB kHz"),
                             QStringLiteral("BW kHz")};
const QStringList minimumHeader{QStringLiteral("Min kHz"), QStringLiteral("Depth")};
const QChar lineBreak(QLatin1Char('\n'));
// A little smaller than the window's other texts.
constexpr double fontScale = 0.9;
const QColor headerColour(96, 96, 96);

// "650.350", as the readout writes kHz, without the unit.
QString kilohertz(double hz)
{
    return std::isfinite(hz) ? QString::number(hz / 1000.0, 'f', 3) : noReadingText();
}

// Fills the columns of a marker the channel does not have, so that the cells after them stay under
// their own headings.
QStringList dashes(int count)
{
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << noReadingText();
    return texts;
}

QString edge(const BandEdge &edge)
{
    return edge.inSweep ? kilohertz(edge.frequency) : QStringLiteral("beyond");
}

} // namespace

MarkerTable::MarkerTable(QWidget *parent) : QFrame(parent), grid(new QGridLayout(this))
{
    setObjectName(QStringLiteral("markerTable"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, Qt::white);
    setPalette(ground);
    setToolTip(QStringLiteral("Peak (P1..P4) and minimum (M1..M4) markers of each channel"));
    QFont smaller = font();
    // A font sized in pixels reports a point size of -1; it is left as it is.
    if (smaller.pointSizeF() > 0.0)
        smaller.setPointSizeF(smaller.pointSizeF() * fontScale);
    setFont(smaller);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    // As tall as its rows, never stretched.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hide();
}

// The peak's frequency over its value; the band's edges, one over the other;
// the bandwidth over Q.
QStringList MarkerTable::peakCells(const PeakMarker &peak, const QString &value)
{
    QStringList texts{kilohertz(peak.frequency) + lineBreak + value};
    // Each way out returns three texts, one per entry of peakHeader. A shorter list would shift
    // the minimum's cells to the left.
    if (!peak.hasBand)
        return texts << noReadingText() << noReadingText();
    texts << edge(peak.lower) + QStringLiteral(" \u2013") + lineBreak + edge(peak.upper);
    if (!peak.hasBandwidth())
        return texts << noReadingText();
    return texts << kilohertz(peak.bandwidth()) + lineBreak + QStringLiteral("Q ") +
                        QString::number(peak.q(), 'f', 2);
}

// The minimum's frequency over its value, and its depth.
QStringList MarkerTable::minimumCells(const MinimumMarker &minimum, const QString &value)
{
    return {kilohertz(minimum.frequency) + lineBreak + value, decibelText(minimum.depth)};
}

QLabel *MarkerTable::cell(int row, int column)
{
    while (cells.size() <= row)
        cells.append(QVector<QLabel *>());
    // Taken after the rows have been added, because appending to `cells` can move its elements and
    // leave an earlier reference dangling.
    QVector<QLabel *> &line = cells[row];
    while (line.size() <= column) {
        auto *label = new QLabel(this);
        // Numbers line up on the right, names on the left.
        label->setAlignment((line.isEmpty() ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        // The label is not in `line` yet, so the size is its own column. Filling every gap up to
        // the wanted column keeps index and grid column equal.
        grid->addWidget(label, row, line.size());
        line.append(label);
    }
    return line[column];
}

void MarkerTable::setCell(int row, int column, const QString &text, const QColor &colour)
{
    QLabel *label = cell(row, column);
    // Only what changed: a new text lays the table out again.
    if (label->text() != text)
        label->setText(text);
    QPalette palette = label->palette();
    if (palette.color(QPalette::WindowText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        label->setPalette(palette);
    }
    // The label may have been hidden by an earlier call that used fewer rows or columns.
    label->setVisible(true);
}

void MarkerTable::showRows(bool peaks, bool minima, const QVector<Row> &rows)
{
    // The counts keep their old values here; rowCount() gives 0 because the table is hidden.
    if (!peaks && !minima) {
        hide();
        return;
    }
    QStringList header{QString()};
    if (peaks)
        header << peakHeader;
    if (minima)
        header << minimumHeader;
    for (int column = 0; column < header.size(); ++column)
        setCell(0, column, header[column], headerColour);
    for (int row = 0; row < rows.size(); ++row) {
        const Row &line = rows[row];
        QStringList texts{line.channel};
        if (peaks) {
            texts << (line.hasPeak ? peakCells(line.peak, line.peakValue)
                                   : dashes(peakHeader.size()));
        }
        if (minima) {
            texts << (line.hasMinimum ? minimumCells(line.minimum, line.minimumValue)
                                      : dashes(minimumHeader.size()));
        }
        for (int column = 0; column < texts.size(); ++column)
            setCell(row + 1, column, texts[column], line.colour);
    }
    // Cells of rows and columns no longer in use go.
    for (int row = 0; row < cells.size(); ++row) {
        // Grid row 0 is the header, so channel rows are 1 to rows.size(). With three channels and
        // both kinds of marker, rows 0 to 3 keep 1 + 3 + 2 = 6 columns and row 4 keeps none.
        const int used = row == 0 || row <= rows.size() ? header.size() : 0;
        for (int column = used; column < cells[row].size(); ++column)
            cells[row][column]->setVisible(false);
    }
    rowsShown = rows.size();
    columnsShown = header.size();
    show();
}

QStringList MarkerTable::textsOf(int row) const
{
    QStringList texts;
    // `row` counts grid rows, header included. Stopping at columnsShown leaves out hidden labels,
    // which still hold their old texts.
    for (int column = 0; column < columnsShown && row < cells.size(); ++column) {
        const QLabel *label = cells[row].value(column);
        texts << (label ? label->text() : QString());
    }
    return texts;
}

QStringList MarkerTable::header() const
{
    // Drops the empty corner cell above the channel names.
    return textsOf(0).mid(1);
}

int MarkerTable::rowCount() const
{
    // isHidden() and not isVisible(), which would also be false while the parent window is not on
    // screen.
    return isHidden() ? 0 : rowsShown;
}

QStringList MarkerTable::rowTexts(int row) const
{
    // Here row 0 is the first channel, one below the header, and its first text is the channel's
    // name. A row out of range gives an empty list.
    return row >= 0 && row < rowCount() ? textsOf(row + 1) : QStringList();
}

MarkerTable *installMarkerTable(QFormLayout *form, QWidget *plot)
{
    // Stays -1 when the plot is not in the form; the table is then returned without a place in any
    // layout.
    int row = -1;
    QFormLayout::ItemRole role = QFormLayout::FieldRole;
    form->getWidgetPosition(plot, &row, &role);
    auto *table = new MarkerTable(plot->parentWidget());
    if (row < 0)
        return table;
    // The plot has to leave its cell before a layout can take that cell. In the new column the
    // plot has stretch 1 and the table 0, so extra height goes to the plot.
    form->removeWidget(plot);
    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("plotColumn"));
    column->setSpacing(form->verticalSpacing());
    column->addWidget(plot, 1);
    column->addWidget(table, 0);
    form->setLayout(row, role, column);
    return table;
}
