// The file of the running module: the program, or the shared library this
// code is linked into when it runs as a plug-in.
#pragma once

#include <string>

// Absolute path of the module file; empty when it cannot be found.
std::string qvxModuleFileName();
