// The link to the instrument: loading hidapi from the working directory and
// opening the device (ExchangeData::connectDevice).

#include "exchangedata.h"

#include "fieldlocker.h"

#include <QDir>
#include <QLibrary>
#include <QTextStream>

#include <clocale>
#include <cstdio>

namespace {

constexpr unsigned short instrumentVendorId = 0x16C0;
constexpr unsigned short instrumentProductId = 0x05DF;
// More failed transfers than this since the last good readings drop the device.
constexpr int failLimit = 10;

// The four hidapi entry points as one attempt resolved them.
struct EntryPoints
{
    HidOpenFn hidOpen = nullptr;
    HidSetNonblockingFn hidSetNonblocking = nullptr;
    HidSendFeatureReportFn hidSendFeatureReport = nullptr;
    HidGetFeatureReportFn hidGetFeatureReport = nullptr;

    bool complete() const
    {
        return hidOpen && hidSetNonblocking && hidSendFeatureReport && hidGetFeatureReport;
    }
};

EntryPoints resolveEntryPoints(QLibrary &library)
{
    EntryPoints entry;
    entry.hidOpen = reinterpret_cast<HidOpenFn>(library.resolve("hid_open"));
    entry.hidSetNonblocking =
        reinterpret_cast<HidSetNonblockingFn>(library.resolve("hid_set_nonblocking"));
    entry.hidSendFeatureReport =
        reinterpret_cast<HidSendFeatureReportFn>(library.resolve("hid_send_feature_report"));
    entry.hidGetFeatureReport =
        reinterpret_cast<HidGetFeatureReportFn>(library.resolve("hid_get_feature_report"));
    return entry;
}

void publishEntryPoints(HidLink &link, const EntryPoints &entry, hid_device *device)
{
    link.hidOpen = entry.hidOpen;
    link.hidSetNonblocking = entry.hidSetNonblocking;
    link.hidSendFeatureReport = entry.hidSendFeatureReport;
    link.hidGetFeatureReport = entry.hidGetFeatureReport;
    link.device = device;
}

void writeToStandardOutput(const QString &text)
{
    QTextStream out(stdout);
    out << text;
    out.flush();
}

} // namespace

bool ExchangeData::connectDevice()
{
    bool isOpen = false;
    int fails = 0;
    {
        FieldLocker locker(&linkMutex);
        isOpen = connected;
        fails = failCount;
    }
    if (isOpen) {
        if (fails <= failLimit)
            return true;
        FieldLocker locker(&linkMutex);
        connected = false;
        return false;
    }

    // One connection attempt. Loading, resolving and opening go into locals
    // and reach the link only together with `connected`, under the link
    // mutex: the worker may still be in an exchange with the handle and entry
    // points it took earlier, and it takes them anew, under the same mutex,
    // before its next one.
    QLibrary library(QDir(QDir::currentPath()).absolutePath() + QStringLiteral("/hidapi"));
    const bool loaded = library.load();
    setlocale(LC_ALL, "Russian");

    if (loaded) {
        const EntryPoints entry = resolveEntryPoints(library);
        // A library without one of the four functions counts as a failed
        // attempt; nothing is called through an entry point that is missing.
        hid_device *device = nullptr;
        if (entry.complete())
            device = entry.hidOpen(instrumentVendorId, instrumentProductId, nullptr);
        if (device) {
            entry.hidSetNonblocking(device, 1);
            FieldLocker locker(&linkMutex);
            publishEntryPoints(*hidLink, entry, device);
            connected = true;
            failCount = 0;
            return false;
        }
        FieldLocker locker(&linkMutex);
        publishEntryPoints(*hidLink, entry, device);
        connected = false;
        errorString = hidLink->loadError + QStringLiteral("Connect error");
        return false;
    }

    const QString loaderMessage = library.errorString();
    writeToStandardOutput(loaderMessage);
    FieldLocker locker(&linkMutex);
    hidLink->loadError = loaderMessage;
    connected = false;
    errorString = hidLink->loadError + QStringLiteral("Connect error");
    return false;
}
