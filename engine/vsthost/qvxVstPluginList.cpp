/*
 * Keeps a stored list of VST plug-ins in step with the .so files found under a set of search
 * folders. The folders and the list are read from two ini files; a scan then collects the files,
 * compares them with the list, tests just the paths it has no record of and writes the new list
 * back. Lookups by path, id or index read the list in memory, so it has to be loaded or scanned
 * first. The records and the checksum belong together: loading, scanning and deleting set both.
 */
#include "engine/vsthost/qvxVstPluginList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <unordered_map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/core/qvxAppPaths.h"
#include "base/core/qvxUtf.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "base/textfile/qvxTextFile.h"
#include "engine/vsthost/qvxVSThost.h"

namespace {

std::string upper(std::string s)
{
    // toupper is undefined for negative values, which bytes of UTF-8 text can be where char is
    // signed, hence the cast.
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool endsWithSoAnyCase(const std::string& name)
{
    // The length test comes first because size() - 3 would wrap round for a shorter name and make
    // substr throw.
    return name.size() >= 3 && upper(name.substr(name.size() - 3)) == ".SO";
}

using FileKey = std::pair<dev_t, ino_t>;

// Depth first, appending to out. Files and folders are known by device and inode, not by path, and
// stat follows links, so a linked plug-in counts like a plain one.
void walk(const std::string& folder, std::set<FileKey>& seenFiles, std::set<FileKey>& seenFolders,
          std::vector<std::string>& out)
{
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    // A folder reached twice (listed twice, inside another, or through a
    // link back up) is walked once.
    if (!seenFolders.insert({st.st_dev, st.st_ino}).second)
        return;
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order. Sorting makes the result repeatable, including which name is kept
    // when one folder holds several links to the same file.
    std::sort(names.begin(), names.end());
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& n : names) {
        const std::string path = base + n;
        struct stat s;
        // A link whose target is gone fails here and is passed over.
        if (stat(path.c_str(), &s) != 0)
            continue;
        if (S_ISDIR(s.st_mode)) {
            walk(path, seenFiles, seenFolders, out);
        } else if (S_ISREG(s.st_mode) && endsWithSoAnyCase(n)) {
            if (!seenFiles.insert({s.st_dev, s.st_ino}).second)
                continue;
            // The list file keeps text; a name that is not UTF-8 could not
            // be written back as it is.
            if (qvxUtf32ToUtf8(qvxUtf8ToUtf32(path)) != path) {
                QVX_LOG(QVX_LOG_WARNING, "Skipping VST file with a name that is not UTF-8: %s", path.c_str());
                continue;
            }
            out.push_back(path);
        }
    }
}

// Leading decimal digits, accumulated modulo 2^32.
uint32_t leadingDigits(const std::string& s)
{
    uint32_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            break;
        v = v * 10u + uint32_t(c - '0');
    }
    return v;
}

int32_t signedNumber(const std::string& s)
{
    // The negation is done unsigned, so the lowest value does not overflow: "-5" becomes 0 - 5 =
    // 4294967291, which turns into -5 as int32_t.
    const bool negative = !s.empty() && s[0] == '-';
    const uint32_t v = leadingDigits(negative ? s.substr(1) : s);
    return int32_t(negative ? 0u - v : v);
}

}  // namespace

qvxVstPluginList::qvxVstPluginList()
{
    // queryFile tests in a child process, so a plug-in that crashes while being scanned does not
    // take this program with it.
    m_query = [](const std::string& path, int32_t* id, std::string* name) {
        return qvxVSThost::queryFile(path, id, name, false);
    };
}

std::string qvxVstPluginList::pathsFile()
{
    return qvxDataFilePath("vst_paths.ini");
}

std::string qvxVstPluginList::listFile()
{
    return qvxDataFilePath("vst_plugins.ini");
}

// A non-empty VST_PATH replaces the built-in folders instead of adding to them. Candidates that
// are not existing folders are dropped, so the result may be empty.
std::vector<std::string> qvxVstPluginList::defaultFolders()
{
    std::vector<std::string> candidates;
    const char* env = std::getenv("VST_PATH");
    if (env && *env) {
        std::string all = env;
        size_t start = 0;
        // Empty parts are skipped: "/a::/b" gives "/a" and "/b". After a trailing colon start
        // equals size(), which find and substr still accept.
        while (start <= all.size()) {
            const size_t colon = all.find(':', start);
            const std::string part = all.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!part.empty())
                candidates.push_back(part);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    } else {
        if (const char* home = std::getenv("HOME"); home && *home)
            candidates.push_back(std::string(home) + "/.vst");
        candidates.insert(candidates.end(), {"/usr/local/lib/vst", "/usr/lib/vst", "/usr/lib/lxvst"});
    }
    std::vector<std::string> folders;
    for (const std::string& c : candidates)
        if (isDirectory(c))
            folders.push_back(c);
    return folders;
}

void qvxVstPluginList::loadPaths()
{
    m_paths.clear();
    qvxTextFile file(pathsFile());
    if (pathsFile().empty() || !file.Open()) {
        m_paths = defaultFolders();
        return;
    }
    // Reading ends at the first missing index, so the keys must run from 0 without gaps. The
    // default folders are used just when the file cannot be opened, not when it holds no paths.
    for (int i = 0; i < kMaxStoredPaths; ++i) {
        std::string value;
        if (!file.getValueInSection("Paths", std::to_string(i), true, value))
            break;
        m_paths.push_back(value);
    }
}

void qvxVstPluginList::savePaths()
{
    const std::string name = pathsFile();
    if (name.empty())
        return;
    qvxTextFile file(name);
    if (!file.Open()) {
        QVX_LOG(QVX_LOG_WARNING, "Could not open %s. Will try to create", name.c_str());
        if (!file.Create()) {
            QVX_LOG(QVX_LOG_ERROR, "Could create %s", name.c_str());
            return;
        }
    }
    // Goes through all kMaxStoredPaths indices, not just those in use, so that entries of an
    // earlier, longer list are dealt with too. Paths beyond that limit are not stored.
    for (int i = 0; i < kMaxStoredPaths; ++i) {
        if (i < int(m_paths.size()))
            file.setValue("Paths", std::to_string(i), m_paths[size_t(i)], false);
        else
            file.setValue("Paths", std::to_string(i), std::string(), true);
    }
}

void qvxVstPluginList::loadPluginList(bool askUser)
{
    // Cleared before the file is opened, so a missing file leaves an empty list with sum 0 and not
    // the previous records.
    m_plugins.clear();
    m_crc = 0;
    qvxTextFile file(listFile());
    if (listFile().empty() || !file.Open())
        return;
    // One pass over the lines; each record's keys are then looked up.
    const std::unordered_map<std::string, std::string> values = file.getValues();
    const auto value = [&values](const std::string& key, const char* def) {
        const auto found = values.find(key);
        return found == values.end() ? std::string(def) : found->second;
    };
    // An old or missing version leads to a message at most; the records are still read below.
    if (leadingDigits(value("Version", "0")) != uint32_t(kListVersion) && askUser)
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_INFORMATION,
                   "The stored plug-in list is outdated and some plug-ins may be marked\nas \"disabled\". The "
                   "plug-ins can be used anyway but it is recommended you delete & refresh the list.");
    // The first index without an id ends the list, so records must be numbered without gaps, as
    // savePluginList writes them.
    for (int i = 0;; ++i) {
        const std::string k = std::to_string(i);
        const std::string id = value(k + "_id", "");
        if (id.empty())
            break;
        VSTpluginInfo info;
        info.id = leadingDigits(id);
        info.name = value(k + "_name", "");
        info.path = value(k + "_path", "");
        info.enabled = upper(value(k + "_enabled", "")) == "YES";
        m_plugins.push_back(info);
    }
    m_crc = signedNumber(value("CRC", "0"));
}

bool qvxVstPluginList::savePluginList()
{
    const std::string name = listFile();
    if (name.empty())
        return false;
    qvxTextFile file(name);
    if (!file.Open() && !file.Create())
        return false;
    // The file is rebuilt from nothing, so records that left the list leave no keys behind.
    file.Clear();
    std::vector<std::string> lines;
    char head[64];
    for (size_t i = 0; i < m_plugins.size(); ++i) {
        const VSTpluginInfo& p = m_plugins[i];
        // The id is written unsigned because leadingDigits reads no sign: -1 is stored as
        // 4294967295 and comes back with the same bits.
        std::snprintf(head, sizeof head, "%d_id = %u", int(i), p.id);
        lines.push_back(head);
        lines.push_back(std::to_string(i) + "_name = " + p.name);
        lines.push_back(std::to_string(i) + "_path = " + p.path);
        lines.push_back(std::to_string(i) + "_enabled = " + (p.enabled ? "yes" : "no"));
    }
    lines.push_back("CRC = " + std::to_string(m_crc));
    lines.push_back("Version = " + std::to_string(kListVersion));
    // Single bytes as long as every character fits one; else UTF-8 with its mark.
    bool wide = false;
    // One character above U+00FF switches the whole file: U+00E9 still fits a byte, U+0142 makes
    // every line UTF-8.
    for (const std::string& l : lines)
        for (char32_t c : qvxUtf8ToUtf32(l))
            wide = wide || c > 0xff;
    file.setEncoding(wide ? qvxTextEncoding_Utf8 : qvxTextEncoding_Ansi);
    for (const std::string& l : lines)
        file.AddLine(l, qvxTextFileType_Dos);
    const bool written = file.Write();
    if (!written)
        QVX_LOG(QVX_LOG_ERROR, "Could not write %s", name.c_str());
    return written;
}

std::vector<std::string> qvxVstPluginList::collectFiles(const std::vector<std::string>& folders)
{
    // Both sets are shared by all folders, so a file reachable from two of them is listed once,
    // under the path met first.
    std::set<FileKey> files, seenFolders;
    std::vector<std::string> out;
    for (const std::string& f : folders)
        walk(f, files, seenFolders, out);
    return out;
}

// Adds each byte times its position in its path, wrapping at 32 bits, so the order of the paths
// does not matter. "ab" gives 0 * 97 + 1 * 98 = 98. The cast to signed char gives bytes above 127
// the same value on every platform; the sum is kept in the list file.
int32_t qvxVstPluginList::listSum(const std::vector<std::string>& paths)
{
    uint32_t sum = 0;
    for (const std::string& p : paths)
        for (size_t j = 0; j < p.size(); ++j)
            sum += uint32_t(j) * uint32_t(int32_t(static_cast<signed char>(p[j])));
    return int32_t(sum);
}

// True when the list was replaced, false when the files found match it and nothing was tested or
// written.
bool qvxVstPluginList::scanForPlugins()
{
    QVX_SCOPE("VSTpluginsgui::scanForPlugins");
    const std::vector<std::string> found = collectFiles(m_paths);
    const int32_t sum = listSum(found);
    // Sums of different sets of paths can meet; the paths themselves decide.
    bool changed = sum != m_crc;
    // "/ad" (1 * 97 + 2 * 100) and "/cc" (1 * 99 + 2 * 99) both sum to 297, so equal sums alone
    // prove nothing. Sorted copies are compared because a different order is no change.
    if (!changed) {
        std::vector<std::string> stored;
        for (const VSTpluginInfo& p : m_plugins)
            stored.push_back(p.path);
        std::vector<std::string> now = found;
        std::sort(stored.begin(), stored.end());
        std::sort(now.begin(), now.end());
        changed = stored != now;
    }
    if (!changed)
        return false;
    std::vector<VSTpluginInfo> fresh;
    for (const std::string& path : found) {
        VSTpluginInfo known;
        // A known path keeps its whole record, the enabled flag included, and its plug-in is not
        // loaded again.
        if (findPluginByPath(path, known)) {
            fresh.push_back(known);
            continue;
        }
        QVX_LOG(QVX_LOG_STATUS, "Quering plug-in with file name %s.", path.c_str());
        int32_t id = 0;
        std::string name;
        const bool usable = m_query(path, &id, &name);
        QVX_LOG(QVX_LOG_STATUS, "Scanned %s", name.c_str());
        // A file that failed the test is listed too, as disabled. The next scan then finds its
        // path and does not repeat the test.
        fresh.push_back({name, path, uint32_t(id), usable});
    }
    // The new list is built aside because findPluginByPath reads m_plugins during the loop.
    // Records whose file was not found drop out here.
    m_plugins = std::move(fresh);
    m_crc = sum;
    savePluginList();
    return true;
}

// With no records left, the next scan knows no path and tests every file it finds.
void qvxVstPluginList::deleteList()
{
    m_plugins.clear();
    m_crc = 0;
    if (!listFile().empty())
        std::remove(listFile().c_str());
}

// Compares without regard to case. When nothing matches, out is reset, so no earlier result
// remains in it.
bool qvxVstPluginList::findPluginByPath(const std::string& path, VSTpluginInfo& out) const
{
    const std::string wanted = upper(path);
    for (const VSTpluginInfo& p : m_plugins)
        if (upper(p.path) == wanted) {
            out = p;
            return true;
        }
    out = VSTpluginInfo();
    return false;
}

// If several records share an id, the first in list order wins; disabled ones are not passed over.
bool qvxVstPluginList::findPluginById(uint32_t id, VSTpluginInfo& out) const
{
    for (const VSTpluginInfo& p : m_plugins)
        if (p.id == id) {
            out = p;
            return true;
        }
    out = VSTpluginInfo();
    return false;
}

std::string qvxVstPluginList::getPathForId(uint32_t id) const
{
    VSTpluginInfo p;
    return findPluginById(id, p) ? p.path : std::string();
}

bool qvxVstPluginList::selectPlugin(int index, VSTpluginInfo& out) const
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (index >= 0 && index < int(m_plugins.size())) {
        out = m_plugins[size_t(index)];
        return true;
    }
    out = VSTpluginInfo();
    return false;
}
