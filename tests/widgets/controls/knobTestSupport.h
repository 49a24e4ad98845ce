// Shared pieces of the skinned-control tests: the data folder of the build
// (its generated skin images), a frame with a plain panel, an injected
// pointer, the X server's pixels of a window, and the test skin loaded with
// only our handlers.
#pragma once

#include "base/core/qvxAppPaths.h"
#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/bitmaps/qvxInputQueries.h"
#include "base/message/qvxMessage.h"
#include "base/message/qvxPathReports.h"
#include "tests/widgets/bitmaps/bitmapTestSupport.h"
#include "tests/widgets/bitmaps/guiSession.h"
#include "tests/support/qvxTestSupport.h"

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/xrc/xmlres.h>

#include <string>

namespace qvxControlTest {

// The build's installation folder as data folder.
class DataFolder {
public:
    DataFolder()
    {
        qvxTest::useRegistry(m_dir, QVX_TEST_INSTALL_DIR);
        qvxGetInstallationDir("Corvane Trion", "Tolvik Electronics");
        qvxGetDataPath("");
    }
    static std::string skin(const std::string& name) { return std::string(QVX_TEST_INSTALL_DIR) + "/skins/" + name; }

private:
    qvxTest::TempDir m_dir;
};

inline wxPoint g_pointer(0, 0);
inline wxPoint pointer() { return g_pointer; }

// Replaces the pointer query for its life.
class InjectedPointer {
public:
    InjectedPointer() { qvxSetPointerQuery(&pointer); }
    ~InjectedPointer() { qvxSetPointerQuery(nullptr); }
    void at(int x, int y) { g_pointer = wxPoint(x, y); }
};

class Window {
public:
    explicit Window(wxSize size = wxSize(400, 200))
        : frame(new wxFrame(nullptr, wxID_ANY, "controls", wxPoint(40, 40), size))
    {
        panel = new wxPanel(frame, wxID_ANY);
        panel->SetBackgroundColour(wxColour(48, 48, 48));
        frame->Show();
        qvxGuiTest::pump(100);
    }
    ~Window()
    {
        frame->Destroy();
        qvxGuiTest::pump(20);
    }
    wxFrame* frame;
    wxPanel* panel;
};

// What the X server shows of a window's client area.
inline qvxBitmap screenShot(wxWindow* w, int width, int height)
{
    wxBitmap shot(width, height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC mem(shot);
        const wxPoint at = w->GetScreenPosition();
        mem.Blit(0, 0, width, height, &screen, at.x, at.y);
    }
    qvxBitmap seen(shot.ConvertToImage());
    seen.setAlpha(1.0f);
    return seen;
}

// Pixels whose colour differs by more than tolerance in any channel; the
// shot is kept as a test artefact under the name given.
inline int differingPixels(const qvxBitmap& seen, const qvxBitmap& want, const std::string& artefact,
                           int tolerance = 0)
{
    seen.toImage().SaveFile(wxString(artefact + ".seen.png"), wxBITMAP_TYPE_PNG);
    want.toImage().SaveFile(wxString(artefact + ".want.png"), wxBITMAP_TYPE_PNG);
    int differing = 0;
    for (int y = 0; y < want.getHeight(); ++y)
        for (int x = 0; x < want.getWidth(); ++x) {
            const auto s = qvxBitmapTest::px(seen, x, y), w = qvxBitmapTest::px(want, x, y);
            for (int k = 0; k < 3; ++k)
                if (std::abs(s[k] - w[k]) > tolerance) {
                    ++differing;
                    break;
                }
        }
    return differing;
}

}  // namespace qvxControlTest

namespace qvxControlTest {

// The test skin, read by a resource object of its own that knows only the
// handlers given (never the toolkit's full set).
class TestSkin {
public:
    explicit TestSkin(std::initializer_list<wxXmlResourceHandler*> handlers) : m_res(wxXRC_NO_SUBCLASSING)
    {
        for (wxXmlResourceHandler* h : handlers)
            m_res.AddHandler(h);
        EXPECT_TRUE(m_res.Load(QVX_TEST_FIXTURES "/controls/skin.xrc"));
    }
    template <class T>
    T* load(wxWindow* parent, const char* name, const char* className)
    {
        wxObject* o = m_res.LoadObject(parent, name, className);
        EXPECT_NE(o, nullptr) << name;
        return dynamic_cast<T*>(o);
    }

private:
    wxXmlResource m_res;
};

// Captures message boxes instead of showing them.
inline std::string g_messages;
inline int32_t capture(int32_t flags, const char* text, const char*, bool, wxWindow*)
{
    g_messages += std::string(text) + "\n";
    return qvxMessageDefaultAnswer(flags);
}
class CapturedMessages {
public:
    CapturedMessages()
    {
        g_messages.clear();
        qvxMessageSetPresenter(&capture);
    }
    ~CapturedMessages() { qvxMessageSetPresenter(nullptr); }
    const std::string& text() const { return g_messages; }
};

}  // namespace qvxControlTest
