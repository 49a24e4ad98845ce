// The rules that keep layers as folders. Every folder has a rank (its place in
// the build's list, bottom to top) and declares the folders it may include;
// each rule answers its violations as lines a reader can act on, empty when
// the tree keeps it.
#pragma once

#include <map>
#include <string>
#include <vector>

struct qvxFolderDeclaration {
    std::vector<std::string> uses;   // folders it may include, relative to the root
    std::vector<std::string> wx;     // wxWidgets components it links
    int rank = 0;                    // its place bottom to top: it may declare only lower ranks
};

using qvxFolderDeclarations = std::map<std::string, qvxFolderDeclaration>;

// Lines "<folder>|<used> ...|<wx component> ..." as the build writes them,
// bottom to top: a line's place is its folder's rank.
qvxFolderDeclarations qvxParseFolderDeclarations(const std::string& text);

// Each include that leaves what its folder declares, as
// "<file>:<line>: includes \"<path>\" of <folder>, which <own folder> does not declare".
// Files of a folder are those below it that no deeper declared folder owns.
std::vector<std::string> qvxFindIncludeViolations(const std::string& root, const qvxFolderDeclarations& folders);

// Each declaration of a folder that does not lie below the declaring one, as
// "<folder> declares <used>, which does not lie below it (rank <r> against <s>)".
std::vector<std::string> qvxFindUpwardDeclarations(const qvxFolderDeclarations& folders);

// Each declared folder that no include of the declaring folder's files
// reaches, as "<folder> declares <used> but includes none of its files".
std::vector<std::string> qvxFindUnusedDeclarations(const std::string& root, const qvxFolderDeclarations& folders);

// Every cycle of the declarations once, as "a -> b -> a".
std::vector<std::string> qvxFindDeclarationCycles(const qvxFolderDeclarations& folders);

// The folders a folder reaches through its declarations, itself included.
std::vector<std::string> qvxFolderClosure(const qvxFolderDeclarations& folders, const std::string& folder);

// Each folder below one of `from` (a folder or a path prefix ending in '/')
// whose declarations reach a folder below one of `forbidden`, as
// "<folder> reaches <reached>".
std::vector<std::string> qvxFindForbiddenReach(const qvxFolderDeclarations& folders,
                                               const std::vector<std::string>& from,
                                               const std::vector<std::string>& forbidden);

// Each include, by a file of a folder below one of `from`, of a file whose
// folder lies below one of `forbidden`, as
// "<file>:<line>: includes \"<path>\" of <folder>, which lies below <forbidden place>".
// Unlike a declaration, it names the file, so a rule can wait for the files
// it names while it holds for every other.
std::vector<std::string> qvxFindForbiddenIncludes(const std::string& root, const qvxFolderDeclarations& folders,
                                                  const std::vector<std::string>& from,
                                                  const std::vector<std::string>& forbidden);

// Each folder below one of `headless` whose declarations reach a folder
// outside them or a wx component other than base, as
// "<folder> reaches <reached>" or "<folder> reaches <reached>, which links wx <component>".
std::vector<std::string> qvxFindHeadlessViolations(const qvxFolderDeclarations& folders,
                                                   const std::vector<std::string>& headless);

// Each panel "<panels>/<family>/<kind>_gui.h" whose module is not
// "<modules>/<family>/<kind>.h", and each panel folder with no module folder
// of its name, as "<panel path>: its module <kind> is in <folder>" or
// "<panel folder>: no module folder <modules>/<family>".
std::vector<std::string> qvxFindMisplacedPanels(const std::string& root, const std::string& modules,
                                                const std::string& panels);

// Each folder below `tests` that holds source files but has no source twin
// (the same path without the tests folder), as "<test folder>: no source
// folder <twin>". Folders below one of `ownFolders` (support, fixtures ...)
// are the tests' own.
std::vector<std::string> qvxFindTestFoldersWithoutTwin(const std::string& root, const std::string& tests,
                                                       const std::vector<std::string>& ownFolders);
