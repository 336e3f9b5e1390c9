#ifndef TARVELO_INSTRUMENTLIST_H
#define TARVELO_INSTRUMENTLIST_H

#include <QByteArray>
#include <QString>
#include <QVector>

// The instruments (USB IDs 16c0:05df) that a hidapi library finds, as its
// hid_enumerate lists them. A measurement needs none of this: it is for
// picking one of several instruments by its path (LinkTarget::devicePath).
struct InstrumentInfo
{
    QByteArray path; // what hid_open_path takes
    QString serial;
    QString product;
};

struct InstrumentListing
{
    enum Outcome {
        Listed,          // `instruments` holds what was found, maybe nothing
        LibraryMissing,  // the library could not be loaded; `error` says why
        CannotEnumerate, // it lacks hid_enumerate or hid_free_enumeration
    };
    Outcome outcome = Listed;
    QString error;
    QVector<InstrumentInfo> instruments;
};

// Loads the library (a name as HidapiLibrary takes it) and lists the
// instruments it finds.
InstrumentListing listInstruments(const QString &library);

#endif // TARVELO_INSTRUMENTLIST_H
