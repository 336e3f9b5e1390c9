/*
 * Loads the simulator's libhidapi.so at run time and turns method calls into calls of its exported
 * C functions. The constructor opens the library and checks the control names once; after that,
 * each method looks its function up again by name through resolve() and calls it. The object holds
 * only the library handle, so settings, log and counts live in the loaded library, and two clients
 * of the same file work on the same state.
 */
#include "simclient.h"

#include <QDir>
#include <QStringList>
#include <QtGlobal>

#include <dlfcn.h>

namespace {
// The constructor looks up each of these names. A control that a method uses but this list lacks
// would be found missing only when that method is called, so extend the list along with the
// methods.
const char *const controlNames[] = {"tarvelo_sim_reset",          "tarvelo_sim_set_transfer_us",
                                    "tarvelo_sim_set_present",    "tarvelo_sim_fail_always",
                                    "tarvelo_sim_fail_after",     "tarvelo_sim_fail_next",
                                    "tarvelo_sim_set_noise",      "tarvelo_sim_set_log",
                                    "tarvelo_sim_take_log",       "tarvelo_sim_generator_frequency",
                                    "tarvelo_sim_open_handles",   "tarvelo_sim_transfer_count",
                                    "tarvelo_sim_response",       "tarvelo_sim_handle_misuses",
                                    "tarvelo_sim_refuse_opens",   "tarvelo_sim_short_answers",
                                    "tarvelo_sim_force_reading",  "tarvelo_sim_hold_transfers",
                                    "tarvelo_sim_held_transfers", "tarvelo_sim_set_hostile",
                                    "tarvelo_sim_faults",         "tarvelo_sim_set_drift"};
} // namespace

SimClient::SimClient(const QString &directory)
{
    const QString base = directory.isEmpty() ? QDir::currentPath() : directory;
    // The absolute path contains a slash, which makes dlopen take exactly this file instead of
    // searching the library path for another libhidapi.so.
    const QByteArray path =
        QDir(base).absoluteFilePath(QStringLiteral("libhidapi.so")).toLocal8Bit();
    // Loaded once and never unloaded: the program under test may load the same
    // file later and must find this very instance.
    library = dlopen(path.constData(), RTLD_NOW);
    if (!library)
        qFatal("SimClient: cannot load the instrument simulator %s: %s", path.constData(),
               dlerror());

    // Resolve everything up front, so that a simulator without a control fails
    // here, with its name, rather than in the middle of a test.
    for (const char *name : controlNames)
        resolve<void *>(name);
}

// Casts the untyped address from dlsym to the function type that callers take with decltype from
// the control's declaration. The compiler cannot check that type against the string, so both must
// name the same function. decltype does not evaluate its operand, so these calls need no link-time
// reference to the simulator.
template <typename Fn> Fn SimClient::resolve(const char *name) const
{
    void *symbol = dlsym(library, name);
    if (!symbol)
        qFatal("SimClient: the instrument simulator lacks %s", name);
    return reinterpret_cast<Fn>(symbol);
}

void SimClient::reset() const
{
    resolve<decltype(&tarvelo_sim_reset)>("tarvelo_sim_reset")();
}

void SimClient::setTransferMicroseconds(int us) const
{
    resolve<decltype(&tarvelo_sim_set_transfer_us)>("tarvelo_sim_set_transfer_us")(us);
}

void SimClient::setPresent(bool present) const
{
    resolve<decltype(&tarvelo_sim_set_present)>("tarvelo_sim_set_present")(present ? 1 : 0);
}

void SimClient::failAlways(bool on) const
{
    resolve<decltype(&tarvelo_sim_fail_always)>("tarvelo_sim_fail_always")(on ? 1 : 0);
}

void SimClient::failAfter(int transfers) const
{
    resolve<decltype(&tarvelo_sim_fail_after)>("tarvelo_sim_fail_after")(transfers);
}

void SimClient::failNext(int transfers) const
{
    resolve<decltype(&tarvelo_sim_fail_next)>("tarvelo_sim_fail_next")(transfers);
}

void SimClient::setNoise(int amplitude, uint32_t seed) const
{
    resolve<decltype(&tarvelo_sim_set_noise)>("tarvelo_sim_set_noise")(amplitude, seed);
}

void SimClient::setDrift(int step, int period) const
{
    resolve<decltype(&tarvelo_sim_set_drift)>("tarvelo_sim_set_drift")(step, period);
}

void SimClient::setLog(bool on) const
{
    resolve<decltype(&tarvelo_sim_set_log)>("tarvelo_sim_set_log")(on ? 1 : 0);
}

// Fetches the log in chunks until one comes back short, relying on the control to hand out the
// next records at each call. With 5000 logged, the first call fills 4096 and the second brings
// 904, so the vector is trimmed to 5000 and returned. With exactly 4096, a second call that brings
// 0 ends the loop.
QVector<TarveloSimRecord> SimClient::takeLog() const
{
    const auto take = resolve<decltype(&tarvelo_sim_take_log)>("tarvelo_sim_take_log");
    QVector<TarveloSimRecord> records;
    constexpr int chunk = 4096;
    for (;;) {
        const int oldSize = records.size();
        records.resize(oldSize + chunk);
        const int taken = take(records.data() + oldSize, chunk);
        records.resize(oldSize + taken);
        if (taken < chunk)
            return records;
    }
}

uint32_t SimClient::generatorFrequency() const
{
    return resolve<decltype(&tarvelo_sim_generator_frequency)>("tarvelo_sim_generator_frequency")();
}

int SimClient::openHandles() const
{
    return resolve<decltype(&tarvelo_sim_open_handles)>("tarvelo_sim_open_handles")();
}

long long SimClient::transferCount() const
{
    return resolve<decltype(&tarvelo_sim_transfer_count)>("tarvelo_sim_transfer_count")();
}

int SimClient::response(int ch, uint32_t hz) const
{
    return resolve<decltype(&tarvelo_sim_response)>("tarvelo_sim_response")(ch, hz);
}

int SimClient::handleMisuses() const
{
    return resolve<decltype(&tarvelo_sim_handle_misuses)>("tarvelo_sim_handle_misuses")();
}

void SimClient::refuseOpens(int opens) const
{
    resolve<decltype(&tarvelo_sim_refuse_opens)>("tarvelo_sim_refuse_opens")(opens);
}

void SimClient::shortAnswers(int reads, int bytes) const
{
    resolve<decltype(&tarvelo_sim_short_answers)>("tarvelo_sim_short_answers")(reads, bytes);
}

void SimClient::forceReading(int ch, int value) const
{
    resolve<decltype(&tarvelo_sim_force_reading)>("tarvelo_sim_force_reading")(ch, value);
}

void SimClient::holdTransfers(bool on) const
{
    resolve<decltype(&tarvelo_sim_hold_transfers)>("tarvelo_sim_hold_transfers")(on ? 1 : 0);
}

int SimClient::heldTransfers() const
{
    return resolve<decltype(&tarvelo_sim_held_transfers)>("tarvelo_sim_held_transfers")();
}

void SimClient::setHostile(const TarveloSimHostile &hostile) const
{
    resolve<decltype(&tarvelo_sim_set_hostile)>("tarvelo_sim_set_hostile")(&hostile);
}

void SimClient::hostileOff() const
{
    // Uses the same control as setHostile(), with a null pointer in place of the settings.
    resolve<decltype(&tarvelo_sim_set_hostile)>("tarvelo_sim_set_hostile")(nullptr);
}

TarveloSimFaults SimClient::faults() const
{
    // Zeroed first, so that a count the control does not write reads 0.
    TarveloSimFaults counts{};
    resolve<decltype(&tarvelo_sim_faults)>("tarvelo_sim_faults")(&counts);
    return counts;
}

QString reportHex(const unsigned char *bytes, int size)
{
    QStringList parts;
    // Two digits with a leading zero keep the columns aligned: 10 becomes 0A and 255 becomes FF. A
    // size of 0 gives an empty string.
    for (int i = 0; i < size; ++i)
        parts << QStringLiteral("%1").arg(bytes[i], 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(' '));
}
