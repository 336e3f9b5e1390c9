#ifndef TARVELO_SIMTYPES_H
#define TARVELO_SIMTYPES_H

// Plain C types shared by the instrument simulator's pieces and by its
// control API (simcontrol.h): a recorded transfer, the settings of the random
// faults and the counts of injected faults.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARVELO_SIM_REPORT_SIZE 9

enum TarveloSimDirection { TARVELO_SIM_SENT = 0, TARVELO_SIM_ANSWERED = 1 };

// One transfer as the simulator saw it.
typedef struct TarveloSimRecord
{
    int direction;                                // TARVELO_SIM_SENT: the program sent a report;
                                                  // TARVELO_SIM_ANSWERED: the program read one.
    int result;                                   // what the transfer returned (-1 for a failure)
    uint32_t frequency;                           // generator frequency after the transfer, Hz
    unsigned char bytes[TARVELO_SIM_REPORT_SIZE]; // the report as sent, or the caller's
                                                  // buffer as a read leaves it: the answer,
                                                  // a short answer over the bytes it does
                                                  // not cover, or untouched after a failure
} TarveloSimRecord;

// Random faults drawn from a generator of their own, seeded by `seed`, so
// that the same settings give the same faults for the same calls. Chances
// are per mille.
typedef struct TarveloSimHostile
{
    uint32_t seed;
    int burstChance;   // per transfer: a burst of failed transfers begins
    int burstMax;      // a burst fails 1..burstMax transfers
    int burstGap;      // transfers that succeed after a burst before another can begin
    int refuseChance;  // per open of the present device: it refuses
    int refuseMax;     // and keeps refusing, 1..refuseMax opens in all
    int shortChance;   // per read that succeeds: the answer is short, 0..8 bytes
    int extremeChance; // per channel of an answer: the reading is 0 or 65535
    int slowChance;    // per transfer: it takes slowMinUs..slowMaxUs longer
    int slowMinUs;
    int slowMaxUs;
} TarveloSimHostile;

// Faults injected since reset, by any of the fault controls.
typedef struct TarveloSimFaults
{
    long long failedTransfers; // transfers failed on purpose
    long long bursts;          // random bursts begun
    long long refusedOpens;    // opens of the present device refused
    long long shortAnswers;
    long long extremeReadings; // readings answered as 0 or 65535 at random
    long long slowTransfers;
} TarveloSimFaults;

#ifdef __cplusplus
}
#endif

#endif // TARVELO_SIMTYPES_H
