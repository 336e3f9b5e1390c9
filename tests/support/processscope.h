#ifndef TARVELO_PROCESSSCOPE_H
#define TARVELO_PROCESSSCOPE_H

// Scoped changes to the test process: capturing standard output and
// changing the working directory, each undone when the object goes.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Captures what the code under test writes to standard output (file
// descriptor 1) while it runs. Nothing else may print meanwhile, so the
// checks come after the capture has ended.
class StdoutCapture
{
public:
    StdoutCapture();
    ~StdoutCapture();

    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    // Ends the capture (once) and returns what was written.
    QByteArray finish();

private:
    QTemporaryDir directory;
    QString fileName;
    int savedFd = -1;
};

// Makes another directory the working directory and goes back at the end.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QString &path);
    ~WorkingDirectory();

    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

    bool isChanged() const { return changed; }

private:
    QString previous;
    bool changed = false;
};

#endif // TARVELO_PROCESSSCOPE_H
