// The link to the instrument: loading hidapi (from the working directory,
// or as the link target says), opening the device
// (ExchangeData::connectDevice) and closing the handles that later attempts
// abandon.

#include "exchangedata.h"

#include "fieldlocker.h"
#include "hidapilibrary.h"
#include "linkhealth.h"

#include <QTextStream>

#include <clocale>
#include <cstdio>

namespace {

constexpr unsigned short instrumentVendorId = 0x16C0;
constexpr unsigned short instrumentProductId = 0x05DF;

void publishEntryPoints(HidLink &link, const HidapiEntryPoints &entry, hid_device *device)
{
    link.hidOpen = entry.hidOpen;
    link.hidSetNonblocking = entry.hidSetNonblocking;
    link.hidSendFeatureReport = entry.hidSendFeatureReport;
    link.hidGetFeatureReport = entry.hidGetFeatureReport;
    link.device = device;
    link.hidClose = entry.hidClose;
    link.hidReadTimeout = entry.hidReadTimeout;
}

// The instrument the target names: the first with the instrument's IDs, or
// the one at the given path. Null when there is none, or when the library
// lacks a function that this needs: nothing is called through an entry
// point that is missing.
hid_device *openInstrument(const HidapiEntryPoints &entry, const QByteArray &devicePath)
{
    if (!entry.complete())
        return nullptr;
    if (devicePath.isEmpty())
        return entry.hidOpen(instrumentVendorId, instrumentProductId, nullptr);
    return entry.hidOpenPath ? entry.hidOpenPath(devicePath.constData()) : nullptr;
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
    bool lost = false;
    LinkTarget target;
    {
        FieldLocker locker(&linkMutex);
        isOpen = connected;
        fails = failCount;
        lost = settingLost;
        target = linkTarget;
    }
    if (isOpen) {
        // In generator mode a single failed setting is enough: nothing else
        // goes out there to fail again, and the instrument would not be
        // producing the frequency the window shows.
        if (!LinkHealth::isLost(fails, lost))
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
    HidapiLibrary library(target.library);
    const bool loaded = library.load();
    setlocale(LC_ALL, "Russian");

    if (loaded) {
        const HidapiEntryPoints entry = library.resolve();
        // A library without one of the four functions counts as a failed
        // attempt.
        hid_device *device = openInstrument(entry, target.devicePath);
        if (device) {
            entry.hidSetNonblocking(device, 1);
            FieldLocker locker(&linkMutex);
            retireDevice(device);
            publishEntryPoints(*hidLink, entry, device);
            connected = true;
            failCount = 0;
            settingLost = false;
            ++linkOpening;
            return false;
        }
        FieldLocker locker(&linkMutex);
        retireDevice(device);
        publishEntryPoints(*hidLink, entry, device);
        connected = false;
        errorString = hidLink->loadError + QStringLiteral("Connect error");
        return false;
    }

    const QString loaderMessage = library.errorString();
    if (target.echoLoaderMessages)
        writeToStandardOutput(loaderMessage);
    FieldLocker locker(&linkMutex);
    hidLink->loadError = loaderMessage;
    connected = false;
    errorString = hidLink->loadError + QStringLiteral("Connect error");
    return false;
}

bool ExchangeData::isInstrumentLost()
{
    FieldLocker locker(&linkMutex);
    return !connected || LinkHealth::isLost(failCount, settingLost);
}

LinkTarget ExchangeData::getLinkTarget()
{
    FieldLocker locker(&linkMutex);
    return linkTarget;
}

void ExchangeData::setLinkTarget(const LinkTarget &target)
{
    FieldLocker locker(&linkMutex);
    linkTarget = target;
}

// Called with linkMutex held, just before the link's handle is replaced. The
// worker may be in a transfer on the old handle right now, so it is not
// closed here but handed to the worker (closeRetiredHandles). A library
// without hid_close leaves it open, as it always did.
void ExchangeData::retireDevice(hid_device *replacement)
{
    hid_device *old = hidLink->device;
    if (!old || old == replacement || !hidLink->hidClose)
        return;
    retiredHandles.append(RetiredHandle{old, hidLink->hidClose});
}

// Runs in the worker thread at the top of a pass. The handles in the list
// were replaced before this pass began, and the previous pass's snapshot,
// the only place the worker kept them, is gone: no transfer can be on them.
void ExchangeData::closeRetiredHandles()
{
    QVector<RetiredHandle> toClose;
    {
        FieldLocker locker(&linkMutex);
        if (retiredHandles.isEmpty())
            return;
        toClose.swap(retiredHandles);
    }
    for (const RetiredHandle &handle : qAsConst(toClose))
        handle.hidClose(handle.device);
}

// For the destructor, once no worker loop runs: the retired handles and the
// current one.
void ExchangeData::closeAllHandles()
{
    FieldLocker locker(&linkMutex);
    retireDevice(nullptr);
    hidLink->device = nullptr;
    for (const RetiredHandle &handle : qAsConst(retiredHandles))
        handle.hidClose(handle.device);
    retiredHandles.clear();
}
