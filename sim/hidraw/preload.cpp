/*
 * Restarts the program so that the dynamic linker loads umockdev's library first, which cannot be
 * done to a process that is already running. Before doing so it asks whether the mock environment
 * is active; in the restarted copy that check succeeds and stops a second restart. Otherwise the
 * environment is edited in place and execv hands it on, keeping the original arguments.
 */
#include "preload.h"

#include "hidrawinstrument.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <link.h>
#include <unistd.h>

namespace {

constexpr const char *preloadLibrary = "libumockdev-preload.so.0";
// umockdev's ioctl socket lies under the testbed in $TMPDIR, and a socket's
// path must stay under 108 bytes.
constexpr size_t longestTemporaryDirectory = 40;

int findSanitizerRuntime(dl_phdr_info *info, size_t, void *found)
{
    const char *name = info->dlpi_name;
    if (name && (std::strstr(name, "/libasan.so") || std::strstr(name, "/libtsan.so"))) {
        *static_cast<std::string *>(found) = name;
        // A non-zero return ends dl_iterate_phdr's walk, so the first match is kept.
        return 1;
    }
    return 0;
}

std::string sanitizerRuntime()
{
    std::string path;
    dl_iterate_phdr(findSanitizerRuntime, &path);
    return path;
}

} // namespace

bool runPreloaded(char **argv)
{
    if (HidrawInstrument::inMockEnvironment())
        return true;
    std::string preload = preloadLibrary;
    const std::string runtime = sanitizerRuntime();
    if (!runtime.empty())
        preload = runtime + ":" + preload;
    if (const char *earlier = std::getenv("LD_PRELOAD"); earlier && *earlier)
        preload += std::string(":") + earlier;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    const char *temporary = std::getenv("TMPDIR");
    if (temporary && std::strlen(temporary) > longestTemporaryDirectory)
        setenv("TMPDIR", "/tmp", 1);
    // The link names the running binary itself, so neither argv[0] nor the working directory
    // matters.
    execv("/proc/self/exe", argv);
    std::perror("cannot re-execute with the umockdev preload library");
    return false;
}
