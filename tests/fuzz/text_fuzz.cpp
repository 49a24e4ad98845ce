#include "tests/fuzz/text_fuzz.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "devtools/qvxProbeFile.h"
#include "rtas_shell/CorvaneRtasShell.h"
#include "tests/fuzz/fuzzCheck.h"

void qvxFuzzShellSettings(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    // As the shell reads its file: up to the first NUL.
    text.resize(std::min(text.find('\0'), text.size()));
    fn_clearSettings();
    size_t records = 0;
    std::string rest;
    for (std::string line = text; fn_parseIniLine(line, &rest); line.swap(rest))
        ++records;
    records += text.empty() ? 0 : 1;
    // Each record is one line: its key holds no line end, and the first key
    // of the text is found again with its value.
    if (!text.empty()) {
        const size_t end = text.find_first_of("\r\n");
        const std::string first = text.substr(0, end);
        const size_t equals = first.rfind('=');
        const std::string key = equals == std::string::npos ? std::string() : first.substr(0, equals);
        FUZZ_CHECK(key.find_first_of("\r\n") == std::string::npos);
        if (equals != std::string::npos)
            FUZZ_CHECK(fn_getIniString(key) == first.substr(equals + 1));
        (void)fn_getIniInt(key);
    }
    FUZZ_CHECK(records <= text.size() + 1);
    fn_clearSettings();
}

void qvxFuzzProbeFile(const uint8_t* data, size_t size)
{
    char path[] = "/tmp/qvxprobeXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return;
    if (size > 0 && write(fd, data, size) != ssize_t(size)) {
        close(fd);
        unlink(path);
        return;
    }
    close(fd);
    std::vector<std::unique_ptr<qvxProbeCurve>> curves;
    qvxReadProbeFile(path, [&](qvxProbeCurve* c) { curves.emplace_back(c); });
    unlink(path);
    for (const auto& c : curves) {
        FUZZ_CHECK(c->count >= 0 && c->count <= qvxProbeCurve::CAPACITY);
        for (int32_t k = 0; k < c->count; ++k) {
            FUZZ_CHECK(std::isfinite(c->frequencies.data[k]) && c->frequencies.data[k] != 0.0);
            FUZZ_CHECK(std::isfinite(c->levels.data[k]));
        }
    }
}

std::vector<std::string> qvxFuzzTextSeeds(const std::string& which)
{
    if (which == "settings")
        return {"ManufacturerID=1416588406\r\nProductID=1131827828\r\nTypeMono=tkRT\nTypeStereo=tkRU\n\rkey=value=more",
                "a = 12abc\nb=\n=c\n"};
    std::string stepped = "Freq.\tV(out)\nStep Information: R1=1k  (Run: 1/2)\n";
    for (int k = 1; k <= 5; ++k)
        stepped += std::to_string(10 * k) + "\t(" + std::to_string(-k) + ".5dB,-" + std::to_string(k) + "°)\n";
    stepped += "Step Information: R1=2k  (Run: 2/2)\r\n1.0e+01\t(-3.01dB,-45°)\r\n2e1\t(-1dB,-10°)\r\n";
    return {stepped, "Freq.\tV(n001)\n1\t(0dB,0°)\n100\t(-6dB,-90°)\n\n1000\t(-20dB,-180°)\n"};
}
