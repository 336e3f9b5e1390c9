#ifndef TARVELO_PRELOAD_H
#define TARVELO_PRELOAD_H

// A program that hosts the emulated hidraw instrument and talks to it must
// run with umockdev's preload library, which diverts /sys, /dev and ioctl()
// into the testbed. runPreloaded re-executes the program with the library in
// LD_PRELOAD when it lacks it, so that ctest and a run by hand need nothing
// more. A sanitizer runtime the program was built with goes first in the
// list, where AddressSanitizer insists on being; a long $TMPDIR is replaced
// by /tmp, since the testbed's ioctl socket path must stay under 108 bytes.

// Returns true when the process already runs preloaded; otherwise replaces
// it with a preloaded copy of itself and returns only when that failed.
bool runPreloaded(char **argv);

#endif // TARVELO_PRELOAD_H
