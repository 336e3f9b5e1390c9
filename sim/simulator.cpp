// The instrument simulator: a stand-in for hidapi that answers like the
// instrument (signal generator plus four analogue inputs behind four different
// circuits). Built as libhidapi.so, it is what the program finds in its working
// directory during tests, benchmarks and manual runs.

#include "simcontrol.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <mutex>
#include <new>

#define TARVELO_SIM_EXPORT __attribute__((visibility("default")))

// hidapi's types, declared here: the simulator is hidapi as far as the program
// can tell, so it builds without any hidapi header.
extern "C" {
struct hid_device_;
typedef struct hid_device_ hid_device;
struct hid_device_info;
}

struct hid_device_
{
    int nonblocking = 0; // guarded by the simulator's mutex
};

namespace {

constexpr unsigned short instrumentVendorId = 0x16C0;
constexpr unsigned short instrumentProductId = 0x05DF;

constexpr int defaultTransferUs = 1000;
constexpr int defaultNoiseAmplitude = 3;
constexpr uint32_t defaultNoiseSeed = 0x7A3E5C1Du;
constexpr size_t maxLogRecords = 1000000;

constexpr int maxReading = 1023;
constexpr double fullScale = 1000.0;

// Below this much time left, the sleep of a transfer spins on the clock:
// a timed sleep may overshoot by tens of microseconds.
constexpr long spinNanoseconds = 50000;

// Control byte bits: channels 0..3 enabled.
constexpr unsigned char channelBits[4] = {0x01, 0x02, 0x04, 0x08};
// Readings report: byte offset of each channel's 16-bit value (the pairs are crossed).
constexpr int readingOffset[4] = {3, 1, 7, 5};

// --- The four circuits -------------------------------------------------------
// Magnitudes 0..1 of simple passive networks, f in Hz.

double lowPass(double hz) // first-order RC low-pass, corner 500 kHz
{
    const double x = hz / 500e3;
    return 1.0 / std::sqrt(1.0 + x * x);
}

double highPass(double hz) // first-order CR high-pass, corner 600 kHz
{
    const double x = hz / 600e3;
    return x / std::sqrt(1.0 + x * x);
}

double resonance(double hz) // series RLC band-pass, 650 kHz, Q 5
{
    const double x = hz / 650e3;
    const double q = 5.0;
    const double detune = 1.0 - x * x;
    const double damping = x / q;
    return damping / std::sqrt(detune * detune + damping * damping);
}

double notch(double hz) // twin-T style notch, 800 kHz, Q 4, depth limited to 2 %
{
    const double x = hz / 800e3;
    const double q = 4.0;
    const double detune = 1.0 - x * x;
    const double damping = x / q;
    const double ideal = std::fabs(detune) / std::sqrt(detune * detune + damping * damping);
    const double floor = 0.02;
    return floor + (1.0 - floor) * ideal;
}

int noiseFreeReading(int ch, uint32_t hz)
{
    double magnitude = 0.0;
    switch (ch) {
    case 0:
        magnitude = lowPass(hz);
        break;
    case 1:
        magnitude = highPass(hz);
        break;
    case 2:
        magnitude = resonance(hz);
        break;
    case 3:
        magnitude = notch(hz);
        break;
    default:
        return 0;
    }
    const long counts = std::lround(magnitude * fullScale);
    return static_cast<int>(std::clamp(counts, 0L, static_cast<long>(maxReading)));
}

// --- Simulator state ---------------------------------------------------------

// splitmix64: cheap, good enough for reading noise, and fine with seed 0.
uint64_t nextRandom(uint64_t &state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

struct Instrument
{
    // Device
    bool present = true;
    uint32_t generatorHz = 0;
    unsigned char latchedControl = 0;
    // Responses at generatorHz, recomputed only when the generator moves.
    uint32_t cachedHz = 0;
    bool cacheValid = false;
    int cachedReading[4] = {0, 0, 0, 0};
    // Noise
    int noiseAmplitude = defaultNoiseAmplitude;
    uint64_t noiseState = defaultNoiseSeed;
    // Timing and faults
    // Atomic rather than under the mutex: read once at the very start of each
    // transfer, before the mutex is taken.
    std::atomic<int> transferUs{defaultTransferUs};
    bool failAlways = false;
    bool failAfterArmed = false;
    int failAfterLeft = 0;
    int failNextLeft = 0;
    // Bookkeeping
    long long transferCount = 0;
    int openHandles = 0;
    bool logging = false;
    std::deque<TarveloSimRecord> log;

    void resetToDefaults()
    {
        present = true;
        generatorHz = 0;
        latchedControl = 0;
        cacheValid = false;
        noiseAmplitude = defaultNoiseAmplitude;
        noiseState = defaultNoiseSeed;
        transferUs = defaultTransferUs;
        failAlways = false;
        failAfterArmed = false;
        failAfterLeft = 0;
        failNextLeft = 0;
        transferCount = 0;
        logging = false;
        log.clear();
        // openHandles stays: it counts real allocations that only hid_close frees.
    }

    // Counts one transfer and decides whether the fault settings make it fail.
    bool countTransferAndCheckFault()
    {
        ++transferCount;
        bool fail = failAlways;
        if (failNextLeft > 0) {
            --failNextLeft;
            fail = true;
        }
        if (failAfterArmed) {
            if (failAfterLeft == 0)
                fail = true;
            else
                --failAfterLeft;
        }
        return fail;
    }

    const int *readingsAtGenerator()
    {
        if (!cacheValid || cachedHz != generatorHz) {
            for (int ch = 0; ch < 4; ++ch)
                cachedReading[ch] = noiseFreeReading(ch, generatorHz);
            cachedHz = generatorHz;
            cacheValid = true;
        }
        return cachedReading;
    }

    int noisy(int reading)
    {
        if (noiseAmplitude <= 0)
            return reading;
        const uint64_t span = 2u * static_cast<uint64_t>(noiseAmplitude) + 1u;
        const int offset = static_cast<int>(nextRandom(noiseState) % span) - noiseAmplitude;
        return std::clamp(reading + offset, 0, maxReading);
    }

    void buildAnswer(unsigned char *answer)
    {
        const int *reading = readingsAtGenerator();
        answer[0] = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const int value = (latchedControl & channelBits[ch]) ? noisy(reading[ch]) : 0;
            answer[readingOffset[ch]] = static_cast<unsigned char>(value & 0xFF);
            answer[readingOffset[ch] + 1] = static_cast<unsigned char>(value >> 8);
        }
    }

    void record(int direction, int result, const unsigned char *bytes, size_t length)
    {
        if (!logging)
            return;
        TarveloSimRecord entry{};
        entry.direction = direction;
        entry.result = result;
        entry.frequency = generatorHz;
        if (bytes)
            std::memcpy(entry.bytes, bytes, std::min<size_t>(length, TARVELO_SIM_REPORT_SIZE));
        if (log.size() >= maxLogRecords)
            log.pop_front();
        log.push_back(entry);
    }
};

std::mutex instrumentMutex;
// Never destroyed: the program's worker thread may still be in a transfer
// while the process runs its exit handlers.
Instrument &instrument = *new Instrument;

int transferUsFromEnvironment()
{
    const char *text = std::getenv("TARVELO_SIM_TRANSFER_US");
    if (!text || !*text)
        return defaultTransferUs;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < 0 || value > 10000000)
        return defaultTransferUs;
    return static_cast<int>(value);
}

struct LoadTimeSettings
{
    LoadTimeSettings() { instrument.transferUs = transferUsFromEnvironment(); }
} loadTimeSettings;

// --- Transfer timing -----------------------------------------------------------

timespec now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

timespec addNanoseconds(timespec t, long long ns)
{
    const long long total = static_cast<long long>(t.tv_nsec) + ns;
    t.tv_sec += static_cast<time_t>(total / 1000000000);
    t.tv_nsec = static_cast<long>(total % 1000000000);
    return t;
}

bool before(const timespec &a, const timespec &b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Waits until `us` microseconds after `start`: a timed sleep for most of it,
// then a short spin for accuracy.
void waitUntil(const timespec &start, int us)
{
    if (us <= 0)
        return;
    const long long totalNs = static_cast<long long>(us) * 1000;
    const timespec deadline = addNanoseconds(start, totalNs);
    if (totalNs > spinNanoseconds) {
        const timespec wake = addNanoseconds(start, totalNs - spinNanoseconds);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
        }
    }
    while (before(now(), deadline)) {
    }
}

// The start of a transfer and the time it is to take, both taken as the call
// begins (before the mutex, so that waiting for it counts as transfer time).
struct TransferClock
{
    int us = 0;
    timespec start{};

    TransferClock() : us(instrument.transferUs.load(std::memory_order_relaxed))
    {
        if (us > 0)
            start = now();
    }
    void waitForEnd() const { waitUntil(start, us); }
};

} // namespace

// --- Controls ------------------------------------------------------------------

extern "C" {

TARVELO_SIM_EXPORT void tarvelo_sim_reset(void)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.resetToDefaults();
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_transfer_us(int microseconds)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.transferUs = std::max(0, microseconds);
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_present(int present)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.present = present != 0;
}

TARVELO_SIM_EXPORT void tarvelo_sim_fail_always(int on)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.failAlways = on != 0;
}

TARVELO_SIM_EXPORT void tarvelo_sim_fail_after(int transfers)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.failAfterArmed = transfers >= 0;
    instrument.failAfterLeft = std::max(0, transfers);
}

TARVELO_SIM_EXPORT void tarvelo_sim_fail_next(int transfers)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.failNextLeft = std::max(0, transfers);
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_noise(int amplitude, uint32_t seed)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.noiseAmplitude = std::clamp(amplitude, 0, maxReading);
    instrument.noiseState = seed;
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_log(int on)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.logging = on != 0;
    if (instrument.logging)
        instrument.log.clear();
}

TARVELO_SIM_EXPORT int tarvelo_sim_take_log(TarveloSimRecord *out, int max)
{
    if (!out || max <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(instrumentMutex);
    auto &log = instrument.log;
    const size_t count = std::min(log.size(), static_cast<size_t>(max));
    std::copy_n(log.begin(), count, out);
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int>(count);
}

TARVELO_SIM_EXPORT uint32_t tarvelo_sim_generator_frequency(void)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    return instrument.generatorHz;
}

TARVELO_SIM_EXPORT int tarvelo_sim_open_handles(void)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    return instrument.openHandles;
}

TARVELO_SIM_EXPORT long long tarvelo_sim_transfer_count(void)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    return instrument.transferCount;
}

TARVELO_SIM_EXPORT int tarvelo_sim_response(int ch, uint32_t hz)
{
    return noiseFreeReading(ch, hz); // pure function of its arguments
}

// --- hidapi: the entry points the program uses -----------------------------------

#ifndef TARVELO_SIM_WITHOUT_hid_open
// The serial number is not checked: the instrument is the first device with its IDs.
TARVELO_SIM_EXPORT hid_device *hid_open(unsigned short vendor_id, unsigned short product_id,
                                        const wchar_t * /*serial_number*/)
{
    if (vendor_id != instrumentVendorId || product_id != instrumentProductId)
        return nullptr;
    std::lock_guard<std::mutex> lock(instrumentMutex);
    if (!instrument.present)
        return nullptr;
    hid_device *device = new (std::nothrow) hid_device;
    if (device)
        ++instrument.openHandles;
    return device;
}
#endif

#ifndef TARVELO_SIM_WITHOUT_hid_set_nonblocking
TARVELO_SIM_EXPORT int hid_set_nonblocking(hid_device *dev, int nonblock)
{
    if (!dev)
        return -1;
    std::lock_guard<std::mutex> lock(instrumentMutex);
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
    const TransferClock clock;
    int result = -1;
    {
        std::lock_guard<std::mutex> lock(instrumentMutex);
        const bool fault = instrument.countTransferAndCheckFault();
        // The instrument has one report, number 0, of 9 bytes.
        const bool wellFormed = data && length >= TARVELO_SIM_REPORT_SIZE && data[0] == 0;
        if (!fault && wellFormed) {
            const uint32_t hz =
                static_cast<uint32_t>(data[1]) | static_cast<uint32_t>(data[2]) << 8 |
                static_cast<uint32_t>(data[3]) << 16 | static_cast<uint32_t>(data[4]) << 24;
            if (hz != 0)
                instrument.generatorHz = hz;
            instrument.latchedControl = data[5];
            result = TARVELO_SIM_REPORT_SIZE;
        }
        instrument.record(TARVELO_SIM_SENT, result, data, data ? length : 0);
    }
    clock.waitForEnd(); // outside the mutex: controls stay responsive meanwhile
    return result;
}
#endif

#ifndef TARVELO_SIM_WITHOUT_hid_get_feature_report
TARVELO_SIM_EXPORT int hid_get_feature_report(hid_device *dev, unsigned char *data, size_t length)
{
    if (!dev)
        return -1;
    const TransferClock clock;
    unsigned char answer[TARVELO_SIM_REPORT_SIZE] = {};
    int result = -1;
    {
        std::lock_guard<std::mutex> lock(instrumentMutex);
        const bool fault = instrument.countTransferAndCheckFault();
        const bool wellFormed = data && length >= TARVELO_SIM_REPORT_SIZE && data[0] == 0;
        if (!fault && wellFormed) {
            instrument.buildAnswer(answer);
            result = TARVELO_SIM_REPORT_SIZE;
            instrument.record(TARVELO_SIM_ANSWERED, result, answer, sizeof answer);
        } else {
            // Nothing was answered: record the caller's buffer, which stays untouched.
            instrument.record(TARVELO_SIM_ANSWERED, result, data, data ? length : 0);
        }
    }
    clock.waitForEnd(); // outside the mutex: controls stay responsive meanwhile
    if (result >= 0)
        std::memcpy(data, answer, sizeof answer);
    return result;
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

TARVELO_SIM_EXPORT struct hid_device_info *hid_enumerate(unsigned short /*vendor_id*/,
                                                         unsigned short /*product_id*/)
{
    return nullptr;
}

TARVELO_SIM_EXPORT void hid_free_enumeration(struct hid_device_info * /*devs*/) {}

TARVELO_SIM_EXPORT hid_device *hid_open_path(const char * /*path*/)
{
    return nullptr;
}

TARVELO_SIM_EXPORT void hid_close(hid_device *dev)
{
    if (!dev)
        return;
    {
        std::lock_guard<std::mutex> lock(instrumentMutex);
        --instrument.openHandles;
    }
    delete dev;
}

TARVELO_SIM_EXPORT int hid_write(hid_device * /*dev*/, const unsigned char * /*data*/,
                                 size_t /*length*/)
{
    return -1;
}

TARVELO_SIM_EXPORT int hid_read_timeout(hid_device * /*dev*/, unsigned char * /*data*/,
                                        size_t /*length*/, int /*milliseconds*/)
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
