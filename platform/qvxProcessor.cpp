/*
 * Turns the text of /proc/cpuinfo and the CPU's own feature flags into short strings that describe
 * the processor. The name and the identifier both go through qvxCpuinfoField, which picks one
 * field from the first processor's block, while the class name asks the CPU directly. Nothing is
 * cached, so each name or identifier call reads the file again.
 */
#include "platform/qvxProcessor.h"

#include <fstream>
#include <sstream>
#include <sys/utsname.h>

namespace {

std::string readCpuinfo()
{
    std::ifstream in("/proc/cpuinfo");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string machineName()
{
    struct utsname u;
    if (uname(&u) != 0)
        return "unknown";
    return u.machine;
}

}  // namespace

std::string qvxCpuinfoField(const std::string& cpuinfo, const std::string& field)
{
    std::istringstream in(cpuinfo);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            break;   // end of the first processor's block
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        // Names are padded before the colon, so "cpu family\t" becomes "cpu family"; the exact
        // match that follows keeps "model" from being answered by "model name".
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        if (name != field)
            continue;
        std::string value = line.substr(colon + 1);
        size_t b = value.find_first_not_of(" \t");
        return b == std::string::npos ? std::string() : value.substr(b);
    }
    return std::string();
}

std::string qvxProcessorName()
{
    return qvxCpuinfoField(readCpuinfo(), "model name");
}

std::string qvxProcessorIdentifier()
{
    std::string info = readCpuinfo();
    std::string family = qvxCpuinfoField(info, "cpu family");
    std::string model = qvxCpuinfoField(info, "model");
    std::string stepping = qvxCpuinfoField(info, "stepping");
    // A missing stepping reads as 0, but without family or model there is no identifier.
    if (family.empty() || model.empty())
        return std::string();
    return machineName() + " Family " + family + " Model " + model + " Stepping " +
           (stepping.empty() ? std::string("0") : stepping);
}

const char* qvxProcessorClassName()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    // Richest set first: a CPU with SSE3 also reports the older sets, so testing those earlier
    // would hide it.
    if (__builtin_cpu_supports("sse3"))
        return "pentium_4_sse3";
    if (__builtin_cpu_supports("sse2"))
        return "pentium_4";
    if (__builtin_cpu_supports("sse"))
        return "pentium_iii";
    if (__builtin_cpu_supports("mmx"))
        return "pentium_MMX";
#endif
    return "generic";
}
