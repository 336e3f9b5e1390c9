// The instrument simulator: a stand-in for hidapi that answers like the
// instrument (signal generator plus four analogue inputs behind four different
// circuits). Built as libhidapi.so, it is what the program finds in its working
// directory during tests, benchmarks and manual runs.

#include "simcontrol.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <mutex>
#include <new>
#include <unordered_set>

#define TARVELO_SIM_EXPORT __attribute__((visibility("default")))

// A build that is a shared library but not hidapi: none of the entry points
// the program looks for.
#ifdef TARVELO_SIM_NOT_HIDAPI
#define TARVELO_SIM_WITHOUT_hid_open
#define TARVELO_SIM_WITHOUT_hid_set_nonblocking
#define TARVELO_SIM_WITHOUT_hid_send_feature_report
#define TARVELO_SIM_WITHOUT_hid_get_feature_report
#define TARVELO_SIM_WITHOUT_hid_close
#endif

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
constexpr int extremeHigh = 65535;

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
    // Hostile instrument
    int refuseOpensLeft = 0;
    int shortAnswersLeft = 0;
    int shortAnswerBytes = 0;
    int forcedReading[4] = {-1, -1, -1, -1};
    bool holding = false;
    int heldTransfers = 0;
    bool hostile = false;
    TarveloSimHostile hostileSettings{};
    uint64_t hostileState = 0;
    int burstLeft = 0;
    int burstGapLeft = 0;
    int hostileRefusalsLeft = 0;
    TarveloSimFaults faults{};
    // Bookkeeping
    long long transferCount = 0;
    int openHandles = 0;
    int handleMisuses = 0;
    // The handles hid_open has returned and hid_close has not yet closed,
    // stored disguised: the leak checker must not take this set for a
    // reference to a handle the program has lost.
    std::unordered_set<uintptr_t> liveHandles;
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
        refuseOpensLeft = 0;
        shortAnswersLeft = 0;
        shortAnswerBytes = 0;
        std::fill(std::begin(forcedReading), std::end(forcedReading), -1);
        holding = false;
        setHostile(nullptr);
        faults = TarveloSimFaults{};
        transferCount = 0;
        logging = false;
        log.clear();
        // openHandles, liveHandles and handleMisuses stay: they count real
        // allocations that only hid_close frees, and calls on closed handles.
    }

    void setHostile(const TarveloSimHostile *settings)
    {
        hostile = settings != nullptr;
        hostileSettings = settings ? *settings : TarveloSimHostile{};
        hostileState = hostileSettings.seed;
        burstLeft = 0;
        burstGapLeft = 0;
        hostileRefusalsLeft = 0;
    }

    // True with the given chance per mille, from the hostile generator.
    bool hostileRoll(int perMille)
    {
        return perMille > 0 && static_cast<int>(nextRandom(hostileState) % 1000) < perMille;
    }

    // A whole number from low to high (both included), from the hostile generator.
    int hostileBetween(int low, int high)
    {
        if (high <= low)
            return low;
        const uint64_t span = static_cast<uint64_t>(high - low) + 1;
        return low + static_cast<int>(nextRandom(hostileState) % span);
    }

    static uintptr_t disguised(const hid_device *device)
    {
#ifdef TARVELO_SIM_WITHOUT_hid_close
        // Nobody can close a handle of this build: it belongs to the library
        // for the life of the process, and the set keeps it in plain sight.
        return reinterpret_cast<uintptr_t>(device);
#else
        return reinterpret_cast<uintptr_t>(device) ^ ~uintptr_t(0x5A5A5A5Au);
#endif
    }

    bool isLive(const hid_device *device) const
    {
        return liveHandles.count(disguised(device)) != 0;
    }

    // Decides whether this open is refused although the device is present.
    bool refuseOpen()
    {
        bool refuse = false;
        if (refuseOpensLeft > 0) {
            --refuseOpensLeft;
            refuse = true;
        } else if (hostileRefusalsLeft > 0) {
            --hostileRefusalsLeft;
            refuse = true;
        } else if (hostile && hostileRoll(hostileSettings.refuseChance)) {
            hostileRefusalsLeft = hostileBetween(1, hostileSettings.refuseMax) - 1;
            refuse = true;
        }
        if (refuse)
            ++faults.refusedOpens;
        return refuse;
    }

    bool hostileBurstFails()
    {
        if (!hostile)
            return false;
        if (burstLeft > 0) {
            if (--burstLeft == 0)
                burstGapLeft = hostileSettings.burstGap;
            return true;
        }
        if (burstGapLeft > 0) {
            --burstGapLeft;
            return false;
        }
        if (!hostileRoll(hostileSettings.burstChance))
            return false;
        ++faults.bursts;
        burstLeft = hostileBetween(1, hostileSettings.burstMax);
        if (--burstLeft == 0)
            burstGapLeft = hostileSettings.burstGap;
        return true;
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
        if (hostileBurstFails())
            fail = true;
        if (fail)
            ++faults.failedTransfers;
        return fail;
    }

    // Extra time this transfer takes beyond the set transfer time.
    int slowTransferExtraUs()
    {
        if (!hostile || !hostileRoll(hostileSettings.slowChance))
            return 0;
        ++faults.slowTransfers;
        return hostileBetween(std::max(0, hostileSettings.slowMinUs), hostileSettings.slowMaxUs);
    }

    // How many bytes of a successful answer reach the caller.
    int answerLength()
    {
        int bytes = TARVELO_SIM_REPORT_SIZE;
        if (shortAnswersLeft > 0) {
            --shortAnswersLeft;
            bytes = shortAnswerBytes;
        } else if (hostile && hostileRoll(hostileSettings.shortChance)) {
            bytes = hostileBetween(0, TARVELO_SIM_REPORT_SIZE - 1);
        }
        if (bytes < TARVELO_SIM_REPORT_SIZE)
            ++faults.shortAnswers;
        return bytes;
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

    int answeredReading(int ch, const int *reading)
    {
        if (forcedReading[ch] >= 0)
            return forcedReading[ch];
        if (hostile && hostileRoll(hostileSettings.extremeChance)) {
            ++faults.extremeReadings;
            return hostileRoll(500) ? extremeHigh : 0;
        }
        return (latchedControl & channelBits[ch]) ? noisy(reading[ch]) : 0;
    }

    void buildAnswer(unsigned char *answer)
    {
        const int *reading = readingsAtGenerator();
        answer[0] = 0;
        for (int ch = 0; ch < 4; ++ch) {
            const int value = answeredReading(ch, reading);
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

// Never destroyed: the program's worker thread may still be in a transfer
// while the process runs its exit handlers.
std::mutex &instrumentMutex = *new std::mutex;
std::condition_variable &holdReleased = *new std::condition_variable;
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

    TransferClock() : us(instrument.transferUs.load(std::memory_order_relaxed)) { start = now(); }
    void waitForEnd(int extraUs) const { waitUntil(start, us + extraUs); }
};

// The start of every transfer, under the instrument mutex: waits while
// transfers are held, then tells whether the handle may be used at all.
[[maybe_unused]] bool admitTransfer(std::unique_lock<std::mutex> &lock, const hid_device *dev)
{
    if (instrument.holding) {
        ++instrument.heldTransfers;
        holdReleased.wait(lock, [] { return !instrument.holding; });
        --instrument.heldTransfers;
    }
    if (instrument.isLive(dev))
        return true;
    ++instrument.handleMisuses;
    return false;
}

} // namespace

// --- Controls ------------------------------------------------------------------

extern "C" {

TARVELO_SIM_EXPORT void tarvelo_sim_reset(void)
{
    {
        std::lock_guard<std::mutex> lock(instrumentMutex);
        instrument.resetToDefaults();
    }
    holdReleased.notify_all(); // held transfers go on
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

TARVELO_SIM_EXPORT int tarvelo_sim_handle_misuses(void)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    return instrument.handleMisuses;
}

TARVELO_SIM_EXPORT void tarvelo_sim_refuse_opens(int opens)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.refuseOpensLeft = std::max(0, opens);
}

TARVELO_SIM_EXPORT void tarvelo_sim_short_answers(int reads, int bytes)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.shortAnswersLeft = std::max(0, reads);
    instrument.shortAnswerBytes = std::clamp(bytes, 0, TARVELO_SIM_REPORT_SIZE - 1);
}

TARVELO_SIM_EXPORT void tarvelo_sim_force_reading(int ch, int value)
{
    if (ch < 0 || ch >= 4)
        return;
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.forcedReading[ch] = value < 0 ? -1 : std::min(value, extremeHigh);
}

TARVELO_SIM_EXPORT void tarvelo_sim_hold_transfers(int on)
{
    {
        std::lock_guard<std::mutex> lock(instrumentMutex);
        instrument.holding = on != 0;
    }
    holdReleased.notify_all();
}

TARVELO_SIM_EXPORT int tarvelo_sim_held_transfers(void)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    return instrument.heldTransfers;
}

TARVELO_SIM_EXPORT void tarvelo_sim_set_hostile(const TarveloSimHostile *hostile)
{
    std::lock_guard<std::mutex> lock(instrumentMutex);
    instrument.setHostile(hostile);
}

TARVELO_SIM_EXPORT void tarvelo_sim_faults(TarveloSimFaults *out)
{
    if (!out)
        return;
    std::lock_guard<std::mutex> lock(instrumentMutex);
    *out = instrument.faults;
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
    if (!instrument.present || instrument.refuseOpen())
        return nullptr;
    hid_device *device = new (std::nothrow) hid_device;
    if (device) {
        ++instrument.openHandles;
        instrument.liveHandles.insert(Instrument::disguised(device));
    }
    return device;
}
#endif

#ifndef TARVELO_SIM_WITHOUT_hid_set_nonblocking
TARVELO_SIM_EXPORT int hid_set_nonblocking(hid_device *dev, int nonblock)
{
    if (!dev)
        return -1;
    std::lock_guard<std::mutex> lock(instrumentMutex);
    if (!instrument.isLive(dev)) {
        ++instrument.handleMisuses;
        return -1;
    }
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
    int extraUs = 0;
    {
        std::unique_lock<std::mutex> lock(instrumentMutex);
        if (!admitTransfer(lock, dev))
            return -1;
        const bool fault = instrument.countTransferAndCheckFault();
        extraUs = instrument.slowTransferExtraUs();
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
    clock.waitForEnd(extraUs); // outside the mutex: controls stay responsive meanwhile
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
    int extraUs = 0;
    {
        std::unique_lock<std::mutex> lock(instrumentMutex);
        if (!admitTransfer(lock, dev))
            return -1;
        const bool fault = instrument.countTransferAndCheckFault();
        extraUs = instrument.slowTransferExtraUs();
        const bool wellFormed = data && length >= TARVELO_SIM_REPORT_SIZE && data[0] == 0;
        if (!fault && wellFormed) {
            instrument.buildAnswer(answer);
            result = instrument.answerLength();
            // What the caller's buffer will hold: a short answer covers only
            // its first bytes.
            unsigned char delivered[TARVELO_SIM_REPORT_SIZE];
            std::memcpy(delivered, data, sizeof delivered);
            std::memcpy(delivered, answer, static_cast<size_t>(result));
            instrument.record(TARVELO_SIM_ANSWERED, result, delivered, sizeof delivered);
        } else {
            // Nothing was answered: record the caller's buffer, which stays untouched.
            instrument.record(TARVELO_SIM_ANSWERED, result, data, data ? length : 0);
        }
    }
    clock.waitForEnd(extraUs); // outside the mutex: controls stay responsive meanwhile
    if (result > 0)
        std::memcpy(data, answer, static_cast<size_t>(result));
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

#ifndef TARVELO_SIM_WITHOUT_hid_close
TARVELO_SIM_EXPORT void hid_close(hid_device *dev)
{
    if (!dev)
        return;
    {
        std::lock_guard<std::mutex> lock(instrumentMutex);
        if (instrument.liveHandles.erase(Instrument::disguised(dev)) == 0) {
            ++instrument.handleMisuses; // closed before, or never opened
            return;
        }
        --instrument.openHandles;
    }
    delete dev;
}
#endif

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
