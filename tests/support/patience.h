#ifndef TARVELO_PATIENCE_H
#define TARVELO_PATIENCE_H

// How long a test waits for something that must happen: a sweep to reach a
// point, a tick to show a text, a thread to leave. The suites run on busy
// machines, where the sanitizers and other builds share the cores, so the
// wait is generous; a passing test ends its wait as soon as the condition
// holds and never comes near it.
// Set in tests/CMakeLists.txt, which also derives the suites' time limits from it.
constexpr int patienceMs = TARVELO_TEST_PATIENCE_MS;

#endif // TARVELO_PATIENCE_H
