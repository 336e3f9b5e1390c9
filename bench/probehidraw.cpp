// Probe: the worker loop at Speed Update 1 through the real hidapi library and
// the emulated hidraw instrument, against the drop-in simulator, in turns in
// one process. Prints "dropin_exchanges_per_s" and "hidraw_exchanges_per_s"
// once per turn.
//
// Usage: tarvelo_bench_hidraw TRANSFER_US WINDOW_MS ROUNDS

#include "benchutil.h"
#include "exchangedata.h"
#include "hidrawinstrument.h"
#include "preload.h"
#include "simclient.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <functional>
#include <thread>

namespace {

using TransferCount = std::function<long long()>;

bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 30000)
            return false;
        QThread::usleep(500);
    }
    return true;
}

// Exchanges per second of one worker loop sweeping at Speed Update 1 with
// the hidapi found in `directory`, over `windowMs`; -1 when it did not run.
double exchangeRate(const QString &directory, const TransferCount &transfers, int windowMs)
{
    ExchangeData data;
    if (!QDir::setCurrent(directory))
        return -1;
    data.connectDevice();
    if (!data.connectDevice())
        return -1;
    data.setFreqStart(300000);
    data.setFreqStop(1000000);
    data.setFreqStep(1);
    data.setUpdatePeriod(1);
    data.setChannelEnabled(0, true);
    data.setSweepActive(1);
    std::thread worker([&data] { data.run(); });
    const long long before = transfers();
    double rate = -1;
    if (waitFor([&] { return transfers() > before; })) {
        QElapsedTimer timer;
        const long long first = transfers();
        timer.start();
        QThread::msleep(static_cast<unsigned long>(windowMs));
        const long long last = transfers();
        // Two transfers per exchange: the request and the read.
        rate = double(last - first) / 2.0 / (double(timer.nsecsElapsed()) / 1e9);
    }
    data.setWorkerState(ExchangeData::StopRequested);
    worker.join();
    return rate;
}

} // namespace

int main(int argc, char **argv)
{
    if (!runPreloaded(argv))
        return 1;
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4) {
        std::fprintf(stderr, "usage: tarvelo_bench_hidraw TRANSFER_US WINDOW_MS ROUNDS\n");
        return 2;
    }
    const int transferUs = arguments.at(1).toInt();
    const int windowMs = arguments.at(2).toInt();
    const int rounds = arguments.at(3).toInt();

    HidrawInstrument instrument;
    if (!instrument.isReady()) {
        std::fprintf(stderr, "%s\n", instrument.error().c_str());
        return 1;
    }
    instrument.link().setTransferMicroseconds(transferUs);
    const SimClient dropIn(QStringLiteral(TARVELO_SIM_DIR));
    dropIn.setTransferMicroseconds(transferUs);

    const auto dropInRate = [&] {
        return exchangeRate(
            QStringLiteral(TARVELO_SIM_DIR), [&] { return dropIn.transferCount(); }, windowMs);
    };
    const auto hidrawRate = [&] {
        return exchangeRate(
            QStringLiteral(TARVELO_HIDRAW_RUN_DIR),
            [&] { return instrument.link().transferCount(); }, windowMs);
    };
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so that neither always follows the other.
        const bool dropInFirst = round % 2 == 0;
        const double first = dropInFirst ? dropInRate() : hidrawRate();
        const double second = dropInFirst ? hidrawRate() : dropInRate();
        if (first < 0 || second < 0)
            return 1;
        Bench::report("dropin_exchanges_per_s", dropInFirst ? first : second);
        Bench::report("hidraw_exchanges_per_s", dropInFirst ? second : first);
    }
    return 0;
}
