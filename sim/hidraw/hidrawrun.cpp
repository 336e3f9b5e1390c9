// Runs a command against the instrument emulated as /dev/hidraw0: sets up the
// testbed, starts the command with umockdev's preload library and waits for
// it. SIGUSR1 pulls the device out or plugs it back in.
//
//   cd build/hidraw-run && ../sim/tarvelo_hidraw_run ../src/tarvelo

#include "hidrawinstrument.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t togglesAsked = 0;
volatile std::sig_atomic_t endAsked = 0;

void askToggle(int)
{
    togglesAsked = togglesAsked + 1;
}

void askEnd(int signal)
{
    endAsked = signal;
}

// Without SA_RESTART, so that a signal ends the wait for the command.
void handle(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

pid_t startPreloaded(char **command)
{
    const pid_t child = fork();
    if (child == 0) {
        setenv("LD_PRELOAD", "libumockdev-preload.so.0", 1);
        execvp(command[0], command);
        std::perror(command[0]);
        _exit(127);
    }
    return child;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    HidrawInstrument instrument;
    if (!instrument.isReady()) {
        std::fprintf(stderr, "%s\n", instrument.error().c_str());
        return 1;
    }
    handle(SIGUSR1, askToggle);
    // Interrupted, it passes the signal on and still removes the testbed.
    handle(SIGINT, askEnd);
    handle(SIGTERM, askEnd);
    std::fprintf(stderr,
                 "instrument at %s (testbed %s); kill -USR1 %d pulls it out or plugs it in\n",
                 HidrawInstrument::devicePath, instrument.rootDirectory().c_str(),
                 static_cast<int>(getpid()));

    const pid_t child = startPreloaded(argv + 1);
    if (child < 0)
        return 1;
    int toggled = 0;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, 0);
        if (endAsked) {
            kill(child, endAsked);
            endAsked = 0;
        }
        while (toggled < togglesAsked) {
            ++toggled;
            instrument.isPlugged() ? instrument.unplug() : instrument.plug();
            std::fprintf(stderr, "instrument %s\n",
                         instrument.isPlugged() ? "plugged in" : "pulled out");
        }
        if (ended == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
}
