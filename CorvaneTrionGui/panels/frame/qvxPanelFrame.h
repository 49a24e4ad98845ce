// The base of every module panel that builds its face from the skin: it
// loads the face's XRC panel into itself, finds each control by its XRC id
// and kind, and turns control events into parameter changes and parameter
// values back into control states. A panel keeps no values of its own:
// the module holds them, and each reflect reads them again.
//
// A control the skin lacks, or one of another kind, is logged once when it
// is looked up and stays null; every helper below skips a null control, so
// a panel with a partial face still works with what it has, and a slot
// without a face (no background, no XRC panel) shows and sends nothing.
//
// GUI thread only. The parameter setters and getters take the engine lock
// inside the base.
#pragma once

#include "CorvaneTrion/params/CvxStockParameters.h"
#include "gui/modulepanel/qvxModulePanel.h"

#include <cstdint>
#include <initializer_list>

class qvxControl;
class qvxPushButton;
class qvxStaticBitmap;
class wxWindow;

// One member of a group of sticky push buttons over one int parameter.
struct qvxRadioMember {
    qvxPushButton* button;
    int32_t value;
};

class qvxPanelFrame : public qvxModulePanel {
public:
    qvxPanelFrame(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine, const wxPoint& position);

    // Whether the face's XRC panel was loaded.
    bool hasFace() const { return m_faceLoaded; }
    // The panel's name in log lines: the module's kind with "_gui".
    wxString panelName();

protected:
    // Loads the XRC panel resourceId (as the skin writes it, mixed case
    // too) into this panel under the slot's parent and lays it out. A
    // missing or broken panel is logged and leaves the slot without face.
    bool loadFace(const char* resourceId);
    // The control with the XRC id under this panel, when it is a C; else
    // null, and one log line saying which id and kind were not found.
    template <class C>
    C* lookUp(const char* xrcId)
    {
        wxWindow* found = findControl(xrcId);
        C* control = dynamic_cast<C*>(found);
        if (!control && m_faceLoaded)
            reportMissing(xrcId, found, wxCLASSINFO(C)->GetClassName());
        return control;
    }
    // The same for a control a skin may leave out: null without a line when
    // the id is absent; a window of another kind is still logged.
    template <class C>
    C* lookUpOptional(const char* xrcId)
    {
        wxWindow* found = findControl(xrcId);
        C* control = dynamic_cast<C*>(found);
        if (!control && found)
            reportMissing(xrcId, found, wxCLASSINFO(C)->GetClassName());
        return control;
    }

    // Handlers. Each sends what the control shows now; a null control sends nothing.
    // The knob's reading (knobReading) as a float parameter.
    void sendKnob(qvxControl* c, int32_t id, bool notify = true);
    // The button's pressed state, or its negation, as a bool parameter.
    void sendToggle(qvxPushButton* b, int32_t id, bool inverted, bool notify);
    // A radio member: pressed again first (a click on the pressed member of
    // a sticky group releases it), then its value.
    void sendRadio(qvxPushButton* b, int32_t id, int32_t value, bool notify);
    void sendRadio(qvxPushButton* b, int32_t id, bool value, bool notify);
    // A two-position switch: true at position 0, false at any other
    // (wholeReading, whatever the lock and Ctrl say); notifies.
    void sendSwitch(qvxControl* c, int32_t id);

    // Reflect steps. The holder is the caller's read variable: a getter the
    // module does not answer leaves it as it was, and the control shows that.
    void showFloat(qvxControl* c, int32_t id, float& holder);
    void showPressed(qvxPushButton* b, int32_t id, bool& holder, bool inverted = false);
    // Every member pressed or released by whether the int parameter equals
    // its value; a value no member stands for releases them all.
    void showRadio(std::initializer_list<qvxRadioMember> group, int32_t id, int32_t& holder);
    // A lamp's picture switched: the file under the data folder
    // ("skins/lamp_green_on.png"), drawn at the next paint.
    static void showLamp(qvxStaticBitmap* lamp, const char* file);
    static void enableIf(wxWindow* w, bool on);
    static void enableAll(std::initializer_list<wxWindow*> windows, bool on);

    // Opens the page of the module's character filter n (1..3) over the
    // panel, modally. The page edits the module's filter record in place;
    // the panel sends nothing and reads nothing back.
    void openCharacterPage(int n);

private:
    wxWindow* findControl(const char* xrcId);
    void reportMissing(const char* xrcId, wxWindow* found, const wxString& kind);

    bool m_faceLoaded = false;  // the XRC panel loaded into this panel
};

// The channel selects of the Tolvik amplifiers: every kind with a channel
// switch answers the same three bool ids, the chosen one set.
namespace qvxTolvikChannelIds {
inline constexpr int32_t kSelectUltra = CvxStockIds::kTypeA;
inline constexpr int32_t kSelectCrunch = CvxStockIds::kTypeB;
inline constexpr int32_t kSelectClean = CvxStockIds::kTypeC;
}  // namespace qvxTolvikChannelIds

// The panels of the Tolvik series place their header buttons lower, below
// the series' name strip.
class qvxTolvikPanelFrame : public qvxPanelFrame {
public:
    using qvxPanelFrame::qvxPanelFrame;
    void getButtonPosition(wxPoint& position) override;

protected:
    // The three-way channel switch of the Jorx and Tierce panels: position 0
    // clean (182), 1 crunch (181), 2 ultra (180). Sending sets the chosen
    // channel's bool, with host notice; showing moves the switch to every
    // channel that is on, so with several the last (ultra) wins and with none
    // it stays where it is. Showing answers whether the clean channel is on.
    void sendChannelSwitch(qvxControl* channel);
    bool showChannelSwitch(qvxControl* channel);
    // The handlers of the switch and of the three select areas, which read
    // the panel back in every case: the switch sends as above; a select area
    // sets its channel's bool (id) true, with host notice, whatever it shows.
    void switchChannel(qvxControl* channel);
    void selectChannel(int32_t id);
};

// The pages a panel asks for: a generic-filter band (QVX_PAGE_GENFILTER plus
// the band's index, 0..7), the speaker cabinet's three pages, and the tube
// and tone-stack tools' pages of their one stage.
enum : int32_t {
    QVX_PAGE_GENFILTER = 0,
    QVX_PAGE_CABINET_BOX = 16,
    QVX_PAGE_SPEAKERS = 17,
    QVX_PAGE_MICROPHONE = 18,
    QVX_PAGE_TUBE_STAGE = 19,
    QVX_PAGE_TONESTACK = 20,
};

// A panel's button that opens a page of its module's tweak dialog calls
// this. Until a tweak dialog installs its opener it logs "No tweak page"
// and changes nothing. GUI thread only.
using qvxTweakPageOpener = void (*)(Xi_miscCoreAccess* module, int32_t page);
void qvxOpenTweakPage(Xi_miscCoreAccess* module, int32_t page);
// The same with the caption the page should carry ("Character 2"); the
// opener reads it with qvxTweakPageCaption while it runs.
void qvxOpenTweakPage(Xi_miscCoreAccess* module, int32_t page, const wxString& caption);
// The caption asked for by the call that runs the opener now; empty when
// the panel named none, and the opener then takes its own.
const wxString& qvxTweakPageCaption();
// Null restores the default.
void qvxSetTweakPageOpener(qvxTweakPageOpener opener);
