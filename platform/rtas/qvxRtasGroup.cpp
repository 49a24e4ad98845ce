/*
 * Holds what a plug-in declares about itself and turns an effect type into running processes. The
 * group owns the types added to it, and each of them points back to its group; NewProcess calls
 * the stored factory and prepares the result. Null names are stored as empty strings.
 */
#include "platform/rtas/qvxRtasGroup.h"

#include "platform/rtas/qvxRtasProcess.h"

CEffectTypeRTAS::CEffectTypeRTAS(OSType typeID, OSType productID, int32_t category)
    : m_typeID(typeID), m_productID(productID), m_category(category)
{
}

void CEffectTypeRTAS::DefineTypeNames(const char* names) { m_typeNames = names ? names : ""; }

void CEffectTypeRTAS::DefineStemFormats(int32_t input, int32_t output, int32_t third)
{
    m_inputFormat = input;
    m_outputFormat = output;
    m_thirdFormat = third;
}

void CEffectTypeRTAS::CreateProcessProc(qvxRtasProcessFactory factory, int32_t second)
{
    m_factory = factory;
    m_factoryArgument = second;
}

void CEffectTypeRTAS::DefinePageTableName(const char* name) { m_pageTableName = name ? name : ""; }

CEffectProcessRTAS* CEffectTypeRTAS::NewProcess(int32_t sampleRate)
{
    if (!m_factory)
        return nullptr;
    CEffectProcess* made = m_factory();
    auto* process = dynamic_cast<CEffectProcessRTAS*>(made);
    // A null from the factory and an object of another class both end here; deleting null does
    // nothing.
    if (!process) {
        delete made;
        return nullptr;
    }
    // Type, channels and rate come before EffectInit, so they are in place when it builds the
    // controls.
    process->setEffectType(this);
    process->SetNumChannels(channels());
    process->SetSampleRate(sampleRate);
    process->EffectInit();
    return process;
}

CEffectGroup::~CEffectGroup()
{
    for (CEffectTypeRTAS* t : m_types)
        delete t;
}

void CEffectGroup::DefineManufacturerNamesAndID(const char* names, OSType id)
{
    m_manufacturerNames = names ? names : "";
    m_manufacturerID = id;
}

void CEffectGroup::DefinePlugInNamesAndVersion(const char* names, int32_t version)
{
    m_plugInNames = names ? names : "";
    m_version = version;
}

void CEffectGroup::AddEffectType(CEffectTypeRTAS* type)
{
    if (!type)
        return;
    type->setGroup(this);
    m_types.push_back(type);
}
