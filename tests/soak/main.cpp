// tarvelo_soak [--minutes N] [--seed S] [--report-stall] [--no-memory-check]
//
// The soak (see soakrun.h). It re-executes itself with umockdev's preload
// library, prints its process id and seed, runs, and ends with one summary
// line; exit code 0 when it passed, 1 when it failed, 2 for a bad argument.

#include "preload.h"
#include "soakrun.h"

#include <QApplication>
#include <QTextStream>

#include <random>

#include <unistd.h>

namespace {

bool parse(const QStringList &arguments, SoakRun::Options &options)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        bool ok = true;
        if (argument == QLatin1String("--minutes") && i + 1 < arguments.size())
            options.minutes = arguments[++i].toInt(&ok);
        else if (argument == QLatin1String("--seed") && i + 1 < arguments.size())
            options.seed = arguments[++i].toULongLong(&ok);
        else if (argument == QLatin1String("--report-stall"))
            options.stallLimitMs = 0;
        else if (argument == QLatin1String("--no-memory-check"))
            options.checkMemory = false;
        else
            ok = false;
        if (!ok || options.minutes <= 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!runPreloaded(argv))
        return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);

    SoakRun::Options options;
    options.seed = std::random_device()() * 4294967296ull + std::random_device()();
    QTextStream out(stdout);
    if (!parse(app.arguments(), options)) {
        out << "usage: tarvelo_soak [--minutes N] [--seed S] [--report-stall] "
               "[--no-memory-check]\n";
        return 2;
    }
    out << "soak pid " << getpid() << '\n'
        << "soak seed " << options.seed << " (" << options.minutes << " min)\n";
    out.flush();
    SoakRun soak(options);
    return soak.run();
}
