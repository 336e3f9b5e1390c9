#ifndef TARVELO_SWEEPOPTIONS_H
#define TARVELO_SWEEPOPTIONS_H

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// What tarvelo-sweep is asked to do, read from its command line. Every
// value is checked here against what the window's form allows, so that the
// rest of the program only ever sees values the window could have set.
struct SweepOptions
{
    enum class Action { Sweep, Generator, List, Help, Version };

    // The form's ranges and start values.
    static constexpr int minFrequency = 30;
    static constexpr int maxFrequency = 40000000;
    static constexpr int maxGeneratorFrequency = 50000000;
    static constexpr int maxResolution = 50;
    static constexpr int minSpeed = 1;
    static constexpr int maxSpeed = 500;
    static constexpr int maxDivider = 30;
    static constexpr int maxSweeps = 64;

    Action action = Action::Sweep;
    int start = 300000;
    int stop = 1000000;
    int resolution = 1;
    int speed = 500;
    QVector<int> channels{0, 1, 2, 3}; // 0..3, rising, each once
    int dividers[4] = {1, 1, 1, 1};    // by channel
    int sweeps = 1;
    bool logarithmic = false;
    QString output; // empty: standard output
    int generatorHz = 0;
    QByteArray devicePath;
    QString hidapi; // empty: the default library
    bool demo = false;
    bool quiet = false;
};

struct SweepOptionsParse
{
    bool ok = false;
    SweepOptions options;
    QString error; // names the option and what it allows
};

// `arguments` without the program's name.
SweepOptionsParse parseSweepOptions(const QStringList &arguments);

// The text of --help.
QString sweepUsage();

// "300000", "300k", "1.5M": whole Hz; false for anything else.
bool parseFrequency(const QString &text, qint64 *hz);

#endif // TARVELO_SWEEPOPTIONS_H
