/*
 * Enumerates the instrument's USB IDs through a hidapi library loaded at run time and copies the
 * result into Qt values. Loading, resolving and enumerating must follow in that order, and either
 * of the first two can end the listing early with its own outcome.
 */
#include "instrumentlist.h"

#include "hidapilibrary.h"

namespace {

constexpr unsigned short instrumentVendorId = 0x16C0;
constexpr unsigned short instrumentProductId = 0x05DF;

QString textOf(const wchar_t *text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

} // namespace

InstrumentListing listInstruments(const QString &libraryName)
{
    InstrumentListing listing;
    HidapiLibrary library(libraryName);
    if (!library.load()) {
        listing.outcome = InstrumentListing::LibraryMissing;
        listing.error = library.errorString();
        return listing;
    }
    const HidapiEntryPoints entry = library.resolve();
    if (!entry.canEnumerate()) {
        listing.outcome = InstrumentListing::CannotEnumerate;
        return listing;
    }
    // Null, which hidapi returns for no device as for a failure, skips the loop and leaves an
    // empty list.
    hid_device_info *const devices = entry.hidEnumerate(instrumentVendorId, instrumentProductId);
    for (const hid_device_info *device = devices; device; device = device->next) {
        // A library may list more than it was asked for.
        if (device->vendor_id != instrumentVendorId || device->product_id != instrumentProductId)
            continue;
        // The strings belong to the enumeration, so they are copied before it is freed.
        listing.instruments << InstrumentInfo{QByteArray(device->path ? device->path : ""),
                                              textOf(device->serial_number),
                                              textOf(device->product_string)};
    }
    if (devices)
        entry.hidFreeEnumeration(devices);
    return listing;
}
