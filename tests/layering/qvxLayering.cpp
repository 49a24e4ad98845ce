// GCC 12 warns, wrongly, of an uninitialised std::function inside
// std::regex's automaton when the sanitizers instrument it; the warning's
// place is in the library's headers, so only a pragma ahead of them all
// keeps the sanitizer builds clean.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "tests/layering/qvxLayering.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Checks a source tree's includes and folder layout against declared folder dependencies. The
// parser turns the declaration text into a map that most of the rules take as input. Some rules
// compare declarations only, by rank, by cycle or by transitive closure, while others walk the
// disk. The include rules share one scanner, which hands every relevant include to a callback
// together with the folder that owns the including file. Ownership goes to the deepest declared
// folder whose path is a prefix. Rules keep no state between calls and return one line of text per
// violation.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The extension is compared exactly, case included, so a file without one or with ".H" is not a
// source.
bool isSource(const fs::path& p)
{
    static const std::set<std::string> kinds = {".h", ".hpp", ".cpp", ".cc", ".c", ".inl"};
    return kinds.count(p.extension().string()) > 0;
}

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// A folder lies below a place when it is the place or inside it; a place
// ending in '/' is a prefix ("widgets/").
bool liesBelow(const std::string& folder, const std::string& place)
{
    // With the slash in the prefix the folder itself does not match: "widgets/knobs" lies below
    // "widgets/", but "widgets" does not.
    if (!place.empty() && place.back() == '/')
        return folder.compare(0, place.size(), place) == 0;
    // Comparing one character more, the slash, keeps "corelib" from counting as below "core".
    return folder == place || folder.compare(0, place.size() + 1, place + "/") == 0;
}

bool liesBelowAny(const std::string& folder, const std::vector<std::string>& places)
{
    // An empty list of places matches nothing.
    return std::any_of(places.begin(), places.end(), [&](const std::string& p) { return liesBelow(folder, p); });
}

// The deepest declared folder that holds path (a path relative to the root).
std::string ownerOf(const qvxFolderDeclarations& folders, const std::string& path)
{
    std::string best;
    // Works on the text alone, so the path need not exist. With "core" and "core/io" declared,
    // "core/io/file.h" belongs to "core/io" because the longer match wins. The result is empty
    // when no declared folder holds the path.
    for (const auto& [folder, declaration] : folders)
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > best.size())
            best = folder;
    return best;
}

// Whether an include names a file of the tree: every `#include "dir/..."`,
// and `#include <dir/...>` where dir is a folder at the root (the build's
// include path finds those as well as quoted ones; system headers such as
// <wx/...> have no folder of ours).
bool includesTheTree(const fs::path& root, const std::smatch& m)
{
    const std::string path = m[2].str();
    const size_t slash = path.find('/');
    // A bare name such as "file.h" tells no folder, so it is left out of every include rule.
    if (slash == std::string::npos)
        return false;
    // A quoted path counts even when its first folder does not exist; it then has no owner, which
    // lets the include rule report it.
    return m[1].str() == "\"" || fs::is_directory(root / path.substr(0, slash));
}

// Every include of the tree (includesTheTree) in the files a declared folder
// owns, in file and line order: visit(folder, file relative to the root,
// line, included path).
void forEachInclude(const std::string& root, const qvxFolderDeclarations& folders,
                    const std::function<void(const std::string&, const std::string&, int, const std::string&)>& visit)
{
    // Group 1 is the opening quote or bracket and group 2 the path. The anchor at the line start
    // skips includes behind a // comment. Being static, the pattern is compiled once for all
    // scans.
    static const std::regex include(R"re(^\s*#\s*include\s*(["<])([^">]+)[">])re");
    for (const auto& [folder, declaration] : folders) {
        const fs::path dir = fs::path(root) / folder;
        // A declared folder that is absent on disk is passed over; iterating it would throw.
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && isSource(e.path()))
                files.push_back(e.path());
        // Directory iteration has no specified order, so sorting keeps the reports the same from
        // run to run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // The generic form uses forward slashes on every platform, which the prefix comparison
            // in ownerOf depends on.
            const std::string rel = fs::relative(file, root).generic_string();
            if (ownerOf(folders, rel) != folder)
                continue;   // a deeper folder's file: checked against its own declaration
            std::ifstream in(file);
            // Raised before each line is examined, so reported line numbers start at 1.
            int n = 0;
            for (std::string line; std::getline(in, line);) {
                ++n;
                std::smatch m;
                if (std::regex_search(line, m, include) && includesTheTree(root, m))
                    visit(folder, rel, n, m[2].str());
            }
        }
    }
}

// Returns bare names rather than paths, direct children only, and an empty list when the directory
// is missing.
std::vector<std::string> sortedDirectories(const fs::path& dir)
{
    std::vector<std::string> out;
    if (fs::is_directory(dir))
        for (const fs::directory_entry& e : fs::directory_iterator(dir))
            if (e.is_directory())
                out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

qvxFolderDeclarations qvxParseFolderDeclarations(const std::string& text)
{
    qvxFolderDeclarations folders;
    std::istringstream in(text);
    int rank = 0;
    for (std::string line; std::getline(in, line);) {
        // A line without a bar is no declaration; it is skipped before the rank is raised and so
        // takes up no rank.
        const size_t a = line.find('|');
        if (line.empty() || a == std::string::npos)
            continue;
        // For "gui|core dsp|base" the bars are at 3 and 12: uses is the 8 characters from 4, "core
        // dsp", and wx is the rest from 13. Without a second bar, uses runs to the end of the
        // line.
        const size_t b = line.find('|', a + 1);
        // A folder named on two lines keeps one entry, whose uses and rank come from the later
        // line.
        qvxFolderDeclaration& d = folders[line.substr(0, a)];
        d.uses = words(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
        if (b != std::string::npos)
            d.wx = words(line.substr(b + 1));
        // Ranks count accepted lines from 0, so reordering the text changes what
        // qvxFindUpwardDeclarations accepts.
        d.rank = rank++;
    }
    return folders;
}

std::vector<std::string> qvxFindIncludeViolations(const std::string& root, const qvxFolderDeclarations& folders)
{
    std::vector<std::string> violations;
    forEachInclude(root, folders, [&](const std::string& folder, const std::string& rel, int line, const std::string& path) {
        const std::string owner = ownerOf(folders, path);
        // A folder may include its own files without declaring itself. Only direct declarations
        // count here, not what a used folder declares in turn. The lookup with at() cannot throw,
        // because the scanner passes only keys of this map.
        if (owner == folder || contains(folders.at(folder).uses, owner))
            return;
        violations.push_back(rel + ":" + std::to_string(line) + ": includes \"" + path + "\" of " +
                             (owner.empty() ? std::string("no declared folder") : owner) + ", which " + folder +
                             " does not declare");
    });
    return violations;
}

std::vector<std::string> qvxFindUpwardDeclarations(const qvxFolderDeclarations& folders)
{
    std::vector<std::string> violations;
    for (const auto& [folder, declaration] : folders)
        for (const std::string& u : declaration.uses) {
            const auto used = folders.find(u);
            // The rank must be strictly lower, so a folder that declares itself is reported, as is
            // one that declares a name with no entry, shown with rank "none".
            if (used != folders.end() && used->second.rank < declaration.rank)
                continue;
            violations.push_back(folder + " declares " + u + ", which does not lie below it (rank " +
                                 std::to_string(declaration.rank) + " against " +
                                 (used == folders.end() ? std::string("none") : std::to_string(used->second.rank)) +
                                 ")");
        }
    return violations;
}

std::vector<std::string> qvxFindUnusedDeclarations(const std::string& root, const qvxFolderDeclarations& folders)
{
    // Maps each declaring folder to the owners its includes lead to. One include is enough to
    // justify a declaration, and a folder with no includes gets an empty set, so all its
    // declarations are reported.
    std::map<std::string, std::set<std::string>> reached;
    forEachInclude(root, folders, [&](const std::string& folder, const std::string&, int, const std::string& path) {
        reached[folder].insert(ownerOf(folders, path));
    });
    std::vector<std::string> unused;
    for (const auto& [folder, declaration] : folders)
        for (const std::string& u : declaration.uses)
            if (!reached[folder].count(u))
                unused.push_back(folder + " declares " + u + " but includes none of its files");
    return unused;
}

// Walks the declarations depth first, keeping the current chain of folders in path. Meeting a
// folder that is still on that chain closes a cycle.
std::vector<std::string> qvxFindDeclarationCycles(const qvxFolderDeclarations& folders)
{
    std::vector<std::string> cycles;
    std::set<std::string> reported;   // a cycle once, whichever folder it was found from
    std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    // Held in a std::function so that the lambda can call itself by name.
    std::function<void(const std::string&)> visit = [&](const std::string& f) {
        state[f] = 1;
        path.push_back(f);
        auto it = folders.find(f);
        if (it != folders.end())
            for (const std::string& u : it->second.uses) {
                // A folder seen for the first time gets state 0 from the map's default. With path
                // a, b, c and c using b, the members are b and c, and the text becomes "b -> c ->
                // b"; a only leads into the cycle and is left out.
                if (state[u] == 1) {
                    const auto start = std::find(path.begin(), path.end(), u);
                    std::vector<std::string> members(start, path.end());
                    std::vector<std::string> key = members;
                    // The sorted names identify a cycle by its set of folders, so "a -> b -> a"
                    // and "b -> a -> b" share the key "a;b;".
                    std::sort(key.begin(), key.end());
                    std::string keyText;
                    for (const std::string& k : key)
                        keyText += k + ";";
                    if (reported.insert(keyText).second) {
                        std::string text;
                        for (const std::string& m : members)
                            text += m + " -> ";
                        cycles.push_back(text + u);
                    }
                } else if (state[u] == 0) {
                    visit(u);
                }
            }
        // Leaving the chain and marking the folder done go together: state 1 must hold exactly for
        // the folders in path, or the search for the cycle's start would fail.
        path.pop_back();
        state[f] = 2;
    };
    // Starts from every folder not yet visited, since the declarations need not hang together from
    // a single one.
    for (const auto& [folder, declaration] : folders)
        if (state[folder] == 0)
            visit(folder);
    return cycles;
}

std::vector<std::string> qvxFolderClosure(const qvxFolderDeclarations& folders, const std::string& folder)
{
    std::vector<std::string> seen = {folder};
    // The list is both result and work queue. It grows during the loop, which is why it is walked
    // by index: push_back can invalidate iterators. Adding a folder only once makes the walk end
    // even when declarations form a cycle.
    for (size_t i = 0; i < seen.size(); ++i) {
        auto it = folders.find(seen[i]);
        // A folder without an entry stays in the result but leads no further.
        if (it == folders.end())
            continue;
        for (const std::string& u : it->second.uses)
            if (!contains(seen, u))
                seen.push_back(u);
    }
    return seen;
}

std::vector<std::string> qvxFindForbiddenReach(const qvxFolderDeclarations& folders,
                                               const std::vector<std::string>& from,
                                               const std::vector<std::string>& forbidden)
{
    std::vector<std::string> violations;
    for (const auto& [folder, declaration] : folders) {
        if (!liesBelowAny(folder, from))
            continue;
        // The closure begins with the folder itself, so one that lies below both lists is reported
        // as reaching itself.
        for (const std::string& f : qvxFolderClosure(folders, folder))
            if (liesBelowAny(f, forbidden))
                violations.push_back(folder + " reaches " + f);
    }
    return violations;
}

std::vector<std::string> qvxFindForbiddenIncludes(const std::string& root, const qvxFolderDeclarations& folders,
                                                  const std::vector<std::string>& from,
                                                  const std::vector<std::string>& forbidden)
{
    std::vector<std::string> violations;
    forEachInclude(root, folders, [&](const std::string& folder, const std::string& rel, int line, const std::string& path) {
        if (!liesBelowAny(folder, from))
            return;
        const std::string owner = ownerOf(folders, path);
        // Places are tried in the caller's order and the return leaves the callback, so an include
        // gives at most one line, naming the first place that matches. Files outside every
        // declared folder are not reported here.
        for (const std::string& place : forbidden)
            if (!owner.empty() && liesBelow(owner, place)) {
                violations.push_back(rel + ":" + std::to_string(line) + ": includes \"" + path + "\" of " + owner +
                                     ", which lies below " + place);
                return;
            }
    });
    return violations;
}

std::vector<std::string> qvxFindHeadlessViolations(const qvxFolderDeclarations& folders,
                                                   const std::vector<std::string>& headless)
{
    std::vector<std::string> violations;
    for (const auto& [folder, declaration] : folders) {
        if (!liesBelowAny(folder, headless))
            continue;
        // The folder is part of its own closure, so its own wx components are checked along with
        // those of everything it reaches.
        for (const std::string& f : qvxFolderClosure(folders, folder)) {
            // For a folder outside the headless places one line is enough; its wx components are
            // not listed as well.
            if (!liesBelowAny(f, headless)) {
                violations.push_back(folder + " reaches " + f);
                continue;
            }
            const auto it = folders.find(f);
            if (it != folders.end())
                for (const std::string& component : it->second.wx)
                    if (component != "base")
                        violations.push_back(folder + " reaches " + f + ", which links wx " + component);
        }
    }
    return violations;
}

std::vector<std::string> qvxFindMisplacedPanels(const std::string& root, const std::string& modules,
                                                const std::string& panels)
{
    static const std::string suffix = "_gui.h";
    // Filled by emplace, which keeps the first entry: a kind found in two families belongs to the
    // alphabetically first, as the families come sorted.
    std::map<std::string, std::string> familyOfKind;   // module kind -> its family folder
    for (const std::string& family : sortedDirectories(fs::path(root) / modules))
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(root) / modules / family))
            if (e.path().extension() == ".h")
                familyOfKind.emplace(e.path().stem().string(), family);
    std::vector<std::string> violations;
    for (const std::string& family : sortedDirectories(fs::path(root) / panels)) {
        const std::string folder = panels + "/" + family;
        // The panels inside are still checked after this, so a folder without a counterpart can
        // give several lines.
        if (!fs::is_directory(fs::path(root) / modules / family))
            violations.push_back(folder + ": no module folder " + modules + "/" + family);
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(fs::path(root) / folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            // The length test comes first so that the subtraction cannot wrap around, and it also
            // drops a file named just "_gui.h", whose kind would be empty.
            if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            // "reverb_gui.h" has 12 characters and the suffix 6, which leaves "reverb" to look up
            // among the module headers' stems.
            const std::string kind = name.substr(0, name.size() - suffix.size());
            const auto it = familyOfKind.find(kind);
            if (it == familyOfKind.end())
                violations.push_back(folder + "/" + name + ": no module " + kind + " in " + modules);
            else if (it->second != family)
                violations.push_back(folder + "/" + name + ": its module " + kind + " is in " + modules + "/" +
                                     it->second);
        }
    }
    return violations;
}

std::vector<std::string> qvxFindTestFoldersWithoutTwin(const std::string& root, const std::string& tests,
                                                       const std::vector<std::string>& ownFolders)
{
    std::vector<std::string> violations;
    std::vector<fs::path> dirs;
    // Unlike the other scans this one has no check for existence, so a missing tests folder throws
    // a filesystem_error.
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(fs::path(root) / tests))
        if (e.is_directory())
            dirs.push_back(e.path());
    std::sort(dirs.begin(), dirs.end());
    for (const fs::path& dir : dirs) {
        // Relative to the tests folder, so entries of ownFolders are written without it, and the
        // same path is looked up from the root below.
        const std::string rel = fs::relative(dir, fs::path(root) / tests).generic_string();
        if (liesBelowAny(rel, ownFolders))
            continue;
        // Looks at direct children only: a folder that merely groups subfolders needs no twin,
        // while each subfolder is judged by itself.
        const bool holdsSources = std::any_of(fs::directory_iterator(dir), fs::directory_iterator(),
                                              [](const fs::directory_entry& e) {
                                                  return e.is_regular_file() && isSource(e.path());
                                              });
        if (holdsSources && !fs::is_directory(fs::path(root) / rel))
            violations.push_back(tests + "/" + rel + ": no source folder " + rel);
    }
    return violations;
}
