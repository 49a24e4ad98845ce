/*
 * Writes C++ source text for up to three filters, either with constant arguments or with tables
 * over pot positions. qvxMakePotEntry freezes the settings as one entry, the caller appends it to
 * qvxPotEntries, and qvxDynamicFilterCode turns that list into tables and the calls that look them
 * up. Both writers choose the call by filter type and send the numbers through qvxFixed, which
 * keeps the text independent of the locale.
 */
#include "devtools/qvxFilterCode.h"

#include <charconv>
#include <cmath>

namespace {

// Indexed by filter type. Types 1 and 6 share a name and differ in the arguments written after it;
// entry 0 is a filler, as the writers skip type 0.
const char* const SETUP_NAME[] = {"", "setupLP", "setupHP", "setupLSm", "setupHSm", "setupEQ", "setupLP"};

std::string lookup(const char* table) { return std::string("getInterArrayValue(") + table + ", fNormalizedPotValue)"; }

float quantityOf(const qvxPotEntry& e, qvxPotQuantity q, int n)
{
    switch (q) {
    case qvxPotQuantity::Frequency:
        return e.frequency[n];
    case qvxPotQuantity::DB:
        return e.dB[n];
    case qvxPotQuantity::TotalGain:
        return e.totalGain;
    case qvxPotQuantity::Q:
        return e.q;
    }
    return 0.0f;
}

}  // namespace

std::string qvxFixed(double value, int decimals)
{
    if (std::isnan(value))
        return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // The largest double has 309 digits before the point, so with sign and point up to 89 decimals
    // fit.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, r.ptr);
}

std::vector<qvxPotEntry>& qvxPotEntries()
{
    static std::vector<qvxPotEntry> entries;
    // A push_back may move the entries, so references to single ones must not be kept.
    return entries;
}

qvxPotEntry qvxMakePotEntry(double position, const qvxBodeSettings& s)
{
    qvxPotEntry e;
    e.position = position;
    for (int n = 0; n < 3; ++n) {
        e.frequency[n] = s.frequency[n];
        // Coarse and fine are stored as their sum: -6 and 1.5 become -4.5.
        e.dB[n] = s.dB(n);
        e.type[n] = s.typeOf(n);
    }
    e.q = s.q;
    e.totalGain = s.totalGain();
    return e;
}

std::string qvxOneShotFilterCode(const qvxBodeSettings& s)
{
    std::string text;
    for (int n = 0; n < 3; ++n) {
        const int32_t type = s.typeOf(n);
        // Types 5 and 6 get a setup call for filter 2 only. Filter 1 with type 3 at 1000 Hz and
        // -4.5 dB gives FILTER1.setupLSm(getSampleRate(), 1000.0, -4.500);
        const bool offered = n == 1 ? type >= 1 && type <= 6 : type >= 1 && type <= 4;
        if (offered) {
            const std::string f = qvxFixed(s.frequency[n], 1);
            text += "FILTER" + std::to_string(n + 1) + "." + SETUP_NAME[type] + "(getSampleRate(), " + f;
            if (type == 3 || type == 4)
                text += ", " + qvxFixed(s.dB(n), 3);
            else if (type == 5)
                text += ", " + qvxFixed(s.dB(n), 3) + ", " + qvxFixed(s.q, 3);
            else if (type == 6)
                text += ", " + qvxFixed(s.q, 3);
            text += ");\n";
        }
        if (n == 0 && type > 0)
            text += "FILTER1.setGainDB(" + qvxFixed(s.totalGain(), 3) + ");\n";
    }
    return text;
}

std::string qvxArrayTable(const std::string& name, qvxPotQuantity quantity, int n,
                          const std::vector<qvxPotEntry>& entries)
{
    std::string text = "static iARRAY " + name + "[] = {";
    // Rows keep the order of entry and are not sorted. Positions 0.25 and 0.75 with values 1000
    // and 2000 give { {0.250, 1000.000}, {0.750, 2000.000} };
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            text += ",";
        text += " {" + qvxFixed(entries[i].position, 3) + ", " + qvxFixed(quantityOf(entries[i], quantity, n), 3) +
                "}";
    }
    return text + " };\n";
}

std::string qvxDynamicFilterCode(const std::vector<qvxPotEntry>& entries)
{
    if (entries.empty())
        return std::string();
    std::string text;
    const qvxPotEntry& first = entries.front();
    for (int n = 0; n < 3; ++n) {
        // The first entry decides each filter's type for the whole list; the types in later
        // entries are not read.
        const int32_t t = first.type[n];
        const bool offered = n == 1 ? t >= 1 && t <= 6 : t >= 1 && t <= 4;
        if (!offered)
            continue;
        const std::string digit = std::to_string(n + 1);
        const std::string freq = "freq" + digit, db = "db" + digit;
        text += qvxArrayTable(freq, qvxPotQuantity::Frequency, n, entries);
        if (t >= 3)
            text += qvxArrayTable(db, qvxPotQuantity::DB, n, entries);
        if (n == 0)
            text += qvxArrayTable("tg1", qvxPotQuantity::TotalGain, 0, entries);
        if (n == 1 && t >= 5)
            text += qvxArrayTable("q2", qvxPotQuantity::Q, 1, entries);
        text += "\n";
        text += "FILTERNAME" + digit + "." + SETUP_NAME[t] + "(getSampleRate(), " + lookup(freq.c_str());
        if (t == 3 || t == 4)
            text += ", " + lookup(db.c_str());
        else if (t == 5)
            text += ", " + lookup(db.c_str()) + ", " + lookup("q2");
        else if (t == 6)
            text += ", " + lookup("q2");
        text += ");\n";
        if (n == 0)
            text += "FILTERNAME1.setGainDB(" + lookup("tg1") + ");\n\n";
        else
            text += "\n";
    }
    return text;
}
