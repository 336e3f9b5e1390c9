/*
 * Parses the command line into checked sweep options, and builds the help text from the same
 * option table. Parsing runs in stages: Qt splits the arguments, repeated options are refused, the
 * action is chosen, and then the values common to several actions and those of a sweep are read.
 * Each stage reports through a small result holding either success or a message, and the first
 * refusal ends the parsing. Values are written straight into the options as they pass, so after a
 * failure the options may be partly filled and only the error is meaningful.
 */
#include "sweepoptions.h"

#include <QCommandLineParser>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// One option's checked value, or why it was refused.
struct Check
{
    // A default-constructed Check means accepted, which is why the functions below return Check()
    // on success.
    bool ok = true;
    QString error;
};

Check refuse(const QString &option, const QString &value, const QString &allowed)
{
    // The three texts are put in by one arg() call, so a value typed with a %3 in it is shown as
    // typed and not replaced in turn. For channels and 5 the message starts with "--channels 5: ".
    return Check{false, QStringLiteral("--%1 %2: %3").arg(option, value, allowed)};
}

QString frequencyRange(int max)
{
    return QStringLiteral("a frequency in whole Hz from %1 to %2, written plain or with k or M "
                          "(300000, 300k, 1.5M)")
        .arg(SweepOptions::minFrequency)
        .arg(max);
}

Check frequencyOption(const QString &option, const QString &text, int min, int max, int *hz)
{
    // Kept in 64 bits until the range is checked: 3000M is 3000000000, which an int cannot hold.
    // The target is written only after acceptance, so a refused text leaves the default there.
    qint64 value = 0;
    if (!parseFrequency(text, &value) || value < min || value > max) {
        // frequencyRange() names SweepOptions::minFrequency as the lower end, so an option that
        // also takes 0 needs its own wording.
        const QString allowed =
            min == 0 ? QStringLiteral("a frequency in whole Hz from 0 to %1, written plain or "
                                      "with k or M (1000, 1k, 1.5M)")
                           .arg(max)
                     : frequencyRange(max);
        return refuse(option, text, allowed);
    }
    *hz = int(value);
    return Check();
}

Check wholeNumberOption(const QString &option, const QString &text, int min, int max, int *out)
{
    bool ok = false;
    // toInt() clears `ok` for anything that is not a whole number within int's range, including an
    // empty text, so the comparisons only ever judge a real number.
    const int value = text.toInt(&ok);
    if (!ok || value < min || value > max)
        return refuse(option, text,
                      QStringLiteral("a whole number from %1 to %2").arg(min).arg(max));
    *out = value;
    return Check();
}

// "1,3": channels 1 to 4, each at most once, into 0-based numbers in the
// order given.
Check channelList(const QString &text, QVector<int> *channels)
{
    const QString allowed =
        QStringLiteral("a comma-separated list of channels 1 to 4, each at most once (1,3)");
    // The list given replaces the default channels instead of adding to them.
    channels->clear();
    // split() keeps empty items and toInt() refuses them, so "1,,3" and an empty text both fail,
    // and an accepted list has at least one channel.
    for (const QString &item : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int channel = item.trimmed().toInt(&ok);
        // The duplicate test looks for channel - 1 because the vector holds the 0-based numbers:
        // "3,1" is stored as 2, 0, and "1,1" fails at its second item.
        if (!ok || channel < 1 || channel > 4 || channels->contains(channel - 1))
            return refuse(QStringLiteral("channels"), text, allowed);
        *channels << channel - 1;
    }
    return Check();
}

// One row of the option table. An empty valueName makes the option a plain switch, both for the
// parser and in the help.
struct OptionNames
{
    QString name;
    QString valueName;
    QString help;
};

const QVector<OptionNames> &optionTable()
{
    // Feeds both the parser and the help text, so a new row appears in both, and the rows' order
    // is the order of the help. The ranges and defaults in the texts are written out by hand and
    // have to follow the constants they describe.
    static const QVector<OptionNames> table = {
        {QStringLiteral("start"), QStringLiteral("HZ"),
         QStringLiteral("first frequency of the sweep (default 300k)")},
        {QStringLiteral("stop"), QStringLiteral("HZ"),
         QStringLiteral("end of the sweep; below --start for a falling sweep (default 1M)")},
        {QStringLiteral("resolution"), QStringLiteral("N"),
         QStringLiteral("an exchange every N points, 1 to 50 (default 1)")},
        {QStringLiteral("channels"), QStringLiteral("LIST"),
         QStringLiteral("channels to measure, 1 to 4 (default 1,2,3,4)")},
        {QStringLiteral("att"), QStringLiteral("LIST"),
         QStringLiteral("divider 1 to 30 of each listed channel (default 1 each)")},
        {QStringLiteral("speed"), QStringLiteral("MS"),
         QStringLiteral("Speed Update, 1 to 500 (default 500)")},
        {QStringLiteral("sweeps"), QStringLiteral("N"),
         QStringLiteral("measure N whole passes and write their mean, 1 to 64 (default 1)")},
        {QStringLiteral("log"), QString(), QStringLiteral("logarithmic sweep")},
        {QStringLiteral("output"), QStringLiteral("FILE"),
         QStringLiteral("write the CSV to FILE (default standard output)")},
        {QStringLiteral("generator"), QStringLiteral("HZ"),
         QStringLiteral("set the generator to HZ (0 to 50M) and exit")},
        {QStringLiteral("list"), QString(),
         QStringLiteral("list the instruments found: path, serial, product")},
        {QStringLiteral("device"), QStringLiteral("PATH"),
         QStringLiteral("the instrument at PATH, as --list shows it")},
        {QStringLiteral("hidapi"), QStringLiteral("FILE"),
         QStringLiteral("the hidapi library to load (default libhidapi-hidraw.so.0)")},
        {QStringLiteral("demo"), QString(), QStringLiteral("measure the simulator")},
        {QStringLiteral("quiet"), QString(), QStringLiteral("no progress bar")},
        {QStringLiteral("help"), QString(), QStringLiteral("show this help and exit")},
        {QStringLiteral("version"), QString(), QStringLiteral("show the version and exit")},
    };
    return table;
}

// Options that only a sweep takes.
const QStringList &sweepOnly()
{
    // --device, --hidapi, --demo and --quiet are left out because readCommon() reads them for
    // other actions as well.
    static const QStringList names = {
        QStringLiteral("start"),    QStringLiteral("stop"), QStringLiteral("resolution"),
        QStringLiteral("channels"), QStringLiteral("att"),  QStringLiteral("speed"),
        QStringLiteral("sweeps"),   QStringLiteral("log"),  QStringLiteral("output")};
    return names;
}

void addOptions(QCommandLineParser &parser)
{
    for (const OptionNames &option : optionTable())
        parser.addOption(QCommandLineOption(option.name, option.help, option.valueName));
}

// An option given twice would leave one of its values unused.
Check givenOnce(const QCommandLineParser &parser)
{
    QSet<QString> seen;
    // optionNames() repeats a name for each time it was given, so a second occurrence is already
    // in the set.
    for (const QString &name : parser.optionNames()) {
        if (seen.contains(name))
            return Check{false,
                         QStringLiteral("--%1: given more than once; give it once").arg(name)};
        seen.insert(name);
    }
    return Check();
}

Check chooseAction(const QCommandLineParser &parser, SweepOptions &options)
{
    // Help comes before version, and both return before the conflict checks, so "--help --list
    // --generator" still shows the help.
    if (parser.isSet(QStringLiteral("help"))) {
        options.action = SweepOptions::Action::Help;
        return Check();
    }
    if (parser.isSet(QStringLiteral("version"))) {
        options.action = SweepOptions::Action::Version;
        return Check();
    }
    const bool list = parser.isSet(QStringLiteral("list"));
    const bool generator = parser.isSet(QStringLiteral("generator"));
    if (list && generator)
        return Check{false, QStringLiteral("--list and --generator: give one of them, not both")};
    // With neither option the action keeps its default and the sweep options stay allowed.
    if (!list && !generator)
        return Check();
    options.action = list ? SweepOptions::Action::List : SweepOptions::Action::Generator;
    const QString action = list ? QStringLiteral("--list") : QStringLiteral("--generator");
    // The message names the first clash in the order of sweepOnly(), not in the order typed.
    for (const QString &name : sweepOnly()) {
        if (parser.isSet(name))
            return Check{false,
                         QStringLiteral("--%1: only a sweep takes it, not %2").arg(name, action)};
    }
    // Only the listing refuses --device; the generator setting needs it to choose between several
    // instruments.
    if (list && parser.isSet(QStringLiteral("device")))
        return Check{false, QStringLiteral("--device: picks the instrument to measure; --list "
                                           "lists them all")};
    return Check();
}

Check readSweep(const QCommandLineParser &parser, SweepOptions &options)
{
    const auto value = [&parser](const char *name) { return parser.value(QLatin1String(name)); };
    const auto isSet = [&parser](const char *name) { return parser.isSet(QLatin1String(name)); };
    // The order of the checks matters: the dividers are matched to the channels, so --channels has
    // to be read before --att. The lambdas capture by reference and are called before this
    // function returns.
    const QVector<std::function<Check()>> checks = {
        [&] {
            return isSet("start") ? frequencyOption(QStringLiteral("start"), value("start"),
                                                    SweepOptions::minFrequency,
                                                    SweepOptions::maxFrequency, &options.start)
                                  : Check();
        },
        [&] {
            return isSet("stop") ? frequencyOption(QStringLiteral("stop"), value("stop"),
                                                   SweepOptions::minFrequency,
                                                   SweepOptions::maxFrequency, &options.stop)
                                 : Check();
        },
        [&] {
            return isSet("resolution")
                       ? wholeNumberOption(QStringLiteral("resolution"), value("resolution"), 1,
                                           SweepOptions::maxResolution, &options.resolution)
                       : Check();
        },
        [&] {
            return isSet("speed") ? wholeNumberOption(QStringLiteral("speed"), value("speed"),
                                                      SweepOptions::minSpeed,
                                                      SweepOptions::maxSpeed, &options.speed)
                                  : Check();
        },
        [&] {
            return isSet("sweeps") ? wholeNumberOption(QStringLiteral("sweeps"), value("sweeps"), 1,
                                                       SweepOptions::maxSweeps, &options.sweeps)
                                   : Check();
        },
        [&] {
            return isSet("channels") ? channelList(value("channels"), &options.channels) : Check();
        },
        [&] {
            if (!isSet("att"))
                return Check();
            const QStringList dividers = value("att").split(QLatin1Char(','));
            // Compared before the loop below uses the same index for both lists. Without
            // --channels the count is that of the default channels.
            if (dividers.size() != options.channels.size()) {
                return refuse(QStringLiteral("att"), value("att"),
                              QStringLiteral("one divider from 1 to %1 for each of the %2 "
                                             "channels measured, comma-separated")
                                  .arg(SweepOptions::maxDivider)
                                  .arg(options.channels.size()));
            }
            for (int i = 0; i < dividers.size(); ++i) {
                // Dividers are stored by channel number, not by position: "--channels 3,1 --att
                // 10,2" puts 10 in slot 2 and 2 in slot 0. The channels are still in the order
                // typed here, and sorting them afterwards leaves each divider with its channel.
                const Check divider = wholeNumberOption(
                    QStringLiteral("att"), dividers[i].trimmed(), 1, SweepOptions::maxDivider,
                    &options.dividers[options.channels[i]]);
                // The helper's own message would show just the one bad item, so it is replaced by
                // one that shows the whole list.
                if (!divider.ok)
                    return refuse(QStringLiteral("att"), value("att"),
                                  QStringLiteral("dividers from 1 to %1, one for each channel "
                                                 "measured, comma-separated")
                                      .arg(SweepOptions::maxDivider));
            }
            return Check();
        },
        [&] {
            options.logarithmic = isSet("log");
            if (!isSet("output"))
                return Check();
            options.output = value("output");
            // An empty name, as from "--output=", is refused here.
            return options.output.isEmpty()
                       ? refuse(QStringLiteral("output"), QStringLiteral("\"\""),
                                QStringLiteral("the name of the file to write"))
                       : Check();
        },
    };
    // Stops at the first refusal, so with several bad values only the earliest in the list above
    // is reported.
    for (const auto &check : checks) {
        const Check result = check();
        if (!result.ok)
            return result;
    }
    // The table's columns come in the channels' order, as in the window.
    std::sort(options.channels.begin(), options.channels.end());
    return Check();
}

Check readCommon(const QCommandLineParser &parser, SweepOptions &options)
{
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.demo = parser.isSet(QStringLiteral("demo"));
    if (parser.isSet(QStringLiteral("device"))) {
        options.devicePath = parser.value(QStringLiteral("device")).toLocal8Bit();
        // openInstrument() takes an empty path to mean that no device was named, so an empty
        // --device would open the default instrument unnoticed.
        if (options.devicePath.isEmpty())
            return refuse(QStringLiteral("device"), QStringLiteral("\"\""),
                          QStringLiteral("an instrument's path, as --list shows it"));
    }
    if (parser.isSet(QStringLiteral("hidapi"))) {
        options.hidapi = parser.value(QStringLiteral("hidapi"));
        // HidapiChoice::libraryFor() looks at the demo switch first, so a library named beside it
        // would be ignored without a word.
        if (options.demo)
            return Check{false, QStringLiteral("--hidapi: --demo loads the simulator; give one "
                                               "of them, not both")};
        // An empty name would otherwise select the default library.
        if (options.hidapi.isEmpty())
            return refuse(QStringLiteral("hidapi"), QStringLiteral("\"\""),
                          QStringLiteral("a library's soname or a path to its file"));
    }
    // chooseAction() must have run already, because the generator's frequency is read only for
    // that action. Its lower limit is 0, unlike the sweep's frequencies.
    if (options.action == SweepOptions::Action::Generator) {
        return frequencyOption(QStringLiteral("generator"),
                               parser.value(QStringLiteral("generator")), 0,
                               SweepOptions::maxGeneratorFrequency, &options.generatorHz);
    }
    return Check();
}

} // namespace

bool parseFrequency(const QString &text, qint64 *hz)
{
    QString number = text.trimmed();
    double unit = 1.0;
    // The unit letters are case-sensitive: "1K" keeps its K and fails the digit test below.
    if (number.endsWith(QLatin1Char('k'))) {
        unit = 1e3;
        number.chop(1);
    } else if (number.endsWith(QLatin1Char('M'))) {
        unit = 1e6;
        number.chop(1);
    }
    // Digits with at most one decimal point; no sign, exponent or spaces.
    const int point = number.indexOf(QLatin1Char('.'));
    // A bare "k" leaves nothing to read and is refused. A decimal point needs a unit, so "1.5M"
    // passes while "1.5" and even "1000.0" do not.
    if (number.isEmpty() || number.count(QLatin1Char('.')) > 1 || number == QLatin1String(".") ||
        (point >= 0 && unit == 1.0))
        return false;
    for (const QChar c : qAsConst(number)) {
        if (c != QLatin1Char('.') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    bool ok = false;
    // Decimal fractions are not exact in binary, so the product can miss a whole number by a
    // rounding error; the test below therefore allows 1e-6 Hz. Its limit of 1e12 keeps the rounded
    // result well within 64 bits.
    const double value = number.toDouble(&ok) * unit;
    // Whole Hz only: 1.5k is 1500, 1.0005k is no frequency.
    if (!ok || !std::isfinite(value) || value > 1e12 || std::fabs(value - std::round(value)) > 1e-6)
        return false;
    *hz = qint64(std::llround(value));
    return true;
}

SweepOptionsParse parseSweepOptions(const QStringList &arguments)
{
    QCommandLineParser parser;
    // Makes "-start" mean the same as "--start" instead of a row of one-letter options.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOptions(parser);
    SweepOptionsParse result;
    // parse() expects the program's name as the first element, which the caller has already cut
    // off. It returns its errors instead of ending the program, so the caller decides on the exit
    // code.
    if (!parser.parse(QStringList{QStringLiteral("tarvelo-sweep")} + arguments)) {
        result.error =
            parser.errorText() + QStringLiteral(" See tarvelo-sweep --help for the options.");
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("%1: tarvelo-sweep takes options only (see --help)")
                           .arg(parser.positionalArguments().first());
        return result;
    }
    // Repeats are refused before the action is chosen, so even a doubled --help is an error.
    Check check = givenOnce(parser);
    if (check.ok)
        check = chooseAction(parser, result.options);
    if (!check.ok) {
        result.error = check.error;
        return result;
    }
    const SweepOptions::Action action = result.options.action;
    // Returns before any value is read, so "--help --start abc" shows the help instead of
    // complaining about abc.
    if (action == SweepOptions::Action::Help || action == SweepOptions::Action::Version) {
        result.ok = true;
        return result;
    }
    // Values shared by the actions are checked before the sweep's own, so a bad --device is
    // reported ahead of a bad --start.
    check = readCommon(parser, result.options);
    if (check.ok && action == SweepOptions::Action::Sweep)
        check = readSweep(parser, result.options);
    result.ok = check.ok;
    result.error = check.error;
    return result;
}

QString sweepUsage()
{
    QString text = QStringLiteral(
        "Usage: tarvelo-sweep [OPTION]...\n"
        "Sweeps the Tarvelo instrument's generator and writes the readings as CSV,\n"
        "as \"Save data...\" does: \"Freq Hz\", then one column per channel, 2000 rows\n"
        "in rising frequency. Nothing is written unless the whole measurement succeeds.\n\n");
    for (const OptionNames &option : optionTable()) {
        QString name = QStringLiteral("  --") + option.name;
        if (!option.valueName.isEmpty())
            name += QLatin1Char(' ') + option.valueName;
        // Pads the name to 22 characters so that the help texts line up: "  --generator HZ" has 16
        // and gets 6 blanks. A longer name is not cut but pushes its text to the right.
        text += name.leftJustified(22) + option.help + QLatin1Char('\n');
    }
    // Repeats exit codes defined elsewhere, among them 3 and 4 of the instrument actions and 130
    // and 143 of InterruptSignals; a change there has to be made here too.
    text += QStringLiteral(
        "\nExit status: 0 done; 1 the output could not be written; 2 bad usage;\n"
        "3 no hidapi library or no instrument; 4 the instrument failed or was lost;\n"
        "130 interrupted (SIGINT); 143 terminated (SIGTERM).\n");
    return text;
}
