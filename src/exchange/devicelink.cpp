// The link to the instrument: loading hidapi from the working directory,
// opening the device (ExchangeData::connectDevice) and closing the handles
// that later attempts abandon.

#include "exchangedata.h"

#include "fieldlocker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTextStream>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <elf.h>

namespace {

constexpr unsigned short instrumentVendorId = 0x16C0;
constexpr unsigned short instrumentProductId = 0x05DF;
// More failed transfers than this since the last good readings drop the device.
constexpr int failLimit = 10;

// The hidapi entry points as one attempt resolved them: the four the link
// needs, and hid_close and hid_read_timeout, which it uses when the library
// has them.
struct EntryPoints
{
    HidOpenFn hidOpen = nullptr;
    HidSetNonblockingFn hidSetNonblocking = nullptr;
    HidSendFeatureReportFn hidSendFeatureReport = nullptr;
    HidGetFeatureReportFn hidGetFeatureReport = nullptr;
    HidCloseFn hidClose = nullptr;
    HidReadTimeoutFn hidReadTimeout = nullptr;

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
    entry.hidClose = reinterpret_cast<HidCloseFn>(library.resolve("hid_close"));
    entry.hidReadTimeout = reinterpret_cast<HidReadTimeoutFn>(library.resolve("hid_read_timeout"));
    return entry;
}

void publishEntryPoints(HidLink &link, const EntryPoints &entry, hid_device *device)
{
    link.hidOpen = entry.hidOpen;
    link.hidSetNonblocking = entry.hidSetNonblocking;
    link.hidSendFeatureReport = entry.hidSendFeatureReport;
    link.hidGetFeatureReport = entry.hidGetFeatureReport;
    link.device = device;
    link.hidClose = entry.hidClose;
    link.hidReadTimeout = entry.hidReadTimeout;
}

// True when the file is a 64-bit ELF object some of whose contents lie
// beyond its end. Any other file that is no library the loader refuses
// safely by itself.
bool isCutShortElf(QFile &file)
{
    const quint64 size = quint64(file.size());
    Elf64_Ehdr header{};
    if (file.read(reinterpret_cast<char *>(&header), sizeof header) != sizeof header ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_phentsize != sizeof(Elf64_Phdr))
        return false;
    if (header.e_phoff > size ||
        quint64(header.e_phnum) * sizeof(Elf64_Phdr) > size - header.e_phoff)
        return true;
    file.seek(qint64(header.e_phoff));
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment{};
        if (file.read(reinterpret_cast<char *>(&segment), sizeof segment) != sizeof segment)
            return true;
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > size || segment.p_filesz > size - segment.p_offset))
            return true;
    }
    return false;
}

// A library file cut short (an interrupted copy, say) makes the system
// loader touch memory past the end of the file while it maps it, which kills
// the process. Such a file is refused before loading, with the loader's
// message for a file too short to be a library; empty when the file may be
// loaded (or is not there, which the loader reports).
QString refusalOfCutShortLibrary(const QString &libraryBase)
{
    const QFileInfo base(libraryBase);
    QFile file(base.absolutePath() + QStringLiteral("/lib") + base.fileName() +
               QStringLiteral(".so"));
    if (!file.open(QIODevice::ReadOnly) || !isCutShortElf(file))
        return QString();
    return QStringLiteral("Cannot load library %1: (%2: file too short)")
        .arg(libraryBase, file.fileName());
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
    {
        FieldLocker locker(&linkMutex);
        isOpen = connected;
        fails = failCount;
        lost = settingLost;
    }
    if (isOpen) {
        // In generator mode a single failed setting is enough: nothing else
        // goes out there to fail again, and the instrument would not be
        // producing the frequency the window shows.
        if (fails <= failLimit && !lost)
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
    const QString libraryBase =
        QDir(QDir::currentPath()).absolutePath() + QStringLiteral("/hidapi");
    QLibrary library(libraryBase);
    const QString refusal = refusalOfCutShortLibrary(libraryBase);
    const bool loaded = refusal.isEmpty() && library.load();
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

    const QString loaderMessage = refusal.isEmpty() ? library.errorString() : refusal;
    writeToStandardOutput(loaderMessage);
    FieldLocker locker(&linkMutex);
    hidLink->loadError = loaderMessage;
    connected = false;
    errorString = hidLink->loadError + QStringLiteral("Connect error");
    return false;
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
