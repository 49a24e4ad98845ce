// A product engine whose modules' on/off switches live in memory rather than
// in options.ini. A vsthost module reads its switch when it is made and
// writes it when it is destroyed: through the file that was over a third of
// a hosted record's fuzz input. The options file itself is fuzzed as a text
// file.
#pragma once

#include <map>
#include <string>

template <typename Engine>
class qvxSwitchesInMemory : public Engine {
public:
    using Engine::Engine;

    bool getOptionBool(const std::string& key, bool fallback) override
    {
        const auto found = m_switches.find(key);
        return found == m_switches.end() ? fallback : found->second;
    }
    void setOptionBool(const std::string& key, bool value) override { m_switches[key] = value; }

private:
    std::map<std::string, bool> m_switches;
};
