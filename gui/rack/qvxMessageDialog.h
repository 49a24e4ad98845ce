// The rack's skinned message box and the registration of modal windows.
//
// autoModalWindow puts a window on the rack's modal-window stack for as long
// as the object lives (the rack disables its module panels meanwhile); the
// message box, the options dialog and the tweak dialog hold one.
//
// qvxMessageDialog is a borderless dialog whose face is rendered once: the
// skin's background, an icon by kind, the text drawn at twice the size and
// halved (the halving gives the anti-aliasing), a raised bevel, and up to
// three caption buttons. GUI thread only.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qvxBitmap;
class qvxGenericGUI;
class qvxStaticText;
class wxFont;
class wxKeyEvent;

class autoModalWindow {
public:
    autoModalWindow() = default;
    ~autoModalWindow();
    autoModalWindow(const autoModalWindow&) = delete;
    autoModalWindow& operator=(const autoModalWindow&) = delete;

    // Registers window on rack's stack (null rack: nothing).
    void set(wxWindow* window, qvxGenericGUI* rack);

    wxWindow* m_pWindow = nullptr;      // the registered window; not owned
    qvxGenericGUI* m_pRack = nullptr;   // the rack whose stack holds it; null: nothing registered
};

class qvxMessageDialog : public wxDialog {
public:
    // Caption size and the gap between captions.
    static constexpr int kCaptionWidth = 80;
    static constexpr int kCaptionHeight = 22;
    static constexpr int kCaptionGap = 20;
    // The caption row stands this far above the bottom edge.
    static constexpr int kCaptionRow = 32;

    // Builds the dialog over rack (on its stack from here on); the caller
    // shows it modally and reads the button's code from ShowModal.
    qvxMessageDialog(qvxGenericGUI* rack, int32_t style, const std::string& message);
    ~qvxMessageDialog() override;

    // The captions in their order, left to right.
    const std::vector<qvxStaticText*>& captions() const { return m_captions; }
    const std::string& message() const { return m_message; }
    // The captions keep their places: no layout stretches a lone one.
    bool Layout() override { return true; }
    // The icon file name the style selects ("mb_exclamation" ...).
    static const char* iconName(int32_t style);

    qvxGenericGUI* m_pRack;                   // parent; not owned
    int32_t m_style;                          // buttons and icon
    std::string m_message;                    // the text, lines separated by line feeds
    std::shared_ptr<qvxBitmap> m_pBackground; // the rendered face, W x H
    qvxBitmap* m_pFace = nullptr;             // the same image; the captions' background source
    autoModalWindow m_autoModal;              // the dialog's place on the rack's stack

private:
    void render(int width, int height, int iconWidth, const qvxBitmap* icon, const qvxBitmap* background,
                const wxFont* font);
    void addCaption(const char* label, const char* id, int x, int y);
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent&) {}
    void OnButton(wxCommandEvent& event);
    // Return answers with the first caption, Escape with the one that
    // changes nothing (Cancel, else No, else the only one).
    void OnCharHook(wxKeyEvent& event);

    std::vector<qvxStaticText*> m_captions;   // child windows

    wxDECLARE_EVENT_TABLE();
};
