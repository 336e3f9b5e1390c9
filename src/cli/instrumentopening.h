#ifndef TARVELO_INSTRUMENTOPENING_H
#define TARVELO_INSTRUMENTOPENING_H

#include <QByteArray>
#include <QString>

class ExchangeData;

// Opens the instrument for tarvelo-sweep through the shared state's own
// link (ExchangeData::connectDevice), after checking the library first so
// that a failure says what is missing: the library, one of its functions,
// or the instrument.
struct InstrumentOpening
{
    bool opened = false;
    QString error; // when not opened
};

InstrumentOpening openInstrument(ExchangeData &exchange, const QString &library,
                                 const QByteArray &devicePath);

#endif // TARVELO_INSTRUMENTOPENING_H
