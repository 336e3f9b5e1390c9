// The link in front of the simulated instrument.

#include "instrumentlink.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Below this much time left, the sleep of a transfer spins on the clock:
// a timed sleep may overshoot by tens of microseconds.
constexpr long spinNanoseconds = 50000;

int transferUsFromEnvironment()
{
    const char *text = std::getenv("TARVELO_SIM_TRANSFER_US");
    if (!text || !*text)
        return InstrumentLink::defaultTransferUs;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    // Text after the number, as in "12ms", leaves end short of the terminator and gives the
    // default. The upper limit of ten seconds also keeps the cast to int in range.
    if (errno != 0 || *end != '\0' || value < 0 || value > 10000000)
        return InstrumentLink::defaultTransferUs;
    return static_cast<int>(value);
}

timespec now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

// Carries whole seconds out of the nanoseconds: 999999000 plus 2000 becomes one more second and
// 1000 ns. Expects ns not to be negative, since the remainder would then be able to turn negative
// too.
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
    // A transfer of 1000 us sleeps until 950 us after its start and spins through the rest; one of
    // 50 us or less only spins.
    if (totalNs > spinNanoseconds) {
        const timespec wake = addNanoseconds(start, totalNs - spinNanoseconds);
        // The wake time is absolute, so a sleep cut short by a signal resumes towards the same
        // instant instead of starting its full length again. The call returns its error number
        // directly and does not set errno.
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

    explicit TransferClock(const std::atomic<int> &transferUs)
        : us(transferUs.load(std::memory_order_relaxed))
    {
        start = now();
    }
    void waitForEnd(int extraUs) const { waitUntil(start, us + extraUs); }
};

} // namespace

InstrumentLink::InstrumentLink()
{
    // The environment counts only here; reset() goes back to defaultTransferUs.
    transferUs = transferUsFromEnvironment();
}

void InstrumentLink::reset()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        model.reset();
        plan.reset();
        present = true;
        // heldCount is left alone, because each waiting transfer lowers it itself when it wakes.
        holding = false;
        transferUs = defaultTransferUs;
        transfers = 0;
        logging = false;
        log.clear();
    }
    holdReleased.notify_all(); // held transfers go on
}

// --- Connections -----------------------------------------------------------------

bool InstrumentLink::connect(Connection connection)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The order matters: while the instrument is absent the plan is not asked, so failed opens use
    // up none of its refusals and draw no random numbers.
    if (!present || plan.refuseOpen())
        return false;
    connections.insert(connection);
    return true;
}

bool InstrumentLink::disconnect(Connection connection)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The erase both tests and removes under one lock, so of two threads closing the same
    // connection exactly one succeeds and the other counts a misuse.
    if (connections.erase(connection) != 0)
        return true;
    ++misuseCount; // closed before, or never opened
    return false;
}

bool InstrumentLink::use(Connection connection)
{
    // The answer holds only for this moment, as the lock is gone on return. Transfers therefore
    // check the connection again for themselves.
    std::lock_guard<std::mutex> lock(mutex);
    if (connections.count(connection) != 0)
        return true;
    ++misuseCount;
    return false;
}

int InstrumentLink::readInput(Connection connection)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (connections.count(connection) == 0) {
        ++misuseCount;
        return -1;
    }
    return present ? 0 : -1;
}

int InstrumentLink::openConnections() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int>(connections.size());
}

int InstrumentLink::misuses() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return misuseCount;
}

// --- Transfers ---------------------------------------------------------------------

// The start of every transfer, under the mutex: waits while transfers are
// held, tells whether the connection may be used at all, and if so counts
// the transfer and draws from the fault plan whether it fails and how slow
// it is.
bool InstrumentLink::admitTransfer(std::unique_lock<std::mutex> &lock, Connection connection,
                                   TransferFate *fate)
{
    if (holding) {
        ++heldCount;
        // Waiting gives up the mutex, so controls and other connections go on working. The
        // condition is tested again on each wake-up, which covers spurious ones and a hold that
        // was set again before this thread ran.
        holdReleased.wait(lock, [this] { return !holding; });
        --heldCount;
    }
    // Must come after the wait: a connection closed while its transfer was held is no longer in
    // the set, and the transfer ends as a misuse.
    if (connections.count(connection) == 0) {
        ++misuseCount;
        return false;
    }
    // Failing transfers count as well. Both draws below use the same hostile generator, so their
    // order is part of what a seed reproduces, and a failing transfer may also be slow.
    ++transfers;
    fate->fails = plan.transferFails();
    fate->extraUs = plan.slowTransferExtraUs();
    return true;
}

int InstrumentLink::send(Connection connection, const unsigned char *data, size_t length)
{
    const TransferClock clock(transferUs);
    int result = -1;
    TransferFate fate;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A misuse returns at once, without taking the transfer time or leaving a record.
        if (!admitTransfer(lock, connection, &fate))
            return -1;
        // The model reads the report's bytes unchecked, so this test has to come first. A
        // malformed report returns -1 and leaves the generator alone, but has already been counted
        // and has used up its share of the fault plan.
        if (!fate.fails && InstrumentModel::isWellFormed(data, length)) {
            model.receive(data);
            result = InstrumentModel::reportSize;
        }
        // Recorded after the model took the report, so the entry's frequency is the one this
        // report tuned to.
        record(TARVELO_SIM_SENT, result, data, data ? length : 0);
    }
    clock.waitForEnd(fate.extraUs); // outside the mutex: controls stay responsive meanwhile
    return result;
}

int InstrumentLink::get(Connection connection, unsigned char *data, size_t length)
{
    const TransferClock clock(transferUs);
    // The answer is kept here until the transfer time is over, so the caller's buffer does not
    // change before the call is due to end.
    unsigned char answer[InstrumentModel::reportSize] = {};
    int result = -1;
    TransferFate fate;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!admitTransfer(lock, connection, &fate))
            return -1;
        if (!fate.fails && InstrumentModel::isWellFormed(data, length)) {
            // Reached only by reads that succeed: a failed or malformed one advances neither the
            // noise nor the drift, and uses up no short answer.
            int fixed[InstrumentModel::channelCount];
            plan.fixedReadings(fixed);
            model.answer(answer, fixed);
            result = plan.answerLength();
            // What the caller's buffer will hold: a short answer covers only
            // its first bytes.
            unsigned char delivered[InstrumentModel::reportSize];
            // The copy starts with the caller's own bytes and the answer goes over it: with a
            // result of 3, bytes 0 to 2 come from the instrument and the rest are what the caller
            // passed in.
            std::memcpy(delivered, data, sizeof delivered);
            std::memcpy(delivered, answer, static_cast<size_t>(result));
            record(TARVELO_SIM_ANSWERED, result, delivered, sizeof delivered);
        } else {
            // Nothing was answered: record the caller's buffer, which stays untouched.
            record(TARVELO_SIM_ANSWERED, result, data, data ? length : 0);
        }
    }
    clock.waitForEnd(fate.extraUs); // outside the mutex: controls stay responsive meanwhile
    // A short answer of 0 bytes copies nothing, yet returns 0 and not the -1 of a failure.
    if (result > 0)
        std::memcpy(data, answer, static_cast<size_t>(result));
    return result;
}

void InstrumentLink::record(int direction, int result, const unsigned char *bytes, size_t length)
{
    if (!logging)
        return;
    TarveloSimRecord entry{};
    entry.direction = direction;
    entry.result = result;
    entry.frequency = model.generatorFrequency();
    // A null buffer leaves the entry's bytes at zero, and of a longer buffer only the first
    // report's worth is kept.
    if (bytes)
        std::memcpy(entry.bytes, bytes, std::min<size_t>(length, InstrumentModel::reportSize));
    // A full log gives up its oldest entry, so the latest transfers are the ones that remain.
    if (log.size() >= maxLogRecords)
        log.pop_front();
    log.push_back(entry);
}

// --- Controls ------------------------------------------------------------------------

void InstrumentLink::setTransferMicroseconds(int microseconds)
{
    // Atomic, so no mutex is needed. Transfers that have begun keep the time they read at their
    // start; 0 leaves only the extra time of a slow transfer.
    transferUs = std::max(0, microseconds);
}

void InstrumentLink::setPresent(bool isPresent)
{
    std::lock_guard<std::mutex> lock(mutex);
    present = isPresent;
}

bool InstrumentLink::isPresent() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return present;
}

void InstrumentLink::failAlways(bool on)
{
    std::lock_guard<std::mutex> lock(mutex);
    plan.failAlways(on);
}

void InstrumentLink::failAfter(int transferCount)
{
    std::lock_guard<std::mutex> lock(mutex);
    plan.failAfter(transferCount);
}

void InstrumentLink::failNext(int transferCount)
{
    std::lock_guard<std::mutex> lock(mutex);
    plan.failNext(transferCount);
}

void InstrumentLink::setNoise(int amplitude, uint32_t seed)
{
    std::lock_guard<std::mutex> lock(mutex);
    model.setNoise(amplitude, seed);
}

void InstrumentLink::setDrift(int step, int period)
{
    std::lock_guard<std::mutex> lock(mutex);
    model.setDrift(step, period);
}

void InstrumentLink::setLog(bool on)
{
    std::lock_guard<std::mutex> lock(mutex);
    logging = on;
    // Turning the log on, even when it is on already, starts it empty. Turning it off keeps the
    // entries for takeLog.
    if (logging)
        log.clear();
}

int InstrumentLink::takeLog(TarveloSimRecord *out, int max)
{
    if (!out || max <= 0)
        return 0;
    std::lock_guard<std::mutex> lock(mutex);
    // What does not fit stays for the next call: with 5 entries and a max of 3, the oldest 3 are
    // handed over and 2 remain.
    const size_t count = std::min(log.size(), static_cast<size_t>(max));
    std::copy_n(log.begin(), count, out);
    log.erase(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<int>(count);
}

uint32_t InstrumentLink::generatorFrequency() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return model.generatorFrequency();
}

long long InstrumentLink::transferCount() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return transfers;
}

void InstrumentLink::refuseOpens(int opens)
{
    std::lock_guard<std::mutex> lock(mutex);
    plan.refuseOpens(opens);
}

void InstrumentLink::shortAnswers(int reads, int bytes)
{
    std::lock_guard<std::mutex> lock(mutex);
    plan.shortAnswers(reads, bytes);
}

void InstrumentLink::forceReading(int ch, int value)
{
    std::lock_guard<std::mutex> lock(mutex);
    plan.forceReading(ch, value);
}

void InstrumentLink::holdTransfers(bool on)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        holding = on;
    }
    // Sent after the mutex is released, so that woken threads need not wait for it here. When
    // holding was just turned on, the waiters find their condition unmet and go back to waiting.
    holdReleased.notify_all();
}

int InstrumentLink::heldTransfers() const
{
    std::lock_guard<std::mutex> lock(mutex);
    // Counts the threads waiting inside admitTransfer, so a caller can tell that a transfer has
    // reached the hold before releasing it.
    return heldCount;
}

void InstrumentLink::setHostile(const TarveloSimHostile *hostile)
{
    std::lock_guard<std::mutex> lock(mutex);
    plan.setHostile(hostile);
}

TarveloSimFaults InstrumentLink::faults() const
{
    // The plan hands out a reference to its live counts; the copy for the caller is made while the
    // lock is still held.
    std::lock_guard<std::mutex> lock(mutex);
    return plan.faults();
}
