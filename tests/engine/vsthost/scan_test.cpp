// The plug-in list and its scan: the sum over path bytes, the folder walk,
// the list file byte for byte, and the test load of each new library in a
// child process, against Debian's LSP plug-ins and our own misbehaving
// libraries (a fault in the entry, an abort in effOpen, a hang, no entry,
// no effect, a text file named like a library).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/vsthost/qvxVSThost.h"
#include "engine/vsthost/qvxVSThostGuiSeam.h"
#include "engine/vsthost/qvxVstPluginList.h"
#include "tests/support/qvxTestDataFolder.h"
#include "tests/support/qvxTestSupport.h"

namespace {

const std::string LSP = "/usr/lib/vst/lsp-plugins/";

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void touch(const std::string& path, const std::string& content = "x")
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class PluginListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvxTest::dataFolder();
        qvxTest::Messages::record();
        std::remove(qvxVstPluginList::listFile().c_str());
        std::remove(qvxVstPluginList::pathsFile().c_str());
    }
};

}  // namespace

TEST(VstPluginListSum, SignedBytesTimesTheirPosition)
{
    EXPECT_EQ(qvxVstPluginList::listSum({"/a/b.so"}), 1910);
    EXPECT_EQ(qvxVstPluginList::listSum({"/\xc3\xa9.so"}), 918);
    EXPECT_EQ(qvxVstPluginList::listSum({"/a/b.so", "/\xc3\xa9.so"}), 1910 + 918);
    EXPECT_EQ(qvxVstPluginList::listSum({}), 0);
    // The first byte adds nothing, the order of the paths nothing either.
    EXPECT_EQ(qvxVstPluginList::listSum({"x"}), 0);
    EXPECT_EQ(qvxVstPluginList::listSum({"/\xc3\xa9.so", "/a/b.so"}), 2828);
    // Bytes of 0x80 and above count negative: a sum can fall below zero.
    EXPECT_EQ(qvxVstPluginList::listSum({"a\xff\xff"}), -3);
}

TEST(VstPluginListWalk, EverySoOnceHiddenAndAnyCase)
{
    qvxTest::TempDir dir;
    const std::string root = dir.path();
    touch(root + "/a.so");
    touch(root + "/B.SO");
    touch(root + "/c.So");
    touch(root + "/readme.txt");
    touch(root + "/lib.so.1");
    touch(root + "/.hidden.so");
    touch(root + "/.folder/deep/d.so");
    touch(root + "/sub/e.so");
    symlink((root + "/a.so").c_str(), (root + "/sub/link-to-a.so").c_str());
    symlink((root + "/sub").c_str(), (root + "/sub/loop").c_str());
    // The folder twice, and a folder inside it: each file still once.
    const auto found = qvxVstPluginList::collectFiles({root, root, root + "/sub"});
    const std::vector<std::string> expected = {root + "/.folder/deep/d.so", root + "/.hidden.so", root + "/B.SO",
                                               root + "/a.so", root + "/c.So", root + "/sub/e.so"};
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(qvxVstPluginList::collectFiles({root + "/missing"}).empty());
}

TEST_F(PluginListTest, FoldersFromVstPathOrTheUsualOnesThenTheFile)
{
    qvxTest::TempDir dir;
    setenv("VST_PATH", (dir.path() + "::/nonexistent/vst:" + LSP).c_str(), 1);
    qvxVstPluginList list;
    list.loadPaths();
    EXPECT_EQ(list.m_paths, (std::vector<std::string>{dir.path(), LSP}));
    unsetenv("VST_PATH");
    list.loadPaths();
    for (const std::string& p : list.m_paths)
        EXPECT_TRUE(std::filesystem::is_directory(p)) << p;
    EXPECT_NE(std::find(list.m_paths.begin(), list.m_paths.end(), "/usr/lib/vst"), list.m_paths.end());

    // 17 folders: 16 stored; then five with the third gone: keys 0 to 3.
    list.m_paths.clear();
    for (int i = 0; i < 17; ++i)
        list.m_paths.push_back("/folder/" + std::to_string(i));
    list.savePaths();
    qvxVstPluginList again;
    again.loadPaths();
    ASSERT_EQ(again.m_paths.size(), 16u);
    EXPECT_EQ(again.m_paths[15], "/folder/15");
    again.m_paths = {"/p0", "/p1", "/p3", "/p4"};
    again.savePaths();
    qvxVstPluginList third;
    third.loadPaths();
    EXPECT_EQ(third.m_paths, (std::vector<std::string>{"/p0", "/p1", "/p3", "/p4"}));
}

TEST_F(PluginListTest, ReadingTheListFile)
{
    touch(qvxVstPluginList::listFile(),
          "0_id = 4294967295\r\n0_name = crash\r\n0_path = /x/crash.so\r\n0_enabled = YES\r\n"
          "1_id = 12abc\r\n1_name = two\r\n1_path = /x/two.so\r\n1_enabled = true\r\n"
          "2_id = \r\n3_id = 5\r\nCRC = -1234\r\nVersion = 2\r\n");
    qvxVstPluginList list;
    list.loadPluginList(true);
    ASSERT_EQ(list.m_plugins.size(), 2u);
    EXPECT_EQ(list.m_plugins[0].id, qvxVstPluginList::kCrashed);
    EXPECT_TRUE(list.m_plugins[0].enabled);
    EXPECT_EQ(list.m_plugins[1].id, 12u);
    EXPECT_FALSE(list.m_plugins[1].enabled);
    EXPECT_EQ(list.m_crc, -1234);
    EXPECT_TRUE(qvxTest::Messages::texts().empty());
    EXPECT_EQ(list.getPathForId(12), "/x/two.so");
    EXPECT_EQ(list.getPathForId(13), "");
    VSTpluginInfo info;
    EXPECT_TRUE(list.findPluginByPath("/X/TWO.SO", info));
    EXPECT_EQ(info.name, "two");
    EXPECT_FALSE(list.selectPlugin(2, info));
    EXPECT_EQ(info.path, "");

    // An older list is used as stored, after the message to a dialog.
    touch(qvxVstPluginList::listFile(), "0_id = 7\r\n0_path = /p.so\r\nVersion = 1\r\n");
    list.loadPluginList(false);
    EXPECT_TRUE(qvxTest::Messages::texts().empty());
    list.loadPluginList(true);
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_NE(qvxTest::Messages::texts()[0].find("outdated"), std::string::npos);
    EXPECT_EQ(list.m_plugins.size(), 1u);
}

TEST_F(PluginListTest, ScanTestsOnlyNewFilesAndNoticesEqualSums)
{
    qvxTest::TempDir dir;
    touch(dir.file("a.so"));
    touch(dir.file("b.so"));
    qvxVstPluginList list;
    list.m_paths = {dir.path()};
    std::vector<std::string> tested;
    list.m_query = [&](const std::string& path, int32_t* id, std::string* name) {
        tested.push_back(path);
        *id = int32_t(tested.size());
        *name = qvxVSThost::baseName(path);
        return true;
    };
    EXPECT_TRUE(list.scanForPlugins());
    EXPECT_EQ(tested.size(), 2u);
    const std::string written = readAll(qvxVstPluginList::listFile());

    // Nothing changed: nothing tested, nothing written.
    EXPECT_FALSE(list.scanForPlugins());
    EXPECT_EQ(tested.size(), 2u);

    // A new file: only it is tested.
    touch(dir.file("c.so"));
    EXPECT_TRUE(list.scanForPlugins());
    ASSERT_EQ(tested.size(), 3u);
    EXPECT_EQ(tested[2], dir.file("c.so"));
    EXPECT_EQ(list.m_plugins.size(), 3u);

    // A stored list of other paths whose sum happens to equal the disk's.
    qvxVstPluginList same;
    same.m_query = list.m_query;
    same.m_plugins = {{"old", dir.path() + "/zz.so", 9, true}};
    same.m_paths = {dir.path()};
    same.m_crc = qvxVstPluginList::listSum(qvxVstPluginList::collectFiles(same.m_paths));
    EXPECT_TRUE(same.scanForPlugins());
    EXPECT_EQ(same.m_plugins.size(), 3u);
    EXPECT_EQ(tested.size(), 6u);

    // Delete: empty list, sum 0, file gone; the next scan tests every file.
    list.deleteList();
    EXPECT_FALSE(std::filesystem::exists(qvxVstPluginList::listFile()));
    EXPECT_TRUE(list.scanForPlugins());
    EXPECT_EQ(tested.size(), 9u);
    EXPECT_FALSE(written.empty());
}

TEST_F(PluginListTest, QuickAndMissing)
{
    int32_t id = 5;
    std::string name;
    EXPECT_TRUE(qvxVSThost::queryFile("/some/where/thing.so", &id, &name, true));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(name, "thing");
    EXPECT_FALSE(qvxVSThost::queryFile("/nonexistent/thing.so", &id, &name, false));
    EXPECT_EQ(id, -2);
    EXPECT_EQ(name, "");
}

// Links to three LSP plug-ins, LSP's core library and our libraries, each
// tested in a child process; the scanning process lives on.
TEST_F(PluginListTest, ScanOfRealAndMisbehavingLibraries)
{
    qvxTest::TempDir dir;
    const std::string root = dir.path();
    auto link = [&](const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(target.c_str(), (root + "/" + name).c_str()), 0) << name;
    };
    link(LSP + "comp-delay-stereo.so", "a-delay-stereo.so");
    link(LSP + "limiter-stereo.so", "b-limiter-stereo.so");
    link(LSP + "comp-delay-mono.so", "c-delay-mono.so");
    link(LSP + "lsp-plugins-vst2-1.2.5.so", "d-core.so");
    link(QVX_CRASH_IN_ENTRY_PLUGIN, "e-segv.so");
    link(QVX_ABORT_IN_OPEN_PLUGIN, "f-abort.so");
    link(QVX_HANG_PLUGIN, "g-hang.so");
    link(QVX_NO_ENTRY_PLUGIN, "h-noentry.so");
    link(QVX_NULL_EFFECT_PLUGIN, "i-null.so");
    touch(root + "/x.so", "not a library\n");

    qvxVstPluginList list;
    list.m_paths = {root};
    EXPECT_TRUE(list.scanForPlugins());
    const std::string expected =
        "0_id = 1903196018\r\n0_name = LSP Delay Compensator Stereo [VST]\r\n0_path = " + root +
        "/a-delay-stereo.so\r\n0_enabled = yes\r\n"
        "1_id = 1919317347\r\n1_name = LSP Limiter Stereo [VST]\r\n1_path = " + root +
        "/b-limiter-stereo.so\r\n1_enabled = yes\r\n"
        "2_id = 1784772152\r\n2_name = LSP Delay Compensator Mono [VST]\r\n2_path = " + root +
        "/c-delay-mono.so\r\n2_enabled = yes\r\n"
        "3_id = 4294967294\r\n3_name = \r\n3_path = " + root + "/d-core.so\r\n3_enabled = no\r\n"
        "4_id = 4294967295\r\n4_name = e-segv\r\n4_path = " + root + "/e-segv.so\r\n4_enabled = no\r\n"
        "5_id = 4294967295\r\n5_name = f-abort\r\n5_path = " + root + "/f-abort.so\r\n5_enabled = no\r\n"
        "6_id = 4294967295\r\n6_name = g-hang\r\n6_path = " + root + "/g-hang.so\r\n6_enabled = no\r\n"
        "7_id = 4294967294\r\n7_name = \r\n7_path = " + root + "/h-noentry.so\r\n7_enabled = no\r\n"
        "8_id = 0\r\n8_name = \r\n8_path = " + root + "/i-null.so\r\n8_enabled = no\r\n"
        "9_id = 4294967294\r\n9_name = \r\n9_path = " + root + "/x.so\r\n9_enabled = no\r\n"
        "CRC = " + std::to_string(list.m_crc) + "\r\nVersion = 2\r\n";
    EXPECT_EQ(readAll(qvxVstPluginList::listFile()), expected);

    // Read back, and rescanned: the same list, nothing tested.
    qvxVstPluginList again;
    again.m_paths = {root};
    again.loadPluginList(true);
    ASSERT_EQ(again.m_plugins.size(), 10u);
    again.m_query = [](const std::string&, int32_t*, std::string*) -> bool {
        ADD_FAILURE() << "nothing changed, nothing to test";
        return false;
    };
    EXPECT_FALSE(again.scanForPlugins());
    EXPECT_EQ(readAll(qvxVstPluginList::listFile()), expected);
}

namespace {

// A GUI seam without windows: on the GUI thread or not as the test says;
// the manager "scans" by writing the list the test prepared.
struct FakeGui : qvxVSThostGuiMaker {
    bool guiThread = true;
    int managerRuns = 0;
    std::vector<std::function<void()>> posted;
    std::function<void()> whenManagerRuns;
    bool isGuiThread() override { return guiThread; }
    void post(std::function<void()> work) override { posted.push_back(std::move(work)); }
    qvxWindowHandle windowOf(qvxPanelHandle) override { return nullptr; }
    void openEditor(qvxWindowHandle, qvxVSThost*) override {}
    std::string runManager(qvxWindowHandle, bool*) override
    {
        ++managerRuns;
        if (whenManagerRuns)
            whenManagerRuns();
        return std::string();
    }
};

const qvxWindowHandle kSomeParent(reinterpret_cast<void*>(uintptr_t(0x1000)));
constexpr uint32_t kRecorderId = 0x52656331u;

}  // namespace

TEST_F(PluginListTest, LoadingByIdThroughTheList)
{
    qvxVSThost host;
    EXPECT_FALSE(host.loadPlugin(0u, "none", nullptr));

    // No list and no windows: told, not loaded, whatever ran stays.
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    EXPECT_FALSE(host.loadPlugin(kRecorderId, "Recorder", kSomeParent));
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_NE(qvxTest::Messages::texts()[0].find("The VST plug-in Recorder could not be found on this system."),
              std::string::npos);
    EXPECT_TRUE(host.isLoaded());

    // No list, a parent, the GUI thread: the manager opens, its scan writes
    // the list, and the plug-in is found in it.
    FakeGui gui;
    qvxSetVSThostGuiMaker(&gui);
    gui.whenManagerRuns = [] {
        qvxVstPluginList scanned;
        scanned.m_plugins = {{"Recorder", QVX_RECORDER_PLUGIN, kRecorderId, true}};
        scanned.savePluginList();
    };
    host.unloadPlugin();
    EXPECT_TRUE(host.loadPlugin(kRecorderId, "Recorder", kSomeParent));
    EXPECT_EQ(gui.managerRuns, 1);
    EXPECT_EQ(host.m_sName, "Recorder");

    // Off the GUI thread the dialogs are not shown: the path with no parent.
    std::remove(qvxVstPluginList::listFile().c_str());
    gui.guiThread = false;
    EXPECT_FALSE(host.loadPlugin(kRecorderId, "Recorder", kSomeParent));
    EXPECT_EQ(gui.managerRuns, 1);

    // An id the list does not hold: told, and the current plug-in unloaded.
    gui.whenManagerRuns();
    qvxTest::Messages::record();
    EXPECT_FALSE(host.loadPlugin(0x1234u, "Elsewhere", nullptr));
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_NE(qvxTest::Messages::texts()[0].find("Could not find VST plug-in Elsewhere"), std::string::npos);
    EXPECT_FALSE(host.isLoaded());
    qvxSetVSThostGuiMaker(nullptr);
}

// Every LSP plug-in Debian installs, each tested in a child process (some
// seconds). Kept out of the default run: start it with
// --gtest_also_run_disabled_tests --gtest_filter='*EveryLsp*'.
TEST_F(PluginListTest, DISABLED_EveryLspPluginScanned)
{
    qvxVstPluginList list;
    list.m_paths = {"/usr/lib/vst/lsp-plugins"};
    EXPECT_TRUE(list.scanForPlugins());
    std::set<uint32_t> ids;
    for (const VSTpluginInfo& p : list.m_plugins) {
        if (p.path.find("lsp-plugins-vst2-") != std::string::npos) {
            EXPECT_EQ(p.id, qvxVstPluginList::kNotAPlugin);
            continue;
        }
        EXPECT_TRUE(p.enabled) << p.path;
        ids.insert(p.id);
    }
    EXPECT_EQ(ids.size(), 134u);
}

namespace {

struct FakeWindow : qvxVSThostEditorWindow {
    int detached = 0, destroyed = 0;
    bool destroyWindow() override
    {
        ++destroyed;
        return true;
    }
    void detach() override { ++detached; }
};

struct WindowGui : FakeGui {
    FakeWindow window;
    void openEditor(qvxWindowHandle, qvxVSThost* host) override { host->m_pEditor = &window; }
};

}  // namespace

// Unloaded on the GUI thread the window goes at once; elsewhere the editor
// is closed first and the window's end is posted to the GUI thread.
TEST_F(PluginListTest, EditorWindowClosedOnTheRightThread)
{
    WindowGui gui;
    qvxSetVSThostGuiMaker(&gui);
    qvxVSThost host;
    ASSERT_TRUE(host.loadPlugin(QVX_RECORDER_PLUGIN));
    host.toggleGUI(nullptr);
    ASSERT_EQ(host.m_pEditor, &gui.window);
    host.toggleGUI(nullptr);
    EXPECT_EQ(host.m_pEditor, nullptr);
    EXPECT_EQ(gui.window.destroyed, 1);

    host.openGUI(nullptr);
    gui.guiThread = false;
    host.unloadPlugin();
    EXPECT_EQ(host.m_pEditor, nullptr);
    EXPECT_EQ(gui.window.detached, 1);
    EXPECT_EQ(gui.window.destroyed, 1);
    ASSERT_EQ(gui.posted.size(), 1u);
    gui.posted[0]();
    EXPECT_EQ(gui.window.destroyed, 2);
    qvxSetVSThostGuiMaker(nullptr);
}

// Our own plug-in, tested in a child process as any library is, reports
// the id the host knows it by; loading by that id is refused before its
// library is opened, and the player is told why.
TEST_F(PluginListTest, OurOwnPluginIsKnownByItsIdAndRefused)
{
    int32_t id = 0;
    std::string name;
    ASSERT_TRUE(qvxVSThost::queryFile(QVX_OWN_PLUGIN, &id, &name, false));
    EXPECT_EQ(id, qvxVSThost::kOwnPluginId);
    qvxVstPluginList list;
    list.m_plugins = {{name, QVX_OWN_PLUGIN, uint32_t(id), true}};
    ASSERT_TRUE(list.savePluginList());
    qvxVSThost host;
    qvxTest::Messages::record();
    EXPECT_FALSE(host.loadPlugin(uint32_t(id), name, nullptr));
    EXPECT_FALSE(host.isLoaded());
    ASSERT_EQ(qvxTest::Messages::texts().size(), 1u);
    EXPECT_NE(qvxTest::Messages::texts()[0].find("own plug-in"), std::string::npos) << qvxTest::Messages::texts()[0];
}
