#include "platform/qvxModuleFile.h"

#include <dlfcn.h>
#include <link.h>
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include <filesystem>

namespace {

// How a sanitizer build names the folder libraries it links shared.
const char kFolderLibraryPrefix[] = "libqvxfolder_";

std::string executablePath()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    return std::string(buf, size_t(n));
}

}  // namespace

std::string qvxModuleFileName()
{
    // dladdr on one of our own functions names the object this code lives in.
    // For the program itself the loader keeps no useful name (an empty one,
    // or argv[0]), so the program's path comes from /proc/self/exe.
    Dl_info info{};
    struct link_map* map = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&qvxModuleFileName), &info, reinterpret_cast<void**>(&map),
                RTLD_DL_LINKMAP) == 0 || !map || !map->l_name || !*map->l_name)
        return executablePath();
    char resolved[PATH_MAX];
    const std::string object = realpath(map->l_name, resolved) ? resolved : map->l_name;
    // A folder library is part of the program that loaded it, not a module
    // of its own: the program's files are found from the program. A plug-in
    // holds the tree itself and stays its own module.
    if (std::filesystem::path(object).filename().string().rfind(kFolderLibraryPrefix, 0) == 0)
        return executablePath();
    return object;
}
