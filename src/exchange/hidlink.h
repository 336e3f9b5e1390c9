#ifndef TARVELO_HIDLINK_H
#define TARVELO_HIDLINK_H

#include <QString>

#include <cstddef>

// hidapi's opaque device type; only pointers to it ever cross the link.
struct hid_device_;
using hid_device = struct hid_device_;

using HidOpenFn = hid_device *(*)(unsigned short vendorId, unsigned short productId,
                                  const wchar_t *serialNumber);
using HidSetNonblockingFn = int (*)(hid_device *device, int nonblock);
using HidSendFeatureReportFn = int (*)(hid_device *device, const unsigned char *data,
                                       size_t length);
using HidGetFeatureReportFn = int (*)(hid_device *device, unsigned char *data, size_t length);
using HidCloseFn = void (*)(hid_device *device);
using HidReadTimeoutFn = int (*)(hid_device *device, unsigned char *data, size_t length,
                                 int milliseconds);

// The link to the instrument: the hidapi entry points resolved at run time,
// the open device and the one report buffer every transfer goes through.
// The entry points and the handle are written by ExchangeData::connectDevice
// under the link mutex; the worker reads them under the same mutex.
struct HidLink
{
    static constexpr int reportSize = 9;

    HidOpenFn hidOpen = nullptr;
    HidSetNonblockingFn hidSetNonblocking = nullptr;
    HidSendFeatureReportFn hidSendFeatureReport = nullptr;
    HidGetFeatureReportFn hidGetFeatureReport = nullptr;
    unsigned char report[reportSize] = {};
    hid_device *device = nullptr;
    QString loadError;
    // hid_close of the library that opened `device`, when that library has
    // one; without it an abandoned handle stays open until the process ends.
    HidCloseFn hidClose = nullptr;
    // hid_read_timeout of the same library, when it has one: in generator
    // mode, with no setting to send, the worker reads with no wait to learn
    // whether the device is still there (an unplugged device's file fails).
    HidReadTimeoutFn hidReadTimeout = nullptr;
};

#endif // TARVELO_HIDLINK_H
