#ifndef TARVELO_INSTRUMENTMODEL_H
#define TARVELO_INSTRUMENTMODEL_H

// What the instrument does with the reports it gets: a signal generator and
// four analogue inputs behind four different circuits. Deterministic and free
// of I/O, clocks, locks and hidapi; not thread-safe (the link in front of it
// serialises every call).

#include "simtypes.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

class InstrumentModel
{
public:
    static constexpr int reportSize = TARVELO_SIM_REPORT_SIZE;
    static constexpr int channelCount = 4;
    static constexpr int maxReading = 1023;
    static constexpr int defaultNoiseAmplitude = 3;
    static constexpr uint32_t defaultNoiseSeed = 0x7A3E5C1Du;

    // Generator at 0 Hz, no channel latched, default noise.
    void reset();

    // Reading noise: amplitude in counts (0 turns it off) and seed.
    void setNoise(int amplitude, uint32_t seed);

    // Readings that change from pass to pass: the k-th answer (k from 0)
    // at a generator frequency reads its circuit's value plus
    // step * (k mod period) counts, before the noise, held to 0..1023.
    // Counting starts anew at every call; a step of 0 turns it off.
    void setDrift(int step, int period);

    // The instrument has one report, number 0, of 9 bytes; it takes longer
    // buffers too and ignores what lies beyond.
    static bool isWellFormed(const unsigned char *report, size_t length);

    // A well-formed report sent to the instrument: a non-zero frequency
    // (bytes 1-4, LE) tunes the generator, and the control byte (byte 5)
    // is latched.
    void receive(const unsigned char *report);

    // The readings report at the generator frequency, channels crossed as
    // 1, 0, 3, 2 (16-bit LE each). fixedReading[ch] >= 0 answers that value
    // for the channel instead of its circuit; a channel that is not latched
    // reads 0.
    void answer(unsigned char *report, const int *fixedReading);

    uint32_t generatorFrequency() const { return generatorHz; }

    // The noise-free reading of channel ch (0..3) at frequency hz, 0..1023.
    static int response(int ch, uint32_t hz);

private:
    const int *readingsAtGenerator();
    int noisy(int reading);

    uint32_t generatorHz = 0;
    unsigned char latchedControl = 0;
    // Responses at generatorHz, recomputed only when the generator moves.
    uint32_t cachedHz = 0;
    bool cacheValid = false;
    int cachedReading[channelCount] = {0, 0, 0, 0};
    int noiseAmplitude = defaultNoiseAmplitude;
    uint64_t noiseState = defaultNoiseSeed;
    int driftStep = 0;
    int driftPeriod = 1;
    // Answers given at each frequency since the drift was set.
    std::unordered_map<uint32_t, uint32_t> answersAt;
};

// splitmix64: cheap, good enough for reading noise and random faults, and
// fine with seed 0.
uint64_t nextSimRandom(uint64_t &state);

#endif // TARVELO_INSTRUMENTMODEL_H
