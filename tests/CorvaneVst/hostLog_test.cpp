// What the session log says of the plug-in beside its host: why it offers
// no editor, said when the effect is made (a host that shows its own
// controls never asks), and the MIDI events' byte size, which hosts give
// in either of two ordinary ways.
#include <gtest/gtest.h>

#include <string>

#include "tests/CorvaneVst/vstHarness.h"

using namespace vstTest;

namespace {

// The level of the log row whose message holds text; empty for no row.
std::string levelOf(const std::string& page, const std::string& text)
{
    const size_t at = page.find(text);
    if (at == std::string::npos)
        return "";
    const std::string cell = "<td width=\"70\" ";
    const size_t level = page.rfind(cell, at);
    if (level == std::string::npos)
        return "?";
    const size_t from = page.find('>', level) + 1;
    return page.substr(from, page.find("</td>", from) - from);
}

// Log rows of a level.
size_t rowsOf(const std::string& page, const std::string& level)
{
    return qvxTest::occurrences(page, ">" + level + "</td>");
}

// One effect made, started, sent notes of the given byte size, and closed;
// the session log it left.
std::string sessionWith(int32_t byteSize)
{
    PluginCopy copy(Registry::Beside, "log = true");
    {
        qvxVst2Loader loader(copy.library());
        Effect effect(loader);
        EXPECT_NE(effect.get(), nullptr) << loader.error();
        if (!effect.get())
            return "";
        effect.start();
        VstMidiEvent note{};
        note.type = kVstMidiType;
        note.byteSize = byteSize;
        note.midiData[0] = char(0x90);
        note.midiData[1] = 60;
        note.midiData[2] = 100;
        VstEvents list{};
        list.numEvents = 1;
        list.events[0] = reinterpret_cast<VstEvent*>(&note);
        for (int i = 0; i < 3; ++i)
            effect.dispatch(effProcessEvents, 0, 0, &list);
        effect.close();
        loader.close();
    }
    return qvxTest::readFile(copy.data() + "/Session.htm");
}

}  // namespace

// The host here never asks for an editor, as one that links GTK 2 or runs
// without a display shows its own controls instead.
TEST(CorvaneVstHostLog, NoEditorIsSaidOnceWhenTheEffectIsMade)
{
    const std::string page = sessionWith(24);
    ASSERT_FALSE(page.empty());
    const std::string said = "This effect offers no editor: no X display opens. A host shows its own controls for "
                             "the 33 parameters and the 128 programs";
    EXPECT_EQ(qvxTest::occurrences(page, said), 1u) << page;
    EXPECT_EQ(levelOf(page, said), "Status");
    EXPECT_EQ(qvxTest::occurrences(page, "The host asked for an editor"), 0u);
}

// 24 bytes (the event after its type and size) and 32 (the whole event)
// are both ordinary: neither is a fault. Another size is said once.
TEST(CorvaneVstHostLog, MidiByteSizesOfEitherOrdinaryKindAreNoFault)
{
    struct Case {
        int32_t byteSize;
        const char* said;    // the row about the size; null for none
        const char* level;
    };
    for (const Case& c : {Case{24, nullptr, ""}, Case{32, "MIDI events give their whole size as byte size: 32", "verbose"},
                          Case{40, "MIDI events of an unusual byte size: 40 (24 or 32 expected)", "Warning"}}) {
        SCOPED_TRACE(c.byteSize);
        const std::string page = sessionWith(c.byteSize);
        ASSERT_FALSE(page.empty());
        EXPECT_EQ(rowsOf(page, "BUG"), 0u) << page;
        EXPECT_EQ(qvxTest::occurrences(page, "byte size"), c.said ? 1u : 0u) << page;
        if (c.said) {
            EXPECT_EQ(levelOf(page, c.said), c.level) << page;
        }
    }
}
