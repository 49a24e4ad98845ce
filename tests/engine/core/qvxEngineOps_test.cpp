// Module creation from the registry (and its failures), removal from stock,
// the default-cabinet request, deleting the rack, the engine's own level
// parameters, the GUI, stream and query operations, sample rate and
// channels, and what each of them writes to the session log.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/qvxTemplateName.h"
#include "base/message/qvxLog.h"
#include "tests/engine/core/qvxChainTestSupport.h"

using namespace qvxEngineTest;
using namespace qvxChainTest;
using namespace qvxTestModules;

namespace {

// Log text as the session page holds it.
std::string html(std::string text)
{
    // Stepping by 4 keeps the ampersand just written from being escaped again: after "&lt;" the
    // search goes on right behind it, after "&amp;" it goes on at the closing semicolon. "a<b"
    // becomes "a&lt;b" and the search moves from 1 to 5, the "b". A ">" stays as it is, so "->"
    // can be looked up unchanged.
    for (size_t at = 0; (at = text.find_first_of("&<", at)) != std::string::npos; at += 4)
        text.replace(at, 1, text[at] == '&' ? "&amp;" : "&lt;");
    return text;
}

// Fixture run once for each type in ChainTypes. P supplies the sample type, the quality number and
// the engine class, and each test gets a fresh engine whose GUI is the recording sink.
template <typename P>
class OpsTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;
    using Engine = typename P::Engine;

    static void SetUpTestSuite()
    {
        // Called for its effect, ahead of the log start; page() later looks for the log in this
        // same folder.
        dataFolder();
        // The suite setup runs once per type but in one process, so a later type finds the log
        // already created and the short circuit skips a second start.
        ASSERT_TRUE(qvxPBlogCreated() || qvxStartSessionLog("doZiderev"));
    }
    void SetUp() override
    {
        MessageLog::record();
        // The sink has to be installed before createGUI, because the panel maker hands out
        // whatever sink is installed at that moment.
        installSink(&sink);
        engine = std::make_unique<Engine>(&host);
        engine->createGUI(nullptr);
        // Taken last, so that text written while the engine was built and its GUI opened does not
        // count as logged by the test.
        m_logStart = qvxTest::readFile(page()).size();
    }
    void TearDown() override
    {
        // The engine goes first, while its sink is still installed, and takes its chain with it.
        // Modules a test holds in local pointers are gone by then, so a count above zero means a
        // module leaked.
        engine.reset();
        installSink(nullptr);
        EXPECT_EQ(liveModules(), 0);
    }

    static std::string page() { return dataFolder() + "/Session.htm"; }
    // What the session log got since the test began.
    std::string logged() const { return qvxTest::readFile(page()).substr(m_logStart); }
    // Finds text anywhere in a message, so a caller may give only its beginning. The text is
    // escaped here; callers pass it plain.
    bool hasLogged(const std::string& text) const { return logged().find(html(text)) != std::string::npos; }
    // A log entry whose whole message is text.
    bool hasLoggedLine(const std::string& text) const
    {
        // The markup on both sides anchors the match. Without it "= test_ster" would also be found
        // inside the entry for "test_stereo ", and the empty name would match every entry of this
        // kind.
        return logged().find(">" + html(text) + "</a>") != std::string::npos;
    }
    // Builds the name a scope trace carries, such as "qvxcGenericNative<float, 0>::moveModule". It
    // is not escaped yet, so a direct search of the page must pass it through html() first.
    static std::string scope(const char* cls, const char* op)
    {
        return std::string(cls) + (Q == 0 ? "<float, 0>::" : "<double, 1>::") + op;
    }

    // The index is not checked, and the chain keeps ownership of the module returned.
    testModuleBase<T, Q>* module(int32_t i) { return asTestModule<T, Q>(engine->getChain()[size_t(i)]); }

    TestWrapper host;
    RecordingSink sink;
    // Declared after host and sink, so it would also be destroyed before them; the engine keeps
    // using both through plain pointers.
    std::unique_ptr<Engine> engine;
    size_t m_logStart = 0;
};
TYPED_TEST_SUITE(OpsTest, ChainTypes);

}  // namespace

TYPED_TEST(OpsTest, CreationOutOfRangeOrByUnknownNameFailsAndIsLogged)
{
    auto& e = *this->engine;
    const uint32_t size = uint32_t(e.getModuleCores().size());
    // The first index past the end, the one after it, and the largest unsigned value, which is
    // what -1 turns into when cast.
    for (uint32_t index : {size, size + 1, 0xffffffffu}) {
        EXPECT_EQ(e.createNewModule(index, true), nullptr);
        EXPECT_TRUE(this->hasLogged("createNewModule: Index = " + std::to_string(index) + " is not in the registry"));
    }
    // A refused insertion leaves the chain empty and does not ask the GUI for a rebuild.
    e.insertModuleLast(-1);
    EXPECT_EQ(e.getModuleCount(), 0);
    EXPECT_TRUE(this->sink.rebuilds.empty());

    // Names compare by length and bytes.
    for (const char* name : {"test_stereo ", "TEST_STEREO", "test_ster", "fx_volume", ""}) {
        // A trailing space, other letter case, a mere prefix, an unregistered name and an empty
        // one: none of them may match a registered kind.
        EXPECT_EQ(e.createNewModule(name), nullptr) << name;
        EXPECT_TRUE(this->hasLoggedLine(std::string("createNewModule: Failed to create module = ") + name));
    }
    EXPECT_EQ(e.createNewModule(static_cast<const char*>(nullptr)), nullptr);

    // A registered name gives a new module with its own channels, not in the chain.
    std::unique_ptr<Xi_miscCoreAccess> mono(e.createNewModule("test_mono"));
    ASSERT_NE(mono, nullptr);
    EXPECT_STREQ(mono->getModuleName(), "test_mono");
    EXPECT_EQ(mono->getProcessChannels(), 1);
    EXPECT_FALSE(mono->isPrepared());
    // Creating by name hands the module to the caller, here the unique_ptr. It is not part of the
    // chain, hence index -1, and nothing has prepared it.
    EXPECT_EQ(e.getModuleIndex(mono.get()), -1);
    EXPECT_TRUE(this->hasLogged("createNewModule: Index = " + std::to_string(e.kind("test_mono")) +
                                ", Name = test_mono"));
    EXPECT_TRUE(this->sink.cabinetRequests.empty());
}

TYPED_TEST(OpsTest, AKindWithoutAllocatorIsNeverCalled)
{
    auto& e = *this->engine;
    // A kind whose module is not built yet keeps a record without allocators.
    e.getModuleCores().push_back(MODULE_CORE_INFO("test_unbuilt", QVX_CATEGORY_EFFECTS, nullptr, nullptr));
    const int32_t unbuilt = e.kind("test_unbuilt");
    EXPECT_EQ(e.createNewModule(uint32_t(unbuilt), true), nullptr);
    EXPECT_EQ(e.createNewModule("test_unbuilt"), nullptr);
    EXPECT_TRUE(this->hasLogged("createNewModule: Index = " + std::to_string(unbuilt) +
                                " (test_unbuilt) has no module to create"));

    // A kind removed from stock keeps its place, so others keep their index.
    e.insertModuleLast(e.kind("test_stereo"));
    const int32_t mono = e.kind("test_mono"), next = e.kind("test_switch");
    const size_t count = e.getModuleCores().size();
    e.deleteModuleFromStock("test_mono");
    EXPECT_TRUE(this->hasLogged("Deleted module test_mono from stock"));
    // The record count must be unchanged before the old index is used below; a shorter list would
    // shift the later kinds or put the index out of range.
    ASSERT_EQ(e.getModuleCores().size(), count);
    const MODULE_CORE_INFO& removed = e.getModuleCores()[size_t(mono)];
    EXPECT_EQ(removed.sname, "");
    EXPECT_EQ(removed.category, QVX_CATEGORY_DELETED);
    EXPECT_EQ(removed.allocFloat, nullptr);
    EXPECT_EQ(removed.allocDouble, nullptr);
    EXPECT_FALSE(removed.bShowInChooser);
    EXPECT_EQ(e.findModuleCore("test_mono"), -1);
    // The removed record now has an empty name, so a plain comparison would find it here. An empty
    // name must still give -1.
    EXPECT_EQ(e.findModuleCore(""), -1);
    EXPECT_EQ(e.findModuleCategory("test_mono"), -1);
    EXPECT_EQ(e.findModuleCore("test_switch"), next);

    EXPECT_EQ(e.createNewModule("test_mono"), nullptr);
    EXPECT_EQ(e.createNewModule(""), nullptr);
    EXPECT_EQ(e.createNewModule(uint32_t(mono), true), nullptr);
    // The parentheses are empty because the name was cleared on removal, while the index still
    // leads to the record.
    EXPECT_TRUE(this->hasLogged("createNewModule: Index = " + std::to_string(mono) + " () has no module to create"));
    // Chain edits with that kind change nothing.
    Xi_miscCoreAccess* first = e.getChain()[0];
    e.insertModuleLast(mono);
    e.insertModuleAfter(first, mono);
    e.insertModuleBefore(first, mono);
    e.replaceModule(first, mono);
    EXPECT_EQ(e.getModuleCount(), 1);
    EXPECT_EQ(e.getChain()[0], first);
    // The one rebuild comes from inserting test_stereo earlier; the four edits that failed asked
    // for none. The replacement in particular must not drop the old module before it has a new
    // one.
    EXPECT_EQ(this->sink.rebuilds.size(), 1u);

    // A name that is not registered: nothing changes, nothing is logged.
    e.deleteModuleFromStock("test_nothing");
    e.deleteModuleFromStock(nullptr);
    EXPECT_FALSE(this->hasLogged("Deleted module test_nothing"));
    EXPECT_EQ(e.getModuleCores().size(), count);
}

TYPED_TEST(OpsTest, AnAmplifierMadeByAChainEditAsksForItsCabinet)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    e.insertModuleLast(e.kind("test_amp"));
    // The stereo module inserted first asks for nothing, so the single request belongs to the
    // amplifier, and it names the module at its place in the chain.
    ASSERT_EQ(this->sink.cabinetRequests.size(), 1u);
    EXPECT_EQ(this->sink.cabinetRequests[0].first, e.getChain()[1]);
    EXPECT_EQ(this->sink.cabinetRequests[0].second, TEST_CABINET);
    EXPECT_TRUE(this->hasLogged(std::string("Module wishes to load cabinet ") + TEST_CABINET));

    // By name (as programs create) never; with the option off never.
    std::unique_ptr<Xi_miscCoreAccess> byName(e.createNewModule("test_amp"));
    // With the option off the amplifier is still inserted at the front, but without a request. The
    // replacement after the option is back on brings the total to two: one from the first
    // insertion, one from this replacement.
    e.setOptionBool("auto select cabs", false);
    e.insertModuleBefore(e.getChain()[0], e.kind("test_amp"));
    e.setOptionBool("auto select cabs", true);
    e.replaceModule(e.getChain()[0], e.kind("test_amp"));
    EXPECT_EQ(this->sink.cabinetRequests.size(), 2u);
    EXPECT_EQ(this->sink.cabinetRequests[1].first, e.getChain()[0]);

    // No GUI: the request is logged and dropped.
    typename TestFixture::Engine headless;
    // This engine has no host and createGUI was never called on it. The module is inserted all the
    // same, and the shared sink still counts two requests.
    headless.insertModuleLast(headless.kind("test_amp"));
    EXPECT_EQ(headless.getModuleCount(), 1);
    EXPECT_EQ(this->sink.cabinetRequests.size(), 2u);
}

TYPED_TEST(OpsTest, DeletingTheRackGoesFirstToLastAndEmptiesTheMap)
{
    auto& e = *this->engine;
    for (const char* kind : {"test_stereo", "test_mono", "test_switch"})
        e.insertModuleLast(e.kind(kind));
    // Panels are opened in chain order and kept, so comparing this list with destroyedPanels
    // checks both that each was destroyed and that it happened first to last.
    std::vector<qvxPanelHandle> panels;
    for (int32_t i = 0; i < 3; ++i)
        panels.push_back(e.getGUI(i, nullptr, nullptr));
    // Module -1 stands for the engine itself, so this entry belongs to no module in the chain. It
    // shows that the whole map is emptied, not just the entries of the deleted modules.
    e.addMidiMapEntry(-1, QVX_PARAM_INPUT_LEVEL, 0xB0, 1);
    e.deleteCurrentModules(e.getParamMap(), e.getChain());
    EXPECT_EQ(e.getModuleCount(), 0);
    EXPECT_TRUE(e.getParamMap().empty());
    EXPECT_EQ(this->sink.destroyedPanels, panels);
    EXPECT_EQ(liveModules(), 0);
    EXPECT_TRUE(this->hasLogged("-> Entering scope \"" + this->scope("qvxcGenericNative", "deleteCurrentModules")));

    // With no modules left, the map must still be cleared.
    e.addMidiMapEntry(-1, QVX_PARAM_INPUT_LEVEL, 0xB0, 1);
    e.deleteCurrentModules(e.getParamMap(), e.getChain());
    EXPECT_TRUE(e.getParamMap().empty());
}

TYPED_TEST(OpsTest, EngineLevelsAsParameters202And28)
{
    using T = typename TestFixture::T;
    auto& e = *this->engine;
    const float silence = QVX_DB_SILENCE, nan = std::numeric_limits<float>::quiet_NaN(),
                inf = std::numeric_limits<float>::infinity();
    // Gain is exp(dB / 8.656): 6 dB gives about 2 and -8.656 dB gives 1/e, about 0.368. The bool
    // and int setters put the level back to 0 dB, gain 1, whatever they are given; NaN and both
    // infinities end as silence. The rows share one engine and their order matters: the -20 dB row
    // gives the second bool row something to reset, and the silence row does so for the int row.
    const struct {
        int32_t id;
        char type;   // f float, b bool, i int
        float value;
        float levelDb;
        double gain;
    } rows[] = {
        {QVX_PARAM_OUTPUT_LEVEL, 'f', 6.0f, 6.0f, std::exp(6.0 / 8.656)},   // about 2
        {QVX_PARAM_INPUT_LEVEL, 'f', -8.656f, -8.656f, std::exp(-1.0)},
        {QVX_PARAM_INPUT_LEVEL, 'f', silence, silence, 0.0},
        {QVX_PARAM_OUTPUT_LEVEL, 'b', 1, 0.0f, 1.0},
        {QVX_PARAM_OUTPUT_LEVEL, 'f', -20.0f, -20.0f, std::exp(-20.0 / 8.656)},
        {QVX_PARAM_OUTPUT_LEVEL, 'b', 0, 0.0f, 1.0},   // the value is not used
        {QVX_PARAM_INPUT_LEVEL, 'i', 17, 0.0f, 1.0},
        {QVX_PARAM_OUTPUT_LEVEL, 'f', nan, silence, 0.0},
        {QVX_PARAM_OUTPUT_LEVEL, 'f', inf, silence, 0.0},
        {QVX_PARAM_INPUT_LEVEL, 'f', -inf, silence, 0.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.id << " " << r.type << " " << r.value);
        const bool ok = r.type == 'f'   ? e.setParameterFloat(r.id, r.value)
                        : r.type == 'b' ? e.setParameterBool(r.id, r.value != 0)
                                        : e.setParameterInt(r.id, int32_t(r.value));
        EXPECT_TRUE(ok);
        // A start value no row expects, so a getter that returns true without writing is caught.
        float level = 1234.0f;
        EXPECT_TRUE(e.getParameterFloat(r.id, &level));
        EXPECT_EQ(level, r.levelDb);
        const T gain = r.id == QVX_PARAM_OUTPUT_LEVEL ? e.outputGain() : e.inputGain();
        // The tolerance is relative to the expected gain. For silence it is therefore zero, and
        // the gain has to be exactly 0.
        EXPECT_NEAR(double(gain), r.gain, 1e-6 * r.gain);
    }
    e.setParameterFloat(QVX_PARAM_OUTPUT_LEVEL, 6.0f);
    EXPECT_NEAR(double(e.outputGain()), 2.0, 0.001);

    // Other ids are not the engine's: false, nothing written.
    float f = 1234.0f;
    int32_t i = 1234;
    bool b = true;
    EXPECT_FALSE(e.setParameterFloat(5, 1.0f));
    EXPECT_FALSE(e.setParameterBool(5, true));
    EXPECT_FALSE(e.setParameterInt(5, 1));
    EXPECT_FALSE(e.getParameterFloat(5, &f));
    EXPECT_FALSE(e.getParameterInt(5, &i));
    EXPECT_FALSE(e.getParameterBool(5, &b));
    EXPECT_EQ(f, 1234.0f);
    // The typed bool and int gets answer for the levels without a value.
    EXPECT_TRUE(e.getParameterBool(QVX_PARAM_OUTPUT_LEVEL, &b));
    EXPECT_TRUE(e.getParameterInt(QVX_PARAM_INPUT_LEVEL, &i));
    EXPECT_TRUE(b);
    EXPECT_EQ(i, 1234);
}

TYPED_TEST(OpsTest, ProgramNameStaysInsideTheHostsBuffer)
{
    auto& e = *this->engine;
    const std::string name = "A program name of forty characters......";
    ASSERT_EQ(name.size(), 40u);
    e.setProgramName(name.c_str());
    EXPECT_EQ(e.getProgramNameString(), name);
    char buffer[64];
    // A size of n leaves room for n - 1 characters and the terminator: 10 copies 9, 1 copies none,
    // and 64 holds all 40. The form without a size copies 24 characters and so writes 25 bytes.
    const struct {
        int32_t size;   // 0 for the host's default
        size_t copied;
    } rows[] = {{0, 24}, {10, 9}, {1, 0}, {64, 40}};
    for (const auto& r : rows) {
        std::memset(buffer, 'Z', sizeof buffer);
        if (r.size)
            e.getProgramName(buffer, r.size);
        else
            e.getProgramName(buffer);
        EXPECT_EQ(std::string(buffer), name.substr(0, r.copied)) << r.size;
        // The terminator counts as used. All bytes behind it must still be 'Z', so the rest of the
        // host's buffer is not even filled with zeros.
        const size_t used = r.copied + 1;
        for (size_t k = used; k < sizeof buffer; ++k)
            ASSERT_EQ(buffer[k], 'Z') << "byte " << k << " written for size " << r.size;
    }
    std::memset(buffer, 'Z', sizeof buffer);
    // A negative size and a null buffer are both ignored without a write.
    e.getProgramName(buffer, -3);
    e.getProgramName(nullptr);
    EXPECT_EQ(buffer[0], 'Z');
    // A null name is taken as an empty one.
    e.setProgramName(nullptr);
    EXPECT_EQ(e.getProgramNameString(), "");
    e.setProgramNameString("short");
    e.getProgramName(buffer);
    EXPECT_STREQ(buffer, "short");
}

TYPED_TEST(OpsTest, ModulePanelsThroughTheSeamAndTheGUIValue)
{
    auto& e = *this->engine;
    this->sink.guiValue = 5;
    EXPECT_EQ(e.getGUIValue(), 5);
    e.insertModuleLast(e.kind("test_stereo"));
    // The chain has one module, so 1 is just past its end; an index outside the chain gives no
    // panel.
    EXPECT_EQ(e.getGUI(1, nullptr, nullptr), nullptr);
    EXPECT_EQ(e.getGUI(-1, nullptr, nullptr), nullptr);
    qvxPanelHandle panel = e.getGUI(0, nullptr, nullptr);
    ASSERT_NE(panel, nullptr);
    // Asking again returns the panel already made. The sink's list still has one entry, so no
    // second panel was created.
    EXPECT_EQ(e.getGUI(0, nullptr, nullptr), panel);
    EXPECT_EQ(this->sink.panelsMadeFor.size(), 1u);
    EXPECT_TRUE(this->hasLogged("-> Entering scope \"" + this->scope("qvxcModuleCore", "getGUI") + "\""));

    typename TestFixture::Engine headless;
    EXPECT_EQ(headless.getGUIValue(), 0);
}

TYPED_TEST(OpsTest, StreamStartAndStopLetTheNextBlockTellItsThread)
{
    auto& e = *this->engine;
    std::vector<float> l(64, 0.1f), r(64, 0.1f);
    float* io[2] = {l.data(), r.data()};
    // The first round ends with a stream start, the second with a stop. Each block records its
    // thread again after the id was cleared, which is what lets the second round begin with a
    // valid id.
    for (int k = 0; k < 2; ++k) {
        e.processHostBlock(io, io, 64);
        EXPECT_NE(e.getCriticalThreadId(), QVX_NO_THREAD);
        k == 0 ? e.OnStartStream() : e.OnStopStream();
        EXPECT_EQ(e.getCriticalThreadId(), QVX_NO_THREAD);
    }
    for (const char* op : {"OnStartStream", "OnStopStream"})
        EXPECT_TRUE(this->hasLogged("<- Leaving scope \"" + this->scope("qvxcGenericNative", op) + "\""));
}

TYPED_TEST(OpsTest, BlockLengthAndThreadAreLoggedByTheNextMeterPollNotByTheBlock)
{
    auto& e = *this->engine;
    // The double engine runs its chain at four times the host's rate, and the logged lengths are
    // the oversampled ones: a host block of 256 appears as 1024.
    const int32_t F = TestFixture::Q == 1 ? 4 : 1;
    std::vector<float> l(70000, 0.1f);
    // The second channel pointer is null, so these blocks carry a left channel only.
    float* io[2] = {l.data(), nullptr};
    const std::string line = "Chunk size is now ";
    // Collects the number after each "Chunk size is now ", up to the next space, in the order
    // logged.
    const auto lengthsLogged = [&] {
        const std::string page = this->logged();
        std::vector<std::string> seen;
        for (size_t at = page.find(line); at != std::string::npos; at = page.find(line, at + 1))
            seen.push_back(page.substr(at + line.size(), page.find(' ', at + line.size()) - at - line.size()));
        return seen;
    };
    // The audio thread writes no log: lengths and its thread wait for the
    // chain header's next poll of the meters, which tells only the latest.
    for (int32_t n : {256, 512})
        e.processHostBlock(io, io, n);
    EXPECT_TRUE(lengthsLogged().empty());
    EXPECT_FALSE(this->hasLogged("Our critical thread id is"));
    // Reading the meter is what writes the pending lines. Of the two blocks before it only 512 is
    // told; 256 was overwritten before anyone polled.
    e.getOutputLevelDb();
    EXPECT_TRUE(this->hasLogged("Our critical thread id is"));
    // A host block above the room (1024 frames, none reserved) is taken in
    // pieces; the pieces after the first are no change of length, and an
    // unchanged length is not told.
    for (int32_t n : {512, 256, 256, 70000, 70000, 512}) {
        e.processHostBlock(io, io, n);
        e.getOutputLevelDb();
    }
    const std::vector<std::string> expected = {std::to_string(512 * F), std::to_string(256 * F),
                                               std::to_string(1024 * F), std::to_string(512 * F)};
    EXPECT_EQ(lengthsLogged(), expected);
}

TYPED_TEST(OpsTest, QueriesOnChainAndRegistry)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    // Inserting the merge module brings splitter A and B in ahead of it, so after the next
    // insertion the chain is stereo, A, B, merge, stereo: five modules from three calls.
    e.insertModuleLast(e.kind("utl_splitter_merge"));
    e.insertModuleLast(e.kind("test_stereo"));
    // Two modules have this name; the search returns the one nearest the front.
    EXPECT_EQ(e.findModuleByName("test_stereo"), e.getChain()[0]);
    EXPECT_EQ(e.findModuleByName("utl_splitter_b"), e.getChain()[2]);
    EXPECT_EQ(e.findModuleByName("test_stere"), nullptr);
    EXPECT_EQ(e.findModuleByName(nullptr), nullptr);
    const int32_t roles[] = {QVX_SPLITTER_NONE, QVX_SPLITTER_A, QVX_SPLITTER_B, QVX_SPLITTER_MERGE,
                             QVX_SPLITTER_NONE};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(e.getModuleSplitterRole(i), roles[i]);
    // An index outside the chain answers like a module without a splitter role, so this result
    // alone does not prove that a module exists.
    EXPECT_EQ(e.getModuleSplitterRole(5), QVX_SPLITTER_NONE);
    EXPECT_EQ(e.getModuleSplitterRole(-1), QVX_SPLITTER_NONE);
    EXPECT_EQ(e.findModuleCategory("test_amp"), QVX_CATEGORY_AMPS);
    EXPECT_EQ(e.findModuleCategory("utl_splitter_a"), QVX_CATEGORY_TOOLS);
    EXPECT_EQ(e.findModuleCategory("test_amp "), -1);
    EXPECT_EQ(e.findModuleCore("test_mono"), 1);
    EXPECT_EQ(e.findModuleCore("test_mono2"), -1);
    EXPECT_EQ(e.findModuleCore(nullptr), -1);
    EXPECT_EQ(e.getVendorAndProductName(), "Tolvik Electronics Sample plug-in");
    EXPECT_EQ(e.getCurrentProgram(), -1);
    EXPECT_TRUE(this->hasLogged("Returning getCurrentProgram = -1"));
    EXPECT_TRUE(this->hasLogged("User inserts Splitter merge module. Inserting chain A & B as well"));
}

TYPED_TEST(OpsTest, ChainEditsTraceTheirScopes)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    e.insertModuleAfter(e.getChain()[0], e.kind("test_mono"));
    e.insertModuleBefore(e.getChain()[0], e.kind("test_mono"));
    e.moveModule(0, 2);
    e.replaceModule(e.getChain()[1], e.kind("test_switch"));
    e.deleteModule(e.getChain()[0]);
    // Unpreparing first gives the next call real work; on a chain already prepared it would return
    // early.
    e.unprepareProcessing();
    e.prepareProcessing();
    const std::string page = this->logged();
    for (const char* op : {"insertModuleLast", "insertModuleAfter", "insertModuleBefore", "moveModule", "replaceModule",
                           "deleteModule", "prepareProcessing", "unprepareProcessing", "OnPrepareProcessing",
                           "OnUnprepareProcessing", "createNewModule", "clearParamMap", "verifyParamMap"}) {
        // The page is searched directly here, not through hasLogged, so the name is escaped by
        // hand, and so is the "<-" of the leaving line below.
        const std::string name = html(this->scope("qvxcGenericNative", op));
        EXPECT_NE(page.find("-> Entering scope \"" + name + "\""), std::string::npos) << op;
        EXPECT_NE(page.find("&lt;- Leaving scope \"" + name + "\""), std::string::npos) << op;
    }
    // No panel was opened in this test, yet removing a module still goes through destroyGUI.
    EXPECT_NE(page.find("-> Entering scope \"" + html(this->scope("qvxcModuleCore", "destroyGUI")) + "\""),
              std::string::npos);
    // The index lookup leaves no trace, unlike the edits around it.
    EXPECT_EQ(page.find(html(this->scope("qvxcGenericNative", "getModuleIndex"))), std::string::npos);
}

TYPED_TEST(OpsTest, MapUpkeepIsLogged)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_all"));
    const std::string page = this->logged();
    const size_t first = page.find("Making parameter mappable.");
    ASSERT_NE(first, std::string::npos);
    // 45 is the length of the compared text. The check pins the first such entry to parameter 0.
    EXPECT_EQ(page.compare(first, 45, "Making parameter mappable. Module 0, Param 0."), 0);
    // Inserting the module already made an entry for this parameter, so assigning a controller
    // updates that entry instead of adding another.
    e.addMidiMapEntry(0, PARAM_BASS, 0xB0, 7);
    EXPECT_TRUE(this->hasLogged("Updating mappable parameter. Module 0, Param 1."));

    // An id the module does not answer is reported and kept; an entry
    // naming no module of the rack or no parameter at all, or repeating one,
    // goes, and the log says how many went.
    e.getParamMap().push_back({0, 5, 0xB0, 1});
    // Pushed straight into the map, past the checks of addMidiMapEntry. Module 40 does not exist,
    // parameter 9000 does not exist, and the bass entry repeats an earlier one: the three that are
    // dropped.
    e.getParamMap().push_back({40, PARAM_GAIN, -1, -1});
    e.getParamMap().push_back({0, 9000, -1, -1});
    e.getParamMap().push_back({0, PARAM_BASS, 0xB0, 9});
    e.verifyParamMap(e.getParamMap(), e.getChain());
    EXPECT_TRUE(this->hasLogged("Mapping 5 in module 0 is no longer mappable. Old preset?"));
    EXPECT_TRUE(this->hasLogged("3 parameter-map entries named no module or parameter of this rack, or one named "
                                "before, and were dropped"));
    EXPECT_FALSE(this->hasLogged("Mapping 0 in module 0 is no longer"));
}

TYPED_TEST(OpsTest, ARateChangeReprepares)
{
    // Modules are prepared at the oversampled rate: at 48000 Hz the double engine prepares them
    // for 192000.
    constexpr float over = TestFixture::Q == 0 ? 1.0f : 4.0f;
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    e.insertModuleLast(e.kind("utl_splitter_merge"));
    auto* m = this->module(0);
    // Still one preparation, although the splitter modules were inserted afterwards: adding to the
    // chain does not prepare the modules already there again.
    ASSERT_EQ(m->prepareCalls, 1);
    ASSERT_EQ(m->preparedRate, 44100.0f * over);

    // The rows run in order on one engine, and each starts from the rate the row before left, as
    // the "from" values show. Only rates of 0 and below fall back to 44100; 0.5 is positive but
    // under 8000, so it is refused.
    const struct {
        float rate;
        float expected;    // the engine's rate afterwards
        int reprepares;    // OnPrepare calls
        const char* log;   // the switch logged, or null
    } rows[] = {
        {48000.0f, 48000.0f, 1, "Switching samplerate from 44100.000000 Hz to 48000.000000 Hz"},
        {48000.0f, 48000.0f, 0, nullptr},
        {std::numeric_limits<float>::quiet_NaN(), 48000.0f, 0, nullptr},
        {96000.0f, 96000.0f, 1, "Switching samplerate from 48000.000000 Hz to 96000.000000 Hz"},
        // 0 and below are stored, then prepareProcessing makes them 44100.
        {0.0f, 44100.0f, 1, "Switching samplerate from 0.000000 Hz to 44100.000000 Hz"},
        {-5.0f, 44100.0f, 1, "Switching samplerate from 44100.000000 Hz to -5.000000 Hz"},
        // The range's ends are taken; past them a rate is refused and the
        // chain stays as it was prepared.
        {8000.0f, 8000.0f, 1, "Switching samplerate from 44100.000000 Hz to 8000.000000 Hz"},
        {384000.0f, 384000.0f, 1, "Switching samplerate from 8000.000000 Hz to 384000.000000 Hz"},
        {7999.0f, 384000.0f, 0, "A sample rate of 7999.000000 Hz is refused: the engine runs from 8000 Hz to "
                                "384000 Hz, and keeps 384000.000000 Hz"},
        {384001.0f, 384000.0f, 0, "A sample rate of 384001.000000 Hz is refused"},
        {768000.0f, 384000.0f, 0, "A sample rate of 768000.000000 Hz is refused"},
        {1e7f, 384000.0f, 0, "A sample rate of 10000000.000000 Hz is refused"},
        {std::numeric_limits<float>::infinity(), 384000.0f, 0, "A sample rate of inf Hz is refused"},
        {0.5f, 384000.0f, 0, "A sample rate of 0.500000 Hz is refused"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.rate);
        const int before = m->prepareCalls;
        e.setExternalSampleRate(r.rate);
        EXPECT_EQ(e.getSampleRate(), r.expected);
        EXPECT_EQ(m->prepareCalls - before, r.reprepares);
        // Every preparation except the current one has been ended by an unprepare, so a module is
        // never prepared twice in a row.
        EXPECT_EQ(m->unprepareCalls, m->prepareCalls - 1);
        EXPECT_EQ(m->preparedRate, r.expected * over);
        for (Xi_miscCoreAccess* module : e.getChain())
            EXPECT_TRUE(module->isPrepared());
        if (r.log) {
            EXPECT_TRUE(this->hasLogged(r.log));
        }
    }
    EXPECT_EQ(e.getSkipCounter(), 0);
    EXPECT_TRUE(this->hasLogged("-> Entering scope \"" + this->scope("qvxcGenericNative", "setExternalSampleRate")));
}

TYPED_TEST(OpsTest, ChannelsAreRecordedAndCompletedByPreparation)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    auto* m = this->module(0);
    // The insertion has already run, and the count is still unset: adding a module does not fill
    // it in.
    EXPECT_EQ(e.getChannels(), -1);
    // Never told a channel count, the engine prepares for two at 44100 Hz, once.
    e.unprepareProcessing();
    const int before = m->prepareCalls;
    e.ratesSet.clear();
    EXPECT_TRUE(e.prepareProcessing());
    EXPECT_EQ(e.getChannels(), 2);
    EXPECT_EQ(e.getSampleRate(), 44100.0f);
    // ratesSet lists the calls to setExternalSampleRate. It is empty, so the default 44100 was put
    // in place without going through that method and without a second preparation.
    EXPECT_TRUE(e.ratesSet.empty());
    EXPECT_EQ(m->prepareCalls - before, 1);
    // On a prepared chain the call reports success and leaves the modules alone.
    EXPECT_TRUE(e.prepareProcessing());
    EXPECT_EQ(m->prepareCalls - before, 1);

    // Only the number is stored; no module is prepared again. The next host block, which carries
    // two channels, sets it back to 2.
    e.setChannels(1);
    EXPECT_EQ(e.getChannels(), 1);
    EXPECT_EQ(m->prepareCalls - before, 1);
    std::vector<float> l(32, 0.1f), r(32, 0.1f);
    float* io[2] = {l.data(), r.data()};
    e.processHostBlock(io, io, 32);
    EXPECT_EQ(e.getChannels(), 2);
    EXPECT_TRUE(this->hasLogged("-> Entering scope \"" + this->scope("qvxcGenericNative", "setChannels")));

    // Rate 0 is stored, replaced by 44100 inside, and prepared once more after.
    e.ratesSet.clear();
    e.setExternalSampleRate(0.0f);
    EXPECT_EQ(e.ratesSet, (std::vector<float>{0.0f, 44100.0f}));
    EXPECT_TRUE(m->isPrepared());
    // The nested call with 44100 has prepared the chain by the time the outer call reaches its own
    // preparation, which then finds nothing to do.
    EXPECT_TRUE(this->hasLogged("Already prepared... Returning..."));
}

TYPED_TEST(OpsTest, ProgramNamesOfTheCurrentBankForTheHost)
{
    auto& e = *this->engine;
    const int32_t bank = e.newBank();
    ASSERT_GE(bank, 0);
    ASSERT_EQ(e.getCurrentBank(), bank);
    EXPECT_EQ(e.getPresetsInBank(), 0);
    const std::string ascii(127, 'n');
    // 200 bytes in all. A cut at 127 would split the 64th character, so the expected text ends at
    // 126 bytes, which is 63 whole characters.
    std::string accented;
    for (int k = 0; k < 100; ++k)
        accented += "\xc3\xa9";   // e acute, two bytes in UTF-8
    ASSERT_EQ(e.saveProgram("", bank, ascii + "tail", 3), 3);
    ASSERT_EQ(e.saveProgram("", bank, accented, 5), 5);
    // Slots 3 and 5 are filled and 4 is left empty: the count is of saved programs, not of slots
    // up to the highest.
    EXPECT_EQ(e.getPresetsInBank(), 2);

    // At most 127 bytes, never half a character; one buffer, reused.
    const char* first = e.getPresetNameIndexed(3);
    // Compared before the next call, because that call overwrites the text this pointer refers to.
    EXPECT_EQ(std::string(first), ascii);
    const char* second = e.getPresetNameIndexed(5);
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::string(second), accented.substr(0, 126));
    EXPECT_STREQ(e.getPresetNameIndexed(4), "<EMPTY>");
    EXPECT_STREQ(e.getPresetNameIndexed(-1), "<EMPTY>");
}
