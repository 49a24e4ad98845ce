// The plug-in base as a host meets it: texts cut for the host's buffers on
// character boundaries, requests with nonsense values refused at the door,
// unhandled requests answering 0, effClose deleting the effect, and
// structures that are not ours left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/vst2/qvxVst2Effect.h"
#include "platform/vst2/qvxVst2Loader.h"

namespace {

// Records what reaches the virtual operations.
class ProbeEffect : public qvxVst2Effect {
public:
    // 4 programs and 3 parameters: programs 0 to 3 and parameters 0 to 2 exist, and the tests
    // probe just past those ends. The flag behind deleted must outlive the effect, because the
    // destructor writes to it.
    explicit ProbeEffect(bool* deleted = nullptr) : qvxVst2Effect(nullptr, 4, 3), m_pDeleted(deleted) {}
    ~ProbeEffect() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    void setSampleRate(float rate) override { rates.push_back(rate); }
    void setProgram(int32_t program) override { programs.push_back(program); }
    // Packs index and value into one number, so one list shows both: parameter 1 set to 0.25 is
    // recorded as 10.25.
    void setParameter(int32_t index, float value) override { values.push_back(float(index) * 10 + value); }
    // The text queries overridden here share one string, so a test sets name once and chooses the
    // length limit through the opcode.
    std::string getParameterName(int32_t) override { return name; }
    std::string getEffectName() override { return name; }
    std::string getVendorString() override { return name; }
    std::string getProgramNameIndexed(int32_t, int32_t) override { return name; }
    void setProgramName(const char* text) override { programName = text; }
    int32_t setChunk(void*, int32_t size, bool) override
    {
        chunkSizes.push_back(size);
        return 0;
    }
    void refused(int32_t, const char*) override { ++refusals; }
    bool setProcessPrecision(int32_t precision) override
    {
        // True comes back to the host as 1, which tells a handled request from an unhandled one,
        // answered with 0.
        precisions.push_back(precision);
        return true;
    }

    std::vector<float> rates;
    std::vector<int32_t> precisions;
    std::vector<int32_t> programs;
    std::vector<float> values;
    std::vector<int32_t> chunkSizes;
    std::string name;
    std::string programName;
    int refusals = 0;

private:
    bool* m_pDeleted;
};

// Sends a text request and returns what the buffer holds up to its first zero. The buffer is
// filled with 'X' beforehand, so a request that writes nothing, or a text without its terminator,
// shows up as trailing X's instead of passing for an empty or correct answer. The zero in the last
// byte keeps the returned string inside the buffer even then.
std::string ask(AEffect* e, int32_t opcode, int32_t index = 0)
{
    char buffer[128];
    std::memset(buffer, 'X', sizeof buffer);
    buffer[127] = '\0';
    qvxVst2Dispatch(e, opcode, index, 0, buffer);
    return buffer;
}

}  // namespace

TEST(Vst2Effect, TextsCutToTheHostsBuffersOnCharacterBoundaries)
{
    struct Case {
        std::string text;
        int32_t opcode;
        std::string expected;
    };
    const std::string e = "\xc3\xa9";           // 2 bytes
    const std::string euro = "\xe2\x82\xac";    // 3 bytes
    // The limits are 8 bytes for parameter names, 24 for program names, 32 for the effect name and
    // 64 for the vendor, not counting the terminator. "Sept" with two 2-byte letters is exactly 8
    // and stays whole. "Septi" with two is 9: a cut at 8 would split the second letter, so 7 bytes
    // remain. "Abcdef" with the 3-byte sign is also 9 and loses the whole sign. 23 letters and a
    // 2-byte one make 25, so the last is dropped.
    const Case cases[] = {
        {"Out Vol", effGetParamName, "Out Vol"},
        {"Exactly8", effGetParamName, "Exactly8"},
        {"Nine char", effGetParamName, "Nine cha"},
        {"Sept" + e + e, effGetParamName, "Sept" + e + e},
        {"Septi" + e + e, effGetParamName, "Septi" + e},
        {"Abcdef" + euro, effGetParamName, "Abcdef"},
        {std::string(30, 'p'), effGetProgramNameIndexed, std::string(24, 'p')},
        {std::string(23, 'p') + e, effGetProgramNameIndexed, std::string(23, 'p')},
        {std::string(40, 'n'), effGetEffectName, std::string(32, 'n')},
        {std::string(70, 'v'), effGetVendorString, std::string(64, 'v')},
        {"", effGetParamName, ""},
    };
    ProbeEffect effect;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        effect.name = c.text;
        EXPECT_EQ(ask(effect.getAeffect(), c.opcode), c.expected);
    }
    // No text for a parameter that does not exist, and empty labels.
    effect.name = "Name";
    // Index 3 is the first one past the three parameters. ProbeEffect does not override label or
    // display, so the two lines after it show the base class's answers.
    EXPECT_EQ(ask(effect.getAeffect(), effGetParamName, 3), "");
    EXPECT_EQ(ask(effect.getAeffect(), effGetParamLabel, 0), "");
    EXPECT_EQ(ask(effect.getAeffect(), effGetParamDisplay, 0), "");
}

TEST(Vst2Effect, NonsenseRequestsRefusedAtTheDoor)
{
    ProbeEffect effect;
    AEffect* a = effect.getAeffect();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Seven rates that must be dropped come first, then three that must pass. The upper bound is
    // inclusive: 768000 is accepted and 768000.5, which a float holds exactly, is not. The
    // comparison below also fixes the order of arrival.
    for (float rate : {nan, inf, -inf, 0.0f, -44100.0f, 768000.5f, 1e30f, 44100.0f, 768000.0f, 1.0f})
        qvxVst2Dispatch(a, effSetSampleRate, 0, 0, nullptr, rate);
    EXPECT_EQ(effect.rates, (std::vector<float>{44100.0f, 768000.0f, 1.0f}));

    // The low 32 bits of 1 << 32 are zero, so a value narrowed to int32_t before the range check
    // would pass as program 0. The expected list has a single 0, from the genuine request.
    for (intptr_t program : {intptr_t(-1), intptr_t(4), intptr_t(500), intptr_t(1) << 32, intptr_t(0), intptr_t(3)})
        qvxVst2Dispatch(a, effSetProgram, 0, program);
    EXPECT_EQ(effect.programs, (std::vector<int32_t>{0, 3}));

    // Called through the structure's function pointers, as a host does. Of the five calls only the
    // first arrives, as 1 * 10 + 0.25; the others fail on a value that is not finite or an index
    // outside 0 to 2.
    a->setParameter(a, 1, 0.25f);
    a->setParameter(a, 1, nan);
    a->setParameter(a, 1, inf);
    a->setParameter(a, 3, 0.5f);
    a->setParameter(a, -1, 0.5f);
    EXPECT_EQ(effect.values, (std::vector<float>{10.25f}));
    // Reading a parameter that does not exist gives 0.
    EXPECT_EQ(a->getParameter(a, 3), 0.0f);

    char data[8] = {};
    // Only this call has a positive size that fits int32_t and a buffer to go with it. The ones
    // after it fail on a zero, negative or too large size, or on a null pointer; 1 << 40 would
    // become 0 if it were narrowed first.
    qvxVst2Dispatch(a, effSetChunk, 1, 8, data);
    qvxVst2Dispatch(a, effSetChunk, 1, 0, data);
    qvxVst2Dispatch(a, effSetChunk, 1, -8, data);
    qvxVst2Dispatch(a, effSetChunk, 1, intptr_t(1) << 40, data);
    qvxVst2Dispatch(a, effSetChunk, 1, 8, nullptr);
    EXPECT_EQ(effect.chunkSizes, (std::vector<int32_t>{8}));
    // The chunk's address is handed back through the pointer argument, so without one there is
    // nothing to answer.
    EXPECT_EQ(qvxVst2Dispatch(a, effGetChunk, 1, 0, nullptr), 0);

    // A null buffer for a text is no crash.
    for (int32_t opcode : {effGetParamName, effGetProgramName, effGetEffectName, effGetProductString,
                           effGetProgramNameIndexed, effSetProgramName, effCanDo, effEditGetRect})
        EXPECT_EQ(qvxVst2Dispatch(a, opcode, 0, 0, nullptr), 0) << opcode;
    // Refused requests are also reported to the effect through refused(), not just dropped.
    EXPECT_GT(effect.refusals, 0);
}

TEST(Vst2Effect, FixedAnswersUnhandledRequestsAndClose)
{
    bool deleted = false;
    // Made with new because effClose deletes the effect; one on the stack would be destroyed
    // twice. Neither effect nor a may be used after that request, so the outcome is read from the
    // local flag.
    auto* effect = new ProbeEffect(&deleted);
    AEffect* a = effect->getAeffect();
    EXPECT_EQ(a->magic, kVstMagic);
    EXPECT_EQ(a->object, effect);
    EXPECT_EQ(qvxVst2Effect::fromAeffect(a), effect);
    EXPECT_EQ(qvxVst2Dispatch(a, effGetVstVersion), 2400);
    // Parameter 2 is the last of the three, 3 the first that does not exist.
    EXPECT_EQ(qvxVst2Dispatch(a, effCanBeAutomated, 2), 1);
    EXPECT_EQ(qvxVst2Dispatch(a, effCanBeAutomated, 3), 0);
    EXPECT_EQ(qvxVst2Dispatch(a, effEditOpen), 0);
    // None of these numbers is in the request table of the last test.
    for (int32_t opcode : {9, 16, 60, 71, 73, 74, 1000, -1})
        EXPECT_EQ(qvxVst2Dispatch(a, opcode), 0) << opcode;

    // The double entry writes silence unless an effect processes doubles.
    double left[4] = {1, 1, 1, 1}, right[4] = {1, 1, 1, 1};
    // The same buffers serve as input and output, so the ones in them have to be overwritten in
    // place.
    double* io[2] = {left, right};
    a->processDoubleReplacing(a, io, io, 4);
    EXPECT_EQ(left[3] + right[0], 0.0);

    EXPECT_EQ(qvxVst2Dispatch(a, effClose), 1);
    EXPECT_TRUE(deleted);
}

TEST(Vst2Effect, StructuresThatAreNotOursAreLeftAlone)
{
    // Has the right magic but zeros everywhere else, so the magic alone must not make fromAeffect
    // take it for one of ours.
    AEffect foreign{};
    foreign.magic = kVstMagic;
    EXPECT_EQ(qvxVst2Effect::fromAeffect(&foreign), nullptr);
    EXPECT_EQ(qvxVst2Effect::fromAeffect(nullptr), nullptr);
    ProbeEffect effect;
    // The copy keeps the dispatcher and object of a live effect and differs only in its magic. An
    // intact structure answers 2400 here; the 0 shows that the magic is checked before the request
    // is handled.
    AEffect copy = *effect.getAeffect();
    copy.magic = 0;
    // Goes straight through the function pointer, so the check seen at work is the dispatcher's
    // own.
    EXPECT_EQ(copy.dispatcher(&copy, effGetVstVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(copy.dispatcher(nullptr, effClose, 0, 0, nullptr, 0.0f), 0);
}

// The request numbers are the interface's published ones: a host compiled
// elsewhere sends these numbers, never our names. 72 is the host's "stop
// processing" and must not be taken for the precision request, 77.
TEST(Vst2Effect, RequestNumbersAreTheInterfaces)
{
    // One unnamed type for both tables: effect holds the requests a host sends, host those a
    // plug-in sends back. The name is there only for the failure message.
    const struct {
        const char* name;
        int32_t ours;
        int32_t published;
    } effect[] = {
        {"effOpen", effOpen, 0},
        {"effClose", effClose, 1},
        {"effSetProgram", effSetProgram, 2},
        {"effGetProgram", effGetProgram, 3},
        {"effSetProgramName", effSetProgramName, 4},
        {"effGetProgramName", effGetProgramName, 5},
        {"effGetParamLabel", effGetParamLabel, 6},
        {"effGetParamDisplay", effGetParamDisplay, 7},
        {"effGetParamName", effGetParamName, 8},
        {"effSetSampleRate", effSetSampleRate, 10},
        {"effSetBlockSize", effSetBlockSize, 11},
        {"effMainsChanged", effMainsChanged, 12},
        {"effEditGetRect", effEditGetRect, 13},
        {"effEditOpen", effEditOpen, 14},
        {"effEditClose", effEditClose, 15},
        {"effEditIdle", effEditIdle, 19},
        {"effGetChunk", effGetChunk, 23},
        {"effSetChunk", effSetChunk, 24},
        {"effProcessEvents", effProcessEvents, 25},
        {"effCanBeAutomated", effCanBeAutomated, 26},
        {"effGetProgramNameIndexed", effGetProgramNameIndexed, 29},
        {"effGetEffectName", effGetEffectName, 45},
        {"effGetVendorString", effGetVendorString, 47},
        {"effGetProductString", effGetProductString, 48},
        {"effGetVendorVersion", effGetVendorVersion, 49},
        {"effVendorSpecific", effVendorSpecific, 50},
        {"effCanDo", effCanDo, 51},
        {"effGetVstVersion", effGetVstVersion, 58},
        {"effSetProcessPrecision", effSetProcessPrecision, 77},
    }, host[] = {
        {"audioMasterAutomate", audioMasterAutomate, 0},
        {"audioMasterVersion", audioMasterVersion, 1},
        {"audioMasterIdle", audioMasterIdle, 3},
        {"audioMasterWantMidi", audioMasterWantMidi, 6},
        {"audioMasterGetTime", audioMasterGetTime, 7},
        {"audioMasterTempoAt", audioMasterTempoAt, 10},
        {"audioMasterIOChanged", audioMasterIOChanged, 13},
        {"audioMasterNeedIdle", audioMasterNeedIdle, 14},
        {"audioMasterSizeWindow", audioMasterSizeWindow, 15},
        {"audioMasterGetSampleRate", audioMasterGetSampleRate, 16},
        {"audioMasterGetBlockSize", audioMasterGetBlockSize, 17},
        {"audioMasterGetCurrentProcessLevel", audioMasterGetCurrentProcessLevel, 23},
        {"audioMasterGetVendorString", audioMasterGetVendorString, 32},
        {"audioMasterGetProductString", audioMasterGetProductString, 33},
        {"audioMasterGetVendorVersion", audioMasterGetVendorVersion, 34},
        {"audioMasterCanDo", audioMasterCanDo, 37},
        {"audioMasterUpdateDisplay", audioMasterUpdateDisplay, 42},
        {"audioMasterBeginEdit", audioMasterBeginEdit, 43},
        {"audioMasterEndEdit", audioMasterEndEdit, 44},
    };
    for (const auto& r : effect)
        EXPECT_EQ(r.ours, r.published) << r.name;
    for (const auto& r : host)
        EXPECT_EQ(r.ours, r.published) << r.name;

    ProbeEffect probe;
    AEffect* a = probe.getAeffect();
    EXPECT_EQ(qvxVst2Dispatch(a, 72, 0, 1), 0);   // stop processing: not ours to answer
    EXPECT_TRUE(probe.precisions.empty());
    // The answer 1 is ProbeEffect's true; the 1 sent as the value is what precisions records.
    EXPECT_EQ(qvxVst2Dispatch(a, 77, 0, 1), 1);
    EXPECT_EQ(probe.precisions, std::vector<int32_t>{1});
}
