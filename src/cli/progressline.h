#ifndef TARVELO_PROGRESSLINE_H
#define TARVELO_PROGRESSLINE_H

#include <QString>

#include <cstdio>

// The one-line progress bar on standard error: percentage, pass and the
// frequency measured last, redrawn in place. It shows only when standard
// error is a terminal and it is not switched off (--quiet); otherwise it
// prints nothing at all.
class ProgressLine
{
public:
    ProgressLine(FILE *stream, bool wanted);

    bool isShown() const { return shown; }

    // `done` of `total` points; pass `pass` of `passes`.
    void show(qint64 done, qint64 total, int pass, int passes, double hz);
    // Takes the line away, so that a message or the shell's prompt starts clean.
    void clear();

    // The line as drawn, without the carriage return.
    static QString text(qint64 done, qint64 total, int pass, int passes, double hz);

private:
    FILE *stream;
    bool shown;
    int lastLength = 0;
};

#endif // TARVELO_PROGRESSLINE_H
