#ifndef TARVELO_LINKTARGET_H
#define TARVELO_LINKTARGET_H

#include <QByteArray>
#include <QString>

// Where the link finds hidapi and which instrument it opens. The defaults
// are the window's: "hidapi" in the working directory, the first instrument
// with the instrument's USB IDs, and the loader's message on standard output
// at every failed load.
struct LinkTarget
{
    // Empty for the working directory's hidapi; otherwise a file path or a
    // soname (see HidapiLibrary).
    QString library;
    // Empty for the first instrument (hid_open); otherwise the path hidapi
    // gives the instrument (hid_open_path), which the library must then have.
    QByteArray devicePath;
    bool echoLoaderMessages = true;
};

#endif // TARVELO_LINKTARGET_H
