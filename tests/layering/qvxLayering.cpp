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

std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

bool isSource(const fs::path& p)
{
    static const std::set<std::string> kinds = {".h", ".hpp", ".cpp", ".cc", ".c", ".inl"};
    return kinds.count(p.extension().string()) > 0;
}

// The deepest declared folder that holds path (a path relative to the root).
std::string ownerOf(const qvxFolderDeclarations& folders, const std::string& path)
{
    std::string best;
    for (const auto& [folder, declaration] : folders)
        if (path.compare(0, folder.size() + 1, folder + "/") == 0 && folder.size() > best.size())
            best = folder;
    return best;
}

}  // namespace

qvxFolderDeclarations qvxParseFolderDeclarations(const std::string& text)
{
    qvxFolderDeclarations folders;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t a = line.find('|');
        if (line.empty() || a == std::string::npos)
            continue;
        const size_t b = line.find('|', a + 1);
        qvxFolderDeclaration& d = folders[line.substr(0, a)];
        d.uses = words(line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
        if (b != std::string::npos)
            d.wx = words(line.substr(b + 1));
    }
    return folders;
}

std::vector<std::string> qvxFindIncludeViolations(const std::string& root, const qvxFolderDeclarations& folders)
{
    static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    std::vector<std::string> violations;
    for (const auto& [folder, declaration] : folders) {
        const fs::path dir = fs::path(root) / folder;
        if (!fs::is_directory(dir))
            continue;
        std::vector<fs::path> files;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && isSource(e.path()))
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            const std::string rel = fs::relative(file, root).generic_string();
            if (ownerOf(folders, rel) != folder)
                continue;   // a deeper folder's file: checked against its own declaration
            std::ifstream in(file);
            int n = 0;
            for (std::string line; std::getline(in, line);) {
                ++n;
                std::smatch m;
                if (!std::regex_search(line, m, include))
                    continue;
                const std::string path = m[1].str();
                if (path.find('/') == std::string::npos)
                    continue;   // beside the including file
                const std::string owner = ownerOf(folders, path);
                const auto& uses = declaration.uses;
                if (owner == folder || std::find(uses.begin(), uses.end(), owner) != uses.end())
                    continue;
                violations.push_back(rel + ":" + std::to_string(n) + ": includes \"" + path + "\" of " +
                                     (owner.empty() ? std::string("no declared folder") : owner) + ", which " +
                                     folder + " does not declare");
            }
        }
    }
    return violations;
}

std::vector<std::string> qvxFindDeclarationCycles(const qvxFolderDeclarations& folders)
{
    std::vector<std::string> cycles;
    std::set<std::string> reported;   // a cycle once, whichever folder it was found from
    std::map<std::string, int> state; // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& f) {
        state[f] = 1;
        path.push_back(f);
        auto it = folders.find(f);
        if (it != folders.end())
            for (const std::string& u : it->second.uses) {
                if (state[u] == 1) {
                    const auto start = std::find(path.begin(), path.end(), u);
                    std::vector<std::string> members(start, path.end());
                    std::vector<std::string> key = members;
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
        path.pop_back();
        state[f] = 2;
    };
    for (const auto& [folder, declaration] : folders)
        if (state[folder] == 0)
            visit(folder);
    return cycles;
}

std::vector<std::string> qvxFolderClosure(const qvxFolderDeclarations& folders, const std::string& folder)
{
    std::vector<std::string> seen = {folder};
    for (size_t i = 0; i < seen.size(); ++i) {
        auto it = folders.find(seen[i]);
        if (it == folders.end())
            continue;
        for (const std::string& u : it->second.uses)
            if (std::find(seen.begin(), seen.end(), u) == seen.end())
                seen.push_back(u);
    }
    return seen;
}
