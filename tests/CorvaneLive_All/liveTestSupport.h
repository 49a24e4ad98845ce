// What the tests of CorvaneLive's services share: a host of their own with a
// 32-bit and a 64-bit engine holding test_stereo at gain 0.5, PortAudio
// device tables and a PortMidi source made up in memory, and a preference
// store in a folder of the test's own.
#pragma once

#include <portaudio.h>
#include <portmidi.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "CorvaneLive_All/qvxPaDeviceTable.h"
#include "CorvaneLive_All/qvxPmSource.h"
#include "base/preferences/qvxPref.h"
#include "tests/engine/core/qvxEngineTestSupport.h"
#include "tests/support/qvxTestModules.h"

namespace qvxLiveTest {

using qvxEngineTest::TestEngine;

// Both engines, each with one test_stereo at gain 0.5; float current.
class LiveHost : public qvxEngineTest::TestWrapper {
public:
    LiveHost()
    {
        qvxEngineTest::dataFolder();
        floatEngine = new TestEngine<float, 0>(this);
        doubleEngine = new TestEngine<double, 1>(this);
        setFloatEngine(0, floatEngine);
        setDoubleEngine(0, doubleEngine);
        addStereo(*floatEngine);
        addStereo(*doubleEngine);
        selectEngine(0, 0);
    }
    template <typename T, int Q>
    static void addStereo(TestEngine<T, Q>& engine)
    {
        qvxTestModules::registerTestModules(engine.getModuleCores());
        engine.insertModuleLast(engine.findModuleCore("test_stereo"));
        engine.getChain().at(0)->setParameterFloat(qvxTestModules::PARAM_GAIN, 0.5f);
    }
    // Process calls of the current engine's module.
    int processCalls()
    {
        if (getCurrentEngine() == floatEngine)
            return qvxTestModules::asTestModule<float, 0>(floatEngine->getChain().at(0))->processCalls.load();
        return qvxTestModules::asTestModule<double, 1>(doubleEngine->getChain().at(0))->processCalls.load();
    }

    TestEngine<float, 0>* floatEngine;    // owned by the wrapper
    TestEngine<double, 1>* doubleEngine;  // owned by the wrapper
};

// PortAudio as a table of made-up host APIs and devices. Nothing of the
// library is initialised through it.
class FakeDeviceTable : public qvxPaDeviceTable {
public:
    // A host API of the type, listing the devices added after it.
    void addHostApi(PaHostApiTypeId type, const char* name)
    {
        PaHostApiInfo info{};
        info.structVersion = 1;
        info.type = type;
        info.name = name;
        info.defaultInputDevice = paNoDevice;
        info.defaultOutputDevice = paNoDevice;
        apis.push_back(info);
    }
    void addDevice(const std::string& name, double rate = 48000.0)
    {
        names.push_back(std::make_unique<std::string>(name));
        PaDeviceInfo info{};
        info.structVersion = 2;
        info.name = names.back()->c_str();
        info.hostApi = PaHostApiIndex(apis.size() - 1);
        info.maxInputChannels = 2;
        info.maxOutputChannels = 2;
        info.defaultLowInputLatency = info.defaultLowOutputLatency = 0.005;
        info.defaultHighInputLatency = info.defaultHighOutputLatency = 0.05;
        info.defaultSampleRate = rate;
        devices.push_back(info);
        apis.back().deviceCount++;
    }

    PaError initialize() override
    {
        ++initializeCalls;
        return initializeAnswer;
    }
    PaError terminate() override
    {
        ++terminateCalls;
        return paNoError;
    }
    std::string versionText() override { return version_text; }
    int version() override { return 1246720; }
    PaHostApiIndex hostApiCount() override { return PaHostApiIndex(apis.size()); }
    const PaHostApiInfo* hostApiInfo(PaHostApiIndex i) override
    {
        return i >= 0 && size_t(i) < apis.size() ? &apis[size_t(i)] : nullptr;
    }
    PaHostApiIndex hostApiTypeIdToHostApiIndex(PaHostApiTypeId type) override
    {
        for (size_t i = 0; i < apis.size(); ++i)
            if (apis[i].type == type)
                return PaHostApiIndex(i);
        return paHostApiNotFound;
    }
    PaDeviceIndex deviceCount() override { return PaDeviceIndex(devices.size()); }
    const PaDeviceInfo* deviceInfo(PaDeviceIndex i) override
    {
        return i >= 0 && size_t(i) < devices.size() ? &devices[size_t(i)] : nullptr;
    }
    double streamCpuLoad(PaStream*) override { return cpuLoad; }

    std::string version_text = "PortAudio V19-fake";
    std::vector<PaHostApiInfo> apis;
    std::vector<PaDeviceInfo> devices;
    std::vector<std::unique_ptr<std::string>> names;
    PaError initializeAnswer = paNoError;
    int initializeCalls = 0;
    int terminateCalls = 0;
    double cpuLoad = 0.1;   // 0 to 1
};

// PortMidi as made-up devices and a queue of waiting events. readErrorAfter
// events into a drain, poll reports an error instead of data.
class FakeMidiSource : public qvxPmSource {
public:
    void addDevice(const std::string& name, bool input)
    {
        names.push_back(std::make_unique<std::string>(name));
        PmDeviceInfo info{};
        info.structVersion = 1;
        info.interf = "FAKE";
        info.name = names.back()->c_str();
        info.input = input ? 1 : 0;
        info.output = input ? 0 : 1;
        devices.push_back(info);
    }
    PmError initialize() override { return pmNoError; }
    PmError terminate() override
    {
        ++terminateCalls;
        return pmNoError;
    }
    int countDevices() override { return int(devices.size()); }
    const PmDeviceInfo* deviceInfo(PmDeviceID id) override
    {
        return id >= 0 && size_t(id) < devices.size() ? &devices[size_t(id)] : nullptr;
    }
    PmDeviceID defaultInputDeviceID() override
    {
        for (size_t i = 0; i < devices.size(); ++i)
            if (devices[i].input)
                return PmDeviceID(i);
        return pmNoDevice;
    }
    void startTime() override { ++timeStarts; }
    PmError openInput(PortMidiStream** stream, PmDeviceID id, int32_t bufferSize) override
    {
        opened.push_back(id);
        openedBuffer = bufferSize;
        if (!deviceInfo(id) || !devices[size_t(id)].input)
            return pmInvalidDeviceId;
        *stream = this;
        return pmNoError;
    }
    PmError poll(PortMidiStream*) override
    {
        if (errorAfter == 0)
            return pmHostError;
        return waiting.empty() ? pmNoData : pmGotData;
    }
    int read(PortMidiStream*, PmEvent* buffer, int32_t length) override
    {
        if (waiting.empty() || length < 1)
            return 0;
        buffer[0] = waiting.front();
        waiting.pop_front();
        if (errorAfter > 0)
            --errorAfter;
        return 1;
    }
    PmError close(PortMidiStream*) override
    {
        ++closes;
        return pmNoError;
    }
    void send(int status, int data1, int data2, PmTimestamp time = 0)
    {
        waiting.push_back(PmEvent{Pm_Message(status, data1, data2), time});
    }

    std::vector<PmDeviceInfo> devices;
    std::vector<std::unique_ptr<std::string>> names;
    std::deque<PmEvent> waiting;
    int errorAfter = -1;   // events a drain reads before poll fails; -1 never
    std::vector<PmDeviceID> opened;
    int32_t openedBuffer = 0;
    int timeStarts = 0;
    int closes = 0;
    int terminateCalls = 0;
};

}  // namespace qvxLiveTest
