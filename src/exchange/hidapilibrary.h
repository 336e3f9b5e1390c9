#ifndef TARVELO_HIDAPILIBRARY_H
#define TARVELO_HIDAPILIBRARY_H

#include "hidlink.h"

#include <QString>

#include <memory>

class QLibrary;

// hidapi's list of devices, as hid_enumerate returns it. Only the fields up
// to `next` are read; they have kept their places since hidapi 0.7 (later
// versions add fields after `next`).
struct hid_device_info
{
    char *path;
    unsigned short vendor_id;
    unsigned short product_id;
    wchar_t *serial_number;
    unsigned short release_number;
    wchar_t *manufacturer_string;
    wchar_t *product_string;
    unsigned short usage_page;
    unsigned short usage;
    int interface_number;
    struct hid_device_info *next;
};

using HidEnumerateFn = hid_device_info *(*)(unsigned short vendorId, unsigned short productId);
using HidFreeEnumerationFn = void (*)(hid_device_info *devices);
using HidOpenPathFn = hid_device *(*)(const char *path);

// The hidapi entry points one load resolved: the four every measurement
// needs, two the link uses when the library has them, and three that only
// listing the instruments and opening one by its path need.
struct HidapiEntryPoints
{
    HidOpenFn hidOpen = nullptr;
    HidSetNonblockingFn hidSetNonblocking = nullptr;
    HidSendFeatureReportFn hidSendFeatureReport = nullptr;
    HidGetFeatureReportFn hidGetFeatureReport = nullptr;
    HidCloseFn hidClose = nullptr;
    HidReadTimeoutFn hidReadTimeout = nullptr;
    HidEnumerateFn hidEnumerate = nullptr;
    HidFreeEnumerationFn hidFreeEnumeration = nullptr;
    HidOpenPathFn hidOpenPath = nullptr;

    // The four a measurement needs.
    bool complete() const
    {
        return hidOpen && hidSetNonblocking && hidSendFeatureReport && hidGetFeatureReport;
    }
    bool canEnumerate() const { return hidEnumerate && hidFreeEnumeration; }
};

// Loads a hidapi library and resolves its entry points. The library stays
// loaded for the life of the process, as the link expects.
//
// Which file: an empty name is the window's choice, "hidapi" in the working
// directory (libhidapi.so there). A name with a "/" is that file (made
// absolute against the working directory). A bare name such as
// "libhidapi-hidraw.so.0" goes to the system's loader as it is, which looks
// for it by its soname along the system's library path and never in the
// working directory.
class HidapiLibrary
{
public:
    explicit HidapiLibrary(const QString &name = QString());
    ~HidapiLibrary();

    HidapiLibrary(const HidapiLibrary &) = delete;
    HidapiLibrary &operator=(const HidapiLibrary &) = delete;

    // Loads it; false when it could not be loaded, with the loader's message
    // in errorString(). A library file cut short is refused before loading.
    bool load();
    QString errorString() const { return error; }
    HidapiEntryPoints resolve() const;

    // The name given to the system's loader.
    QString fileName() const { return file; }

    // The window's library: "hidapi" in the working directory, completed by
    // the platform's naming of shared libraries.
    static QString workingDirectoryBase();
    // A bare name, searched for by the system's loader only.
    static bool isSoname(const QString &name);

private:
    QString file;
    // The window's library goes through QLibrary, which completes its name;
    // a named one straight to the system's loader.
    std::unique_ptr<QLibrary> library;
    void *handle = nullptr;
    QString error;
};

#endif // TARVELO_HIDAPILIBRARY_H
