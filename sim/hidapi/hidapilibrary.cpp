// The drop-in transport of the instrument simulator: a stand-in for hidapi
// that reaches the simulated instrument through its link. Built as
// libhidapi.so, it is what the program finds in its working directory during
// tests, benchmarks and manual runs. It also exports the simulator's controls
// (simcontrol.h), which steer that same link.

#include "simcontrol.h"

#include "instrumentlink.h"
#include "instrumentmodel.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <new>

#define TARVELO_SIM_EXPORT __attribute__((visibility("default")))

// A build that is a shared library but not hidapi: none of the entry points
// the program looks for.
#ifdef TARVELO_SIM_NOT_HIDAPI
#define TARVELO_SIM_WITHOUT_hid_open
#define TARVELO_SIM_WITHOUT_hid_set_nonblocking
#define TARVELO_SIM_WITHOUT_hid_send_feature_report
#define TARVELO_SIM_WITHOUT_hid_get_feature_report
#define TARVELO_SIM_WITHOUT_hid_close
#define TARVELO_SIM_WITHOUT_hid_read_timeout
#define TARVELO_SIM_WITHOUT_ENUMERATION
#endif

// hidapi's types, declared here: the simulator is hidapi as far as the program
// can tell, so it builds without any hidapi header.
extern "C" {
struct hid_device_;
typedef struct hid_device_ hid_device;

// hidapi's list entry, as far as 0.13 has it.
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
    int bus_type;
};
}

struct hid_device_
{
    std::atomic<int> nonblocking{0}; // hidapi's mode flag; nothing here reads it
};

namespace {

constexpr unsigned short instrumentVendorId = 0x16C0;
constexpr unsigned short instrumentProductId = 0x05DF;

// The path hid_enumerate gives the instrument and hid_open_path takes.
[[maybe_unused]] constexpr char simulatorPath[] = "simulator";
[[maybe_unused]] wchar_t simulatorSerial[] = L"SIM0001";
[[maybe_unused]] wchar_t simulatorManufacturer[] = L"Tarvelo";
[[maybe_unused]] wchar_t simulatorProduct[] = L"Tarvelo instrument (simulator)";

// Never destroyed: the program's worker thread may still be in a transfer
// while the process runs its exit handlers.
InstrumentLink &instrument = *new InstrumentLink;

// A handle as the link knows it, disguised: the leak checker must not take
// the link's set of connections for a reference to a handle the program has
// lost.
[[maybe_unused]] InstrumentLink::Connection connectionOf(const hid_device *device)
{
#ifdef TARVELO_SIM_WITHOUT_hid_close
    // Nobody can close a handle of this build: it belongs to the library
    // for the life of the process, and the set keeps it in plain sight.
    return reinterpret_cast<uintptr_t>(device);
#else
    return reinterpret_cast<uintptr_t>(device) ^ ~uintptr_t(0x5A5A5A5Au);
#endif
}

// A whole number from the environment, or `fallback`.
long environmentNumber(const char *name, long fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' ? value : fallback;
}

// Settings for a program that loads the simulator in a process of its own,
// where no test can call the controls (simcontrol.h): applied once, at load,
// after the link above has been made (in the order of this file).
bool applyEnvironment()
{
    const long noise = environmentNumber("TARVELO_SIM_NOISE", -1);
    if (noise >= 0)
        instrument.setNoise(static_cast<int>(noise), 1);
    if (environmentNumber("TARVELO_SIM_PRESENT", 1) == 0)
        instrument.setPresent(false);
    const long driftStep = environmentNumber("TARVELO_SIM_DRIFT_STEP", 0);
    if (driftStep != 0)
        instrument.setDrift(static_cast<int>(driftStep),
                            static_cast<int>(environmentNumber("TARVELO_SIM_DRIFT_PERIOD", 1)));
    const long failAfter = environmentNumber("TARVELO_SIM_FAIL_AFTER", -1);
    if (failAfter >= 0)
        instrument.failAfter(static_cast<int>(failAfter));
    return true;
}
[[maybe_unused]] const bool environmentApplied = applyEnvironment();

[[maybe_unused]] hid_device *openInstrument()
{
    hid_device *device = new (std::nothrow) hid_device;
    if (device && !instrument.connect(connectionOf(device))) {
        delete device;
        return nullptr;
    }
    return device;
}

} // namespace

// --- Controls ------------------------------------------------------------------

extern "C" {

TARVELO_SIM_EXPORT void tarvelo_sim_reset(void)
{
    instrument.reset();
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_transfer_us(int microseconds)
{
    instrument.setTransferMicroseconds(microseconds);
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_present(int present)
{
    instrument.setPresent(present != 0);
}

TARVELO_SIM_EXPORT void tarvelo_sim_fail_always(int on)
{
    instrument.failAlways(on != 0);
}

TARVELO_SIM_EXPORT void tarvelo_sim_fail_after(int transfers)
{
    instrument.failAfter(transfers);
}

TARVELO_SIM_EXPORT void tarvelo_sim_fail_next(int transfers)
{
    instrument.failNext(transfers);
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_noise(int amplitude, uint32_t seed)
{
    instrument.setNoise(amplitude, seed);
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_drift(int step, int period)
{
    instrument.setDrift(step, period);
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_log(int on)
{
    instrument.setLog(on != 0);
}

TARVELO_SIM_EXPORT int tarvelo_sim_take_log(TarveloSimRecord *out, int max)
{
    return instrument.takeLog(out, max);
}

TARVELO_SIM_EXPORT uint32_t tarvelo_sim_generator_frequency(void)
{
    return instrument.generatorFrequency();
}

TARVELO_SIM_EXPORT int tarvelo_sim_open_handles(void)
{
    return instrument.openConnections();
}

TARVELO_SIM_EXPORT long long tarvelo_sim_transfer_count(void)
{
    return instrument.transferCount();
}

TARVELO_SIM_EXPORT int tarvelo_sim_response(int ch, uint32_t hz)
{
    return InstrumentModel::response(ch, hz); // pure function of its arguments
}

TARVELO_SIM_EXPORT int tarvelo_sim_handle_misuses(void)
{
    return instrument.misuses();
}

TARVELO_SIM_EXPORT void tarvelo_sim_refuse_opens(int opens)
{
    instrument.refuseOpens(opens);
}

TARVELO_SIM_EXPORT void tarvelo_sim_short_answers(int reads, int bytes)
{
    instrument.shortAnswers(reads, bytes);
}

TARVELO_SIM_EXPORT void tarvelo_sim_force_reading(int ch, int value)
{
    instrument.forceReading(ch, value);
}

TARVELO_SIM_EXPORT void tarvelo_sim_hold_transfers(int on)
{
    instrument.holdTransfers(on != 0);
}

TARVELO_SIM_EXPORT int tarvelo_sim_held_transfers(void)
{
    return instrument.heldTransfers();
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_hostile(const TarveloSimHostile *hostile)
{
    instrument.setHostile(hostile);
}

TARVELO_SIM_EXPORT void tarvelo_sim_faults(TarveloSimFaults *out)
{
    if (out)
        *out = instrument.faults();
}

// --- hidapi: the entry points the program uses -----------------------------------

#ifndef TARVELO_SIM_WITHOUT_hid_open
// The serial number is not checked: the instrument is the first device with its IDs.
TARVELO_SIM_EXPORT hid_device *hid_open(unsigned short vendor_id, unsigned short product_id,
                                        const wchar_t * /*serial_number*/)
{
    if (vendor_id != instrumentVendorId || product_id != instrumentProductId)
        return nullptr;
    return openInstrument();
}
#endif

#ifndef TARVELO_SIM_WITHOUT_hid_set_nonblocking
TARVELO_SIM_EXPORT int hid_set_nonblocking(hid_device *dev, int nonblock)
{
    if (!dev || !instrument.use(connectionOf(dev)))
        return -1;
    dev->nonblocking = nonblock;
    return 0;
}
#endif

#ifndef TARVELO_SIM_WITHOUT_hid_send_feature_report
TARVELO_SIM_EXPORT int hid_send_feature_report(hid_device *dev, const unsigned char *data,
                                               size_t length)
{
    if (!dev)
        return -1;
    return instrument.send(connectionOf(dev), data, length);
}
#endif

#ifndef TARVELO_SIM_WITHOUT_hid_get_feature_report
TARVELO_SIM_EXPORT int hid_get_feature_report(hid_device *dev, unsigned char *data, size_t length)
{
    if (!dev)
        return -1;
    return instrument.get(connectionOf(dev), data, length);
}
#endif

#ifndef TARVELO_SIM_WITHOUT_hid_read_timeout
// The instrument sends no input reports: nothing to read while it is there,
// and a failure once it has been pulled out. It never waits.
TARVELO_SIM_EXPORT int hid_read_timeout(hid_device *dev, unsigned char * /*data*/,
                                        size_t /*length*/, int /*milliseconds*/)
{
    if (!dev)
        return -1;
    return instrument.readInput(connectionOf(dev));
}
#endif

// --- hidapi: the rest, harmless stand-ins -------------------------------------------

TARVELO_SIM_EXPORT int hid_init(void)
{
    return 0;
}

TARVELO_SIM_EXPORT int hid_exit(void)
{
    return 0;
}

// hid_enumerate and hid_open_path: the one instrument, while it is
// present, under the path "simulator". A build without them stands for a
// library that can measure but not list.
#ifndef TARVELO_SIM_WITHOUT_ENUMERATION
TARVELO_SIM_EXPORT struct hid_device_info *hid_enumerate(unsigned short vendor_id,
                                                         unsigned short product_id)
{
    const bool wanted = (vendor_id == 0 || vendor_id == instrumentVendorId) &&
                        (product_id == 0 || product_id == instrumentProductId);
    if (!wanted || !instrument.isPresent())
        return nullptr;
    auto *info = new (std::nothrow) hid_device_info{};
    if (!info)
        return nullptr;
    info->path = const_cast<char *>(simulatorPath);
    info->vendor_id = instrumentVendorId;
    info->product_id = instrumentProductId;
    info->serial_number = simulatorSerial;
    info->release_number = 0x0100;
    info->manufacturer_string = simulatorManufacturer;
    info->product_string = simulatorProduct;
    info->usage_page = 0xFF00;
    info->usage = 1;
    return info;
}

TARVELO_SIM_EXPORT void hid_free_enumeration(struct hid_device_info *devs)
{
    while (devs) {
        hid_device_info *next = devs->next;
        delete devs;
        devs = next;
    }
}

TARVELO_SIM_EXPORT hid_device *hid_open_path(const char *path)
{
    if (!path || std::strcmp(path, simulatorPath) != 0)
        return nullptr;
    return openInstrument();
}
#endif

#ifndef TARVELO_SIM_WITHOUT_hid_close
TARVELO_SIM_EXPORT void hid_close(hid_device *dev)
{
    if (dev && instrument.disconnect(connectionOf(dev)))
        delete dev;
}
#endif

TARVELO_SIM_EXPORT int hid_write(hid_device * /*dev*/, const unsigned char * /*data*/,
                                 size_t /*length*/)
{
    return -1;
}

TARVELO_SIM_EXPORT int hid_read(hid_device * /*dev*/, unsigned char * /*data*/, size_t /*length*/)
{
    return -1;
}

TARVELO_SIM_EXPORT int hid_get_manufacturer_string(hid_device * /*dev*/, wchar_t * /*string*/,
                                                   size_t /*maxlen*/)
{
    return -1;
}

TARVELO_SIM_EXPORT int hid_get_product_string(hid_device * /*dev*/, wchar_t * /*string*/,
                                              size_t /*maxlen*/)
{
    return -1;
}

TARVELO_SIM_EXPORT int hid_get_serial_number_string(hid_device * /*dev*/, wchar_t * /*string*/,
                                                    size_t /*maxlen*/)
{
    return -1;
}

TARVELO_SIM_EXPORT const wchar_t *hid_error(hid_device * /*dev*/)
{
    return L"instrument simulator: no error information";
}

} // extern "C"
