// The plug-in manager's data: the folders searched for VST 2 libraries
// ("vst_paths.ini") and the list of every library found there with what its
// test load learnt ("vst_plugins.ini"), both in the data folder; the scan
// that brings the list up to date with the disk; the lookups by path and id.
//
// A sum over the bytes of all found paths tells whether anything changed; a
// scan that finds the same paths as stored tests nothing. Only files not in
// the list yet are test-loaded, each in a child process (qvxVSThost::queryFile).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct VSTpluginInfo {
    std::string name;      // what the test reported; empty when it reached no plug-in
    std::string path;      // as the folder walk produced it
    uint32_t id = 0;       // unique id, or kCrashed / kNotAPlugin; 0: the entry made none
    bool enabled = false;  // the test produced a plug-in
};

class qvxVstPluginList {
public:
    static constexpr uint32_t kCrashed = 0xFFFFFFFFu;
    static constexpr uint32_t kNotAPlugin = 0xFFFFFFFEu;
    static constexpr int kMaxStoredPaths = 16;
    static constexpr int kListVersion = 2;

    // The test of one new file: (path, out id, out name) -> usable.
    using Query = std::function<bool(const std::string&, int32_t*, std::string*)>;

    qvxVstPluginList();

    // Reads the folders; without a folder file they come from VST_PATH
    // (':'-separated) or the usual folders, those that exist.
    void loadPaths();
    void savePaths();
    // Reads the list; an outdated version is told to the user only when
    // askUser (a dialog with a parent window reads it).
    void loadPluginList(bool askUser);
    // Writes the list through a temporary file renamed over the old one.
    bool savePluginList();
    // Brings the list up to date; true when changes were found (the list was
    // then rebuilt and written).
    bool scanForPlugins();
    // Empties the list, sum 0, and removes the file.
    void deleteList();

    bool findPluginByPath(const std::string& path, VSTpluginInfo& out) const;
    bool findPluginById(uint32_t id, VSTpluginInfo& out) const;
    std::string getPathForId(uint32_t id) const;
    bool selectPlugin(int index, VSTpluginInfo& out) const;

    // Every "*.so" (any letter case) below the folders, hidden ones too,
    // each file (device and inode) once, in walk order.
    static std::vector<std::string> collectFiles(const std::vector<std::string>& folders);
    // The list sum: per path, per byte position j, j times the byte as a
    // signed char, in wrapping 32-bit arithmetic.
    static int32_t listSum(const std::vector<std::string>& paths);
    static std::vector<std::string> defaultFolders();
    static std::string pathsFile();
    static std::string listFile();

    std::vector<std::string> m_paths;
    std::vector<VSTpluginInfo> m_plugins;
    int32_t m_crc = 0;
    VSTpluginInfo m_selected;
    Query m_query;   // qvxVSThost::queryFile unless a test replaces it
};
