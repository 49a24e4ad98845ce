// What the running processor is, for the session log's head and the CPU
// figures file.
#pragma once

#include <string>

// The "model name" of /proc/cpuinfo ("Intel(R) Xeon(R) ..."); empty when unknown.
std::string qvxProcessorName();

// "<machine> Family <f> Model <m> Stepping <s>" from /proc/cpuinfo, in the
// shape of the registry's processor identifier; empty when unknown.
std::string qvxProcessorIdentifier();

// The processor's class by the instruction sets it offers: "pentium_4_sse3"
// (SSE3), "pentium_4" (SSE2), "pentium_iii" (SSE), "pentium_MMX" or "generic".
const char* qvxProcessorClassName();

// Parses the text of /proc/cpuinfo (its first processor); exposed for tests.
std::string qvxCpuinfoField(const std::string& cpuinfo, const std::string& field);
