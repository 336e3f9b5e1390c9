// tarvelo-sweep: the instrument measured from the command line, through
// the window's exchange code, with exit codes a script can branch on.

#include "hidapichoice.h"
#include "instrumentactions.h"
#include "interruptsignals.h"
#include "progressline.h"
#include "sweepoptions.h"
#include "sweeprun.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
constexpr int badUsage = 2;
}

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvelo-sweep"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVELO_VERSION));
    // From the start: a signal during the opening is answered once the
    // measurement's event loop runs, before the worker measures.
    InterruptSignals interruptSignals;

    const SweepOptionsParse parse = parseSweepOptions(QCoreApplication::arguments().mid(1));
    if (!parse.ok) {
        std::fprintf(stderr, "tarvelo-sweep: %s\n", qPrintable(parse.error));
        return badUsage;
    }
    const SweepOptions &options = parse.options;
    const QString library = HidapiChoice::libraryFor(options);
    switch (options.action) {
    case SweepOptions::Action::Help:
        std::fputs(qPrintable(sweepUsage()), stdout);
        return 0;
    case SweepOptions::Action::Version:
        std::printf("tarvelo-sweep %s\n", TARVELO_VERSION);
        return 0;
    case SweepOptions::Action::List:
        return listInstrumentsAction(library);
    case SweepOptions::Action::Generator:
        return setGeneratorAction(library, options.devicePath, options.generatorHz);
    case SweepOptions::Action::Sweep:
        break;
    }
    ProgressLine progress(stderr, !options.quiet);
    SweepRun run(options, library, progress);
    QObject::connect(&interruptSignals, &InterruptSignals::interrupted, &run, &SweepRun::interrupt);
    return run.exec();
}
