/*
 * Draws a progress bar over itself on one terminal line, remembering the length last drawn so that
 * leftovers can be blanked out.
 */
#include "progressline.h"

#include "measurementtext.h"

#include <QtGlobal>

#include <unistd.h>

namespace {
constexpr int barWidth = 30;
}

ProgressLine::ProgressLine(FILE *stream, bool wanted)
    : stream(stream), shown(wanted && isatty(fileno(stream)))
{}

QString ProgressLine::text(qint64 done, qint64 total, int pass, int passes, double hz)
{
    // Clamping keeps both halves of the bar from getting a negative length. 500 of 2000 points
    // give 25 % and 7 of 30 marks, rounded down.
    const qint64 clamped = qBound<qint64>(0, done, total);
    const int percent = total > 0 ? int(clamped * 100 / total) : 0;
    const int filled = total > 0 ? int(clamped * barWidth / total) : 0;
    return QStringLiteral("[%1%2] %3 %  pass %4/%5  %6")
        .arg(QString(filled, QLatin1Char('#')), QString(barWidth - filled, QLatin1Char('-')))
        .arg(percent, 3)
        .arg(pass)
        .arg(passes)
        .arg(kilohertzText(hz));
}

void ProgressLine::show(qint64 done, qint64 total, int pass, int passes, double hz)
{
    if (!shown)
        return;
    const QByteArray line = text(done, total, pass, passes, hz).toLocal8Bit();
    // Blanks over what a longer line before left standing.
    const int pad = qMax(0, lastLength - line.size());
    std::fprintf(stream, "\r%s%*s", line.constData(), pad, "");
    std::fflush(stream);
    lastLength = line.size();
}

void ProgressLine::clear()
{
    if (!shown || lastLength == 0)
        return;
    // Overwrites the line with blanks and returns to its start; the length of 0 set afterwards
    // makes a repeated call do nothing.
    std::fprintf(stream, "\r%*s\r", lastLength, "");
    std::fflush(stream);
    lastLength = 0;
}
