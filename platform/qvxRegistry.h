// Registry values, read from ini files whose sections are key paths:
//
//   [SOFTWARE\Tolvik Electronics\Corvane Trion]
//   InstallationDir=/opt/CorvaneTrion
//
// Files are searched in this order, the first that holds the value wins:
// the file named by QVX_REGISTRY, registry.ini beside the running module,
// ${XDG_CONFIG_HOME:-~/.config}/qvx-registry.ini, /etc/qvx-registry.ini.
// Key paths and value names compare without regard to case, and '\' and '/'
// are the same separator in key paths, as in the registry they stand for.
// The processor key "Hardware\Description\System\CentralProcessor\0" is
// answered from /proc/cpuinfo when no file names it.
#pragma once

#include <string>
#include <vector>

class qvxRegistry {
public:
    // The value of keyPath/valueName; false when no file holds it.
    static bool readValue(const std::string& keyPath, const std::string& valueName, std::string& value);

    // The files searched, in order (files that do not exist included).
    static std::vector<std::string> searchPath();

    // Reads one ini file's value; false when the file, section or value is missing.
    static bool readValueFromFile(const std::string& file, const std::string& keyPath,
                                  const std::string& valueName, std::string& value);
};
