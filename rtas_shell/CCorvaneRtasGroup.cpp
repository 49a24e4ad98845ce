/*
 * Creates the group object for the host and fills it in three stages. The constructor builds the
 * paths, loads the effect library and publishes names and ids; initialize registers the custom
 * view class; createEffectTypes adds a mono and a stereo type. Both types carry the same process
 * factory, and the processes it makes get their effects from the library loaded here.
 */
#include "rtas_shell/CCorvaneRtasGroup.h"

#include <new>

#include "rtas_shell/CCorvaneRtasProcess.h"
#include "rtas_shell/CTemplateCustomUI.h"
#include "rtas_shell/CorvaneRtasShell.h"

CEffectGroup* qvxRtasCreateGroup() { return CCorvaneRtasGroup::create(); }

CCorvaneRtasGroup* CCorvaneRtasGroup::create()
{
    try {
        return new CCorvaneRtasGroup;
    } catch (...) {
        return nullptr;
    }
}

CCorvaneRtasGroup::CCorvaneRtasGroup()
{
    // Must come first: fn_openBuddy opens the library at the path fn_libraryPath() gives.
    fn_buildFilePaths();
    // A null result does not stop construction; processes made later then have no effect and pass
    // audio through.
    m_pBuddy = fn_openBuddy();
    const std::string manufacturer = fn_getIniString("DefineManufacturerNames");
    DefineManufacturerNamesAndID(manufacturer.c_str(), OSType(fn_getIniInt("DefineManufacturerID")));
    // Names 0 first; the three lines are looked up in this order.
    const std::string n0 = fn_getIniString("DefinePlugInNames0");
    const std::string n1 = fn_getIniString("DefinePlugInNames1");
    const std::string n2 = fn_getIniString("DefinePlugInNames2");
    // An empty setting still keeps its line feed, so the other names stay on their own lines.
    const std::string names = n0 + "\n" + n1 + "\n" + n2;
    DefinePlugInNamesAndVersion(names.c_str(), fn_getIniInt("DefinePlugInVersion"));
    AddGestalt(14);
}

CCorvaneRtasGroup::~CCorvaneRtasGroup()
{
    fn_closeBuddy(m_pBuddy);
    m_pBuddy = nullptr;
}

void CCorvaneRtasGroup::initialize()
{
    CEffectGroup::initialize();
    // The name has to match the one in the description string that CreateCPlugInView passes, which
    // also expects this exact class back.
    qvxRtasRegisterViewClass("NoUIView", &CCorvaneRtasView::create);
}

void CCorvaneRtasGroup::createEffectTypes()
{
    const std::string t0 = fn_getIniString("DefineTypeNames0");
    const std::string t1 = fn_getIniString("DefineTypeNames1");
    const std::string typeNames = t0 + "\n" + t1;
    const int32_t offset = fn_getIniInt("iTypeIDOffset");
    const int32_t product = fn_getIniInt("iProductID");
    const int32_t category = fn_getIniInt("iPluginCategory");
    struct TypeRow {
        OSType base;
        int32_t input, output, third;
    };
    // A negative offset works as well: -1 becomes 0xFFFFFFFF, and the sum wraps to one below the
    // base.
    for (const TypeRow& row : {TypeRow{MONO_TYPE, 0, 0, 0}, TypeRow{STEREO_TYPE, 1, 1, 0}}) {
        // The ids are added as 32-bit numbers.
        auto* type = new CEffectTypeRTAS(OSType(row.base + uint32_t(offset)), OSType(product), category);
        type->DefineTypeNames(typeNames.c_str());
        type->DefineGeneralProperty(6);
        type->AddGestalt(8);
        type->AddGestalt(48);
        type->AddGestalt(30);
        type->DefineStemFormats(row.input, row.output, row.third);
        type->CreateProcessProc(&CCorvaneRtasProcessRTAS::create, 0);
        type->DefinePageTableName("MonoPageTables");
        AddEffectType(type);
    }
}
