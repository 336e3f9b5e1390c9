#ifndef TARVELO_SIMCONTROL_H
#define TARVELO_SIMCONTROL_H

// Controls of the instrument simulator (libhidapi.so built from sim/).
//
// The program never calls these: it only uses the hidapi entry points. Tests
// and benchmarks resolve them from the same loaded library (see
// tests/support/simclient.h), so that they steer the very instance the
// program talks to. All functions are thread-safe.
//
// The simulated instrument (USB IDs 0x16C0:0x05DF) takes 9-byte feature
// reports numbered 0. A send with a non-zero frequency (bytes 1-4, LE) tunes
// the generator; every successful send latches the control byte (byte 5). A
// read answers the readings of the latched channels at the generator
// frequency, crossed as channel 1, 0, 3, 2 (16-bit LE each); disabled
// channels read 0; the pace flags change nothing. A transfer with a null
// device returns -1 and is not counted; a report that is not 9 bytes (or
// more) with number 0 fails like a fault (-1, counted and recorded).

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TARVELO_SIM_REPORT_SIZE 9

enum TarveloSimDirection { TARVELO_SIM_SENT = 0, TARVELO_SIM_ANSWERED = 1 };

// One transfer as the simulator saw it.
typedef struct TarveloSimRecord
{
    int direction;      // TARVELO_SIM_SENT: the program sent a report;
                        // TARVELO_SIM_ANSWERED: the program read one.
    int result;         // what the hidapi call returned (-1 for a failure)
    uint32_t frequency; // generator frequency after the transfer, Hz
    unsigned char bytes[TARVELO_SIM_REPORT_SIZE]; // the report as sent, or as answered
                                                  // (a failed read: the caller's buffer,
                                                  // which it leaves untouched)
} TarveloSimRecord;

// Back to the defaults: device present, no faults, 1000 us per transfer,
// log off and empty, generator at 0 Hz, no channel latched, noise 3 with the
// default seed, transfer count 0. The open-handle count is kept: it counts
// real allocations that only hid_close frees.
void tarvelo_sim_reset(void);

// Time each feature-report transfer takes, in microseconds (0 allowed: no
// sleep at all). At load the environment variable TARVELO_SIM_TRANSFER_US,
// when set to a whole number, replaces the default of 1000.
void tarvelo_sim_set_transfer_us(int microseconds);

// 0: hid_open finds no device. 1: it opens one (the default).
void tarvelo_sim_set_present(int present);

// Failures on demand. Each counts transfers (sends and reads alike):
// fail_always(1) fails every transfer until fail_always(0);
// fail_after(n) lets n more transfers succeed, then fails all of them
// (until reset or fail_after(-1));
// fail_next(n) fails the next n transfers, then recovers.
void tarvelo_sim_fail_always(int on);
void tarvelo_sim_fail_after(int transfers);
void tarvelo_sim_fail_next(int transfers);

// Reading noise: amplitude in counts (0 turns it off; default 3) and seed.
void tarvelo_sim_set_noise(int amplitude, uint32_t seed);

// Recording of transfers (at most 1,000,000; the oldest are dropped beyond
// that). set_log(1) clears and starts recording; set_log(0) stops and keeps
// what was recorded;
// take_log copies up to max records into out, removes them from the log and
// returns how many were copied.
void tarvelo_sim_set_log(int on);
int tarvelo_sim_take_log(TarveloSimRecord *out, int max);

// The generator frequency the instrument is set to, in Hz.
uint32_t tarvelo_sim_generator_frequency(void);

// Handles returned by hid_open and not yet closed by hid_close.
int tarvelo_sim_open_handles(void);

// Total transfers seen since reset (sends plus reads, failed ones included).
long long tarvelo_sim_transfer_count(void);

// The noise-free reading of channel ch (0..3) at frequency hz, 0..1023.
int tarvelo_sim_response(int ch, uint32_t hz);

#ifdef __cplusplus
}
#endif

#endif // TARVELO_SIMCONTROL_H
