/*
 * Opens the modal page that belongs to a tweak entry and afterwards gets the edited module running
 * with its changed record. A request from a module's panel first has the module fill an entry,
 * then takes the same path as one from the board. Built-in kinds go through a switch that casts
 * the entry's untyped pointers to the page's types; other kinds go to a table of installed
 * runners. Where a record is read at preparation, the module is unprepared and prepared while the
 * engine skips processing. The nesting module lock, the number clean-up and the slider set-up
 * serve the pages.
 */
#include "gui/tweak/qvxTweakSupport.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "base/message/qvxLog.h"
#include "base/message/qvxMessage.h"
#include "dsp/cabinet/cabinetBox.h"
#include "dsp/cabinet/miking.h"
#include "dsp/circuit/qvxcPowerSupply.h"
#include "dsp/circuit/qvxcSignalIO.h"
#include "dsp/circuit/qvxcTonestackParams.h"
#include "dsp/circuit/qvxcTransformer.h"
#include "dsp/filters/qvxcGenfilter.h"
#include "widgets/controls/qvxSlider.h"
#include "gui/tweak/qvxTweakPages.h"

#include <wx/intl.h>

#include <array>
#include <exception>
#include <cmath>

// Tests in an order that lets each case reach its own replacement: 1e-40 is below the smallest
// normal float, about 1.18e-38, and becomes 0, while 0.25 comes back unchanged.
float qvxTweakQuiet(float v)
{
    // Negative zero compares equal to zero too, so it leaves here with its sign.
    if (v == 0.0f)
        return v;
    // NaN compares unequal to zero, so it gets past the first test and is caught here with both
    // infinities.
    if (!std::isfinite(v))
        return 0.5f;
    if (std::fpclassify(v) == FP_SUBNORMAL)
        return 0.0f;
    return v;
}

float qvxTweakChecked(float v)
{
    return qvxCheckedNumber(v);
}

qvxTweakLock::qvxTweakLock(Xi_miscCoreAccess* module) : m_pModule(module) {}

// Defined here because the header only declares qvxModuleLock, and the unique_ptr needs the full
// type to delete it. A lock still held at this point is released with the member.
qvxTweakLock::~qvxTweakLock() = default;

// Counts nested holds and builds the real lock for the outermost one. A page's hold takes the
// depth from 0 to 1 and locks; a slider's store inside it goes to 2 and back to 1 without touching
// the lock; the page's release brings 0 and unlocks. The depth is a plain integer, so one lock
// object must be used from one thread.
void qvxTweakLock::lockLinked()
{
    // Taken again inside a hold (a control's store within a page's), the
    // lock stays the outer hold's.
    if (m_depth++ == 0)
        m_held = std::make_unique<qvxModuleLock>(m_pModule);
}

void qvxTweakLock::unlockLinked()
{
    // An unlock without a matching hold stops at the first test, so the depth cannot fall below
    // zero.
    if (m_depth > 0 && --m_depth == 0)
        m_held.reset();
}

// The maximum comes before the minimum, and both are floats, so the compiler will not notice a
// swap. The slider is a child of parent, which destroys it; callers keep the pointer for use and
// must not delete it.
qvxSlider* qvxTweakSlider(wxWindow* parent, wxWindowID id, const wxSize& size, float curve, int type, float value,
                          const char* label, float maximum, float minimum, const char* format, const char* toolTip)
{
    auto* slider = new qvxSlider(parent, id, wxDefaultPosition, size, wxNO_BORDER, wxDefaultValidator, "control");
    slider->fLog = curve;
    slider->setType(type);
    slider->setBitmapPath("skins");
    slider->setValue(value);
    slider->setVertical(false);
    slider->setLabel(label);
    slider->setMax(maximum);
    slider->setMin(minimum);
    slider->setValuePrintf(format);
    if (toolTip)
        slider->SetToolTip(wxGetTranslation(toolTip));
    return slider;
}

// The skip brackets the whole change, and each step relies on the one before: unprepare may pull
// down what a running block would use, so the skip has to be in force first, and it is lifted once
// prepare has succeeded or failed. Without a module there is nothing to do.
void qvxTweakPrepareAgain(Xi_miscCoreAccess* module)
{
    if (!module)
        return;
    module->doSkipProcessing();
    module->unprepare();
    // An exception leaving this function would pass over dontSkipProcessing below and leave the
    // skip in force, so the failure is reported here instead.
    try {
        module->prepare();
    } catch (const std::exception& e) {
        // Out of memory for the changed record: the module stays unprepared,
        // and so bypassed, and the blocks go on.
        const char* name = module->getModuleName() ? module->getModuleName() : "";
        // name has been replaced by an empty string if the module gave none, since a null pointer
        // for %s is undefined.
        QVX_LOG(QVX_LOG_ERROR, "Module %s could not be prepared again (%s) and stays unprepared", name, e.what());
        qvxMessageNoWaitZone noWait;
        qvxMessage(QVX_MSG_OK | QVX_MSG_ICON_ERROR,
                   "%s could not get the memory it needs.\nIt is bypassed until the rack is prepared again.", name);
    }
    module->dontSkipProcessing();
}

// Kinds without a case, such as the tone stack, the feedback loop and the decibel pages, show the
// entry's own label, read as UTF-8.
wxString qvxTweakCaption(const qvxTweakEntry& entry)
{
    switch (entry.kind) {
    case QVX_TWEAK_IMPULSE_RESPONSE: return "Save as IR...";
    case QVX_TWEAK_FREQUENCY_RESPONSE: return "Frequency response";
    case QVX_TWEAK_THD_ANALYSIS: return "Harmonic Distortion Analysis";
    case QVX_TWEAK_OSCILLOSCOPE: return "Oscilloscope";
    case QVX_TWEAK_TRANSIENT: return "Transient";
    case QVX_TWEAK_CABINET_BOX: return "Cabinet size";
    case QVX_TWEAK_POWER_SUPPLY: return "Power supply";
    case QVX_TWEAK_SIGNAL_IO: return "Input & Output shaping";
    case QVX_TWEAK_OUTPUT_TRANSFORMER: return "Audio transformer";
    case QVX_TWEAK_SPEAKERS: return "Speakers";
    case QVX_TWEAK_MICROPHONE: return "Microphone";
    default: return wxString::FromUTF8(entry.label);
    }
}

namespace {

// A function-local static is built on the first call, so a runner can be installed even during
// another file's static initialisation. Slots start as null, which means no page; kinds 0 to 31
// fit.
std::array<qvxTweakPageRunner, 32>& runners()
{
    static std::array<qvxTweakPageRunner, 32> table{};
    return table;
}

// Kinds whose page edits a record that the module takes up only when it is
// prepared.
bool preparesAgain(int32_t kind)
{
    // The tube stage is listed although its page comes from an installed runner, because the check
    // is made after either route. The genfilter and decibel kinds fall to false: their pages are
    // given the running filters or gains themselves.
    switch (kind) {
    case QVX_TWEAK_CABINET_BOX:
    case QVX_TWEAK_SPEAKERS:
    case QVX_TWEAK_MICROPHONE:
    case QVX_TWEAK_POWER_SUPPLY:
    case QVX_TWEAK_TUBE_STAGE:
    case QVX_TWEAK_TONESTACK:
    case QVX_TWEAK_OUTPUT_TRANSFORMER:
    case QVX_TWEAK_FEEDBACK_LOOP:
    case QVX_TWEAK_SIGNAL_IO: return true;
    default: return false;
    }
}

// Builds the page on the stack, fills it and blocks in ShowModal, so the page lives exactly as
// long as its run. The result of ShowModal is dropped: the opener does not learn whether the page
// ended by its button or its close box.
template <typename Page, typename Fill>
void runPage(wxWindow* parent, Xi_miscCoreAccess* module, const wxString& caption, wxWindowID id, Fill fill)
{
    Page page(parent, id, caption, wxDefaultPosition, wxSize(400, 300), QVX_TWEAK_PAGE_STYLE);
    // The module comes before fill, so a store made from within setStruct already has its lock.
    page.setModule(module);
    fill(page);
    page.ShowModal();
}

}  // namespace

// A later call for the same kind replaces the earlier runner, and a null runner removes it. A kind
// outside the table is ignored. Kinds with a case in qvxOpenTweakPage do not consult the table.
void qvxSetTweakPageRunner(int32_t kind, qvxTweakPageRunner runner)
{
    if (kind >= 0 && kind < int32_t(runners().size()))
        runners()[size_t(kind)] = runner;
}

// The entry's kind alone decides how its untyped pointers are cast, so whoever fills an entry must
// keep kind and pointers in agreement.
bool qvxOpenTweakPage(wxWindow* parent, Xi_miscCoreAccess* module, const qvxTweakEntry& e, const wxString& caption,
                      wxWindowID id)
{
    QVX_SCOPE("qvxOpenTweakPage");
    switch (e.kind) {
    case QVX_TWEAK_GENFILTER_FLOAT:
        runPage<TweakModuleGenfilter>(parent, module, caption, id, [&](TweakModuleGenfilter& p) {
            p.setStruct(static_cast<qvxcGenfilterSettings*>(e.pData),
                        static_cast<qvxcGenfilter<float, 0>*>(e.pComponent), e.count, e.flags);
        });
        break;
    case QVX_TWEAK_GENFILTER_DOUBLE:
        runPage<TweakModuleGenfilter>(parent, module, caption, id, [&](TweakModuleGenfilter& p) {
            p.setStruct(static_cast<qvxcGenfilterSettings*>(e.pData),
                        static_cast<qvxcGenfilter<double, 1>*>(e.pComponent), e.count, e.flags);
        });
        break;
    case QVX_TWEAK_TONESTACK:
        runPage<TweakModuleTonestack>(parent, module, caption, id, [&](TweakModuleTonestack& p) {
            p.setStruct(static_cast<qvxcTonestackParams*>(e.pData));
        });
        break;
    case QVX_TWEAK_FEEDBACK_LOOP:
        runPage<TweakModuleNFB>(parent, module, caption, id,
                                [&](TweakModuleNFB& p) { p.setStruct(static_cast<float*>(e.pData)); });
        break;
    case QVX_TWEAK_DB_FLOAT:
        runPage<TweakModuleDB>(parent, module, caption, id, [&](TweakModuleDB& p) {
            // The order differs from the entry's fields: pData is the level, pComponent the gains
            // and pData2 the inverse gains.
            p.setStruct(static_cast<float*>(e.pData), static_cast<float*>(e.pComponent), static_cast<float*>(e.pData2),
                        e.count);
        });
        break;
    case QVX_TWEAK_DB_DOUBLE:
        runPage<TweakModuleDB>(parent, module, caption, id, [&](TweakModuleDB& p) {
            p.setStruct(static_cast<float*>(e.pData), static_cast<double*>(e.pComponent),
                        static_cast<double*>(e.pData2), e.count);
        });
        break;
    case QVX_TWEAK_CABINET_BOX:
        runPage<TweakModuleCabinetBox>(parent, module, caption, id, [&](TweakModuleCabinetBox& p) {
            p.setStruct(static_cast<cabinetBoxParams*>(e.pData));
        });
        break;
    case QVX_TWEAK_POWER_SUPPLY:
        runPage<TweakModulePowerSupply>(parent, module, caption, id, [&](TweakModulePowerSupply& p) {
            p.setStruct(static_cast<qvxcPowerSupplyParams*>(e.pData));
        });
        break;
    case QVX_TWEAK_SIGNAL_IO:
        runPage<TweakModuleSignalIO>(parent, module, caption, id, [&](TweakModuleSignalIO& p) {
            p.setStruct(static_cast<qvxcSignalIOParams*>(e.pData), static_cast<Xi_qvxcSignalIO*>(e.pComponent));
        });
        break;
    case QVX_TWEAK_OUTPUT_TRANSFORMER:
        runPage<TweakModuleTransformer>(parent, module, caption, id, [&](TweakModuleTransformer& p) {
            p.setStruct(static_cast<qvxcTransformerParams*>(e.pData));
        });
        break;
    case QVX_TWEAK_SPEAKERS:
        runPage<TweakModuleSpeakers>(parent, module, caption, id, [&](TweakModuleSpeakers& p) {
            p.setStruct(static_cast<cabinetBoxParams*>(e.pData), static_cast<int32_t*>(e.pData2));
        });
        break;
    case QVX_TWEAK_MICROPHONE:
        runPage<TweakModuleMiking>(parent, module, caption, id,
                                   [&](TweakModuleMiking& p) { p.setStruct(static_cast<mikingParams*>(e.pData)); });
        break;
    default: {
        // The range test comes before the lookup, so a kind of -1 or 32 gives no runner rather
        // than a read outside the table.
        const qvxTweakPageRunner runner =
            e.kind >= 0 && e.kind < int32_t(runners().size()) ? runners()[size_t(e.kind)] : nullptr;
        if (!runner) {
            // An image entry without a runner is turned away without a log line.
            if (e.kind != QVX_TWEAK_IMAGE)
                QVX_LOG(QVX_LOG_STATUS, "No page for tweak entries of kind %d yet", int(e.kind));
            return false;
        }
        runner(parent, module, e, caption, id);
        break;
    }
    }
    // Reached after any page that ran, even one closed without a change, since the run reports
    // nothing back.
    if (preparesAgain(e.kind))
        qvxTweakPrepareAgain(module);
    return true;
}

bool qvxOpenModulePage(wxWindow* parent, Xi_miscCoreAccess* module, int32_t kind, int32_t index,
                       const wxString& caption, wxWindowID id)
{
    if (!module)
        return false;
    qvxTweakEntry entry;
    bool filled = false;
    switch (kind) {
    // Both precisions ask the module with the same call; the kind it leaves in the entry then
    // selects the float or the double overload.
    case QVX_TWEAK_GENFILTER_FLOAT:
    case QVX_TWEAK_GENFILTER_DOUBLE: filled = module->fillGenfilterPage(&entry, index); break;
    case QVX_TWEAK_CABINET_BOX: filled = module->fillCabinetBoxPage(&entry, index); break;
    case QVX_TWEAK_SPEAKERS: filled = module->fillSpeakersPage(&entry, index); break;
    case QVX_TWEAK_MICROPHONE: filled = module->fillMikingPage(&entry, index); break;
    case QVX_TWEAK_TONESTACK: filled = module->fillTonestackPage(&entry, index); break;
    case QVX_TWEAK_TUBE_STAGE: filled = module->fillTubePage(&entry, index); break;
    default: break;
    }
    if (!filled) {
        QVX_LOG(QVX_LOG_STATUS, "The module has no page of kind %d, number %d", int(kind), int(index));
        return false;
    }
    // The dispatch goes by entry.kind as the module filled it, not by the kind argument. The entry
    // is a local that outlasts the modal run inside this call.
    return qvxOpenTweakPage(parent, module, entry, caption, id);
}
