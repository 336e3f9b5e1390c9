#include "referencefile.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

const QString frequencyHeader = QStringLiteral("Freq Hz");

// The line (from 1) that the byte at `offset` is on.
int lineOf(const QByteArray &content, int offset)
{
    return 1 + int(std::count(content.cbegin(), content.cbegin() + offset, '\n'));
}

// The first byte that is not part of valid UTF-8 text (or is a NUL, which
// no text holds); -1 when there is none.
int firstBadByte(const QByteArray &content)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(content.constData());
    const int size = content.size();
    for (int i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        int more = 0;
        unsigned int lowest = 0;
        if (lead == 0)
            return i;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xe0) == 0xc0) {
            more = 1;
            lowest = 0x80;
        } else if ((lead & 0xf0) == 0xe0) {
            more = 2;
            lowest = 0x800;
        } else if ((lead & 0xf8) == 0xf0) {
            more = 3;
            lowest = 0x10000;
        } else {
            return i;
        }
        if (i + more >= size)
            return i;
        unsigned int code = lead & (0x3f >> more);
        for (int k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return i;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return i;
        i += more + 1;
    }
    return -1;
}

// The fields of a line: separated by the separator, a field in double quotes
// holding separators and doubled quotes (as "Save data…" writes a name that
// needs it). False when a quote is left open.
bool splitFields(const QString &line, QChar separator, QStringList *fields)
{
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c != QLatin1Char('"'))
                field += c;
            else if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                field += line[++i];
            else
                quoted = false;
        } else if (c == QLatin1Char('"') && field.isEmpty()) {
            quoted = true;
        } else if (c == separator) {
            *fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    *fields << field;
    return !quoted;
}

QString atLine(int line, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

class Reader
{
public:
    Reader(const QByteArray &content, const QStringList &channelNames)
        : content(content), channelNames(channelNames)
    {}

    ReferenceFile read();

private:
    bool readHeader(const QString &line, int lineNumber);
    bool readRow(const QString &line, int lineNumber);
    QString number(const QString &text, double *value) const;

    const QByteArray &content;
    const QStringList &channelNames;
    ReferenceFile file;
    QChar separator;
    int fieldCount = 0;
    // The field of each channel's column; -1 without one.
    QVector<int> channelField;
    QVector<double> frequencies;
    QVector<int> frequencyLines;
    QVector<QVector<double>> readings;
};

ReferenceFile Reader::read()
{
    if (content.size() > ReferenceFile::maxBytes) {
        file.error = QStringLiteral("the file is larger than 20 MB");
        return file;
    }
    const int bad = firstBadByte(content);
    if (bad >= 0) {
        file.error = atLine(lineOf(content, bad), QStringLiteral("not UTF-8 text"));
        return file;
    }
    QString text = QString::fromUtf8(content);
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool header = false;
    int rows = 0;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const int lineNumber = i + 1;
        if (!header) {
            if (!readHeader(line, lineNumber))
                return file;
            header = true;
            continue;
        }
        if (++rows > ReferenceFile::maxRows) {
            file.error = atLine(lineNumber, QStringLiteral("more than 100,000 rows"));
            return file;
        }
        if (!readRow(line, lineNumber))
            return file;
    }
    if (!header) {
        file.error = atLine(1, QStringLiteral("no header: the file is empty"));
        return file;
    }
    if (rows < 2) {
        file.error = QStringLiteral("fewer than two rows of readings");
        return file;
    }

    // Rising frequency, each once.
    QVector<int> order(frequencies.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return frequencies[a] < frequencies[b]; });
    for (int i = 1; i < order.size(); ++i) {
        if (frequencies[order[i]] == frequencies[order[i - 1]]) {
            const int later = std::max(frequencyLines[order[i]], frequencyLines[order[i - 1]]);
            file.error = atLine(later, QStringLiteral("%1 Hz a second time")
                                           .arg(QString::number(frequencies[order[i]], 'g', 15)));
            return file;
        }
    }
    file.readings.resize(channelNames.size());
    for (const int row : order)
        file.frequencies << frequencies[row];
    for (int ch = 0; ch < channelNames.size(); ++ch) {
        if (channelField[ch] < 0)
            continue;
        for (const int row : order)
            file.readings[ch] << readings[ch][row];
    }
    return file;
}

bool Reader::readHeader(const QString &line, int lineNumber)
{
    separator = line.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
    QStringList names;
    if (!splitFields(line, separator, &names) || names.first().trimmed() != frequencyHeader) {
        file.error = atLine(lineNumber, QStringLiteral("no header: the first line must name "
                                                       "the columns, \"Freq Hz\" first"));
        return false;
    }
    fieldCount = names.size();
    channelField.fill(-1, channelNames.size());
    readings.resize(channelNames.size());
    bool any = false;
    for (int field = 1; field < names.size(); ++field) {
        const QString name = names[field].trimmed();
        const int ch = channelNames.indexOf(name);
        if (ch < 0 && name.endsWith(QLatin1String(" dB")) &&
            channelNames.contains(name.chopped(3))) {
            file.error = atLine(lineNumber, QStringLiteral("the file holds values in dB (\"%1\"); "
                                                           "a reference holds readings, as saved "
                                                           "without \"Show in dB\"")
                                                .arg(name));
            return false;
        }
        if (ch < 0)
            continue;
        if (channelField[ch] >= 0) {
            file.error = atLine(lineNumber, QStringLiteral("\"%1\" twice").arg(name));
            return false;
        }
        channelField[ch] = field;
        any = true;
    }
    if (!any) {
        file.error = atLine(lineNumber, QStringLiteral("no column of a channel (\"%1\" … \"%2\")")
                                            .arg(channelNames.first(), channelNames.last()));
        return false;
    }
    return true;
}

bool Reader::readRow(const QString &line, int lineNumber)
{
    QStringList fields;
    if (!splitFields(line, separator, &fields) || fields.size() != fieldCount) {
        file.error = atLine(lineNumber, QStringLiteral("%1 fields where the header names %2")
                                            .arg(fields.size())
                                            .arg(fieldCount));
        return false;
    }
    double frequency = 0.0;
    QString problem = number(fields[0], &frequency);
    if (problem.isEmpty() && frequency < 0.0)
        problem = QStringLiteral("a negative frequency (%1)").arg(fields[0].trimmed());
    if (!problem.isEmpty()) {
        file.error = atLine(lineNumber, problem);
        return false;
    }
    QVector<double> row(channelNames.size());
    for (int ch = 0; ch < channelNames.size(); ++ch) {
        if (channelField[ch] < 0)
            continue;
        const QString &cell = fields[channelField[ch]];
        problem = number(cell, &row[ch]);
        if (problem.isEmpty() && row[ch] < 0.0)
            problem = QStringLiteral("a negative reading (%1)").arg(cell.trimmed());
        if (!problem.isEmpty()) {
            file.error = atLine(lineNumber, problem);
            return false;
        }
    }
    frequencies << frequency;
    frequencyLines << lineNumber;
    for (int ch = 0; ch < channelNames.size(); ++ch) {
        if (channelField[ch] >= 0)
            readings[ch] << row[ch];
    }
    return true;
}

// Empty when the text is a finite number, written with a point as the
// decimal separator and no grouping; else what it is not.
QString Reader::number(const QString &text, double *value) const
{
    static const QLocale plain = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    bool ok = false;
    *value = plain.toDouble(text.trimmed(), &ok);
    if (!ok)
        return QStringLiteral("\"%1\" is no number").arg(text);
    if (!std::isfinite(*value))
        return QStringLiteral("\"%1\" is no finite number").arg(text);
    return QString();
}

} // namespace

ReferenceFile readReferenceFile(const QByteArray &content, const QStringList &channelNames)
{
    return Reader(content, channelNames).read();
}
