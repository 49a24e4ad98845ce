// Chain edits, splitter groups and the parameter map, as tables of steps.
// Before every step each map entry is given its module's tag (MIDI kind
// 0xB0, data 1 = the module's tag); after it the chain must show the
// expected layout, every module must be prepared and own a panel, the
// panels of the removed modules must be gone, and the map must be
// consistent: every entry at an existing module that answers its parameter,
// carrying the tag of that very module, one entry per pair, and an entry for
// every parameter a module answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "storage/programs/qvxProgramChunk.h"
#include "tests/engine/core/qvxChainTestSupport.h"

using namespace qvxEngineTest;
using namespace qvxChainTest;
using namespace qvxTestModules;

namespace {

constexpr int32_t TAGGED = 0xB0;

enum class Op { Last, After, Before, Replace, Delete, Move };

struct Step {
    Op op;
    const char* target;   // module label; "null"; "stray" (a module not in the chain)
    char kind;            // kind letter of an insert or replace
    int32_t from, to;     // moveModule's arguments
    const char* expect;   // layout afterwards, labels separated by blanks
    size_t refreshes;     // rack rebuilds posted
    bool answer;          // moveModule's answer
};

// Kind letters: s test_stereo, m test_mono, w test_switch, x test_all,
// A B M the splitter kinds, ? an index past the registry, - the index -1.
Step last(char kind, const char* expect, size_t refreshes = 1)
{
    return {Op::Last, "", kind, 0, 0, expect, refreshes, true};
}
Step after(const char* target, char kind, const char* expect, size_t refreshes = 1)
{
    return {Op::After, target, kind, 0, 0, expect, refreshes, true};
}
Step before(const char* target, char kind, const char* expect, size_t refreshes = 1)
{
    return {Op::Before, target, kind, 0, 0, expect, refreshes, true};
}
Step replace(const char* target, char kind, const char* expect, size_t refreshes = 1)
{
    return {Op::Replace, target, kind, 0, 0, expect, refreshes, true};
}
Step del(const char* target, const char* expect, size_t refreshes = 1)
{
    return {Op::Delete, target, ' ', 0, 0, expect, refreshes, true};
}
Step move(int32_t from, int32_t to, const char* expect, size_t refreshes = 1, bool answer = true)
{
    return {Op::Move, "", ' ', from, to, expect, refreshes, answer};
}

const std::map<char, const char*>& kindNames()
{
    static const std::map<char, const char*> names = {
        {'s', "test_stereo"},    {'m', "test_mono"},      {'w', "test_switch"},        {'x', "test_all"},
        {'A', "utl_splitter_a"}, {'B', "utl_splitter_b"}, {'M', "utl_splitter_merge"},
    };
    return names;
}

char letterOf(const std::string& moduleName)
{
    for (const auto& [letter, name] : kindNames())
        if (moduleName == name)
            return letter;
    return '*';
}

template <typename P>
class ChainTest : public ::testing::Test {
protected:
    using T = typename P::Sample;
    static constexpr int Q = P::Quality;

    void SetUp() override
    {
        dataFolder();
        MessageLog::record();
        installSink(&sink);
        fresh();
    }
    void TearDown() override
    {
        stray.reset();
        engine.reset();
        installSink(nullptr);
        EXPECT_EQ(liveModules(), 0);
    }

    // A new empty rack with its GUI; labels start again.
    void fresh()
    {
        stray.reset();
        engine.reset();
        sink = RecordingSink{};
        labels.clear();
        counters.clear();
        tags.clear();
        engine = std::make_unique<typename P::Engine>();
        engine->createGUI(nullptr);
        stray.reset(new test_stereo<T, Q>(engine.get()));
    }

    int32_t kindIndex(char letter)
    {
        if (letter == '?')
            return int32_t(engine->getModuleCores().size()) + 100;
        if (letter == '-')
            return -1;
        return engine->kind(kindNames().at(letter));
    }

    static qvxPanelHandle panelOf(Xi_miscCoreAccess* m) { return static_cast<qvxcModuleCore<T, Q>*>(m)->getPanel(); }
    const std::string& labelOf(Xi_miscCoreAccess* m) { return labels.at(panelOf(m)); }

    // The chain's labels. A module without a panel is new: it is labelled by
    // kind and count and gets its panel.
    std::string layout()
    {
        std::string out;
        const auto& chain = engine->getChain();
        for (size_t i = 0; i < chain.size(); ++i) {
            if (!panelOf(chain[i])) {
                const char letter = letterOf(chain[i]->getModuleName());
                const std::string label = letter + std::to_string(++counters[letter]);
                qvxPanelHandle panel = engine->getGUI(int32_t(i), nullptr, nullptr);
                EXPECT_EQ(panel, panelOf(chain[i]));
                labels.emplace(panel, label);
                tags.emplace(label, int32_t(tags.size()));
            }
            out += (out.empty() ? "" : " ") + labelOf(chain[i]);
        }
        return out;
    }

    Xi_miscCoreAccess* byLabel(const std::string& label)
    {
        if (label == "null")
            return nullptr;
        if (label == "stray")
            return stray.get();
        for (Xi_miscCoreAccess* m : engine->getChain())
            if (labelOf(m) == label)
                return m;
        ADD_FAILURE() << "no module labelled " << label;
        return nullptr;
    }

    // The ids a module answers, known without asking the engine.
    std::set<int32_t> answeredIds(Xi_miscCoreAccess* m)
    {
        std::set<int32_t> ids;
        if (auto* t = asTestModule<T, Q>(m)) {
            for (int32_t id : {PARAM_GAIN, PARAM_BASS, PARAM_FACTOR, PARAM_INVERT})
                if (t->answers(id))
                    ids.insert(id);
        } else if (m->getSplitterRole() == QVX_SPLITTER_MERGE) {
            ids = {UTL_PARAM_INVERT_B, UTL_PARAM_DRY_WET, UTL_PARAM_PAN_A, UTL_PARAM_PAN_B};
        }
        return ids;
    }

    void tagEntries()
    {
        std::vector<std::pair<int32_t, int32_t>> pairs;
        for (const qvxMidiMapEntry& e : engine->getParamMap())
            pairs.emplace_back(e.module, e.parameter);
        for (auto [module, id] : pairs)
            engine->addMidiMapEntry(module, id, TAGGED, tags.at(labelOf(engine->getChain()[size_t(module)])));
    }

    void checkMap()
    {
        const auto& chain = engine->getChain();
        std::set<std::pair<int32_t, int32_t>> seen;
        for (const qvxMidiMapEntry& e : engine->getParamMap()) {
            ASSERT_GE(e.module, 0);
            ASSERT_LT(e.module, int32_t(chain.size()));
            Xi_miscCoreAccess* m = chain[size_t(e.module)];
            const std::string& label = labelOf(m);
            EXPECT_TRUE(answeredIds(m).count(e.parameter)) << label << " does not answer " << e.parameter;
            EXPECT_TRUE(seen.insert({e.module, e.parameter}).second) << "two entries for " << label << " " << e.parameter;
            if (e.kind == TAGGED)
                EXPECT_EQ(e.data1, tags.at(label)) << "an entry of another module now points at " << label;
            else
                EXPECT_EQ(e.kind, -1);
        }
        for (size_t i = 0; i < chain.size(); ++i)
            for (int32_t id : answeredIds(chain[i]))
                EXPECT_TRUE(seen.count({int32_t(i), id})) << labelOf(chain[i]) << " has no entry for " << id;
    }

    void apply(const Step& s)
    {
        switch (s.op) {
        case Op::Last:
            engine->insertModuleLast(kindIndex(s.kind));
            break;
        case Op::After:
            engine->insertModuleAfter(byLabel(s.target), kindIndex(s.kind));
            break;
        case Op::Before:
            engine->insertModuleBefore(byLabel(s.target), kindIndex(s.kind));
            break;
        case Op::Replace:
            engine->replaceModule(byLabel(s.target), kindIndex(s.kind));
            break;
        case Op::Delete:
            engine->deleteModule(byLabel(s.target));
            break;
        case Op::Move:
            EXPECT_EQ(engine->moveModule(s.from, s.to), s.answer);
            break;
        }
    }

    void run(const std::vector<Step>& steps)
    {
        for (size_t k = 0; k < steps.size(); ++k) {
            const Step& s = steps[k];
            SCOPED_TRACE(::testing::Message() << "step " << k << " -> " << s.expect);
            layout();
            tagEntries();
            const size_t rebuilds = sink.rebuilds.size();
            const size_t destroyed = sink.destroyedPanels.size();
            apply(s);
            EXPECT_EQ(layout(), s.expect);
            EXPECT_EQ(sink.rebuilds.size() - rebuilds, s.refreshes);
            EXPECT_TRUE(std::none_of(sink.rebuilds.begin(), sink.rebuilds.end(), [](bool b) { return b; }))
                << "a rebuild was asked synchronously";

            // Modules that left the chain: panels destroyed, objects deleted.
            for (size_t d = destroyed; d < sink.destroyedPanels.size(); ++d)
                EXPECT_EQ(labels.erase(sink.destroyedPanels[d]), 1u) << "a panel destroyed twice or never shown";
            const auto& chain = engine->getChain();
            EXPECT_EQ(labels.size(), chain.size());
            int testModules = 1;   // the stray one
            for (size_t i = 0; i < chain.size(); ++i) {
                EXPECT_TRUE(chain[i]->isPrepared()) << labelOf(chain[i]);
                testModules += asTestModule<T, Q>(chain[i]) != nullptr;
            }
            EXPECT_EQ(liveModules(), testModules);
            checkMap();
            EXPECT_TRUE(MessageLog::texts().empty());
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }

    RecordingSink sink;
    std::unique_ptr<typename P::Engine> engine;
    std::unique_ptr<Xi_miscCoreAccess> stray;
    // Modules are told apart by their panels: an address may come back for
    // a module made after another was deleted, a panel never does.
    std::map<qvxPanelHandle, std::string> labels;
    std::map<char, int> counters;
    std::map<std::string, int32_t> tags;
};
TYPED_TEST_SUITE(ChainTest, ChainTypes);

}  // namespace

TYPED_TEST(ChainTest, InsertMoveReplaceAndDeleteOrdinaryModules)
{
    this->run({
        last('s', "s1"),
        last('m', "s1 m1"),
        last('w', "s1 m1 w1"),
        last('x', "s1 m1 w1 x1"),
        move(0, 2, "m1 w1 s1 x1"),
        move(2, 0, "s1 m1 w1 x1"),
        move(3, 1, "s1 x1 m1 w1"),
        move(1, 3, "s1 m1 w1 x1"),
        move(0, 3, "m1 w1 x1 s1"),
        move(3, 0, "s1 m1 w1 x1"),
        after("x1", 's', "s1 m1 w1 x1 s2"),          // after the last: appended
        before("s1", 'm', "m2 s1 m1 w1 x1 s2"),      // before the first: at 0
        del("s2", "m2 s1 m1 w1 x1"),
        replace("m1", 'x', "m2 s1 x2 w1 x1"),        // position 2 of five stays 2
        replace("x2", 'x', "m2 s1 x3 w1 x1"),        // the same kind in place
        del("m2", "s1 x3 w1 x1"),
        del("x1", "s1 x3 w1"),
        after("x3", 'w', "s1 x3 w2 w1"),
        before("w1", 's', "s1 x3 w2 s3 w1"),
        del("s1", "x3 w2 s3 w1"),
        del("w2", "x3 s3 w1"),
        del("w1", "x3 s3"),
        del("x3", "s3"),
        del("s3", ""),
        last('x', "x4"),
    });
}

TYPED_TEST(ChainTest, RefusedEditsChangeNothingAndPostNothing)
{
    const char* same = "s1 m1 w1";
    this->run({
        last('s', "s1"),
        last('m', "s1 m1"),
        last('w', same),
        move(2, 2, same, 0, true),
        move(-1, -1, same, 0, true),
        move(-1, 0, same, 0, false),
        move(0, -1, same, 0, false),
        move(0, 3, same, 0, false),
        move(3, 0, same, 0, false),
        move(-5, 1, same, 0, false),
        last('?', same, 0),
        last('-', same, 0),
        after("m1", '?', same, 0),
        before("m1", '-', same, 0),
        replace("m1", '?', same, 0),
        after("null", 's', same, 0),
        before("stray", 's', same, 0),
        replace("null", 's', same, 0),
        replace("stray", 's', same, 0),
        del("null", same, 0),
        del("stray", same, 0),
    });
    EXPECT_EQ(this->engine->getModuleIndex(nullptr), -2);
    EXPECT_EQ(this->engine->getModuleIndex(this->stray.get()), -1);
    EXPECT_EQ(this->engine->getModuleIndex(this->byLabel("w1")), 2);
    this->fresh();
    EXPECT_EQ(this->engine->getModuleIndex(this->stray.get()), -1);
    EXPECT_EQ(this->engine->getModuleIndex(nullptr), -2);
    EXPECT_FALSE(this->engine->moveModule(0, 1));
}

TYPED_TEST(ChainTest, EveryMoveOfFourModulesCarriesItsEntries)
{
    this->run({last('x', "x1"), last('m', "x1 m1"), last('w', "x1 m1 w1"), last('s', "x1 m1 w1 s1")});
    const std::vector<std::string> start = {"x1", "m1", "w1", "s1"};
    auto join = [](const std::vector<std::string>& v) {
        std::string out;
        for (const std::string& s : v)
            out += (out.empty() ? "" : " ") + s;
        return out;
    };
    for (int32_t from = 0; from < 4; ++from) {
        for (int32_t to = 0; to < 4; ++to) {
            if (from == to)
                continue;
            std::vector<std::string> moved = start;
            const std::string label = moved[size_t(from)];
            moved.erase(moved.begin() + from);
            moved.insert(moved.begin() + to, label);
            const std::string there = join(moved), back = join(start);
            this->run({move(from, to, there.c_str()), move(to, from, back.c_str())});
        }
    }
}

TYPED_TEST(ChainTest, MergeBringsItsSplittersAndAnyOfTheThreeTakesTheGroupAlong)
{
    this->run({
        last('M', "A1 B1 M1"),               // merge entries at 2, none at 0 or 1
        del("A1", ""),
        last('s', "s1"),
        last('w', "s1 w1"),
        after("s1", 'M', "s1 A2 B2 M2 w1"),  // w1's entries from 1 to 4
        after("A2", 'm', "s1 A2 m1 B2 M2 w1"),
        after("B2", 'x', "s1 A2 m1 B2 x1 M2 w1"),
        move(4, 2, "s1 A2 x1 m1 B2 M2 w1"),  // chains A and B trade their modules
        move(3, 4, "s1 A2 x1 B2 m1 M2 w1"),
        del("B2", "s1 x1 m1 w1"),            // the chains join, A first
        before("w1", 'M', "s1 x1 m1 A3 B3 M3 w1"),
        before("B3", 's', "s1 x1 m1 A3 s2 B3 M3 w1"),
        del("M3", "s1 x1 m1 s2 w1"),
        last('B', "s1 x1 m1 s2 w1 B4"),      // splitter B alone: no group
        del("B4", "s1 x1 m1 s2 w1"),
    });
    EXPECT_EQ(this->engine->getModuleSplitterRole(0), QVX_SPLITTER_NONE);
}

TYPED_TEST(ChainTest, DeletingAnySplitterOfAFilledGroupLeavesTheChainsJoined)
{
    for (const char* target : {"A1", "B1", "M1"}) {
        SCOPED_TRACE(target);
        this->fresh();
        this->run({
            last('s', "s1"),
            last('w', "s1 w1"),
            after("s1", 'M', "s1 A1 B1 M1 w1"),
            after("A1", 'm', "s1 A1 m1 B1 M1 w1"),
            after("B1", 'x', "s1 A1 m1 B1 x1 M1 w1"),
            del(target, "s1 m1 x1 w1"),
        });
    }
}

TYPED_TEST(ChainTest, ReplacingASplitterPutsTheNewModuleWhereTheGroupStood)
{
    const std::vector<std::vector<Step>> cases = {
        {last('s', "s1"), last('w', "s1 w1"), after("s1", 'M', "s1 A1 B1 M1 w1"), replace("M1", 'x', "s1 x1 w1")},
        {last('s', "s1"), last('M', "s1 A1 B1 M1"), replace("B1", 'x', "s1 x1")},
        {last('s', "s1"), last('M', "s1 A1 B1 M1"), after("A1", 'm', "s1 A1 m1 B1 M1"),
         replace("A1", 'x', "s1 x1 m1")},
        {last('M', "A1 B1 M1"), after("A1", 'm', "A1 m1 B1 M1"), replace("M1", 'x', "m1 x1")},
        {last('M', "A1 B1 M1"), replace("A1", 'x', "x1")},
        // Both chains filled: the merge's successor comes after chain B,
        // splitter B's takes B's place between the chains.
        {last('s', "s1"), last('w', "s1 w1"), after("s1", 'M', "s1 A1 B1 M1 w1"), after("A1", 'm', "s1 A1 m1 B1 M1 w1"),
         after("B1", 'x', "s1 A1 m1 B1 x1 M1 w1"), replace("M1", 'w', "s1 m1 x1 w2 w1")},
        {last('s', "s1"), last('w', "s1 w1"), after("s1", 'M', "s1 A1 B1 M1 w1"), after("A1", 'm', "s1 A1 m1 B1 M1 w1"),
         after("B1", 'x', "s1 A1 m1 B1 x1 M1 w1"), replace("B1", 'w', "s1 m1 w2 x1 w1")},
        // Moved out of order: the lowered position stays inside the chain.
        {last('s', "s1"), last('M', "s1 A1 B1 M1"), move(3, 0, "M1 s1 A1 B1"), replace("M1", 'x', "x1 s1")},
        {last('M', "A1 B1 M1"), last('s', "A1 B1 M1 s1"), last('w', "A1 B1 M1 s1 w1"),
         move(1, 4, "A1 M1 s1 w1 B1"), replace("B1", 'x', "s1 w1 x1")},
        // The new module can itself be a merge: a fresh group at the place.
        {last('s', "s1"), last('M', "s1 A1 B1 M1"), replace("B1", 'M', "s1 A2 B2 M2")},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        SCOPED_TRACE(::testing::Message() << "case " << k);
        this->fresh();
        this->run(cases[k]);
    }
}

TYPED_TEST(ChainTest, ASecondGroupIsInsertedAndDeletingAnySplitterRemovesAllSix)
{
    this->run({
        last('M', "A1 B1 M1"),
        last('s', "A1 B1 M1 s1"),
        last('M', "A1 B1 M1 s1 A2 B2 M2"),
        after("A2", 'w', "A1 B1 M1 s1 A2 w1 B2 M2"),
        del("B2", "s1 w1"),
    });
}

TYPED_TEST(ChainTest, AnInsertedModuleRegistersItsParametersInIdOrder)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_all"));
    const std::vector<std::array<int32_t, 4>> expected = {
        {0, PARAM_GAIN, -1, -1}, {0, PARAM_BASS, -1, -1}, {0, PARAM_FACTOR, -1, -1}, {0, PARAM_INVERT, -1, -1}};
    auto entries = [&] {
        std::vector<std::array<int32_t, 4>> out;
        for (const qvxMidiMapEntry& m : e.getParamMap())
            out.push_back({m.module, m.parameter, m.kind, m.data1});
        return out;
    };
    EXPECT_EQ(entries(), expected);

    // Update in place, unassign without removing, append what has no entry.
    e.addMidiMapEntry(0, PARAM_BASS, 0xB0, 7);
    auto assigned = expected;
    assigned[1] = {0, PARAM_BASS, 0xB0, 7};
    EXPECT_EQ(entries(), assigned);
    e.addMidiMapEntry(0, PARAM_BASS, -1, -1);
    EXPECT_EQ(entries(), expected);
    e.addMidiMapEntry(-1, QVX_PARAM_INPUT_LEVEL, 0x90, 60);
    e.addMidiMapEntry(0, 250, -1, -1);
    auto appended = expected;
    appended.push_back({-1, QVX_PARAM_INPUT_LEVEL, 0x90, 60});
    appended.push_back({0, 250, -1, -1});
    EXPECT_EQ(entries(), appended);

    // Mapping everything again returns assignments to unassigned and adds nothing.
    e.addMidiMapEntry(0, PARAM_GAIN, 0xB0, 1);
    e.mapAllParameters(e.getParamMap(), e.getChain(), -1);
    EXPECT_EQ(entries(), appended);
}

TYPED_TEST(ChainTest, DeletionRenumbersModuleEntriesAndLeavesEngineEntries)
{
    auto& e = *this->engine;
    for (int k = 0; k < 3; ++k)
        e.insertModuleLast(e.kind("test_stereo"));
    e.addMidiMapEntry(-1, QVX_PARAM_OUTPUT_LEVEL, 0xB0, 7);
    e.addMidiMapEntry(2, PARAM_GAIN, 0xB0, 2);
    e.deleteModule(e.getChain()[1]);
    std::vector<std::array<int32_t, 4>> entries;
    for (const qvxMidiMapEntry& m : e.getParamMap())
        entries.push_back({m.module, m.parameter, m.kind, m.data1});
    const std::vector<std::array<int32_t, 4>> expected = {
        {0, PARAM_GAIN, -1, -1}, {1, PARAM_GAIN, 0xB0, 2}, {-1, QVX_PARAM_OUTPUT_LEVEL, 0xB0, 7}};
    EXPECT_EQ(entries, expected);

    e.clearParamMap(e.getParamMap(), e.getChain(), -1);
    EXPECT_TRUE(e.getParamMap().empty());
}

TYPED_TEST(ChainTest, MappableMeansTheTypedGetOfTheStockTypeAnswers)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_all"));
    auto& chain = e.getChain();
    const struct {
        int32_t module, id;
        bool mappable;
    } rows[] = {
        {0, PARAM_GAIN, true},           {0, PARAM_FACTOR, true},  {0, PARAM_INVERT, true},
        {0, 2, false},                   {0, -1, false},           {0, 9000, false},
        {1, PARAM_GAIN, false},          {40, PARAM_GAIN, false},  {-1, QVX_PARAM_INPUT_LEVEL, true},
        {-1, QVX_PARAM_OUTPUT_LEVEL, true}, {-1, 5, false},        {-1, 512, false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(e.isParameterMappable(chain, r.module, r.id), r.mappable) << r.module << " " << r.id;
    // Engine parameters answer every typed get; module switches too.
    e.automatable(QVX_PARAM_INPUT_LEVEL).type = bIsBool;
    EXPECT_TRUE(e.isParameterMappable(chain, -1, QVX_PARAM_INPUT_LEVEL));
    e.automatable(QVX_PARAM_MODULE_ENABLE).type = bIsBool;
    EXPECT_TRUE(e.isParameterMappable(chain, 0, QVX_PARAM_MODULE_ENABLE));
    e.automatable(QVX_PARAM_MODULE_ENABLE).type = bIsFloat;
    // A stock record of no known type is never mappable.
    e.automatable(PARAM_GAIN).type = 3;
    EXPECT_FALSE(e.isParameterMappable(chain, 0, PARAM_GAIN));
    e.insertModuleLast(e.kind("test_stereo"));
    for (const qvxMidiMapEntry& m : e.getParamMap())
        EXPECT_NE(m.module, 1) << "test_stereo's only parameter has no type";
}

TYPED_TEST(ChainTest, VerificationDropsWhatTheRackCannotUseKeepsWhatNoLongerFitsAndFillsTheGaps)
{
    auto& e = *this->engine;
    e.insertModuleLast(e.kind("test_stereo"));
    e.insertModuleLast(e.kind("test_switch"));
    // A map as an older program may bring it: an id the module does not
    // answer (kept, assigned), a module the rack does not have, an id no
    // parameter has, and a second entry for a parameter named before.
    e.getParamMap() = {{0, 5, 0xB0, 1},
                       {40, PARAM_GAIN, -1, -1},
                       {0, 9000, -1, -1},
                       {1, PARAM_INVERT, 0x90, 3},
                       {1, PARAM_INVERT, 0xB0, 9}};
    e.verifyParamMap(e.getParamMap(), e.getChain());
    std::vector<std::array<int32_t, 4>> entries;
    for (const qvxMidiMapEntry& m : e.getParamMap())
        entries.push_back({m.module, m.parameter, m.kind, m.data1});
    const std::vector<std::array<int32_t, 4>> expected = {
        {0, 5, 0xB0, 1}, {1, PARAM_INVERT, 0x90, 3}, {0, PARAM_GAIN, -1, -1}};
    EXPECT_EQ(entries, expected);
}

TYPED_TEST(ChainTest, TheRackTakesNoMoreModulesThanAProgramHolds)
{
    auto& e = *this->engine;
    for (int32_t k = 0; k < QVX_CHUNK_MAX_MODULES - 2; ++k)
        e.insertModuleLast(e.kind("test_stereo"));
    MessageLog::texts().clear();
    // A merge brings two splitters: three do not fit where two places are left.
    e.insertModuleLast(e.kind("utl_splitter_merge"));
    EXPECT_EQ(e.getModuleCount(), QVX_CHUNK_MAX_MODULES - 2);
    ASSERT_EQ(MessageLog::texts().size(), 1u);
    EXPECT_NE(MessageLog::texts()[0].find("at most 128 modules"), std::string::npos) << MessageLog::texts()[0];
    // Ordinary modules fill the rack to the bound, every way they go in.
    e.insertModuleLast(e.kind("test_stereo"));
    e.insertModuleBefore(e.getChain()[0], e.kind("test_mono"));
    EXPECT_EQ(e.getModuleCount(), QVX_CHUNK_MAX_MODULES);
    e.insertModuleAfter(e.getChain()[0], e.kind("test_mono"));
    e.insertModuleBefore(e.getChain()[0], e.kind("test_mono"));
    EXPECT_EQ(e.getModuleCount(), QVX_CHUNK_MAX_MODULES);
    EXPECT_EQ(MessageLog::texts().size(), 3u);
    // Replacing a module keeps the count and stays possible.
    e.replaceModule(e.getChain()[1], e.kind("test_switch"));
    EXPECT_EQ(e.getModuleCount(), QVX_CHUNK_MAX_MODULES);
}
