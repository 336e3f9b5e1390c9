#ifndef TARVELO_HIDAPICHOICE_H
#define TARVELO_HIDAPICHOICE_H

#include <QString>

struct SweepOptions;

// Which hidapi library tarvelo-sweep loads. Never one from the working
// directory: by default Debian's libhidapi-hidraw.so.0, by its soname
// through the system's library path (as the package's dependency installs
// it); with --hidapi the library the user names; with --demo the
// simulator installed with the program, at a path fixed when it was built
// or installed.
namespace HidapiChoice {

constexpr const char *defaultSoname = "libhidapi-hidraw.so.0";

QString libraryFor(const SweepOptions &options);

// The simulator beside this program: the build's, when the program runs
// from the build tree, else the one installed with it.
QString demoLibrary();

} // namespace HidapiChoice

#endif // TARVELO_HIDAPICHOICE_H
