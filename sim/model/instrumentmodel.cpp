// The instrument's behaviour: circuits, report rules and noise.

#include "instrumentmodel.h"

#include <algorithm>
#include <cmath>

namespace {

// A magnitude of 1 reads 1000 counts, which leaves 23 counts below maxReading for noise and drift
// to show before they are cut off.
constexpr double fullScale = 1000.0;

// Control byte bits: channels 0..3 enabled.
constexpr unsigned char channelBits[InstrumentModel::channelCount] = {0x01, 0x02, 0x04, 0x08};
// Readings report: byte offset of each channel's 16-bit value (the pairs are crossed).
constexpr int readingOffset[InstrumentModel::channelCount] = {3, 1, 7, 5};

// --- The four circuits -------------------------------------------------------
// Magnitudes 0..1 of simple passive networks, f in Hz.

double lowPass(double hz) // first-order RC low-pass, corner 500 kHz
{
    // At the corner x is 1 and the magnitude 1/sqrt(2), so the reading is 707.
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
    // Zero at 650 kHz, where the magnitude is therefore 1. The root below cannot be zero, since
    // the damping is 0.2 at that point.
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
    // Scales the ideal curve into 0.02..1, so the centre at 800 kHz reads 20 counts and not 0.
    return floor + (1.0 - floor) * ideal;
}

} // namespace

uint64_t nextSimRandom(uint64_t &state)
{
    // The state only moves by a fixed step and wraps at 64 bits; the mixing below works on a copy.
    // The same starting state thus gives the same sequence.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

int InstrumentModel::response(int ch, uint32_t hz)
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

void InstrumentModel::reset()
{
    generatorHz = 0;
    latchedControl = 0;
    cacheValid = false;
    noiseAmplitude = defaultNoiseAmplitude;
    noiseState = defaultNoiseSeed;
    setDrift(0, 1);
}

void InstrumentModel::setNoise(int amplitude, uint32_t seed)
{
    noiseAmplitude = std::clamp(amplitude, 0, maxReading);
    noiseState = seed;
}

void InstrumentModel::setDrift(int step, int period)
{
    driftStep = std::clamp(step, -maxReading, maxReading);
    driftPeriod = std::max(period, 1);
    // Cleared even when the settings are unchanged, so each call starts the drift over at every
    // frequency.
    answersAt.clear();
}

bool InstrumentModel::isWellFormed(const unsigned char *report, size_t length)
{
    return report && length >= reportSize && report[0] == 0;
}

void InstrumentModel::receive(const unsigned char *report)
{
    // Each byte is widened before its shift, so a high top byte cannot run into a sign bit. Bytes
    // 20 A1 07 00 (hex) give 500000 Hz.
    const uint32_t hz = static_cast<uint32_t>(report[1]) | static_cast<uint32_t>(report[2]) << 8 |
                        static_cast<uint32_t>(report[3]) << 16 |
                        static_cast<uint32_t>(report[4]) << 24;
    // A frequency of 0 keeps the present tuning, so a report can change the channels alone. The
    // control byte is taken over in either case.
    if (hz != 0)
        generatorHz = hz;
    latchedControl = report[5];
}

const int *InstrumentModel::readingsAtGenerator()
{
    // The flag is needed besides the frequency: at the start both frequencies are 0 and would
    // match, but the low-pass and the notch read 1000 at 0 Hz, not the zeros the cache begins
    // with.
    if (!cacheValid || cachedHz != generatorHz) {
        for (int ch = 0; ch < channelCount; ++ch)
            cachedReading[ch] = response(ch, generatorHz);
        cachedHz = generatorHz;
        cacheValid = true;
    }
    return cachedReading;
}

int InstrumentModel::noisy(int reading)
{
    if (noiseAmplitude <= 0)
        return reading;
    // An amplitude of 3 gives 7 possible values, shifted to -3..3.
    const uint64_t span = 2u * static_cast<uint64_t>(noiseAmplitude) + 1u;
    const int offset = static_cast<int>(nextSimRandom(noiseState) % span) - noiseAmplitude;
    return std::clamp(reading + offset, 0, maxReading);
}

void InstrumentModel::answer(unsigned char *report, const int *fixedReading)
{
    const int *reading = readingsAtGenerator();
    int drift = 0;
    if (driftStep != 0) {
        // A long run over ever new frequencies would grow the count without
        // end; starting it over now and then keeps the simulator small.
        constexpr std::size_t maxFrequencies = 1u << 18;
        // Only a frequency not yet in the map can trigger this, and it restarts the drift of every
        // frequency at once.
        if (answersAt.size() >= maxFrequencies && !answersAt.count(generatorHz))
            answersAt.clear();
        // A new entry starts at 0 and the value before the increment is used. With step 2 and
        // period 3 the drift runs 0, 2, 4, 0.
        const uint32_t earlier = answersAt[generatorHz]++;
        drift = driftStep * static_cast<int>(earlier % static_cast<uint32_t>(driftPeriod));
    }
    report[0] = 0;
    for (int ch = 0; ch < channelCount; ++ch) {
        int value = 0;
        // A fixed value applies even to a channel that is not latched, and skips drift, noise and
        // the 1023 limit. Noise is drawn only for the other latched channels, in channel order, so
        // changing the set of channels changes which random number each one gets.
        if (fixedReading[ch] >= 0)
            value = fixedReading[ch];
        else if (latchedControl & channelBits[ch])
            value = noisy(std::clamp(reading[ch] + drift, 0, maxReading));
        // Low byte first: a reading of 1000 on channel 0 puts E8 (hex) in byte 3 and 03 in byte 4.
        report[readingOffset[ch]] = static_cast<unsigned char>(value & 0xFF);
        report[readingOffset[ch] + 1] = static_cast<unsigned char>(value >> 8);
    }
}
