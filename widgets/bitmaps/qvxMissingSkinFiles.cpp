#include "widgets/bitmaps/qvxMissingSkinFiles.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

namespace {

struct Collection {
    int depth = 0;                      // open collections on this thread
    std::vector<std::string> paths;     // missing ones, first met first; no repeats
    std::vector<std::string> damaged;   // there but unreadable, first met first; no repeats
};

thread_local Collection t_collection;

// Wide enough to read in the message box, short enough for a few to a line.
constexpr size_t LINE = 72;
// What a message box carries, and room for the line that counts the rest.
constexpr size_t MESSAGE_LIMIT = 1023;
constexpr size_t MORE_RESERVE = 48;

// Missing images come from an install that lacks the build's generated
// skins (the source's data folder alone), so the advice is the same for all.
// Broken into lines as the names are: the rack's box draws lines as given.
constexpr const char* INSTALL_WHOLE =
    "The skin images are made by the build. Install the whole data folder\n"
    "of a finished build (its \"CorvaneTrion\" folder, with every skin image),\n"
    "not the source's data folder alone.";

// A file that is there but reads as no image was damaged after the build
// made it (a broken copy, a bad disk); installing whole mends it too.
constexpr const char* REPLACE_DAMAGED =
    "The file is there, but it is damaged: it cannot be read as an image.\n"
    "Copy it again from the data folder of a finished build (its\n"
    "\"CorvaneTrion\" folder), or install that whole folder again.";

// Whether anything is at the path: an image that did not load from an
// existing file is damaged, not missing.
bool somethingAt(const std::string& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

// The files grouped by folder under the lead line, then the advice, in at
// most limit characters: names that would not fit are counted instead
// (each is in the log), so the advice always shows. "one" leads a single
// file, named whole and quoted.
std::string listByFolder(const std::vector<std::string>& paths, const std::string& one, const std::string& several,
                         const std::string& adviceText, size_t limit)
{
    if (paths.empty())
        return std::string();
    const std::string advice = std::string("\n\n") + adviceText;
    if (paths.size() == 1)
        return one + "\n\"" + paths.front() + "\"" + advice;
    // Folders in the order first met, each with its file names.
    std::vector<std::pair<std::string, std::vector<std::string>>> folders;
    for (const std::string& path : paths) {
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        auto it = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; });
        if (it == folders.end())
            it = folders.insert(folders.end(), {folder, {}});
        it->second.push_back(name);
    }
    const size_t budget = limit > advice.size() + MORE_RESERVE ? limit - advice.size() - MORE_RESERVE : 0;
    std::string text = several;
    size_t named = 0;
    for (const auto& [folder, names] : folders) {
        const std::string heading = "\nin \"" + folder + "\":\n";
        if (text.size() + heading.size() + names.front().size() + 2 > budget)
            break;
        const size_t before = named;
        text += heading;
        size_t column = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string item = names[i] + (i + 1 < names.size() ? "," : "");
            const bool wrap = column > 0 && column + 1 + item.size() > LINE;
            if (text.size() + 1 + item.size() > budget)
                break;
            if (wrap) {
                text += "\n";
                column = 0;
            } else if (column > 0) {
                text += " ";
                ++column;
            }
            text += item;
            column += item.size();
            ++named;
        }
        if (named - before < names.size()) {
            text.pop_back();   // the comma before the names left out
            break;
        }
    }
    if (named < paths.size())
        text += "\nand " + std::to_string(paths.size() - named) + " more, each named in the log";
    return text + advice;
}

std::string missingText(const std::vector<std::string>& paths, size_t limit)
{
    return listByFolder(paths, "Could not load file:", "Could not load " + std::to_string(paths.size()) + " files:",
                        INSTALL_WHOLE, limit);
}

std::string damagedText(const std::vector<std::string>& paths, size_t limit)
{
    return listByFolder(paths, "Could not read the damaged skin image:",
                        "Could not read " + std::to_string(paths.size()) + " damaged skin images:", REPLACE_DAMAGED,
                        limit);
}

}  // namespace

qvxMissingSkinFiles::qvxMissingSkinFiles() { ++t_collection.depth; }

qvxMissingSkinFiles::~qvxMissingSkinFiles()
{
    if (--t_collection.depth > 0 || (t_collection.paths.empty() && t_collection.damaged.empty()))
        return;
    std::vector<std::string> paths, damaged;
    paths.swap(t_collection.paths);
    damaged.swap(t_collection.damaged);
    const std::string text = qvxSkinFilesText(paths, damaged);
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "%s", text.c_str());
}

bool qvxCollectMissingSkinFile(const std::string& path)
{
    Collection& c = t_collection;
    if (c.depth <= 0)
        return false;
    const bool damaged = somethingAt(path);
    std::vector<std::string>& list = damaged ? c.damaged : c.paths;
    if (std::find(list.begin(), list.end(), path) == list.end()) {
        QVX_LOG(QVX_LOG_WARNING, damaged ? "Skin image damaged: %s" : "Skin image missing: %s", path.c_str());
        list.push_back(path);
    }
    return true;
}

std::string qvxMissingSkinFilesText(const std::vector<std::string>& paths)
{
    return missingText(paths, MESSAGE_LIMIT);
}

std::string qvxSkinFilesText(const std::vector<std::string>& missing, const std::vector<std::string>& damaged)
{
    if (damaged.empty())
        return missingText(missing, MESSAGE_LIMIT);
    if (missing.empty())
        return damagedText(damaged, MESSAGE_LIMIT);
    // Both kinds share the box, each in half of it.
    const size_t half = (MESSAGE_LIMIT - 2) / 2;
    return missingText(missing, half) + "\n\n" + damagedText(damaged, half);
}

std::string qvxUnloadableSkinFileText(const std::string& path)
{
    if (somethingAt(path))
        return qvxSkinFilesText({}, {path});
    return qvxSkinFilesText({path}, {});
}
