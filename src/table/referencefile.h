#ifndef TARVELO_REFERENCEFILE_H
#define TARVELO_REFERENCEFILE_H

// A measurement read back from a file, to be held as the reference of the
// channels it names: a table as "Save data…" writes it (CSV) or as "Copy
// data" gives it (tab-separated), under the header "Freq Hz", "Chanel1" …
// "Chanel4" in any order and any subset of the channels. Rows may come in
// any order; they are taken in rising frequency.
//
// Whatever is wrong with the file is told with the line it is on, and then
// nothing of the file is taken.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

struct ReferenceFile
{
    // The most a file may hold: beyond these it is refused unread.
    static constexpr qint64 maxBytes = 20 * 1000 * 1000;
    static constexpr int maxRows = 100000;

    // Empty when the file was read; else what is wrong, naming the line
    // ("line 7: …") where there is one.
    QString error;
    // Rising, each frequency once.
    QVector<double> frequencies;
    // One per channel (index 0 to 3): the readings at the frequencies, or
    // empty when the file has no column for the channel.
    QVector<QVector<double>> readings;

    bool isRead() const { return error.isEmpty(); }
};

// Reads the file's whole content; `channelNames` are the columns' names of
// channels 0 to 3.
ReferenceFile readReferenceFile(const QByteArray &content, const QStringList &channelNames);

#endif // TARVELO_REFERENCEFILE_H
