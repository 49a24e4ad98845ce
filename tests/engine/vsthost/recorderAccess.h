// The recorder test plug-in's state, through a handle of the test's own on
// the same library file (the host's dlopen of that path shares it).
#pragma once

#include <dlfcn.h>

#include "tests/engine/vsthost/recorderPlugin.h"

inline qvxRecorderState* qvxRecorderOf(const char* path)
{
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    auto get = handle ? reinterpret_cast<qvxRecorderState* (*)()>(dlsym(handle, "qvxRecorder")) : nullptr;
    return get ? get() : nullptr;
}
