#ifndef TARVELO_WHOLEFILE_H
#define TARVELO_WHOLEFILE_H

#include <QString>

#include <functional>

class QFileDevice;

// Writes a file whole or not at all, through QSaveFile: the content goes to
// a temporary file beside it, which takes the file's place only once every
// byte has been written; on failure the temporary file is removed and a
// file of that name stays as it was. "Save data…", "Save image…" and the
// command line write their files through it.
//
// `write` writes the content to the device and returns false, with a reason
// unless the device's own error says it, when it could not. Returns why the
// file could not be written; empty when it was.
using WholeFileWriter = std::function<bool(QFileDevice &file, QString &reason)>;
QString writeWholeFile(const QString &fileName, const WholeFileWriter &write);

#endif // TARVELO_WHOLEFILE_H
