/*
 * Lists the attached instruments or sets the generator of one, and turns each outcome into an exit
 * code. Listing prints what the enumeration returned; setting opens the instrument through a local
 * exchange object and sends one feature report over that object's link.
 */
#include "instrumentactions.h"

#include "exchangedata.h"
#include "instrumentlist.h"
#include "instrumentopening.h"
#include "reportformat.h"

#include <cstdio>

namespace {

constexpr int done = 0;
// Also covers a library that cannot be loaded or used, since no instrument can be reached then
// either.
constexpr int noInstrument = 3;
constexpr int instrumentFailed = 4;

void printError(const QString &message)
{
    std::fprintf(stderr, "tarvelo-sweep: %s\n", qPrintable(message));
}

} // namespace

int listInstrumentsAction(const QString &library)
{
    const InstrumentListing listing = listInstruments(library);
    switch (listing.outcome) {
    case InstrumentListing::LibraryMissing:
        printError(QStringLiteral("cannot load the hidapi library: %1").arg(listing.error));
        return noInstrument;
    case InstrumentListing::CannotEnumerate:
        printError(QStringLiteral("--list needs hid_enumerate and hid_free_enumeration, which %1 "
                                  "lacks")
                       .arg(library));
        return noInstrument;
    case InstrumentListing::Listed:
        break;
    }
    // A listing that worked but is empty still counts as a failure, so a script can branch on the
    // exit code alone.
    if (listing.instruments.isEmpty()) {
        printError(QStringLiteral("no instrument found (USB 16c0:05df)"));
        return noInstrument;
    }
    for (const InstrumentInfo &instrument : listing.instruments) {
        std::printf("%s\t%s\t%s\n", instrument.path.constData(), qPrintable(instrument.serial),
                    qPrintable(instrument.product));
    }
    std::fflush(stdout);
    return done;
}

// One generator setting, built by the report format and sent through the
// link as the worker's generator pass sends it, without the pass's
// one-second wait: no worker runs, so the report is this function's own.
int setGeneratorAction(const QString &library, const QByteArray &devicePath, int hz)
{
    // The link used below is obtained from this object, so it stays in scope until the report is
    // sent.
    ExchangeData exchange;
    const InstrumentOpening opening = openInstrument(exchange, library, devicePath);
    if (!opening.opened) {
        printError(opening.error);
        return noInstrument;
    }
    const HidLink *link = exchange.getHidLink();
    ReportFormat::Report report = {};
    ReportFormat::buildGeneratorSetting(report, hz);
    // In hidapi the first byte of a feature report is its report number, 0 for a device without
    // numbered reports.
    report[0] = 0;
    if (link->hidSendFeatureReport(link->device, report, ReportFormat::reportSize) == -1) {
        printError(QStringLiteral("the instrument refused the generator setting"));
        return instrumentFailed;
    }
    return done;
}
