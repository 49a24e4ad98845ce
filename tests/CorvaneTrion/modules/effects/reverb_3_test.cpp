// The convolution reverb: its record, the mix knob, the shipped default
// impulse and a sox-written one by full path, names that try to leave the
// reverb folder, files that can't be read, and refused names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "CorvaneTrion/modules/effects/reverb_3.h"
#include "tests/support/qvxBothEngines.h"
#include "tests/support/qvxPowerAmpBench.h"
#include "tests/support/qvxTestSupport.h"

using namespace qvxModuleHarness;
using namespace reverb_3Ids;
using qvxPowerAmpBench::pluck;

namespace {

// Unlike a test that sets its own rate, this fixture leaves the bench at the rate it starts with
// and asks internalRate() where the signal depends on it. reverb() exposes the convolver pointer
// and the stored state.
template <typename E>
class Reverb3 : public ::testing::Test {
protected:
    using T = typename E::Sample;
    static constexpr int Q = E::kQ;
    using Module = reverb_3<T, Q>;
    Bench<T, Q> bench;
    typename Bench<T, Q>::Owned module = bench.create("reverb_3");

    Module& reverb() { return *dynamic_cast<Module*>(module.get()); }
    // Recording starts first so that messages from this load are captured. The relative flag goes
    // off before the name is set, so the name is taken as a full path.
    void loadExternal(const std::string& path)
    {
        Messages::record();
        this->bench.setBool(*module, kRelative, false);
        module->setParameterText(kImpulse, path);
    }
    // Joins the messages into one string, so that a comparison with "" prints their text when it
    // fails.
    std::string messages() const
    {
        std::string all;
        for (const std::string& t : Messages::texts())
            all += t + "\n";
        return all;
    }
};
TYPED_TEST_SUITE(Reverb3, Engines);

Image defaults()
{
    // The name has the first 256 bytes, two integers follow at 256 and 260, and the mix is at 264.
    // The bytes from 268 to 400 hold no setting.
    Image image(400);
    image.putText(0, "Default.ewav");
    // The mix word is a tenth of the knob, so 1.0 is the default 10 percent.
    image.putInt(256, 2006).putInt(260, 2006).putFloat(264, 1.0f);
    return image;
}

// Energy of the difference between the output and 0.9 x the input: the
// reverb's share at the default mix.
double wetEnergy(const std::vector<double>& x, const std::vector<double>& y)
{
    // With a silent convolver the output would be 0.9 times the input and the sum about 0, so a
    // clear positive value proves that the impulse is heard.
    double e = 0;
    for (size_t n = 0; n < x.size(); ++n)
        e += (y[n] - 0.9 * x[n]) * (y[n] - 0.9 * x[n]);
    return e;
}

}  // namespace

TYPED_TEST(Reverb3, RecordDefaultsRoundTripAndReset)
{
    ASSERT_TRUE(this->module);
    EXPECT_EQ(this->module->getStateSize(), 400);
    EXPECT_EQ(this->module->getCategory(), 3);
    const std::vector<uint8_t> record = this->bench.record(*this->module);
    EXPECT_EQ(firstDifference(record, defaults().bytes), -1);
    // The same three words spelled out byte by byte, low byte first: 2006 is 0x07d6 and 1.0f is
    // 0x3f800000. This pins the layout without relying on Image.
    const uint8_t golden[12] = {0xd6, 0x07, 0, 0, 0xd6, 0x07, 0, 0, 0, 0, 0x80, 0x3f};
    EXPECT_TRUE(std::equal(golden, golden + 12, record.begin() + 256));
    EXPECT_TRUE(this->bench.getBool(*this->module, kRelative));
    EXPECT_EQ(this->bench.getFloat(*this->module, kReverbAmount), 10.0f);

    Image program(400);
    // Patterned bytes fill the name's unused tail and the reserved area, both of which must come
    // back unchanged.
    for (size_t at = 0; at < 400; ++at)
        program.bytes[at] = uint8_t(at * 3 + 1);
    program.putText(0, "Amps/Fernhold.ewav").putInt(256, 2006).putInt(260, 0).putFloat(264, 3.0f);
    ASSERT_EQ(this->bench.load(*this->module, program.bytes), 1);
    this->bench.prepare(*this->module);
    // Read after the prepare, so whatever happens to the impulse file there may not alter the
    // record.
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), program.bytes), -1);

    this->module->resetPreset();
    Image expected = defaults();
    // A reset restores the name, the two integers and the mix, and leaves the bytes from 268 on as
    // loaded.
    std::copy(program.bytes.begin() + 268, program.bytes.end(), expected.bytes.begin() + 268);
    EXPECT_EQ(firstDifference(this->bench.record(*this->module), expected.bytes), -1);

    // The double engine must return the same bytes for the same program.
    Bench<double, 1> doubles;
    auto d = doubles.create("reverb_3");
    ASSERT_EQ(doubles.load(*d, program.bytes), 1);
    doubles.prepare(*d);
    EXPECT_EQ(doubles.record(*d), program.bytes);
}

TYPED_TEST(Reverb3, MixKnobStoresATenthAndSanitisesForTheConvolver)
{
    EXPECT_TRUE(this->bench.setFloat(*this->module, kReverbAmount, 50)); // before a prepare: the record only
    // Knob 50 is stored as 5.0, and with no prepare yet there is no convolver to pass it to.
    EXPECT_EQ(this->reverb().state().impulse.mix, 5.0f);
    EXPECT_EQ(this->reverb().m_pConvolver, nullptr);
    this->bench.setFloat(*this->module, kReverbAmount, std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(this->reverb().state().impulse.mix));
    // The stored NaN is read as 0.5 and scaled by ten for the knob.
    EXPECT_EQ(this->bench.getFloat(*this->module, kReverbAmount), 5.0f);
    EXPECT_TRUE(this->bench.setBool(*this->module, kRelative, false));
    EXPECT_EQ(this->reverb().state().impulse.relativePath, 0);
    // the impulse's name is text, not a float
    for (int32_t id : {0, kImpulse, kImpulse + 1, kReverbAmount + 1, 999}) {
        // The flag goes in as true, so only a refusal by getFloat can make it false.
        bool answered = true;
        EXPECT_FALSE(this->bench.setFloat(*this->module, id, 1.0f));
        this->bench.getFloat(*this->module, id, &answered);
        EXPECT_FALSE(answered);
    }
}

// The shipped impulse loads; an unprepare lets go of the convolver and the
// next prepare makes it again. The output is the linear mix, so with the wet
// amount at 0 it is the input itself.
TYPED_TEST(Reverb3, TheDefaultImpulseLoadsAndAnUnprepareLetsGoOfTheConvolver)
{
    // Recording has to start before the prepare, since that is where the impulse gets loaded.
    Messages::record();
    this->bench.prepare(*this->module);
    EXPECT_EQ(this->messages(), "");
    ASSERT_NE(this->reverb().m_pConvolver, nullptr);
    EXPECT_EQ(this->reverb().m_convolverOrder, 9);
    this->module->unprepare();
    EXPECT_EQ(this->reverb().m_pConvolver, nullptr);
    this->bench.prepare(*this->module);
    ASSERT_NE(this->reverb().m_pConvolver, nullptr);
    // The same order as before the unprepare shows that the convolver was made again for the same
    // impulse.
    EXPECT_EQ(this->reverb().m_convolverOrder, 9);
    EXPECT_EQ(this->messages(), "");

    const std::vector<double> x = pluck(20000, this->bench.internalRate(), 0.5);
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    EXPECT_TRUE(allFinite(y));
    EXPECT_GT(wetEnergy(x, y), 1e-4);

    std::vector<double> first;
    for (int32_t block : {1, 7, 256, 4096}) {
        // A used module would still hold the last render's tail, so each block size gets its own.
        auto fresh = this->bench.create("reverb_3");
        this->bench.prepare(*fresh);
        std::vector<double> z = this->bench.render(*fresh, x, block);
        if (first.empty())
            first = z;
        double err = 0;
        for (size_t n = 0; n < z.size(); ++n)
            err = std::max(err, std::fabs(z[n] - first[n]));
        // The block sizes need only agree within 1e-5 here, not bit for bit.
        EXPECT_LT(err, 1e-5) << "block " << block;
    }

    // the amount moves to 0 over the block that follows; from then on only the input passes
    this->bench.setFloat(*this->module, kReverbAmount, 0);
    this->bench.render(*this->module, std::vector<double>(256, 0.0), 256);
    // The expected output is the input in the engine's own precision, since the last comparison is
    // exact.
    std::vector<double> rounded = x;
    for (double& v : rounded)
        v = double(typename TestFixture::T(v));
    EXPECT_EQ(this->bench.render(*this->module, x, 256), rounded);
}

TYPED_TEST(Reverb3, ASoxImpulseLoadsByItsFullPath)
{
    qvxTest::TempDir dir;
    const std::string path = dir.path() + "/room.wav";
    // sox makes 0.3 s of stereo pink noise, faded out over 0.29 s and lowered by 12 dB: a decaying
    // noise much like a small room. The quotes keep the path one shell argument.
    const std::string make = "sox -n -r 44100 -c 2 -e floating-point -b 32 '" + path + "' synth 0.3 pinknoise fade 0 0.3 0.29 gain -12";
    // A nonzero status, as from a machine without sox, skips the test and doesn't fail it.
    if (std::system(make.c_str()) != 0)
        GTEST_SKIP() << "sox is not available";
    // Prepared before the name is set, so that the change of name has to load the file on a
    // running module.
    this->bench.prepare(*this->module);
    this->loadExternal(path);
    EXPECT_EQ(this->messages(), "");
    EXPECT_EQ(this->reverb().state().impulse.relativePath, 0);
    std::string stored;
    this->module->getParameterText(kImpulse, &stored);
    // The full path must come back as text just as it was given.
    EXPECT_EQ(stored, path);
    const std::vector<double> x = pluck(20000, this->bench.internalRate(), 0.5);
    const std::vector<double> y = this->bench.render(*this->module, x, 256);
    EXPECT_TRUE(allFinite(y));
    EXPECT_GT(wetEnergy(x, y), 1e-4);
}

TYPED_TEST(Reverb3, UnreadableFilesFailWithTheirPathAndKeepTheSettings)
{
    qvxTest::TempDir dir;
    // Opening a pipe for reading normally blocks until someone writes, so a loader that simply
    // opened it would hang the test.
    const std::string fifo = dir.path() + "/pipe.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    this->bench.prepare(*this->module);
    // Three ways to fail: a pipe nobody writes to, a missing file, and a device that can be read
    // without end.
    for (const std::string& path : {fifo, dir.path() + "/missing.wav", std::string("/dev/zero")}) {
        this->loadExternal(path);
        ASSERT_FALSE(Messages::texts().empty()) << path;
        EXPECT_EQ(Messages::texts().back(), "Could not load file " + path);
        // A failed load keeps the requested path in the record, so the user's setting isn't lost.
        EXPECT_STREQ(this->reverb().state().impulse.impulseFile, path.c_str());
    }
    std::vector<double> x = pluck(3000, 44100, 0.5);
    // After the failed loads the module must still be able to render.
    EXPECT_TRUE(allFinite(this->bench.render(*this->module, x, 256)));

    // names that reach out of the reverb folder are read inside it
    for (const char* name : {"..\\..\\x.ewav", "C:\\impulses\\x.ewav"}) {
        Messages::record();
        // The relative flag is on for the name that starts with a dot and off for the drive path,
        // so both ways of resolving a name are tried.
        this->bench.setBool(*this->module, kRelative, std::string(name)[0] == '.');
        this->module->setParameterText(kImpulse, name);
        ASSERT_FALSE(Messages::texts().empty()) << name;
        // The message carries the path that was tried, which shows where the name was resolved.
        EXPECT_NE(Messages::texts().back().find("/reverbs/"), std::string::npos) << Messages::texts().back();
    }

    // a name that doesn't fit the record is refused and the old one kept
    this->bench.setBool(*this->module, kRelative, true);
    this->module->setParameterText(kImpulse, "Default.ewav");
    // 256 characters and the terminator need 257 bytes, one more than the field has.
    this->module->setParameterText(kImpulse, std::string(256, 'a'));
    EXPECT_STREQ(this->reverb().state().impulse.impulseFile, "Default.ewav");
    // The longest name that fits: 255 characters and the terminator fill the 256 bytes.
    this->module->setParameterText(kImpulse, std::string(255, 'b'));
    EXPECT_EQ(std::string(this->reverb().state().impulse.impulseFile), std::string(255, 'b'));
}
