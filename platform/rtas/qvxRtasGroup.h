// The module-wide side of the stand-in: the group a plug-in derives from,
// its effect types, and the entry a driver calls. A driver reaches these
// objects across a library boundary only through virtual operations and
// inline accessors, so it never binds to a second copy of this code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtas/qvxRtasHost.h"
#include "platform/rtas/qvxRtasTypes.h"

class CEffectProcess;
class CEffectProcessRTAS;
class CEffectGroup;

// A plug-in's process factory, as an effect type carries it.
using qvxRtasProcessFactory = CEffectProcess* (*)();

class CEffectTypeRTAS {
public:
    CEffectTypeRTAS(OSType typeID, OSType productID, int32_t category);
    virtual ~CEffectTypeRTAS() = default;
    CEffectTypeRTAS(const CEffectTypeRTAS&) = delete;
    CEffectTypeRTAS& operator=(const CEffectTypeRTAS&) = delete;

    // ------------------------------------------------ what the plug-in defines
    void DefineTypeNames(const char* names);
    void DefineGeneralProperty(int32_t value) { m_generalProperty = value; }
    void AddGestalt(int32_t selector) { m_gestalts.push_back(selector); }
    // Stem formats: 0 mono, 1 stereo; the third value is passed on as given.
    void DefineStemFormats(int32_t input, int32_t output, int32_t third);
    void CreateProcessProc(qvxRtasProcessFactory factory, int32_t second);
    void DefinePageTableName(const char* name);

    // ------------------------------------------------ what a driver asks
    // A new process of this type: made by the factory, given its type,
    // channels and rate, and its controls built (EffectInit). Null when the
    // factory answers none. The caller deletes it.
    virtual CEffectProcessRTAS* NewProcess(int32_t sampleRate);
    OSType typeID() const { return m_typeID; }
    OSType productID() const { return m_productID; }
    int32_t category() const { return m_category; }
    const std::string& typeNames() const { return m_typeNames; }
    int32_t generalProperty() const { return m_generalProperty; }
    const std::vector<int32_t>& gestalts() const { return m_gestalts; }
    int32_t inputFormat() const { return m_inputFormat; }
    int32_t outputFormat() const { return m_outputFormat; }
    int32_t thirdFormat() const { return m_thirdFormat; }
    // Channels of a process: 1 for the mono stem format, 2 for stereo.
    int32_t channels() const { return m_outputFormat == 1 ? 2 : 1; }
    const std::string& pageTableName() const { return m_pageTableName; }
    CEffectGroup* group() const { return m_pGroup; }
    void setGroup(CEffectGroup* group) { m_pGroup = group; }

private:
    OSType m_typeID;                              // 'tkRT' + offset ...
    OSType m_productID;
    int32_t m_category;
    std::string m_typeNames;                      // lines joined by '\n'
    int32_t m_generalProperty = 0;
    std::vector<int32_t> m_gestalts;              // declared type selectors, in order
    int32_t m_inputFormat = 0;
    int32_t m_outputFormat = 0;
    int32_t m_thirdFormat = 0;
    qvxRtasProcessFactory m_factory = nullptr;    // null until the plug-in sets it
    int32_t m_factoryArgument = 0;
    std::string m_pageTableName;
    CEffectGroup* m_pGroup = nullptr;             // the group that owns this type
};

class CEffectGroup {
public:
    CEffectGroup() = default;
    virtual ~CEffectGroup();
    CEffectGroup(const CEffectGroup&) = delete;
    CEffectGroup& operator=(const CEffectGroup&) = delete;

    // The group's first operation, right after the factory.
    virtual void initialize() {}
    // The hook in which a plug-in defines its effect types.
    virtual void createEffectTypes() {}
    // The group's own idle step (processes call it from their idle).
    virtual void DoIdle() { ++m_idleSteps; }

    // ------------------------------------------------ what the plug-in defines
    void DefineManufacturerNamesAndID(const char* names, OSType id);
    void DefinePlugInNamesAndVersion(const char* names, int32_t version);
    void AddGestalt(int32_t selector) { m_gestalts.push_back(selector); }
    // Takes ownership.
    void AddEffectType(CEffectTypeRTAS* type);

    // ------------------------------------------------ what a driver asks
    const std::string& manufacturerNames() const { return m_manufacturerNames; }
    OSType manufacturerID() const { return m_manufacturerID; }
    const std::string& plugInNames() const { return m_plugInNames; }
    int32_t version() const { return m_version; }
    const std::vector<int32_t>& gestalts() const { return m_gestalts; }
    int32_t numEffectTypes() const { return int32_t(m_types.size()); }
    CEffectTypeRTAS* effectType(int32_t i) const
    {
        return i >= 0 && i < numEffectTypes() ? m_types[size_t(i)] : nullptr;
    }
    int32_t idleSteps() const { return m_idleSteps; }

private:
    std::string m_manufacturerNames;
    OSType m_manufacturerID = 0;
    std::string m_plugInNames;                   // lines joined by '\n'
    int32_t m_version = 0;
    std::vector<int32_t> m_gestalts;             // selectors answered with 1
    std::vector<CEffectTypeRTAS*> m_types;       // owned, in the order added
    int32_t m_idleSteps = 0;
};

// Defined by the plug-in: its group, or null. The entry calls it once.
CEffectGroup* qvxRtasCreateGroup();

// The library's entry, the one symbol a plug-in module exports: keeps the
// host's hooks, makes the group, runs its first operation and its type
// definitions, and answers it (null when the plug-in made none; the caller
// owns it and deletes it before unloading the module).
extern "C" CEffectGroup* NewPlugIn(const qvxRtasHostHooks* host);
