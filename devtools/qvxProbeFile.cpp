/*
 * Reads a circuit simulator's text export and hands its caller one curve per run of data lines.
 * The file is loaded whole and split into lines; a line that starts with a non-zero number adds a
 * point, while any other line ends the run in progress and may name the next. Finished runs go out
 * through the callback in file order. The number parser returns 0 where it finds no number, and
 * the reader relies on that to tell headings from data.
 */
#include "devtools/qvxProbeFile.h"

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <iterator>
#include <locale.h>
#include <memory>
#include <vector>

#include "base/core/qvxFile.h"
#include "base/message/qvxLog.h"

namespace {

// strtod in the C locale whatever the program's locale is: exports always
// write a decimal point.
double decimal(const std::string& text)
{
    // Made once and kept for the life of the process. Under a locale with a decimal comma, plain
    // strtod would read "1.5" as 1.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return c ? strtod_l(text.c_str(), nullptr, c) : std::strtod(text.c_str(), nullptr);
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    // CR, LF and CR LF each end one line. Blank lines are kept as empty strings, which later end a
    // run.
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    // A leading dot doesn't count as an extension: ".txt" stays whole, while "a.b.txt" becomes
    // "a.b".
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

}  // namespace

// Scans the number by hand and converts only that stretch, so strtod never sees forms such as
// "inf" or "0x10". Null or text without digits gives 0, and whatever follows the number is
// ignored.
double qvxLeadingNumber(const char* text)
{
    if (!text)
        return 0.0;
    const char* p = text;
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    const char* digits = p;
    while (std::isdigit(static_cast<unsigned char>(*p)))
        ++p;
    bool any = p > digits;
    if (*p == '.') {
        ++p;
        const char* fraction = p;
        while (std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        any = any || p > fraction;
    }
    if (!any)
        return 0.0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-')
            ++e;
        // The exponent counts only if it has a digit: "3e" gives 3, "3e2" gives 300.
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e)))
                ++e;
            p = e;
        }
    }
    // A number too large for a double is no number either: it would reach
    // the curves as an infinity.
    const double value = decimal(std::string(start, p));
    return std::isfinite(value) ? value : 0.0;
}

void qvxReadProbeFile(const std::string& path, const std::function<void(qvxProbeCurve*)>& added)
{
    // A FIFO or a device chosen in the file dialog is refused, not waited on.
    qvxFile file(path, qvxFile::modeRead);
    int32_t length = 0;
    const std::unique_ptr<uint8_t[]> bytes(file.readAll(length));
    if (!bytes)
        return;
    const std::string text(reinterpret_cast<const char*>(bytes.get()), size_t(length));
    static const std::string STEP = "Step Information: ";
    static const std::string RUN = "(Run: ";
    const std::string fileName = baseName(path);
    std::string pending = fileName;
    // The run being read; its curve is made when it ends, sized to it, so a
    // file of many short runs costs what it holds.
    std::vector<std::pair<double, double>> run;
    bool inRun = false;
    bool dropped = false;   // this run lost points already (logged once)
    int32_t curves = 0;
    // Does nothing outside a run, so consecutive headings or blank lines yield no empty curves.
    const auto endRun = [&] {
        if (!inRun)
            return;
        inRun = false;
        if (curves == qvxProbeCurve::MAX_CURVES)
            QVX_LOG(QVX_LOG_WARNING, "Probe file %s: more than %d runs; the rest is dropped", path.c_str(),
                    qvxProbeCurve::MAX_CURVES);
        // Counting goes on past the limit, so the equality test above logs only for the first
        // dropped run.
        if (curves++ >= qvxProbeCurve::MAX_CURVES)
            return;
        auto curve = std::make_unique<qvxProbeCurve>(int32_t(run.size()));
        curve->name = pending;
        for (const auto& [frequency, level] : run) {
            curve->frequencies.data[curve->count] = frequency;
            curve->levels.data[curve->count] = level;
            curve->count += 1;
        }
        // Ownership passes to the callback here.
        added(curve.release());
    };
    for (const std::string& line : linesOf(text)) {
        const double frequency = qvxLeadingNumber(line.c_str());
        if (frequency != 0.0) {
            if (!inRun) {
                run.clear();
                dropped = false;
                inRun = true;
            }
            // The level: from after the first "(" to before the first "d" at or after it.
            const size_t open = line.find('(');
            // For "1.0e+03 (-6.02dB,45)" the piece is "-6.02".
            const size_t from = open == std::string::npos ? 0 : open + 1;
            const size_t d = line.find('d');
            const bool cut = d != std::string::npos && d >= from;
            const std::string piece = line.substr(from, cut ? d - from : std::string::npos);
            if (int32_t(run.size()) >= qvxProbeCurve::CAPACITY) {
                if (!dropped)
                    QVX_LOG(QVX_LOG_WARNING, "Probe file %s: a run holds more than %d points; the rest is dropped",
                            path.c_str(), qvxProbeCurve::CAPACITY);
                dropped = true;
                // The run stays open, so its surplus points are skipped instead of starting
                // another curve.
                continue;
            }
            run.emplace_back(frequency, qvxLeadingNumber(piece.c_str()));
            continue;
        }
        // Must come before the name changes, since the finished curve takes the current one.
        endRun();
        if (line.compare(0, STEP.size(), STEP) == 0) {
            const size_t at = line.find(RUN, STEP.size());
            // In out.txt, "Step Information: R=1K (Run: 1/3)" names the next curve "out (R=1K)".
            // The name holds until another such line.
            if (at != std::string::npos)
                pending = fileName + " (" + trimmed(line.substr(STEP.size(), at - STEP.size())) + ")";
        }
    }
    // A run that reaches the end of the file has no later line to close it.
    endRun();
}
