// The four Tolvik records: sizes and offsets are a file format, the defaults
// writers give exactly the tables' words and write nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "CorvaneTrion/modules/parts/tolvikFernholdPreset.h"
#include "CorvaneTrion/modules/parts/tolvikHexanPreset.h"
#include "CorvaneTrion/modules/parts/tolvikJorxPreset.h"
#include "CorvaneTrion/modules/parts/tolvikRostanPreset.h"
#include "tests/CorvaneTrion/modules/preamps/tolvikRecordImages.h"

using qvxModuleHarness::firstDifference;
using qvxModuleHarness::Image;

namespace {

// Runs a defaults writer over a record whose bytes are `start`.
template <typename R>
std::vector<uint8_t> written(void (*writeDefaults)(R&), const std::vector<uint8_t>& start)
{
    auto record = std::make_unique<R>();
    std::memcpy(static_cast<void*>(record.get()), start.data(), sizeof(R));
    writeDefaults(*record);
    const auto* p = reinterpret_cast<const uint8_t*>(record.get());
    return std::vector<uint8_t>(p, p + sizeof(R));
}

struct RecordCase {
    const char* name;
    size_t size;
    std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)> write;
    std::function<Image(Image)> image;
};

std::vector<RecordCase> cases()
{
    return {
        {"Hexan", 2704, [](const auto& s) { return written(&tolvikHexanWriteDefaults, s); }, &tolvikImages::hexan},
        {"Fernhold", 2696, [](const auto& s) { return written(&tolvikFernholdWriteDefaults, s); },
         &tolvikImages::fernhold},
        {"Rostan", 2300, [](const auto& s) { return written(&tolvikRostanWriteDefaults, s); }, &tolvikImages::rostan},
        {"Jorx", 2720, [](const auto& s) { return written(&tolvikJorxWriteDefaults, s); }, &tolvikImages::jorx},
    };
}

}  // namespace

TEST(TolvikPresets, DefaultsAreTheTablesWordsOverAZeroedRecord)
{
    for (const RecordCase& c : cases()) {
        const Image golden = c.image(Image(c.size));
        EXPECT_EQ(firstDifference(c.write(Image(c.size).bytes), golden.bytes), -1) << c.name;
    }
    // A few words straight from the tables, as a reader of the file sees them.
    const Image hexan = tolvikImages::hexan(Image(2704));
    EXPECT_EQ(hexan.intAt(2008), 11);
    EXPECT_EQ(hexan.floatAt(2332), 1.0f);
    EXPECT_EQ(hexan.floatAt(364 + 92), 23.0f);
    EXPECT_EQ(tolvikImages::fernhold(Image(2696)).intAt(2492), 2006);
    EXPECT_EQ(tolvikImages::jorx(Image(2720)).intAt(2188), -1);
    EXPECT_EQ(tolvikImages::jorx(Image(2720)).floatAt(2204), 0.5f);
}

TEST(TolvikPresets, DefaultsKeepEveryByteTheyDoNotName)
{
    for (const RecordCase& c : cases()) {
        const Image filled(c.size, 0xA5);
        const std::vector<uint8_t> out = c.write(filled.bytes);
        EXPECT_EQ(firstDifference(out, c.image(filled).bytes), -1) << c.name;
    }
    // The tails that belong to other modules survive in particular.
    const std::vector<uint8_t> hexan = written(&tolvikHexanWriteDefaults, Image(2704, 0xA5).bytes);
    for (size_t at : {size_t(1992 + 12), size_t(2244 + 24), size_t(2244 + 75), size_t(2576), size_t(2703)})
        EXPECT_EQ(hexan[at], 0xA5) << at;
    // The Rostan name field is zeros behind its name; the Fernhold name keeps
    // what lay behind its terminator.
    const std::vector<uint8_t> rostan = written(&tolvikRostanWriteDefaults, Image(2300, 0xA5).bytes);
    EXPECT_STREQ(reinterpret_cast<const char*>(&rostan[1592]), "Amps/Rostan spring.ewav");
    for (size_t at = 1592 + 23; at < 1848; ++at)
        ASSERT_EQ(rostan[at], 0) << at;
    const std::vector<uint8_t> fernhold = written(&tolvikFernholdWriteDefaults, Image(2696, 0xA5).bytes);
    EXPECT_EQ(fernhold[2232 + 18], 0);
    EXPECT_EQ(fernhold[2232 + 19], 0xA5);
}
