#ifndef TARVELO_SIMHIDAPI_H
#define TARVELO_SIMHIDAPI_H

// The simulator's hidapi entry points, resolved directly from the built
// libhidapi.so, for the tests that talk to the simulator without the
// program in between; and the raw reports they send.

#include "hidlink.h"
#include "simcontrol.h"

#include <QString>

#include <array>
#include <cstdint>

#include <dlfcn.h>

namespace SimHid {

constexpr unsigned short vendorId = 0x16C0;
constexpr unsigned short productId = 0x05DF;
constexpr int reportSize = TARVELO_SIM_REPORT_SIZE;

using Report = std::array<unsigned char, reportSize>;

inline QString simulatorPath()
{
    return QStringLiteral(TARVELO_SIM_DIR "/libhidapi.so");
}

// A request as the program builds it: report 0, frequency LE, control byte.
inline Report request(uint32_t hz, unsigned char control)
{
    return {0,
            static_cast<unsigned char>(hz),
            static_cast<unsigned char>(hz >> 8),
            static_cast<unsigned char>(hz >> 16),
            static_cast<unsigned char>(hz >> 24),
            control,
            0,
            0,
            0};
}

struct Api
{
    HidOpenFn open = nullptr;
    HidSetNonblockingFn setNonblocking = nullptr;
    HidSendFeatureReportFn sendFeatureReport = nullptr;
    HidGetFeatureReportFn getFeatureReport = nullptr;
    HidCloseFn close = nullptr;
    int (*takeLog)(TarveloSimRecord *, int) = nullptr;

    // Resolves from the simulator SimClient has loaded (same file, same instance).
    bool load()
    {
        void *library = dlopen(simulatorPath().toLocal8Bit().constData(), RTLD_NOW);
        if (!library)
            return false;
        open = resolve<HidOpenFn>(library, "hid_open");
        setNonblocking = resolve<HidSetNonblockingFn>(library, "hid_set_nonblocking");
        sendFeatureReport = resolve<HidSendFeatureReportFn>(library, "hid_send_feature_report");
        getFeatureReport = resolve<HidGetFeatureReportFn>(library, "hid_get_feature_report");
        close = resolve<HidCloseFn>(library, "hid_close");
        takeLog = resolve<decltype(takeLog)>(library, "tarvelo_sim_take_log");
        return open && setNonblocking && sendFeatureReport && getFeatureReport && close && takeLog;
    }

    hid_device *openInstrument() const { return open(vendorId, productId, nullptr); }

private:
    template <typename Function> static Function resolve(void *library, const char *name)
    {
        return reinterpret_cast<Function>(dlsym(library, name));
    }
};

} // namespace SimHid

#endif // TARVELO_SIMHIDAPI_H
