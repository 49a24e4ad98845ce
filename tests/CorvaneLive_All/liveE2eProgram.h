// CorvaneLive as a user installs and starts it, in a folder of the test's
// own: a copy of the program with registry.ini beside it naming the folder's
// data/ as installation folder, whose read-only content (skins, impulses ...)
// links to the build's installation folder. The program runs as a child
// process with the test's display and JACK server.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/qvxSanitizerSlowdown.h"
#include "tests/support/qvxTestSupport.h"

extern char** environ;

namespace liveE2e {

// How long a wait may last before it counts as a hang. Waits end on what
// they wait for (a window, a port, an exit), never on a time that a loaded
// machine can overrun; this cap only keeps a hung program from holding the
// test until CTest kills it.
constexpr std::chrono::seconds HANG_CAP{120 * kSanitizerSlowdown};

class ProgramCopy {
public:
    ProgramCopy()
    {
        std::filesystem::copy_file(QVX_LIVE_PROGRAM, program());
        qvxTest::writeFile(m_dir.file("registry.ini"),
                           "[SOFTWARE\\Tolvik Electronics\\Corvane Trion]\nInstallationDir=" + data() + "\n");
        mkdir(m_dir.file("config").c_str(), 0777);
    }

    std::string program() const { return m_dir.file("CorvaneLive"); }
    std::string data() const { return m_dir.file("data"); }
    std::string dataFile(const std::string& name) const { return data() + "/" + name; }
    std::string file(const std::string& name) const { return m_dir.file(name); }

    // A fresh data folder: the shipped folders the rack reads, and options.ini.
    void freshData(const std::string& options) const
    {
        std::error_code ec;
        std::filesystem::remove_all(data(), ec);
        std::filesystem::create_directory(data());
        for (const char* shipped : {"skins", "impulses", "reverbs", "speakers"}) {
            const std::filesystem::path from = std::filesystem::path(QVX_INSTALL_DIR) / shipped;
            if (std::filesystem::exists(from))
                std::filesystem::create_directory_symlink(from, dataFile(shipped));
        }
        qvxTest::writeFile(dataFile("options.ini"), "[options]\n" + options);
    }

    // The names in the data folder, the shipped links left out.
    std::vector<std::string> dataEntries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(data()))
            if (!entry.is_symlink())
                names.push_back(entry.path().filename().string());
        return names;
    }

private:
    qvxTest::TempDir m_dir;
};

// One start of the program; killed at the end if it has not exited.
class RunningProgram {
public:
    // environment: "NAME=value" entries set for the program beside the test's own.
    explicit RunningProgram(const ProgramCopy& copy, const std::vector<std::string>& environment = {})
        : m_output(copy.file("output.txt"))
    {
        // The user's and the test's registry files must not be read: only
        // registry.ini beside the copy names the installation folder.
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e) {
            const std::string v = *e;
            if (v.rfind("QVX_REGISTRY=", 0) != 0 && v.rfind("XDG_CONFIG_HOME=", 0) != 0)
                variables.push_back(v);
        }
        variables.push_back("XDG_CONFIG_HOME=" + copy.file("config"));
        for (const std::string& entry : environment) {
            const std::string name = entry.substr(0, entry.find('=') + 1);
            std::erase_if(variables, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
            variables.push_back(entry);
        }
        std::vector<char*> envp;
        for (std::string& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, m_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string program = copy.program();
        char* argv[] = {program.data(), nullptr};
        m_started = std::chrono::steady_clock::now();
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningProgram()
    {
        if (running()) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    // Reaps the program when it has exited.
    bool running()
    {
        int status = 0;
        if (m_pid > 0 && !m_status && waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_pid > 0 && !m_status;
    }
    std::chrono::steady_clock::time_point startTime() const { return m_started; }
    double secondsSinceStart() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_started).count();
    }
    void signal(int number)
    {
        if (running())
            kill(m_pid, number);
    }
    // Polls until the condition holds, or the program has exited, or the cap
    // has passed; whether the condition held.
    template <class Condition>
    bool waitUntil(Condition condition, std::chrono::steady_clock::duration cap = HANG_CAP)
    {
        const auto deadline = std::chrono::steady_clock::now() + cap;
        for (;;) {
            if (condition())
                return true;
            if (!running() || std::chrono::steady_clock::now() >= deadline)
                return condition();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    // The exit code, or 128 + the signal that ended it; nullopt while it
    // still runs at the cap.
    std::optional<int> waitForExit(std::chrono::duration<double> within = HANG_CAP)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return m_status;
    }
    // What the program wrote to standard output and error.
    std::string output() const { return qvxTest::readFile(m_output); }

private:
    std::string m_output;                          // stdout and stderr, together
    pid_t m_pid = -1;
    std::chrono::steady_clock::time_point m_started;
    std::optional<int> m_status;                   // set once it has exited
};

}  // namespace liveE2e
