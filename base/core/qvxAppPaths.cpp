/*
 * Keeps one shared set of folder paths, read and written under a recursive lock. The module folder
 * is the module's file name without its last component; the installation folder comes from the
 * registry and is kept only when it exists on disk; the data folder is built on top of it. Order
 * matters: a data path asked for before the installation folder is settled is empty, and file
 * paths stay empty until a data path has been settled.
 */
#include "base/core/qvxAppPaths.h"

#include "base/core/qvxLifelong.h"
#include "platform/qvxModuleFile.h"
#include "platform/qvxRegistry.h"
#include "platform/qvxThread.h"

#include <sys/stat.h>

namespace {

struct AppPaths {
    std::string moduleFolder;
    std::string installationFolder;
    std::string dataFolder;
    std::string registryKey;
};

// The folders are freed when the library goes: a host that unloads the
// plug-in and loads it again would otherwise leave a set behind each time.
AppPaths& paths()
{
    static AppPaths p;
    return p;
}

qvxRecursiveLock& pathsLock()
{
    static qvxLifelong<qvxRecursiveLock> lock;
    return lock.get();
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

bool isFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void qvxStripFileName(std::string& path)
{
    // A trailing separator ends the loop at once, so only that separator goes: "/a/b/" becomes
    // "/a/b", not "/a".
    while (!path.empty() && !isSeparator(path.back()))
        path.pop_back();
    if (!path.empty())
        path.pop_back();
}

std::string qvxInitModulePaths()
{
    std::string folder = qvxModuleFileName();
    qvxStripFileName(folder);
    qvxLockGuard lock(pathsLock());
    paths().moduleFolder = folder;
    return folder;
}

bool qvxSettleInstallationDir(const char* product, const char* maker, std::string& named)
{
    const std::string key = std::string("SOFTWARE\\") + (maker ? maker : "") + "\\" + (product ? product : "");
    if (!qvxRegistry::readValue(key, "InstallationDir", named))
        named.clear();
    // The disk is asked before the lock is taken, so a slow volume does not hold up threads
    // reading the paths.
    const bool found = isFolder(named);
    qvxLockGuard lock(pathsLock());
    paths().registryKey = key;
    // named keeps the registry's text even when no such folder exists, so the caller can still
    // show it.
    paths().installationFolder = found ? named : std::string();
    return found;
}

std::string qvxGetDataPath(const std::string& relative)
{
    qvxLockGuard lock(pathsLock());
    if (paths().installationFolder.empty())
        return std::string();
    std::string result = paths().installationFolder;
    if (!relative.empty()) {
        // "X/" + "banks" is "X/banks", not "X//banks".
        while (result.size() > 1 && isSeparator(result.back()))
            result.pop_back();
        if (!isSeparator(relative.front()))
            result += '/';
        result += relative;
    }
    if (!result.empty() && isSeparator(result.back()))
        result.pop_back();
    // Each successful call moves the data folder: after "banks", qvxDataFilePath resolves names
    // inside banks until the next call.
    paths().dataFolder = result;
    return result;
}

std::string qvxModuleFolder()
{
    qvxLockGuard lock(pathsLock());
    return paths().moduleFolder;
}

std::string qvxInstallationFolder()
{
    qvxLockGuard lock(pathsLock());
    return paths().installationFolder;
}

std::string qvxDataFolder()
{
    qvxLockGuard lock(pathsLock());
    return paths().dataFolder;
}

std::string qvxRegistryKey()
{
    qvxLockGuard lock(pathsLock());
    return paths().registryKey;
}

std::string qvxDataFilePath(const std::string& name)
{
    qvxLockGuard lock(pathsLock());
    if (paths().dataFolder.empty())
        return std::string();
    // Leading separators are dropped because one is added below: "//a.ini" ends as "/a.ini" under
    // the data folder.
    size_t start = 0;
    while (start < name.size() && isSeparator(name[start]))
        ++start;
    return paths().dataFolder + "/" + name.substr(start);
}
