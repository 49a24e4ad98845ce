#include "widgets/bitmaps/qvxMissingSkinFiles.h"

#include <algorithm>

#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"

namespace {

struct Collection {
    int depth = 0;                    // open collections on this thread
    std::vector<std::string> paths;   // first met first; no repeats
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

}  // namespace

qvxMissingSkinFiles::qvxMissingSkinFiles() { ++t_collection.depth; }

qvxMissingSkinFiles::~qvxMissingSkinFiles()
{
    if (--t_collection.depth > 0 || t_collection.paths.empty())
        return;
    std::vector<std::string> paths;
    paths.swap(t_collection.paths);
    const std::string text = qvxMissingSkinFilesText(paths);
    qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR, "%s", text.c_str());
}

bool qvxCollectMissingSkinFile(const std::string& path)
{
    Collection& c = t_collection;
    if (c.depth <= 0)
        return false;
    if (std::find(c.paths.begin(), c.paths.end(), path) == c.paths.end()) {
        QVX_LOG(QVX_LOG_WARNING, "Skin image missing: %s", path.c_str());
        c.paths.push_back(path);
    }
    return true;
}

std::string qvxMissingSkinFilesText(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return std::string();
    if (paths.size() == 1)
        return "Could not load file:\n\"" + paths.front() + "\"\n\n" + INSTALL_WHOLE;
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
    // A message carries at most 1023 characters: names that would not fit
    // are counted instead (each is in the log), so the advice always shows.
    const std::string advice = std::string("\n\n") + INSTALL_WHOLE;
    const size_t budget = MESSAGE_LIMIT - advice.size() - MORE_RESERVE;
    std::string text = "Could not load " + std::to_string(paths.size()) + " files:";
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
