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

// Missing images come from an install that lacks the build's generated
// skins (the source's data folder alone), so the advice is the same for all.
constexpr const char* INSTALL_WHOLE =
    "The skin images are made by the build. Install the whole data folder of a finished build "
    "(its \"CorvaneTrion\" folder, with every skin image), not the source's data folder alone.";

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
    std::string text = "Could not load " + std::to_string(paths.size()) + " files:";
    for (const auto& [folder, names] : folders) {
        text += "\nin \"" + folder + "\":\n";
        size_t column = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            const std::string item = names[i] + (i + 1 < names.size() ? "," : "");
            if (column > 0 && column + 1 + item.size() > LINE) {
                text += "\n";
                column = 0;
            } else if (column > 0) {
                text += " ";
                ++column;
            }
            text += item;
            column += item.size();
        }
    }
    return text + "\n\n" + INSTALL_WHOLE;
}
