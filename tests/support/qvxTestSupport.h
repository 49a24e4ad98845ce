// Small helpers for tests: a temporary folder that removes itself, whole-file
// reads and writes, running an outside tool, and a data folder of our own
// (tests never touch the build's installation folder).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <fstream>
#include <functional>
#include <grp.h>
#include <csignal>
#include <sys/wait.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace qvxTest {

// How often text stands in page (a log page, say), overlaps included.
inline size_t occurrences(const std::string& page, const std::string& text)
{
    size_t n = 0;
    for (size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1))
        ++n;
    return n;
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvxtest.XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        if (!made)
            ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Folders a test process keeps for its whole life (its data folder, say) are
// made with new and never destroyed, so they outlive whatever statics still
// write into them; this removes each at exit. Registered on first use, the
// removal runs after the statics made later are gone.
inline void removeAtExit(const std::string& path)
{
    static std::vector<std::string>* paths = [] {
        auto* p = new std::vector<std::string>;
        std::atexit([] {
            for (const std::string& folder : *paths) {
                std::error_code ec;
                std::filesystem::remove_all(folder, ec);
            }
        });
        return p;
    }();
    paths->push_back(path);
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

inline bool fileExists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

// Standard output of a shell command.
inline std::string run(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// The bytes iconv makes of a UTF-8 text.
inline std::string iconvFromUtf8(const std::string& text, const std::string& to, const std::string& scratch)
{
    writeFile(scratch, text);
    return run("iconv -f UTF-8 -t " + to + " '" + scratch + "'");
}

// Writes a registry file naming installationDir and points QVX_REGISTRY at it.
inline void useRegistry(const TempDir& dir, const std::string& installationDir)
{
    const std::string reg = dir.file("registry.ini");
    writeFile(reg, "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + installationDir + "\n");
    setenv("QVX_REGISTRY", reg.c_str(), 1);
}

// Tests run as root, whom file permissions do not stop. runUnprivileged runs
// fn as the user "nobody" in a child process (directly when not root) and
// returns what fn returned; kCannotDropRights when no such user could be
// assumed. Folders fn must reach need their x bits for others.
constexpr int kCannotDropRights = 200;
inline int runUnprivileged(const std::function<int()>& fn)
{
    if (geteuid() != 0)
        return fn();
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return kCannotDropRights;
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || geteuid() == 0)
            _exit(kCannotDropRights);
        _exit(fn());
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : kCannotDropRights + 1;
}

// Runs fn in a child process and returns what it returned, or kHung when it
// had not ended after ms milliseconds (the child is killed then): a test of
// something that used to wait for good fails instead of waiting with it.
constexpr int kHung = 201;
inline int endsWithin(int ms, const std::function<int()>& fn)
{
    fflush(nullptr);
    pid_t child = fork();
    if (child < 0)
        return kHung + 1;
    if (child == 0)
        _exit(fn());
    int status = 0;
    for (int waited = 0; waitpid(child, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= ms) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return kHung;
        }
        usleep(10000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kHung + 1;
}

}  // namespace qvxTest
