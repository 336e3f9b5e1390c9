#ifndef TARVELO_THREADWAITS_H
#define TARVELO_THREADWAITS_H

// How often the calling thread has waited of its own accord: slept, blocked
// on a lock held elsewhere, waited for a condition or for input. The kernel
// counts these (voluntary context switches) per thread. A busy machine that
// takes the processor away from the thread does not add to the count, so a
// test can tell "this call never waited" without timing it.
long waitsOfThisThread();

#endif // TARVELO_THREADWAITS_H
