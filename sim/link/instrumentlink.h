#ifndef TARVELO_INSTRUMENTLINK_H
#define TARVELO_INSTRUMENTLINK_H

// The link in front of the simulated instrument: presence, connections,
// faults, transfer timing, held transfers and the record of transfers. Every
// transport (the drop-in hidapi library, the emulated hidraw device) reaches
// the instrument through one of these; it knows no transport itself.
//
// Transfers follow hidapi's rules: a send or read returns the bytes it
// moved, or -1 when it failed. All members are thread-safe.

#include "faultplan.h"
#include "instrumentmodel.h"
#include "simtypes.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_set>

class InstrumentLink
{
public:
    // A transport's name for one open connection (a handle, a file). The
    // link stores it as given, so a transport that must hide pointers from a
    // leak checker passes them disguised.
    using Connection = uintptr_t;

    static constexpr int defaultTransferUs = 1000;
    static constexpr size_t maxLogRecords = 1000000;

    // The transfer time comes from TARVELO_SIM_TRANSFER_US when it holds a
    // whole number, else the default.
    InstrumentLink();

    // Back to the defaults (see simcontrol.h); the connections and the count
    // of misuses stay, since only their transport can end them.
    void reset();

    // --- Connections ---------------------------------------------------------
    // Opens a connection when the instrument is present and does not refuse.
    bool connect(Connection connection);
    // Closes it; false (and a misuse) when it was not open.
    bool disconnect(Connection connection);
    // True for an open connection; otherwise counts a misuse.
    bool use(Connection connection);
    int openConnections() const;
    int misuses() const;
    // A read of input reports, of which the instrument sends none: 0 on an
    // open connection while the instrument is present, -1 once it has been
    // pulled out (as on a dead file) or, with a misuse, on a connection that
    // is not open. No transfer: nothing is counted, recorded or delayed.
    int readInput(Connection connection);

    // --- Transfers -----------------------------------------------------------
    // A report to the instrument, and a readings report into the caller's
    // buffer (report number in byte 0). Each waits while transfers are held,
    // takes the transfer time and records itself when the log is on. On a
    // connection that is not open they count a misuse and return -1.
    int send(Connection connection, const unsigned char *data, size_t length);
    int get(Connection connection, unsigned char *data, size_t length);

    // --- Controls (see simcontrol.h) -------------------------------------------
    void setTransferMicroseconds(int microseconds);
    void setPresent(bool present);
    bool isPresent() const;
    void failAlways(bool on);
    void failAfter(int transfers);
    void failNext(int transfers);
    void setNoise(int amplitude, uint32_t seed);
    void setDrift(int step, int period);
    void setLog(bool on);
    int takeLog(TarveloSimRecord *out, int max);
    uint32_t generatorFrequency() const;
    long long transferCount() const;
    void refuseOpens(int opens);
    void shortAnswers(int reads, int bytes);
    void forceReading(int ch, int value);
    void holdTransfers(bool on);
    int heldTransfers() const;
    void setHostile(const TarveloSimHostile *hostile);
    TarveloSimFaults faults() const;

private:
    // What the fault plan makes of one admitted transfer.
    struct TransferFate
    {
        bool fails = false;
        int extraUs = 0; // longer than the transfer time
    };
    // Waits while transfers are held, then admits and counts a transfer on an
    // open connection and draws its fate; false for any other connection.
    bool admitTransfer(std::unique_lock<std::mutex> &lock, Connection connection,
                       TransferFate *fate);
    void record(int direction, int result, const unsigned char *bytes, size_t length);

    mutable std::mutex mutex;
    std::condition_variable holdReleased;
    InstrumentModel model;
    FaultPlan plan;
    bool present = true;
    bool holding = false;
    int heldCount = 0;
    // Read once at the very start of each transfer, before the mutex is taken.
    std::atomic<int> transferUs{defaultTransferUs};
    long long transfers = 0;
    std::unordered_set<Connection> connections;
    int misuseCount = 0;
    bool logging = false;
    std::deque<TarveloSimRecord> log;
};

#endif // TARVELO_INSTRUMENTLINK_H
