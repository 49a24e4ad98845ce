// The file selector that bank and program export and import open. The GUI
// layer installs a maker of its skinned dialog; where none is installed (no
// display, tests) the headless stand-in of qvxHeadlessFileSelector.h serves.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qvxGUISink;

class qvxFileSelectorInterface {
public:
    virtual ~qvxFileSelectorInterface() = default;

    // Prepares the selector to choose a file to load (it must exist) or a
    // name to save to (an existing file is confirmed by the selector).
    // Extensions are given with or without their dot; none means all files.
    virtual void showOpen(const std::string& rootFolder, const std::string& startFolder,
                          const std::vector<std::string>& extensions, const std::string& caption) = 0;
    virtual void showSave(const std::string& rootFolder, const std::string& startFolder,
                          const std::vector<std::string>& extensions, const std::string& caption) = 0;
    // GUI thread, engine lock not held: runs the selector until the user
    // accepts a choice or cancels. The result carries no meaning.
    virtual int32_t ShowModal() = 0;
    // The chosen full path; empty when nothing was chosen.
    virtual std::string getPath() = 0;
};

// Makes a selector titled title whose parent is the main panel (null while
// there is none).
using qvxFileSelectorMaker = qvxFileSelectorInterface* (*)(qvxGUISink* mainPanel, const std::string& title);
// Installs the GUI's maker (null: the headless stand-in).
void qvxSetFileSelectorMaker(qvxFileSelectorMaker maker);
// A selector from the installed maker, or the headless stand-in.
std::unique_ptr<qvxFileSelectorInterface> qvxMakeFileSelector(qvxGUISink* mainPanel, const std::string& title);
