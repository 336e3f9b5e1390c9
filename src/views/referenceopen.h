#ifndef TARVELO_REFERENCEOPEN_H
#define TARVELO_REFERENCEOPEN_H

#include <QObject>
#include <QString>

class QAction;
class QMainWindow;
class QToolBar;
class ResponseViews;

namespace Ui {
class MainWindow;
}

// "Open reference…": a measurement saved by "Save data…" (or the table of
// "Copy data" saved as text) held again as the reference of the channels it
// names, to compare today's curves with it in dB. The action sits in the
// plot's menu and on a tool bar of the sweep page, enabled whether or not a
// sweep has run.
//
// The program reads a file only when the person picks it in this dialog. A
// file that cannot be read, or is no such table, is told in a message box
// that names the file and the line; the references held stay as they were.
class ReferenceOpen : public QObject
{
    Q_OBJECT

public:
    // The action joins the tool bar given, on the sweep page.
    ReferenceOpen(QMainWindow *window, Ui::MainWindow &ui, ResponseViews *views, QToolBar *toolBar);

private:
    void open();
    QString askFileName();
    void tell(const QString &fileName, const QString &problem) const;

    QMainWindow *window;
    ResponseViews *views;
    QAction *openAction;
    QString channelNames[4];
    // The folder of the last file picked in this run.
    QString lastFolder;
};

#endif // TARVELO_REFERENCEOPEN_H
