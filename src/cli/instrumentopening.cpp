/*
 * Opens the instrument in two stages: a trial load of the library, which tells a failed load from
 * missing functions, and then the connection made by the exchange object itself. The first failure
 * ends the attempt with its own message; on success the caller's exchange object is left
 * connected.
 */
#include "instrumentopening.h"

#include "exchangedata.h"
#include "hidapilibrary.h"

InstrumentOpening openInstrument(ExchangeData &exchange, const QString &library,
                                 const QByteArray &devicePath)
{
    HidapiLibrary check(library);
    if (!check.load())
        return {false,
                QStringLiteral("cannot load the hidapi library: %1").arg(check.errorString())};
    const HidapiEntryPoints entry = check.resolve();
    if (!entry.complete()) {
        return {false, QStringLiteral("%1 is no hidapi library: it lacks hid_open, "
                                      "hid_set_nonblocking, hid_send_feature_report or "
                                      "hid_get_feature_report")
                           .arg(check.fileName())};
    }
    // Required only when a path is given, so a library without this function still serves the
    // default instrument.
    if (!devicePath.isEmpty() && !entry.hidOpenPath) {
        return {
            false,
            QStringLiteral("--device needs hid_open_path, which %1 lacks").arg(check.fileName())};
    }

    LinkTarget target;
    target.library = library;
    target.devicePath = devicePath;
    // Standard output carries the measurement; the loader's message comes
    // back in the error text instead.
    target.echoLoaderMessages = false;
    // The target has to be in place before connectDevice(), which is given no library or path of
    // its own.
    exchange.setLinkTarget(target);
    exchange.connectDevice();
    if (exchange.isConnected())
        return {true, QString()};
    if (devicePath.isEmpty())
        return {false, QStringLiteral("no instrument found (USB 16c0:05df)")};
    return {
        false,
        QStringLiteral("no instrument at %1 (see --list)").arg(QString::fromLocal8Bit(devicePath))};
}
