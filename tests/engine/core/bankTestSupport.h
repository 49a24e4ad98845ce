// Bank tests: a data folder of the test's own with its "banks" folder, bank
// and program files written byte by byte from the layout (not through the
// code under test), and message boxes answered without a user.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

#include "base/core/qvxAppPaths.h"
#include "base/message/qvxMessage.h"
#include "tests/support/qvxTestSupport.h"
#include "base/message/qvxPathReports.h"

namespace qvxBankTest {

using Bytes = std::string;

inline void putLE32(Bytes& b, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(char(uint32_t(v) >> (8 * i)));
}

inline int32_t getLE32(const Bytes& b, size_t at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return int32_t(v);
}

// A 512-byte name field of an ASCII name: UTF-32BE, zero-padded.
inline Bytes nameField(const std::string& ascii)
{
    Bytes f(512, '\0');
    for (size_t i = 0; i < ascii.size() && i < 127; ++i)
        f[4 * i + 3] = ascii[i];
    return f;
}

struct Program {
    int32_t index;
    std::string name;
    Bytes data;
};

inline Bytes programRecord(const Program& p)
{
    Bytes b;
    putLE32(b, p.index);
    b += nameField(p.name);
    putLE32(b, int32_t(p.data.size()));
    return b + p.data;
}

inline Bytes bankBytes(int32_t id, const std::string& name, const std::vector<Program>& programs,
                       int32_t version = 2)
{
    Bytes b;
    putLE32(b, version);
    putLE32(b, id);
    b += nameField(name);
    b += Bytes(512, '\0');
    for (const Program& p : programs)
        b += programRecord(p);
    return b;
}

// n bytes of a pattern that tells programs apart.
inline Bytes pattern(size_t n, int seed)
{
    Bytes b(n, '\0');
    for (size_t i = 0; i < n; ++i)
        b[i] = char((i * 7 + size_t(seed) * 13) & 0xff);
    return b;
}

// Message boxes: texts kept, answered with `answer` when it is set, else
// with the default (the answer that changes nothing).
struct Messages {
    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> t;
        return t;
    }
    static int32_t& answer()
    {
        static int32_t a = 0;
        return a;
    }
    static int32_t present(int32_t flags, const char* text, const char*, bool, wxWindow*)
    {
        texts().push_back(text ? text : "");
        return answer() ? answer() : qvxMessageDefaultAnswer(flags);
    }
    static void install(int32_t withAnswer = 0)
    {
        texts().clear();
        answer() = withAnswer;
        qvxMessageSetPresenter(&Messages::present);
    }
};

constexpr const char* kFactoryBankMessage =
    "The bank you tried to save to is a factory bank,\nand cannot be overwritten.\n"
    "Please save to a bank you have created yourself.";

// A data folder with an empty "banks" folder, made the process's data folder.
class DataFolder {
public:
    DataFolder()
    {
        qvxTest::useRegistry(m_dir, m_dir.path());
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
        mkdir(banks().c_str(), 0777);
    }
    std::string path() const { return m_dir.path(); }
    std::string banks() const { return m_dir.file("banks"); }
    std::string bank(int32_t id) const { return banks() + "/" + std::to_string(id) + ".bank"; }
    std::string file(const std::string& name) const { return m_dir.file(name); }
    void writeBank(int32_t id, const Bytes& bytes) const { qvxTest::writeFile(bank(id), bytes); }
    Bytes readBank(int32_t id) const { return qvxTest::readFile(bank(id)); }
    // Names in the banks folder, sorted.
    std::vector<std::string> bankFolder() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(banks()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    qvxTest::TempDir m_dir;
};

// While alive, no file of this process grows beyond `bytes`: a write that
// would fails (EFBIG) as on a full disk. SIGXFSZ is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

}  // namespace qvxBankTest
