// What the tweak dialog and its pages share: the number checks of record
// values, the slider set-up every page repeats, the module lock that every
// edit of a live record or component is made under, the control reading of
// the closing buttons, and the one way a page of a given kind is run (from
// the dialog's board or from a module panel's button).
#pragma once

#include "engine/core/qvxTweakBoard.h"
#include "widgets/controls/qvxControl.h"

#include <memory>

#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/string.h>
#include <wx/window.h>

class qvxSlider;
class Xi_miscCoreAccess;
class qvxModuleLock;

// What a page's Create does once its control pointers are cleared: the
// block-events extra style, the dialog window named "dialog", the page's
// controls (createControls), the size hints, centred both ways.
template <class Build>
bool qvxCreatePageDialog(wxDialog* page, wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos, const wxSize& size, long style, Build createControls)
{
    page->SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    page->wxDialog::Create(parent, id, caption, pos, size, style, "dialog");
    createControls();
    if (page->GetSizer())
        page->GetSizer()->SetSizeHints(page);
    page->Centre(wxBOTH);
    return true;
}

// Zero and ordinary numbers pass; NaN and infinities become 0.5, denormals 0.
// The logged form writes the system's lines for each replacement.
float qvxTweakQuiet(float v);
float qvxTweakChecked(float v);

// The module's engine lock, for the length of one record store or component
// call, so an edit never lands in the middle of a block. Without a module
// (a page tried on its own) it takes nothing.
class qvxTweakLock : public qvxLinkedLock {
public:
    explicit qvxTweakLock(Xi_miscCoreAccess* module = nullptr);
    ~qvxTweakLock() override;
    void setModule(Xi_miscCoreAccess* module) { m_pModule = module; }
    Xi_miscCoreAccess* module() const { return m_pModule; }
    void lockLinked() override;
    void unlockLinked() override;

    class Hold {
    public:
        explicit Hold(qvxTweakLock& lock) : m_lock(lock) { m_lock.lockLinked(); }
        ~Hold() { m_lock.unlockLinked(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        qvxTweakLock& m_lock;
    };

private:
    Xi_miscCoreAccess* m_pModule;
    int m_depth = 0;                        // holds open now
    std::unique_ptr<qvxModuleLock> m_held;  // while any is open
};

// A page slider set up in the order the pages share: curve, skin type,
// skin folder, value, orientation, label, maximum, minimum, read-out format
// and, when given, the window tool tip (translated).
qvxSlider* qvxTweakSlider(wxWindow* parent, wxWindowID id, const wxSize& size, float curve, int type, float value,
                          const char* label, float maximum, float minimum, const char* format,
                          const char* toolTip = nullptr);

// Unprepares and prepares the module inside one skip of the engine's
// processing, so no block runs the module unprepared between the two.
void qvxTweakPrepareAgain(Xi_miscCoreAccess* module);

// The caption the board gives a page of the entry's kind.
wxString qvxTweakCaption(const qvxTweakEntry& entry);

// Pages that live elsewhere (tube stage, measurements) are installed by kind.
using qvxTweakPageRunner = void (*)(wxWindow* parent, Xi_miscCoreAccess* module, const qvxTweakEntry& entry,
                                    const wxString& caption, wxWindowID id);
void qvxSetTweakPageRunner(int32_t kind, qvxTweakPageRunner runner);

// Runs the page of the entry's kind modally over parent and, for the kinds
// that edit a record the module only reads when prepared, prepares the
// module again afterwards. False when the kind has no page (nothing ran).
bool qvxOpenTweakPage(wxWindow* parent, Xi_miscCoreAccess* module, const qvxTweakEntry& entry,
                      const wxString& caption, wxWindowID id = wxID_ANY);

// A page opened from a module's own panel: the module fills the entry of
// its component number index for the kind (genfilter, cabinet box, speakers,
// microphone, tone stack, tube stage) and the page runs as from the board.
// False when the module has no such component or the kind no page.
bool qvxOpenModulePage(wxWindow* parent, Xi_miscCoreAccess* module, int32_t kind, int32_t index,
                       const wxString& caption, wxWindowID id = wxID_ANY);
