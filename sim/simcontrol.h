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
// more) with number 0 fails like a fault (-1, counted and recorded). A call
// with a handle that hid_close has closed (or that hid_open never returned)
// is a misuse: it is counted apart, touches nothing and returns -1.

#include "model/simtypes.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A program that loads the simulator in a process of its own (tarvelo-sweep
// --demo, say) can be steered at load by the environment, where nothing
// calls these controls: TARVELO_SIM_TRANSFER_US (below), TARVELO_SIM_NOISE
// (amplitude; 0 turns the noise off), TARVELO_SIM_PRESENT=0 (no device),
// TARVELO_SIM_FAIL_AFTER=n (as fail_after(n)) and TARVELO_SIM_DRIFT_STEP with
// TARVELO_SIM_DRIFT_PERIOD (as set_drift).

// Back to the defaults: device present, no faults (hostile mode off, no
// refused opens, short answers or forced readings, fault counts 0), transfers
// not held, 1000 us per transfer, log off and empty, generator at 0 Hz, no
// channel latched, noise 3 with the default seed, no drift, transfer count 0. The
// open-handle and misuse counts are kept: they count real allocations that
// only hid_close frees, and calls that used a closed handle.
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

// Readings that change from pass to pass over the same sweep points: the
// k-th answer (k from 0) at a generator frequency reads its circuit's value
// plus step * (k mod period) counts, before the noise, held to 0..1023.
// Counting starts anew at every call; step 0 turns it off (the default).
void tarvelo_sim_set_drift(int step, int period);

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

// Calls made with a handle that was closed (or never opened): transfers,
// hid_set_nonblocking and hid_close. Kept by reset.
int tarvelo_sim_handle_misuses(void);

// Total transfers seen since reset (sends plus reads, failed ones included).
long long tarvelo_sim_transfer_count(void);

// The noise-free reading of channel ch (0..3) at frequency hz, 0..1023.
int tarvelo_sim_response(int ch, uint32_t hz);

// --- A hostile instrument -------------------------------------------------------
// Faults on demand, for tests of how the program copes with a bad device.

// The next `opens` calls of hid_open find nothing although the instrument is
// present: the device refuses to open for a while, then comes back.
void tarvelo_sim_refuse_opens(int opens);

// The next `reads` reads that succeed answer only their first `bytes` bytes
// (0..8) and return that count: the rest of the caller's buffer keeps what it
// held, which in the program is the request it has just sent.
void tarvelo_sim_short_answers(int reads, int bytes);

// Channel ch (0..3) answers `value` (0..65535) from now on, latched or not
// and without noise; -1 returns it to its circuit.
void tarvelo_sim_force_reading(int ch, int value);

// hold(1): every transfer that begins waits, before it does anything, until
// hold(0) (or reset). held_transfers tells how many are waiting, so that a
// test knows when the program is inside a transfer.
void tarvelo_sim_hold_transfers(int on);
int tarvelo_sim_held_transfers(void);

// Turns the random faults on with these settings (TarveloSimHostile,
// simtypes.h), or off with null.
void tarvelo_sim_set_hostile(const TarveloSimHostile *hostile);

// Faults injected since reset, by any of the fault controls.
void tarvelo_sim_faults(TarveloSimFaults *out);

#ifdef __cplusplus
}
#endif

#endif // TARVELO_SIMCONTROL_H
