// Skin images that could not be loaded while a GUI is being built, gathered
// so the user meets one message naming every missing file and how to
// install whole, instead of one box per image over a half-built window.
// A file that is there but does not load is named apart, as damaged.
//
// A window under construction opens a qvxMissingSkinFiles on the GUI thread;
// whoever fails to load a skin image hands its path to
// qvxCollectMissingSkinFile and draws what it can without it. When the
// outermost collection on the thread ends, the one message is shown (posted
// when the thread may not wait). Collections nest; each thread has its own.
#pragma once

#include <string>
#include <vector>

class qvxMissingSkinFiles {
public:
    qvxMissingSkinFiles();
    ~qvxMissingSkinFiles();
    qvxMissingSkinFiles(const qvxMissingSkinFiles&) = delete;
    qvxMissingSkinFiles& operator=(const qvxMissingSkinFiles&) = delete;
};

// True when a collection on this thread took the path (named once, however
// often it is handed in); false when none is open: the caller says so
// itself, as it would without collections.
bool qvxCollectMissingSkinFile(const std::string& path);

// The message for the files, in the order first met: a single one as
// "Could not load file:" and its quoted path, several grouped by folder;
// then how to install whole. Empty for none.
std::string qvxMissingSkinFilesText(const std::vector<std::string>& paths);
// The message for missing files and for damaged ones (there, but no
// image): each kind listed as above with its own advice, the missing first.
std::string qvxSkinFilesText(const std::vector<std::string>& missing, const std::vector<std::string>& damaged);
// The message for one image that did not load: damaged when something is
// at the path, else missing.
std::string qvxUnloadableSkinFileText(const std::string& path);
