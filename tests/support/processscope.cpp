/*
 * Points descriptor 1 at a temporary file and switches the working directory, with destructors
 * that put the earlier state back.
 */
#include "processscope.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

StdoutCapture::StdoutCapture() : fileName(directory.filePath(QStringLiteral("stdout.txt")))
{
    // Text already buffered belongs to the old output; unflushed, it would land in the capture
    // file.
    std::fflush(stdout);
    savedFd = ::dup(STDOUT_FILENO);
    const QByteArray path = fileName.toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
}

StdoutCapture::~StdoutCapture()
{
    finish();
}

QByteArray StdoutCapture::finish()
{
    if (savedFd >= 0) {
        std::fflush(stdout);
        ::dup2(savedFd, STDOUT_FILENO);
        ::close(savedFd);
        // Keeps the destructor from restoring again after an explicit finish().
        savedFd = -1;
    }
    QFile captured(fileName);
    return captured.open(QIODevice::ReadOnly) ? captured.readAll() : QByteArray();
}

WorkingDirectory::WorkingDirectory(const QString &path)
    : previous(QDir::currentPath()), changed(QDir::setCurrent(path))
{}

WorkingDirectory::~WorkingDirectory()
{
    QDir::setCurrent(previous);
}
