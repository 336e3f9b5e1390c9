// The simulated instrument behind an emulated /dev/hidraw0.

#include "hidrawinstrument.h"

#include <umockdev.h>

#include <linux/hidraw.h>
#include <linux/input.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

// Where an instrument sits in the device tree: the first (index 0) on USB
// port 1, as hid device 0001, with the nodes hidraw0 and hidraw1; a second
// (index 1) on port 2, as 0002, with hidraw2 and hidraw3.
struct DeviceLayout
{
    int index = 0;

    std::string port() const { return std::to_string(index + 1); }
    std::string usbDevicePath() const
    {
        return "/sys/devices/pci0000:00/0000:00:14.0/usb1/1-" + port();
    }
    std::string interfacePath() const { return usbDevicePath() + "/1-" + port() + ":1.0"; }
    std::string hidDeviceName() const { return "0003:16C0:05DF.000" + port(); }
    std::string hidDevicePath() const { return interfacePath() + "/" + hidDeviceName(); }
    // The kernel's number of the node the device has as its `node`-th (0 or 1).
    int nodeNumber(int node) const { return index * HidrawInstrument::nodeCount + node; }
    std::string hidrawNodePath(int node) const
    {
        return hidDevicePath() + "/hidraw/hidraw" + std::to_string(nodeNumber(node));
    }
    std::string nodeDevicePath(int node) const
    {
        return "/dev/hidraw" + std::to_string(nodeNumber(node));
    }
    std::string serial() const { return "TV000" + port(); }
};

// A vendor-defined collection with one 8-byte feature report, as the
// instrument describes itself; with the report number that makes the 9-byte
// reports the program exchanges.
const unsigned char reportDescriptor[] = {
    0x06, 0x00, 0xFF, // Usage Page (vendor defined 0xFF00)
    0x09, 0x01,       // Usage (1)
    0xA1, 0x01,       // Collection (Application)
    0x15, 0x00,       //   Logical Minimum (0)
    0x26, 0xFF, 0x00, //   Logical Maximum (255)
    0x75, 0x08,       //   Report Size (8)
    0x95, 0x08,       //   Report Count (8)
    0x09, 0x01,       //   Usage (1)
    0xB1, 0x02,       //   Feature (Data, Variable, Absolute)
    0xC0,             // End Collection
};

std::string hex(const unsigned char *bytes, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// The device tree as the kernel shows it, in umockdev's description format:
// the hidraw node (whose `device` link the library follows to its hid
// parent), the hid device with its uevent keys, the USB interface and the
// USB device. hidapi needs DEVNAME on the node and HID_UNIQ (even empty) on
// the parent; the node itself comes from the N: line.
std::string deviceDescription(const DeviceLayout &layout, int node)
{
    const std::string usb = layout.usbDevicePath();
    const std::string interface = layout.interfacePath();
    const std::string hid = layout.hidDevicePath();
    const std::string name = "hidraw" + std::to_string(layout.nodeNumber(node));
    return "P: " + layout.hidrawNodePath(node).substr(4) +
           "\n"
           "N: " +
           name +
           "=00\n"
           "E: DEVNAME=/dev/" +
           name +
           "\n"
           "E: SUBSYSTEM=hidraw\n"
           "L: device=../../../" +
           layout.hidDeviceName() +
           "\n"
           "\n"
           "P: " +
           hid.substr(4) +
           "\n"
           "E: SUBSYSTEM=hid\n"
           "E: HID_ID=0003:000016C0:000005DF\n"
           "E: HID_NAME=Tarvelo instrument\n"
           "E: HID_UNIQ=" +
           layout.serial() +
           "\n"
           "E: HID_PHYS=usb-0000:00:14.0-" +
           layout.port() +
           "/input0\n"
           "H: report_descriptor=" +
           hex(reportDescriptor, sizeof reportDescriptor) +
           "\n"
           "\n"
           "P: " +
           interface.substr(4) +
           "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_interface\n"
           "A: bInterfaceNumber=00\n"
           "\n"
           "P: " +
           usb.substr(4) +
           "\n"
           "E: SUBSYSTEM=usb\n"
           "E: DEVTYPE=usb_device\n"
           "A: idVendor=16c0\n"
           "A: idProduct=05df\n"
           "A: bcdDevice=0100\n"
           "A: manufacturer=Tarvelo\n"
           "A: product=Tarvelo instrument\n"
           "A: serial=" +
           layout.serial() +
           "\n"
           "\n";
}

} // namespace

// The testbed, the handler and what the handler keeps of the files opened on
// the device. The handler runs in the testbed's thread; the test's threads
// call plug, unplug and the queries: all state is under `mutex` (a pthread
// mutex, which the thread sanitizer sees, unlike GLib's own locks).
struct HidrawInstrument::Emulation
{
    DeviceLayout layout;
    // Shared with the other instrument of the testbed, if any (a reference each).
    UMockdevTestbed *testbed = nullptr;
    UMockdevIoctlBase *handler = nullptr;
    InstrumentLink link;
    std::string error;

    mutable std::mutex mutex;
    bool plugged = false;
    int node = 0; // the device node it has while plugged in: /dev/hidraw<node>
    bool descriptorRefused = false;
    // Every unplug begins a new generation; a file of an older one is dead.
    int generation = 0;
    struct File
    {
        int generation = 0;
        bool admitted = false; // the link took it: present and not refusing
    };
    std::unordered_map<UMockdevIoctlClient *, File> files;
    int descriptorQueries = 0;
    int reads = 0;

    bool setUp(UMockdevTestbed *shared);
    void tearDown();
    bool addDevice(int nodeNumber);

    // A file as first seen (opened), registered with the link then.
    File file(UMockdevIoctlClient *client);
    void forget(UMockdevIoctlClient *client);
    void answer(UMockdevIoctlClient *client);
    void answerRead(UMockdevIoctlClient *client);
    void answerDescriptorSize(UMockdevIoctlClient *client, UMockdevIoctlData *arg, bool admitted);
    void answerDescriptor(UMockdevIoctlClient *client, UMockdevIoctlData *arg);
    void answerRawInfo(UMockdevIoctlClient *client, UMockdevIoctlData *arg);
    void answerFeature(UMockdevIoctlClient *client, UMockdevIoctlData *arg, unsigned long request);
};

namespace {

InstrumentLink::Connection connectionOf(UMockdevIoctlClient *client)
{
    return reinterpret_cast<uintptr_t>(client);
}

// Fetches `size` bytes of the caller's memory at the ioctl's argument;
// changes to them go back to the caller when the ioctl completes.
UMockdevIoctlData *callerBuffer(UMockdevIoctlData *arg, size_t size)
{
    GError *error = nullptr;
    UMockdevIoctlData *buffer = umockdev_ioctl_data_resolve(arg, 0, size, &error);
    if (error)
        g_error_free(error);
    return buffer;
}

gboolean onIoctl(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer emulation)
{
    static_cast<HidrawInstrument::Emulation *>(emulation)->answer(client);
    return TRUE;
}

gboolean onRead(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer emulation)
{
    static_cast<HidrawInstrument::Emulation *>(emulation)->answerRead(client);
    return TRUE;
}

void onConnected(UMockdevIoctlBase *, UMockdevIoctlClient *client, gpointer emulation)
{
    static_cast<HidrawInstrument::Emulation *>(emulation)->file(client);
}

// umockdev (0.17) does not signal client-vanished when the caller closes
// its file; the client object goes then, and a weak reference sees it go.
void onClientGone(gpointer emulation, GObject *client)
{
    static_cast<HidrawInstrument::Emulation *>(emulation)->forget(
        reinterpret_cast<UMockdevIoctlClient *>(client));
}

} // namespace

bool HidrawInstrument::Emulation::setUp(UMockdevTestbed *shared)
{
    testbed = shared ? UMOCKDEV_TESTBED(g_object_ref(shared)) : umockdev_testbed_new();
    handler = umockdev_ioctl_base_new();
    g_signal_connect(handler, "handle-ioctl", G_CALLBACK(onIoctl), this);
    g_signal_connect(handler, "handle-read", G_CALLBACK(onRead), this);
    g_signal_connect(handler, "client-connected", G_CALLBACK(onConnected), this);
    if (!addDevice(0))
        return false;
    // One handler serves both nodes the device may come back as.
    for (int nodeNumber = 0; nodeNumber < nodeCount; ++nodeNumber) {
        GError *failure = nullptr;
        if (!umockdev_testbed_attach_ioctl(testbed, layout.nodeDevicePath(nodeNumber).c_str(),
                                           handler, &failure)) {
            error = std::string("cannot attach the ioctl handler: ") + failure->message;
            g_error_free(failure);
            return false;
        }
    }
    return true;
}

bool HidrawInstrument::Emulation::addDevice(int nodeNumber)
{
    GError *failure = nullptr;
    if (!umockdev_testbed_add_from_string(testbed, deviceDescription(layout, nodeNumber).c_str(),
                                          &failure)) {
        error = std::string("cannot add the device: ") + failure->message;
        g_error_free(failure);
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex);
    plugged = true;
    node = nodeNumber;
    return true;
}

void HidrawInstrument::Emulation::tearDown()
{
    for (int nodeNumber = 0; testbed && handler && nodeNumber < nodeCount; ++nodeNumber) {
        GError *failure = nullptr;
        if (!umockdev_testbed_detach_ioctl(testbed, layout.nodeDevicePath(nodeNumber).c_str(),
                                           &failure))
            g_error_free(failure);
    }
    if (handler)
        g_object_unref(handler);
    if (testbed)
        g_object_unref(testbed);
    // The testbed's thread has ended: a file the caller never closed keeps
    // its client, which must not call back into this emulation later.
    std::lock_guard<std::mutex> lock(mutex);
    for (const auto &open : files)
        g_object_weak_unref(G_OBJECT(open.first), onClientGone, this);
    files.clear();
}

HidrawInstrument::Emulation::File HidrawInstrument::Emulation::file(UMockdevIoctlClient *client)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto known = files.find(client);
    if (known != files.end())
        return known->second;
    // An open the link refuses (refuseOpens) fails at the descriptor query,
    // which is where the real library first talks to the device.
    const File opened{generation, link.connect(connectionOf(client))};
    files.emplace(client, opened);
    g_object_weak_ref(G_OBJECT(client), onClientGone, this);
    return opened;
}

void HidrawInstrument::Emulation::forget(UMockdevIoctlClient *client)
{
    std::lock_guard<std::mutex> lock(mutex);
    const auto known = files.find(client);
    if (known == files.end())
        return;
    if (known->second.admitted)
        link.disconnect(connectionOf(client));
    files.erase(known);
}

void HidrawInstrument::Emulation::answer(UMockdevIoctlClient *client)
{
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData *arg = umockdev_ioctl_client_get_arg(client);
    const File opened = file(client);
    bool dead = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        dead = opened.generation != generation;
    }
    if (dead) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return;
    }
    if (request == HIDIOCGRDESCSIZE)
        answerDescriptorSize(client, arg, opened.admitted);
    else if (request == HIDIOCGRDESC)
        answerDescriptor(client, arg);
    else if (request == HIDIOCGRAWINFO)
        answerRawInfo(client, arg);
    else if (_IOC_TYPE(request) == 'H' && (_IOC_NR(request) == _IOC_NR(HIDIOCSFEATURE(0)) ||
                                           _IOC_NR(request) == _IOC_NR(HIDIOCGFEATURE(0))))
        answerFeature(client, arg, request);
    else
        umockdev_ioctl_client_complete(client, -1, ENOTTY);
}

// A read of input reports. The instrument sends none: a live file has
// nothing to give (EAGAIN, which hidapi turns into 0 bytes), a dead one
// fails with ENODEV, as the kernel's hidraw does once the device is gone.
// umockdev routes read() to the handler, but not poll(), which sees the
// testbed's plain file and reports it readable at once.
void HidrawInstrument::Emulation::answerRead(UMockdevIoctlClient *client)
{
    const File opened = file(client);
    bool dead = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        dead = opened.generation != generation;
        ++reads;
    }
    umockdev_ioctl_client_complete(client, -1, dead ? ENODEV : EAGAIN);
}

void HidrawInstrument::Emulation::answerDescriptorSize(UMockdevIoctlClient *client,
                                                       UMockdevIoctlData *arg, bool admitted)
{
    bool refused = !admitted;
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++descriptorQueries;
        refused = refused || descriptorRefused;
    }
    UMockdevIoctlData *size = callerBuffer(arg, sizeof(int));
    if (refused || !size) {
        umockdev_ioctl_client_complete(client, -1, refused ? EIO : EFAULT);
    } else {
        const int bytes = sizeof reportDescriptor;
        std::memcpy(size->data, &bytes, sizeof bytes);
        umockdev_ioctl_client_complete(client, 0, 0);
    }
    if (size)
        g_object_unref(size);
}

void HidrawInstrument::Emulation::answerDescriptor(UMockdevIoctlClient *client,
                                                   UMockdevIoctlData *arg)
{
    bool refused = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        refused = descriptorRefused;
    }
    UMockdevIoctlData *descriptor = callerBuffer(arg, sizeof(hidraw_report_descriptor));
    if (refused || !descriptor) {
        umockdev_ioctl_client_complete(client, -1, refused ? EIO : EFAULT);
    } else {
        // As the kernel does: the caller says how much it wants in `size`.
        auto *out = reinterpret_cast<hidraw_report_descriptor *>(descriptor->data);
        if (out->size > HID_MAX_DESCRIPTOR_SIZE - 1) {
            umockdev_ioctl_client_complete(client, -1, EINVAL);
        } else {
            std::memcpy(out->value, reportDescriptor,
                        std::min<size_t>(out->size, sizeof reportDescriptor));
            umockdev_ioctl_client_complete(client, 0, 0);
        }
    }
    if (descriptor)
        g_object_unref(descriptor);
}

void HidrawInstrument::Emulation::answerRawInfo(UMockdevIoctlClient *client, UMockdevIoctlData *arg)
{
    UMockdevIoctlData *info = callerBuffer(arg, sizeof(hidraw_devinfo));
    if (!info) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const hidraw_devinfo device{BUS_USB, static_cast<__s16>(0x16C0), static_cast<__s16>(0x05DF)};
    std::memcpy(info->data, &device, sizeof device);
    umockdev_ioctl_client_complete(client, 0, 0);
    g_object_unref(info);
}

// HIDIOCSFEATURE(len) and HIDIOCGFEATURE(len): the report, with its number
// in byte 0, is the ioctl's buffer of len bytes. A transfer the link fails
// reaches the caller as EPIPE, what a device that stalls the request gives.
void HidrawInstrument::Emulation::answerFeature(UMockdevIoctlClient *client, UMockdevIoctlData *arg,
                                                unsigned long request)
{
    const size_t length = _IOC_SIZE(request);
    UMockdevIoctlData *report = callerBuffer(arg, length);
    if (!report) {
        umockdev_ioctl_client_complete(client, -1, EFAULT);
        return;
    }
    const bool sending = _IOC_NR(request) == _IOC_NR(HIDIOCSFEATURE(0));
    const int result = sending ? link.send(connectionOf(client), report->data, length)
                               : link.get(connectionOf(client), report->data, length);
    umockdev_ioctl_client_complete(client, result, result < 0 ? EPIPE : 0);
    g_object_unref(report);
}

// --- HidrawInstrument ---------------------------------------------------------------

HidrawInstrument::HidrawInstrument() : emulation(std::make_unique<Emulation>())
{
    if (!emulation->setUp(nullptr))
        emulation->error =
            emulation->error.empty() ? "cannot set up the testbed" : emulation->error;
}

HidrawInstrument::HidrawInstrument(HidrawInstrument &first)
    : emulation(std::make_unique<Emulation>())
{
    emulation->layout.index = first.emulation->layout.index + 1;
    if (!emulation->setUp(first.emulation->testbed))
        emulation->error =
            emulation->error.empty() ? "cannot add the second instrument" : emulation->error;
}

HidrawInstrument::~HidrawInstrument()
{
    emulation->tearDown();
}

bool HidrawInstrument::isReady() const
{
    return emulation->error.empty();
}

std::string HidrawInstrument::error() const
{
    return emulation->error;
}

std::string HidrawInstrument::path() const
{
    std::lock_guard<std::mutex> lock(emulation->mutex);
    return emulation->layout.nodeDevicePath(emulation->node);
}

std::string HidrawInstrument::serial() const
{
    return emulation->layout.serial();
}

std::string HidrawInstrument::rootDirectory() const
{
    gchar *root = umockdev_testbed_get_root_dir(emulation->testbed);
    const std::string path = root ? root : "";
    g_free(root);
    return path;
}

InstrumentLink &HidrawInstrument::link()
{
    return emulation->link;
}

void HidrawInstrument::unplug()
{
    {
        std::lock_guard<std::mutex> lock(emulation->mutex);
        if (!emulation->plugged)
            return;
        emulation->plugged = false;
        ++emulation->generation;
    }
    emulation->link.setPresent(false);
    // Children first: removing a device leaves its children's /sys/class
    // links behind, which would stand in the way of the next plug.
    const DeviceLayout &layout = emulation->layout;
    for (const std::string &path : {layout.hidrawNodePath(nodeNumber()), layout.hidDevicePath(),
                                    layout.interfacePath(), layout.usbDevicePath()})
        umockdev_testbed_remove_device(emulation->testbed, path.c_str());
}

void HidrawInstrument::plug(int nodeNumber)
{
    if (isPlugged() || nodeNumber < 0 || nodeNumber >= nodeCount)
        return;
    emulation->link.setPresent(true);
    emulation->addDevice(nodeNumber);
}

int HidrawInstrument::nodeNumber() const
{
    std::lock_guard<std::mutex> lock(emulation->mutex);
    return emulation->node;
}

int HidrawInstrument::reads() const
{
    std::lock_guard<std::mutex> lock(emulation->mutex);
    return emulation->reads;
}

bool HidrawInstrument::isPlugged() const
{
    std::lock_guard<std::mutex> lock(emulation->mutex);
    return emulation->plugged;
}

void HidrawInstrument::refuseDescriptor(bool on)
{
    std::lock_guard<std::mutex> lock(emulation->mutex);
    emulation->descriptorRefused = on;
}

int HidrawInstrument::openFiles() const
{
    std::lock_guard<std::mutex> lock(emulation->mutex);
    return static_cast<int>(emulation->files.size());
}

int HidrawInstrument::descriptorQueries() const
{
    std::lock_guard<std::mutex> lock(emulation->mutex);
    return emulation->descriptorQueries;
}

bool HidrawInstrument::inMockEnvironment()
{
    const char *preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload.so");
}
