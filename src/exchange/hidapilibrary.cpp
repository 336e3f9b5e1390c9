// Loading hidapi at run time, from the working directory (the window) or
// from a name the caller gives (the command line).

#include "hidapilibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <cstring>
#include <dlfcn.h>
#include <elf.h>

namespace {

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
QString refusalOfCutShortFile(const QString &shown, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !isCutShortElf(file))
        return QString();
    return QStringLiteral("Cannot load library %1: (%2: file too short)").arg(shown, path);
}

// The file QLibrary loads for a base name without a suffix: lib<name>.so.
QString sharedLibraryFileOf(const QString &base)
{
    const QFileInfo info(base);
    return info.absolutePath() + QStringLiteral("/lib") + info.fileName() + QStringLiteral(".so");
}

template <typename Function> Function entryPoint(QLibrary *library, void *handle, const char *name)
{
    if (library)
        return reinterpret_cast<Function>(library->resolve(name));
    return reinterpret_cast<Function>(dlsym(handle, name));
}

} // namespace

HidapiLibrary::HidapiLibrary(const QString &name)
    : file(name.isEmpty()   ? workingDirectoryBase()
           : isSoname(name) ? name
                            : QFileInfo(name).absoluteFilePath()),
      library(name.isEmpty() ? std::make_unique<QLibrary>(file) : nullptr)
{}

// Neither way unloads: the link keeps using the entry points.
HidapiLibrary::~HidapiLibrary() = default;

QString HidapiLibrary::workingDirectoryBase()
{
    return QDir(QDir::currentPath()).absolutePath() + QStringLiteral("/hidapi");
}

bool HidapiLibrary::isSoname(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/'));
}

bool HidapiLibrary::load()
{
    if (!isSoname(file)) {
        error = refusalOfCutShortFile(file, library ? sharedLibraryFileOf(file) : file);
        if (!error.isEmpty())
            return false;
    }
    if (library) {
        if (library->load()) {
            error.clear();
            return true;
        }
        error = library->errorString();
        return false;
    }
    // Straight to the system's loader: a bare name is looked up by soname
    // only, a path is that file.
    dlerror();
    handle = dlopen(QFile::encodeName(file).constData(), RTLD_LAZY);
    if (handle) {
        error.clear();
        return true;
    }
    const char *reason = dlerror();
    error = QStringLiteral("Cannot load library %1: (%2)")
                .arg(file, QString::fromLocal8Bit(reason ? reason : "unknown error"));
    return false;
}

HidapiEntryPoints HidapiLibrary::resolve() const
{
    HidapiEntryPoints entry;
    if (!(library && library->isLoaded()) && !handle)
        return entry;
    QLibrary *const loaded = library.get();
    entry.hidOpen = entryPoint<HidOpenFn>(loaded, handle, "hid_open");
    entry.hidSetNonblocking =
        entryPoint<HidSetNonblockingFn>(loaded, handle, "hid_set_nonblocking");
    entry.hidSendFeatureReport =
        entryPoint<HidSendFeatureReportFn>(loaded, handle, "hid_send_feature_report");
    entry.hidGetFeatureReport =
        entryPoint<HidGetFeatureReportFn>(loaded, handle, "hid_get_feature_report");
    entry.hidClose = entryPoint<HidCloseFn>(loaded, handle, "hid_close");
    entry.hidReadTimeout = entryPoint<HidReadTimeoutFn>(loaded, handle, "hid_read_timeout");
    entry.hidEnumerate = entryPoint<HidEnumerateFn>(loaded, handle, "hid_enumerate");
    entry.hidFreeEnumeration =
        entryPoint<HidFreeEnumerationFn>(loaded, handle, "hid_free_enumeration");
    entry.hidOpenPath = entryPoint<HidOpenPathFn>(loaded, handle, "hid_open_path");
    return entry;
}
