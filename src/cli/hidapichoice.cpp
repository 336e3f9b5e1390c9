#include "hidapichoice.h"

#include "sweepoptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace HidapiChoice {

QString libraryFor(const SweepOptions &options)
{
    if (options.demo)
        return demoLibrary();
    if (options.hidapi.isEmpty())
        return QString::fromLatin1(defaultSoname);
    // A name with a "/" is the user's own file, taken as they wrote it
    // (made absolute); a bare name is a soname for the system's loader.
    return options.hidapi;
}

// The build tree's folders and the installed program's relative path to the
// simulator are set by the build (src/cli/CMakeLists.txt).
QString demoLibrary()
{
    const QString here = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    if (here == QFileInfo(QStringLiteral(TARVELO_SWEEP_BUILD_DIR)).canonicalFilePath())
        return QStringLiteral(TARVELO_SWEEP_BUILD_DEMO);
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(TARVELO_SWEEP_INSTALLED_DEMO));
}

} // namespace HidapiChoice
