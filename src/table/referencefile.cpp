/*
 * Turns the bytes of a saved table into frequencies and one column of readings per channel, or
 * into an error text. A Reader serves one file: read() checks size and encoding, cuts the content
 * into lines, gives the first line that is not blank to readHeader() and the later ones to
 * readRow() or readQuotedRow(), which both end in takeRow(). The header has to be read first,
 * since it sets the separator, the field count and the map from channel to field that the rows
 * depend on. The first problem ends the reading, and the result gets its numbers only after every
 * row has passed, so an error comes with empty vectors.
 */
#include "referencefile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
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
    // Unsigned, so that bytes from 0x80 up compare and shift as 128 to 255 and not as negative
    // numbers.
    const auto *bytes = reinterpret_cast<const unsigned char *>(content.constData());
    const int size = content.size();
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highBits = 0x8080808080808080ULL;
    for (int i = 0; i < size;) {
        // Eight ASCII bytes at a time, none of them NUL: most of a table.
        quint64 word = 0;
        if (i + 8 <= size) {
            std::memcpy(&word, bytes + i, sizeof word);
            // The first test finds a byte of 0x80 or more. The second finds a zero byte: 0x00
            // minus 1 borrows and becomes 0xff, whose high bit is also set in ~word, while 0x41
            // becomes 0x40 and leaves nothing. When either hits, the code below looks at one
            // character and the loop then tries eight bytes again.
            if ((word & highBits) == 0 && ((word - ones) & ~word & highBits) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char lead = bytes[i];
        int more = 0;
        // The smallest code point that needs this many bytes. Without it an overlong form would
        // pass: c0 af decodes to 0x2f, which is below 0x80 and belongs in one byte.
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
        // The last byte of the character is at i + more, so it must still lie inside the content
        // before the loop below reads it.
        if (i + more >= size)
            return i;
        // Keeps the lead byte's own bits: five, four or three of them for one, two or three
        // further bytes. For e2 82 ac the code goes from 0x02 to 0x82 to 0x20ac.
        unsigned int code = lead & (0x3f >> more);
        for (int k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80)
                return i;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        // Besides overlong forms, UTF-8 excludes surrogates and code points above 0x10ffff.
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
            // A quote opens a quoted field only while the field is still empty; further in, it is
            // an ordinary character, so 5" stays as it is.
            quoted = true;
        } else if (c == separator) {
            *fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    *fields << field;
    // The last field is added without a separator after it, so even an empty line gives one field
    // and callers may use the first without checking.
    return !quoted;
}

QString atLine(int line, const QString &what)
{
    return QStringLiteral("line %1: %2").arg(line).arg(what);
}

// The text between the two pointers without the spaces around it.
void trim(const char *&begin, const char *&end)
{
    // Moves the caller's own pointers; callers that still need the untrimmed text pass copies.
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t'))
        --end;
}

// A whole number of up to 15 digits, as most of a saved table's fields are,
// read directly; false for any other text.
bool readWholeNumber(const char *first, const char *last, double *value)
{
    const bool negative = first < last && *first == '-';
    const char *digit = first + (negative ? 1 : 0);
    // Refuses an empty text and a lone minus sign. Fifteen digits can neither overflow the qint64
    // nor exceed 2^53, so the conversion to double is exact.
    if (digit == last || last - digit > 15)
        return false;
    qint64 whole = 0;
    for (; digit < last; ++digit) {
        if (*digit < '0' || *digit > '9')
            return false;
        whole = whole * 10 + (*digit - '0');
    }
    *value = negative ? -double(whole) : double(whole);
    return true;
}

// Keeps references to the content and the channel names, so both must outlive it. Its state is not
// reset between calls, so read() is meant to run once per object.
class Reader
{
public:
    Reader(const QByteArray &content, const QStringList &channelNames)
        : content(content), channelNames(channelNames)
    {}

    ReferenceFile read();

private:
    bool readHeader(const QString &line, int lineNumber);
    bool readRow(const char *begin, const char *end, int lineNumber);
    bool readQuotedRow(const QString &line, int lineNumber);
    bool takeRow(int lineNumber);
    QString number(const char *begin, const char *end, double *value) const;

    const QByteArray &content;
    const QStringList &channelNames;
    ReferenceFile file;
    QChar separator;
    int fieldCount = 0;
    // The field of each channel's column; -1 without one.
    QVector<int> channelField;
    // Frequencies, their line numbers and the readings of each channel that has a column run in
    // parallel, one entry per row in file order.
    QVector<double> frequencies;
    // Kept so that a frequency found twice after sorting can still be reported with its line.
    QVector<int> frequencyLines;
    QVector<QVector<double>> readings;
    // The fields of the row being read, as pointers into the content.
    QVector<const char *> fieldBegins;
    QVector<const char *> fieldEnds;
    // How many entries to reserve, not how many rows there are: the line feeds plus one, capped by
    // the row limit so that a file of countless short lines does not claim memory for all of them.
    // It must be set before readHeader() reserves the channels' columns.
    int lineCount = 0;
};

ReferenceFile Reader::read()
{
    // Checked before anything walks through the content.
    if (content.size() > ReferenceFile::maxBytes) {
        file.error = QStringLiteral("the file is larger than 20 MB");
        return file;
    }
    const int bad = firstBadByte(content);
    if (bad >= 0) {
        file.error = atLine(lineOf(content, bad), QStringLiteral("not UTF-8 text"));
        return file;
    }
    // Rows are read as bytes: every character that matters in them (digits,
    // separators, quotes) is ASCII, and the text was checked above.
    const char *const data = content.constData();
    const char *const stop = data + content.size();
    const char *from = data;
    if (content.startsWith("\xef\xbb\xbf"))
        from += 3;
    // Room for every line at once, rather than growing row by row.
    lineCount = std::min(int(std::count(from, stop, '\n')) + 1, ReferenceFile::maxRows + 2);
    frequencies.reserve(lineCount);
    frequencyLines.reserve(lineCount);
    bool header = false;
    int rows = 0;
    // Blank lines are counted too, so that the number in a message is the line's place in the
    // file. A final line feed leaves `from` at `stop` and adds no empty line.
    for (int lineNumber = 1; from < stop; ++lineNumber) {
        const char *lineEnd =
            static_cast<const char *>(std::memchr(from, '\n', size_t(stop - from)));
        if (!lineEnd)
            lineEnd = stop;
        const char *begin = from;
        const char *end = lineEnd;
        from = lineEnd + 1;
        // Takes off the carriage return of a CRLF line end, which would otherwise stick to the
        // last field.
        if (end > begin && end[-1] == '\r')
            --end;
        // Trimmed copies serve only the test for a blank line. The row keeps its outer tabs,
        // because in a tab-separated table they mark empty fields.
        const char *first = begin;
        const char *last = end;
        trim(first, last);
        if (first == last)
            continue;
        if (!header) {
            if (!readHeader(QString::fromUtf8(begin, int(end - begin)), lineNumber))
                return file;
            header = true;
            continue;
        }
        if (++rows > ReferenceFile::maxRows) {
            file.error = atLine(lineNumber, QStringLiteral("more than 100,000 rows"));
            return file;
        }
        const bool read =
            std::memchr(begin, '"', size_t(end - begin))
                ? readQuotedRow(QString::fromUtf8(begin, int(end - begin)), lineNumber)
                : readRow(begin, end, lineNumber);
        if (!read)
            return file;
    }
    // Reached when the content is empty or holds only blank lines.
    if (!header) {
        file.error = atLine(1, QStringLiteral("no header: the file is empty"));
        return file;
    }
    if (rows < 2) {
        file.error = QStringLiteral("fewer than two rows of readings");
        return file;
    }

    // A table as the program writes it rises already: taken as it is.
    if (std::adjacent_find(frequencies.cbegin(), frequencies.cend(),
                           std::greater_equal<double>()) == frequencies.cend()) {
        // The search treats equal neighbours as a break in the order, so getting here also proves
        // that no frequency comes twice. A channel without a column keeps an empty vector.
        file.frequencies = frequencies;
        file.readings.resize(channelNames.size());
        for (int ch = 0; ch < channelNames.size(); ++ch) {
            if (channelField[ch] >= 0)
                file.readings[ch] = readings[ch];
        }
        return file;
    }
    // Else in rising frequency, each once.
    QVector<int> order(frequencies.size());
    // Row numbers are sorted instead of the values, so that one order serves the frequencies and
    // all the columns: 300, 100, 200 gives the order 1, 2, 0.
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
    // One tab anywhere in the header makes the whole file tab-separated; the rows are not examined
    // for it.
    separator = line.contains(QLatin1Char('\t')) ? QLatin1Char('\t') : QLatin1Char(',');
    QStringList names;
    if (!splitFields(line, separator, &names) || names.first().trimmed() != frequencyHeader) {
        file.error = atLine(lineNumber, QStringLiteral("no header: the first line must name "
                                                       "the columns, \"Freq Hz\" first"));
        return false;
    }
    // Includes columns whose names are not channels, since the rows carry fields for them as well.
    fieldCount = names.size();
    channelField.fill(-1, channelNames.size());
    readings.resize(channelNames.size());
    for (QVector<double> &channel : readings)
        channel.reserve(lineCount);
    bool any = false;
    for (int field = 1; field < names.size(); ++field) {
        const QString name = names[field].trimmed();
        const int ch = channelNames.indexOf(name);
        // Tested only when the full name is unknown, so a channel whose own name ends in " dB" is
        // still accepted. Dropping three characters turns "Chanel1 dB" into "Chanel1".
        if (ch < 0 && name.endsWith(QLatin1String(" dB")) &&
            channelNames.contains(name.chopped(3))) {
            file.error = atLine(lineNumber, QStringLiteral("the file holds values in dB (\"%1\"); "
                                                           "a reference holds readings, as saved "
                                                           "without \"Show in dB\"")
                                                .arg(name));
            return false;
        }
        // Other columns are passed over, and their values are not parsed, so they may hold any
        // text.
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

bool Reader::readRow(const char *begin, const char *end, int lineNumber)
{
    // The separator is a tab or a comma, so it fits in one byte, and in UTF-8 such a byte is not
    // part of a longer character.
    const char separatorByte = char(separator.unicode());
    fieldBegins.clear();
    fieldEnds.clear();
    // Neighbouring separators give an empty field, as does one at the end: "5,,7" and "5,7," both
    // have three fields.
    for (const char *field = begin;;) {
        const char *next =
            static_cast<const char *>(std::memchr(field, separatorByte, size_t(end - field)));
        fieldBegins << field;
        fieldEnds << (next ? next : end);
        if (!next)
            break;
        field = next + 1;
    }
    return takeRow(lineNumber);
}

// A row with quoted fields: unquoted first, then read as any other.
bool Reader::readQuotedRow(const QString &line, int lineNumber)
{
    QStringList fields;
    if (!splitFields(line, separator, &fields)) {
        file.error = atLine(lineNumber, QStringLiteral("a quote left open"));
        return false;
    }
    // Owns the bytes that the field pointers refer to, so it must live until takeRow() returns. It
    // is filled completely before any pointer is taken.
    QVector<QByteArray> texts;
    for (const QString &field : fields)
        texts << field.toUtf8();
    fieldBegins.clear();
    fieldEnds.clear();
    for (const QByteArray &text : texts) {
        fieldBegins << text.constData();
        fieldEnds << text.constData() + text.size();
    }
    return takeRow(lineNumber);
}

// Takes the row whose fields are in fieldBegins and fieldEnds.
bool Reader::takeRow(int lineNumber)
{
    if (fieldBegins.size() != fieldCount) {
        file.error = atLine(lineNumber, QStringLiteral("%1 fields where the header names %2")
                                            .arg(fieldBegins.size())
                                            .arg(fieldCount));
        return false;
    }
    double frequency = 0.0;
    QString problem = number(fieldBegins[0], fieldEnds[0], &frequency);
    if (problem.isEmpty() && frequency < 0.0)
        problem =
            QStringLiteral("a negative frequency (%1)").arg(QString::number(frequency, 'g', 15));
    if (!problem.isEmpty()) {
        file.error = atLine(lineNumber, problem);
        return false;
    }
    // The values wait here until the whole row has passed, so that a bad field cannot leave the
    // columns with different lengths. The array's four places also limit how many channels are
    // read.
    double row[4] = {};
    const int channels = std::min(int(channelField.size()), 4);
    for (int ch = 0; ch < channels; ++ch) {
        const int field = channelField[ch];
        if (field < 0)
            continue;
        problem = number(fieldBegins[field], fieldEnds[field], &row[ch]);
        if (problem.isEmpty() && row[ch] < 0.0)
            problem =
                QStringLiteral("a negative reading (%1)").arg(QString::number(row[ch], 'g', 15));
        if (!problem.isEmpty()) {
            file.error = atLine(lineNumber, problem);
            return false;
        }
    }
    frequencies << frequency;
    frequencyLines << lineNumber;
    for (int ch = 0; ch < channels; ++ch) {
        if (channelField[ch] >= 0)
            readings[ch] << row[ch];
    }
    return true;
}

// Empty when the text is a finite number, written with a point as the
// decimal separator and no grouping; else what it is not.
QString Reader::number(const char *begin, const char *end, double *value) const
{
    // The trimmed copies are parsed, while the messages quote the field with its spaces.
    const char *first = begin;
    const char *last = end;
    trim(first, last);
    if (readWholeNumber(first, last, value))
        return QString();
    // Stops at the first character that does not fit, so the end must be compared too: "12abc"
    // and, in a tab-separated file, "1,5" are refused, and so is an empty field. The result does
    // not depend on the locale.
    const std::from_chars_result parsed = std::from_chars(first, last, *value);
    if (first == last || parsed.ec != std::errc() || parsed.ptr != last)
        return QStringLiteral("\"%1\" is no number")
            .arg(QString::fromUtf8(begin, int(end - begin)));
    // Needed because from_chars accepts "inf" and "nan" as numbers.
    if (!std::isfinite(*value))
        return QStringLiteral("\"%1\" is no finite number")
            .arg(QString::fromUtf8(begin, int(end - begin)));
    return QString();
}

} // namespace

// `channelNames` must not be empty: the message for a header without any channel quotes its first
// and last entries.
ReferenceFile readReferenceFile(const QByteArray &content, const QStringList &channelNames)
{
    return Reader(content, channelNames).read();
}
