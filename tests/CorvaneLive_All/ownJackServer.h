// A JACK server on the dummy backend under a name of its own, for a test
// that kills it: the server CTest starts beside a test is shared by all its
// cases and must live on.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

extern char** environ;

namespace qvxJackTest {

class OwnJackServer {
public:
    explicit OwnJackServer(const std::string& prefix) : m_name(prefix + std::to_string(getpid()))
    {
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        std::string args[] = {"jackd", "--no-realtime", "-n", m_name, "-d", "dummy", "-r", "48000", "-p", "256"};
        char* argv[std::size(args) + 1] = {};
        for (size_t i = 0; i < std::size(args); ++i)
            argv[i] = args[i].data();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&m_pid, "jackd", &actions, nullptr, argv, environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~OwnJackServer() { kill(); }
    OwnJackServer(const OwnJackServer&) = delete;
    OwnJackServer& operator=(const OwnJackServer&) = delete;

    const std::string& name() const { return m_name; }

    // Waits until the server takes clients; whether it does within the cap.
    // Asked from a process of its own: a JACK client of this process may
    // already belong to another server, and one process does not join two.
    bool waitUntilUp(std::chrono::seconds cap) const
    {
        if (m_pid <= 0)
            return false;
        const std::string wait = "JACK_DEFAULT_SERVER='" + m_name + "' jack_wait -s '" + m_name + "' -w -t " + std::to_string(cap.count()) +
                                 " >/dev/null 2>&1";
        return std::system(wait.c_str()) == 0;
    }
    // Ends the server under its clients, who learn it only as it goes.
    // SIGTERM, not SIGKILL: a killed server leaves its entry in JACK's
    // shared registry, whose few places later servers then miss.
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    std::string m_name;
    pid_t m_pid = -1;
};

}  // namespace qvxJackTest
