// How many read system calls this process has made so far: a count, not a
// time, of how hard a reader worked on its input (it does not depend on how
// busy the machine is). Linux only; 0 where /proc does not tell.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace qvxTest {

inline uint64_t readCalls()
{
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "syscr:")
            return value;
    return 0;
}

}  // namespace qvxTest
