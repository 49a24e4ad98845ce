// Stands in for a plug-in library in the platform tests.
#include "platform/qvxModuleFile.h"

#include <cstdio>
#include <string>

extern "C" int qvxTestPluginAnswer()
{
    return 42;
}

extern "C" const char* qvxTestPluginModuleFile()
{
    static std::string file;
    file = qvxModuleFileName();
    return file.c_str();
}

// Makes the C library a dependency, so its names are reachable through
// plain dlsym on this library's handle.
extern "C" void qvxTestPluginSay(const char* text)
{
    puts(text);
}
