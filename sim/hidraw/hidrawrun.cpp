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

void askToggle(int)
{
    togglesAsked = togglesAsked + 1;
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
    // Without SA_RESTART, so that the signal ends the wait for the command.
    struct sigaction toggle = {};
    toggle.sa_handler = askToggle;
    sigemptyset(&toggle.sa_mask);
    sigaction(SIGUSR1, &toggle, nullptr);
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
