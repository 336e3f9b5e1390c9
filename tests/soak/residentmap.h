#ifndef TARVELO_SOAK_RESIDENTMAP_H
#define TARVELO_SOAK_RESIDENTMAP_H

// Where the process's resident memory lies, read from /proc/self/smaps and
// summed by what each mapping holds: a library's file, "[heap]", "[stack]",
// "[anonymous]" (malloc's arenas of other threads, thread stacks, Qt's
// pixmap and font caches). Two of them, taken minutes apart, tell what grew.

#include <QMap>
#include <QString>

class ResidentMap
{
public:
    static ResidentMap now();

    // "libQt5Gui.so.5.15.8 +412 KiB, [heap] +180 KiB, …": the `count` kinds of
    // mapping that grew most since `earlier`, largest first.
    QString growthSince(const ResidentMap &earlier, int count) const;

private:
    QMap<QString, long long> residentKiB; // by mapping name
};

#endif // TARVELO_SOAK_RESIDENTMAP_H
