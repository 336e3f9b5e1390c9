/*
 * Builds one ProcessFigures from four sources: directory listings under /proc/self, the statm
 * file, malloc's own statistics and Qt's object tree. SoakRun compares such snapshots with the one
 * taken after setup.
 */
#include "processfigures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

namespace {

int entriesOf(const char *directory)
{
    // QDir::System keeps links with no real target, such as those of sockets and pipes, in the
    // count.
    return int(QDir(QString::fromLatin1(directory))
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

// The second field of /proc/self/statm: resident pages.
long long residentKiBNow()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return -1;
    // The pages become KiB: 5000 pages of 4096 bytes give 5000 * 4 = 20000.
    return fields[1].toLongLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

} // namespace

ProcessFigures ProcessFigures::now(const QObject *window)
{
    ProcessFigures figures;
    // The listing's own descriptor is open while it is read: one too many,
    // the same every time.
    figures.descriptors = entriesOf("/proc/self/fd");
    figures.threads = entriesOf("/proc/self/task");
    figures.residentKiB = residentKiBNow();
    const struct mallinfo2 heap = mallinfo2();
    // Large blocks that malloc maps on their own are missing from uordblks, so hblkhd is added.
    figures.heapInUseKiB = static_cast<long long>((heap.uordblks + heap.hblkhd) / 1024);
    figures.timers = int(window->findChildren<QTimer *>().size() +
                         QCoreApplication::instance()->findChildren<QTimer *>().size());
    return figures;
}

QString ProcessFigures::counts() const
{
    return QStringLiteral("fds %1, threads %2, timers %3")
        .arg(descriptors)
        .arg(threads)
        .arg(timers);
}
