// qvxVstScan <path>: test-loads one library as a VST 2 plug-in in a process
// of its own, so that a plug-in that faults or hangs takes only this process
// down. Prints "<unique id> <name>" and exits 0 for a plug-in; exits 2 when
// the file is no library or has no entry, 3 when the entry made no plug-in.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "engine/vsthost/qvxVSThost.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: qvxVstScan <path>\n");
        return 64;
    }
    // What the plug-in prints must not pass for our answer.
    const int answer = dup(1);
    const int quiet = open("/dev/null", O_WRONLY);
    if (answer < 0 || quiet < 0 || dup2(quiet, 1) < 0)
        return 70;
    int32_t id = 0;
    std::string name;
    const bool usable = qvxVSThost::queryFileTry(argv[1], &id, &name, false);
    if (!usable)
        _exit(id == -2 ? 2 : 3);
    for (char& c : name)
        if (c == '\n' || c == '\r')
            c = ' ';
    const std::string line = std::to_string(id) + " " + name + "\n";
    const ssize_t written = write(answer, line.data(), line.size());
    // Plug-ins' own static destructors are not ours to run.
    _exit(written == ssize_t(line.size()) ? 0 : 71);
}
