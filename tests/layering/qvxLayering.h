// The rules that keep layers as folders: every folder declares the folders it
// may include, the declarations form no cycle, and every `#include "..."` of
// a declared folder's files stays within them.
#pragma once

#include <map>
#include <string>
#include <vector>

struct qvxFolderDeclaration {
    std::vector<std::string> uses;   // folders it may include, relative to the root
    std::vector<std::string> wx;     // wxWidgets components it links
};

using qvxFolderDeclarations = std::map<std::string, qvxFolderDeclaration>;

// Lines "<folder>|<used> ...|<wx component> ..." as the build writes them.
qvxFolderDeclarations qvxParseFolderDeclarations(const std::string& text);

// Each include that leaves what its folder declares, as
// "<file>:<line>: includes \"<path>\" of <folder>, which <own folder> does not declare".
// Files of a folder are those below it that no deeper declared folder owns.
std::vector<std::string> qvxFindIncludeViolations(const std::string& root, const qvxFolderDeclarations& folders);

// Every cycle of the declarations once, as "a -> b -> a".
std::vector<std::string> qvxFindDeclarationCycles(const qvxFolderDeclarations& folders);

// The folders a folder reaches through its declarations, itself included.
std::vector<std::string> qvxFolderClosure(const qvxFolderDeclarations& folders, const std::string& folder);
