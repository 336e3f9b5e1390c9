#ifndef TARVELO_FILEDIALOGS_H
#define TARVELO_FILEDIALOGS_H

// What the program's file dialogs ("Save data…", "Save image…", "Open
// reference…") share: where they start and where they keep their state.

#include <QString>

// Qt's file dialog keeps its sidebar, history and last folder in the user's
// "QtProject" settings: it reads them when it opens and writes them when it
// closes. Tarvelo stores nothing between runs and writes only the files a
// person names, so the user's settings are pointed, once, at a place where
// no file can be made: the dialog starts fresh every run and leaves nothing
// behind. Call before a dialog is made.
void keepFileDialogStateInMemory();

// The folder a dialog opens in: the one last used in this run when there is
// one, else the documents folder, else the home folder; never the folder
// the program was started in.
QString fileDialogFolder(const QString &lastFolder);

#endif // TARVELO_FILEDIALOGS_H
