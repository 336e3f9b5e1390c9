#ifndef TARVELO_INSTRUMENTACTIONS_H
#define TARVELO_INSTRUMENTACTIONS_H

#include <QByteArray>
#include <QString>

// The two short actions of tarvelo-sweep besides a sweep. Both write their
// messages to standard error and return the program's exit code.

// --list: one line per instrument on standard output, its path, serial
// number and product name separated by tabs. Exit 3 when the library
// cannot list (it lacks hid_enumerate) or finds no instrument.
int listInstrumentsAction(const QString &library);

// --generator: sets the instrument's generator to `hz` with one generator
// setting, as the worker sends it, and exits. Exit 4 when the instrument
// refuses the setting.
int setGeneratorAction(const QString &library, const QByteArray &devicePath, int hz);

#endif // TARVELO_INSTRUMENTACTIONS_H
