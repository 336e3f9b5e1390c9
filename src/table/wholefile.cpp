#include "wholefile.h"

#include <QSaveFile>

QString writeWholeFile(const QString &fileName, const WholeFileWriter &write)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    QString reason;
    if (!write(file, reason)) {
        // What the device says is the likelier cause (a full disk).
        return file.error() != QFileDevice::NoError || reason.isEmpty() ? file.errorString()
                                                                        : reason;
    }
    // When the disk fills up within the last block still buffered, the block
    // is written only in part and Qt reports no error (the system's refusal
    // comes only at a next write, which never comes), so the short file
    // would take the old one's place. Every byte must have reached the file first.
    if (!file.flush() || file.size() != file.pos()) {
        return file.error() != QFileDevice::NoError
                   ? file.errorString()
                   : QStringLiteral("only %1 of %2 bytes could be written")
                         .arg(file.size())
                         .arg(file.pos());
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}
