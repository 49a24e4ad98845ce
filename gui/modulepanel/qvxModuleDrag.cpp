// Editing the chain from a slot: dragging it by an end strip to move its
// module or, dropped sideways out of the rack, to delete it; and the
// module's context menu (replace, insert before, after or last, delete,
// delete all). Edits that would delete the asking slot are posted to the
// rack. GUI thread only.
//
// The drag never reads the screen and never draws on a window outside its
// paint: the rack's face is composed from the slots' own pictures when the
// drag starts, each frame is drawn off screen from it, and a child window
// laid over the slots for the drag's length paints the frame.
#include "gui/modulepanel/qvxModulePanel.h"
#include "gui/modulepanel/qvxRackAccess.h"

#include "engine/core/Xi_miscCoreAccess.h"
#include "engine/core/Xi_miscNativeAccess.h"
#include "engine/core/qvxEngineLock.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"
#include "gui/chooser/chooseModuleDialog.h"
#include "widgets/controls/qvxPopupMenu.h"

#include <wx/dcclient.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <vector>

namespace {

const wxColour kFrameRed(255, 0, 0);

// The chooser's window id and its title.
constexpr int kChooserId = 10004;

}  // namespace

// The rack's face during a drag: a child of the rack above the slots that
// paints the drag's off-screen frame, so the frame reaches the screen only
// through a paint.
class qvxDragOverlay : public wxWindow {
public:
    qvxDragOverlay(wxWindow* rack, const qvxBitmap* picture, int width) : m_pPicture(picture)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Create(rack, wxID_ANY, wxPoint(0, 0), wxSize(width, rack->GetClientSize().GetHeight()), wxBORDER_NONE,
               "dragOverlay");
        Bind(wxEVT_PAINT, &qvxDragOverlay::OnPaint, this);
        Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
        Raise();
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        if (!m_pPicture || !m_pPicture->isUsable())
            return;
        const wxRect box =
            GetUpdateRegion().GetBox().Intersect(wxRect(0, 0, m_pPicture->getWidth(), m_pPicture->getHeight()));
        if (box.IsEmpty())
            return;
        // Only the band that changed is converted for the toolkit.
        qvxBitmap part(box.width, box.height);
        part.copyRectChecked(m_pPicture, 0, 0, box.width, box.height, box.x, box.y);
        dc.DrawBitmap(part.toWxBitmap(), box.x, box.y, false);
    }

    const qvxBitmap* m_pPicture;   // the drag's composite; owned by the dragged slot
};

qvxRackAccess* qvxModulePanel::rack() const
{
    return dynamic_cast<qvxRackAccess*>(m_pParent);
}

bool qvxModulePanel::onDragHandle(int x)
{
    if (x >= kHandleLeft && x < kHandleRight)
        return false;
    bool ordinary = false;
    callModuleLocked([&ordinary](Xi_miscCoreAccess* module) {
        ordinary = module->getSplitterRole() == QVX_SPLITTER_NONE;
    });
    return ordinary;
}

// ---------------------------------------------------------------- mouse

void qvxModulePanel::OnMouseDown(wxMouseEvent& event)
{
    const wxPoint at = event.GetPosition();
    std::string name = "Unknown";
    callModuleLocked([&name](Xi_miscCoreAccess* module) { name = module->getModuleName(); });
    QVX_LOG(QVX_LOG_VERBOSE, "Mouse click on client position  %dx%d, module %s", at.x, at.y, name.c_str());
    if (!m_pModuleCore || m_dragging)
        return;
    if (onDragHandle(at.x)) {
        m_dragging = true;
        m_dragStartY = at.y;
        CaptureMouse();
        const wxSize size = m_pParent->GetClientSize();
        delete m_pDragSnapshot;
        delete m_pDragComposite;
        m_pDragSnapshot = new qvxBitmap(size.GetWidth(), size.GetHeight());
        m_pDragComposite = new qvxBitmap(size.GetWidth(), size.GetHeight());
        composeSnapshot();
        // The first frame restores the whole rack into the composite.
        m_dragDrawnTop = 0;
        m_dragDrawnBottom = size.GetHeight();
        delete m_pMoveHereImage;
        m_pMoveHereImage =
            new qvxBitmap(wxString::Format("%s/skins/move_here.png", wxString::FromUTF8(qvxDataFolder())),
                          qvxBitmap::kAnyType);
        m_pDragTarget = nullptr;
        m_pDragOverlay = new qvxDragOverlay(m_pParent, m_pDragComposite, std::min(size.GetWidth(), kEmptyWidth));
        return;
    }
    if (!event.RightDown())
        return;
    if (wxMenu* menu = buildContextMenu())
        qvxPopupMenu::popup(this, menu);
}

void qvxModulePanel::composeSnapshot()
{
    qvxBitmap& snapshot = *m_pDragSnapshot;
    snapshot.fillColour(wxColour(0, 0, 0), true);
    for (wxWindow* child : m_pParent->GetChildren()) {
        auto* slot = dynamic_cast<qvxModulePanel*>(child);
        if (!slot || !slot->IsShown())
            continue;
        const wxPoint at = slot->GetPosition();
        const qvxBitmap* face = slot->m_pBackground && slot->m_pBackground->isUsable() ? slot->m_pBackground
                                                                                      : slot->m_pRackBackground;
        if (face && face->isUsable())
            snapshot.copyRectChecked(face, at.x, at.y, face->getWidth(), face->getHeight(), 0, 0);
        for (wxWindow* inner : slot->GetChildren()) {
            auto* control = dynamic_cast<qvxControl*>(inner);
            if (!control || !control->IsShown())
                continue;
            if (std::shared_ptr<qvxBitmap> picture = control->composed())
                snapshot.blit(picture.get(), at.x + control->GetPosition().x, at.y + control->GetPosition().y, 1.0f);
        }
    }
    m_pDragComposite->copyRect(m_pDragSnapshot, 0, 0, snapshot.getWidth(), snapshot.getHeight(), 0, 0);
}

void qvxModulePanel::OnMouseMotion(wxMouseEvent& event)
{
    wxStockCursor cursor = wxCURSOR_ARROW;
    m_dropDeletes = false;
    const wxPoint at = event.GetPosition();
    if (!m_dragging) {
        if (m_pModuleCore && onDragHandle(at.x))
            cursor = wxCURSOR_SIZING;
        SetCursor(wxCursor(cursor));
        return;
    }
    cursor = wxCURSOR_SIZING;
    const int dy = at.y - m_dragStartY;
    m_pDragTarget = nullptr;
    const wxSize size = GetSize();
    const int w = size.GetWidth(), h = size.GetHeight();
    // The slot is a child of the rack: its position converts to the rack's
    // client coordinates.
    const wxPoint origin = GetPosition();
    const int px = origin.x, top = origin.y + dy;
    const int mx = origin.x + 1, my = origin.y + at.y;
    QVX_LOG(QVX_LOG_VERBOSE, "Dragging mouse over main window. Parent coordinates, y = %d", my);
    QVX_LOG(QVX_LOG_VERBOSE, "Dragging mouse over main window. Our coordinates %dx%d", at.x, at.y);
    for (wxWindow* child : m_pParent->GetChildren()) {
        if (dynamic_cast<qvxModulePanel*>(child) && child->GetRect().Contains(mx, my)) {
            m_pDragTarget = child;
            break;
        }
    }

    qvxBitmap& composite = *m_pDragComposite;
    composite.copyRect(m_pDragSnapshot, 0, m_dragDrawnTop, m_pDragSnapshot->getWidth(),
                       m_dragDrawnBottom - m_dragDrawnTop, 0, m_dragDrawnTop);
    auto centred = [&](const qvxBitmap* image) {
        if (!image || !image->isUsable() || !m_pBackground)
            return;
        composite.blit(image, px + m_pBackground->getWidth() / 2 - image->getWidth() / 2,
                       top + m_pBackground->getHeight() / 2 - image->getHeight() / 2, 1.0f);
    };
    auto* target = dynamic_cast<qvxModulePanel*>(m_pDragTarget);
    if (target && (at.x < -kDeleteDistance || at.x > w + kDeleteDistance)) {
        composite.blit(m_pBackground, px, top, 0.66f);
        composite.drawBevel({0, top, kEmptyWidth, h}, kFrameRed, false);
        composite.drawLine(0.0f, float(top), float(kEmptyWidth - 1), float(top + h - 1), kFrameRed, 1.0f);
        composite.drawLine(float(kEmptyWidth - 1), float(top), 0.0f, float(top + h - 1), kFrameRed, 1.0f);
        centred(m_deleteImage);
        m_dropDeletes = true;
    } else if (target && target != this && (!target->m_pModuleCore || target->m_pModuleCore != m_pModuleCore)) {
        composite.blit(m_pBackground, px, top, 0.66f);
        centred(m_pMoveHereImage);
        composite.drawBevel({0, top, kEmptyWidth - 1, h}, kFrameRed, false);
    } else {
        composite.blit(m_pBackground, px, top, 0.25f);
    }
    const int y0 = std::min(m_dragDrawnTop, top), y1 = std::max(top + h, m_dragDrawnBottom);
    if (m_pDragOverlay)
        m_pDragOverlay->RefreshRect(wxRect(0, y0, composite.getWidth(), y1 - y0), false);
    m_dragDrawnTop = top;
    m_dragDrawnBottom = top + h;
    SetCursor(wxCursor(cursor));
}

void qvxModulePanel::endDrag()
{
    m_dragging = false;
    if (HasCapture())
        ReleaseMouse();
    if (m_pDragOverlay) {
        m_pDragOverlay->Destroy();
        m_pDragOverlay = nullptr;
    }
    delete m_pDragComposite;
    delete m_pDragSnapshot;
    delete m_pMoveHereImage;
    m_pDragComposite = nullptr;
    m_pDragSnapshot = nullptr;
    m_pMoveHereImage = nullptr;
}

void qvxModulePanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the pointer: the drag ends without an edit.
    if (!m_dragging)
        return;
    endDrag();
    m_pDragTarget = nullptr;
    m_dropDeletes = false;
    m_pParent->Refresh(false);
}

void qvxModulePanel::OnMouseUp(wxMouseEvent&)
{
    if (!m_dragging)
        return;
    endDrag();
    m_pParent->Refresh(false);
    if (m_dropDeletes) {
        m_dropDeletes = false;
        wxCommandEvent command;
        OnDeleteModule(command);
        return;
    }
    wxWindow* targetWindow = m_pDragTarget;
    m_pDragTarget = nullptr;
    if (!targetWindow || targetWindow == this)
        return;
    // The target may have gone with its module while the pointer moved.
    const wxWindowList& children = m_pParent->GetChildren();
    auto* target = std::find(children.begin(), children.end(), targetWindow) != children.end()
                       ? dynamic_cast<qvxModulePanel*>(targetWindow)
                       : nullptr;
    if (!target || !m_pXiPlugin)
        return;
    // The positions under the lock, the move after it: the engine fades the
    // sound out before it moves the module, which it cannot while this
    // thread holds the lock the blocks need.
    qvxRackAccess* r = rack();
    const bool ontoEmptyUnit = !target->m_pModuleCore && r && r->isEmptyUnitImage(target->m_pRackBackground);
    int32_t from = -1, to = -1;
    callModuleLocked([&](Xi_miscCoreAccess* module) {
        from = m_pXiPlugin->getModuleIndex(module);
        if (target->m_pModuleCore) {
            if (target->isModuleGone())
                return;
            to = m_pXiPlugin->getModuleIndex(target->m_pModuleCore);
            const int32_t role = target->m_pModuleCore->getSplitterRole();
            // Dragged upward onto a splitter, a module lands below it.
            if ((role == QVX_SPLITTER_A || role == QVX_SPLITTER_B) && from > to)
                ++to;
        } else {
            to = ontoEmptyUnit ? m_pXiPlugin->getModuleCount() - 1 : 0;
        }
    });
    if (from >= 0 && to >= 0)
        m_pXiPlugin->moveModule(from, to);
}

// ---------------------------------------------------------------- context menu

wxMenu* qvxModulePanel::buildContextMenu()
{
    wxMenu* menu = nullptr;
    {
        wxLogNull quiet;
        menu = wxXmlResource::Get()->LoadMenu("IDS_POPUP_ON_MODULE_FACE");
    }
    if (!menu) {
        QVX_LOG(QVX_LOG_WARNING, "The skin has no menu IDS_POPUP_ON_MODULE_FACE");
        return nullptr;
    }
    const int32_t flags = headerButtonFlags();
    int32_t channels = 0, role = QVX_SPLITTER_NONE;
    callModuleLocked([&](Xi_miscCoreAccess* module) {
        channels = module->getProcessChannels();
        role = module->getSplitterRole();
    });
    auto item = [menu](const char* name) { return menu->FindItem(XRCID(name)); };
    if (wxMenuItem* mono = item("IDS_FORCE_MONO"); mono && mono->IsCheckable())
        mono->Check(channels == 1);
    if (wxMenuItem* stereo = item("IDS_FORCE_STEREO"); stereo && stereo->IsCheckable())
        stereo->Check(channels == 2);
    const std::pair<const char*, bool> enabled[] = {
        {"IDS_TWEAK", (flags & QVX_BUTTON_TWEAK) != 0},
        {"IDS_LOAD_PRESET", (flags & QVX_BUTTON_LOAD) != 0},
        {"IDS_SAVE_PRESET", (flags & QVX_BUTTON_SAVE) != 0},
        {"IDS_FORCE_MONO", role == QVX_SPLITTER_NONE},
        {"IDS_FORCE_STEREO", role == QVX_SPLITTER_NONE},
    };
    for (const auto& [name, on] : enabled)
        if (wxMenuItem* i = item(name))
            i->Enable(on);
    return menu;
}

void qvxModulePanel::postChainEdit(const char* name, int kind)
{
    wxCommandEvent edit(wxEVT_COMMAND_MENU_SELECTED, XRCID(name));
    edit.SetClientData(m_pModuleCore);
    edit.SetInt(kind);
    m_pParent->GetEventHandler()->AddPendingEvent(edit);
}

void qvxModulePanel::OnDeleteModule(wxCommandEvent&)
{
    if (m_pModuleCore && !m_moduleGone.load())
        postChainEdit("IDS_DELETE_MODULE_BY_MODULECORE", 0);
}

void qvxModulePanel::OnReplaceModule(wxCommandEvent&)
{
    if (!m_pModuleCore)
        return;
    const int kind = chooseModule(true);
    if (kind != -1 && !m_moduleGone.load())
        postChainEdit("IDS_REPLACE_MODULE_BY_MODULECORE_WITH_ID", kind);
}

void qvxModulePanel::OnInsertModuleBefore(wxCommandEvent&)
{
    if (!m_pModuleCore)
        return;
    const int kind = chooseModule(false);
    if (kind != -1 && !m_moduleGone.load())
        postChainEdit("IDS_INSERT_MODULE_BEFORE_BY_MODULECORE_WITH_ID", kind);
}

void qvxModulePanel::OnInsertModuleAfter(wxCommandEvent&)
{
    if (!m_pModuleCore)
        return;
    const int kind = chooseModule(false);
    if (kind != -1 && !m_moduleGone.load())
        postChainEdit("IDS_INSERT_MODULE_AFTER_BY_MODULECORE_WITH_ID", kind);
}

void qvxModulePanel::OnInsertModuleLast(wxCommandEvent&)
{
    const int kind = chooseModule(false);
    // An append deletes no slot: nothing to post.
    if (kind != -1 && m_pXiPlugin)
        m_pXiPlugin->insertModuleLast(kind);
}

void qvxModulePanel::OnDeleteAllModules(wxCommandEvent&)
{
    qvxRackAccess* r = rack();
    qvxModulePanel* header = r ? r->chainHeader() : nullptr;
    if (!header || !m_pXiPlugin)
        return;
    if (header == this) {
        QVX_LOG(QVX_LOG_STATUS, "Clearing preset...");
        m_pXiPlugin->clearPreset(true);
        return;
    }
    wxCommandEvent clear(wxEVT_COMMAND_MENU_SELECTED, XRCID("IDS_DELETE_ALL_MODULES"));
    header->GetEventHandler()->AddPendingEvent(clear);
}

int qvxModulePanel::chooseModule(bool forReplace)
{
    if (!m_pXiPlugin)
        return -1;
    chooseModuleDialog chooser(this, kChooserId, wxGetTranslation("Modules"), wxDefaultPosition, wxSize(-1, 512),
                               wxDEFAULT_DIALOG_STYLE);
    std::vector<MODULE_CORE_INFO> kinds;
    std::vector<MODULE_CATEGORY_INFO> categories;
    int category = -1;   // an insert opens the chooser on the tab used last
    {
        // The lists and the chain's splitters read as one picture of the rack.
        qvxEngineLock lock(m_pXiPlugin);
        kinds = m_pXiPlugin->getModuleCores();
        categories = m_pXiPlugin->getModuleCategories();
        for (int32_t i = 0; i < m_pXiPlugin->getModuleCount(); ++i) {
            if (m_pXiPlugin->getModuleSplitterRole(i) <= QVX_SPLITTER_NONE)
                continue;
            QVX_LOG(QVX_LOG_STATUS, "Chain contains a splitter - remove that from GUI in Choose Module");
            auto merge = std::find_if(kinds.begin(), kinds.end(),
                                      [](const MODULE_CORE_INFO& k) { return k.sname == "utl_splitter_merge"; });
            if (merge != kinds.end()) {
                QVX_LOG(QVX_LOG_STATUS, "Found splitter in vCores. Removing it.");
                merge->bShowInChooser = false;
            }
            break;
        }
        if (forReplace && m_pModuleCore && !m_moduleGone.load())
            category = m_pXiPlugin->findModuleCategory(m_pModuleCore->getModuleName());
    }
    chooser.setModuleLists(categories, kinds, category);
    chooser.ShowModal();
    return chooser.m_iSelectedModule;
}
