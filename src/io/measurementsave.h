#ifndef TARVELO_MEASUREMENTSAVE_H
#define TARVELO_MEASUREMENTSAVE_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class MeasurementTableSource;
class PlotPicture;
class QAction;
class QCustomPlot;
class QFileDevice;
class QMainWindow;
class QStackedWidget;
class QToolBar;
class QWidget;

// The measurement saved to a file the person picks: "Save data…" (Ctrl+S on
// the sweep page) writes the table of "Copy data" as CSV, "Save image…" the
// plot as shown as PNG (at the screen's pixel ratio), JPEG, PDF or SVG (both
// drawn, not pixels). Both actions belong to the window, sit in the plot's
// context menu and in the tool bar (shown there on the sweep page only), and
// stay disabled until the first sweep has begun; after STOP they save the
// last sweep.
//
// A file always holds what its name says: an image is written in the format
// of the name's extension; a name with no extension of the chosen kind gets
// the chosen type's extension added, and the question before replacing a
// file is asked for the name that is written. The first dialog of a run
// opens in the documents folder, or the home folder when there is none,
// never in the working directory; later ones in the folder last used.
//
// The file is written through QSaveFile: it appears whole or not at all,
// and a file it replaces stays as it was when the write fails. A failure is
// told in a message box that names the file and the reason; then the dialog
// opens again at that name, so that another place can be picked. Cancel
// writes nothing. The table is taken from the shared state before the
// write, so no lock is held while writing and the worker goes on measuring.
class MeasurementSave : public QObject
{
    Q_OBJECT

public:
    MeasurementSave(QMainWindow *window, QStackedWidget *pages, QWidget *sweepPage,
                    QToolBar *toolBar, QCustomPlot *plot, const MeasurementTableSource *table);

    void sweepStarted();
    // Before the window takes the curves out of the plot.
    void sweepStopped();

private:
    // Writes the file's content to the device; false, with a reason unless
    // the device's own error says it, when it could not.
    using Writer = std::function<bool(QFileDevice &file, QString &reason)>;

    // A kind of file the dialog offers: its filter and its extensions, the
    // first one added to a name without any of them.
    struct FileType
    {
        QString filter;
        QStringList suffixes;
    };
    // The name to write and the type it was chosen as; empty when cancelled.
    struct Choice
    {
        QString fileName;
        int type = 0;
    };

    void showOnSweepPageOnly(QStackedWidget *pages, QWidget *sweepPage);
    void saveData();
    void saveImage();
    // Asks for names until one is written or the person cancels.
    void saveThroughDialog(const QString &title, const QVector<FileType> &types,
                           const std::function<Writer(int type)> &writerFor);
    Choice askFileName(const QString &title, const QVector<FileType> &types, QString proposed);
    bool confirmReplace(const QString &title, const QString &fileName) const;
    bool save(const QString &title, const QString &fileName, const Writer &write) const;
    bool writePng(QFileDevice &file, QString &reason) const;
    bool writeJpeg(QFileDevice &file, QString &reason) const;
    bool writePdf(QFileDevice &file, QString &reason) const;
    bool writeSvg(QFileDevice &file, QString &reason) const;

    QMainWindow *window;
    QCustomPlot *plot;
    const MeasurementTableSource *table;
    PlotPicture *picture;
    QAction *saveDataAction;
    QAction *saveImageAction;
    // The folder of the last file named in either dialog during this run.
    QString lastFolder;
};

#endif // TARVELO_MEASUREMENTSAVE_H
