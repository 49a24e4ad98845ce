// The editor in the host's window, under Xvfb: the host's X11 window of
// 800 x 600 behind a view port, the recording plug-in's editor rectangle,
// and what the effect is told when the view is made, opened, drawn and
// closed.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "tests/rtas_shell/rtasShellHarness.h"

using namespace rtasTest;

namespace {

constexpr intptr_t KIND = 1000;
constexpr GrafPtr PORT = 5;

class HostWindow {
public:
    HostWindow(int width, int height)
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, unsigned(width),
                                       unsigned(height), 0, 0, 0);
        XSync(m_display, False);
    }
    ~HostWindow()
    {
        if (m_display) {
            XDestroyWindow(m_display, m_window);
            XCloseDisplay(m_display);
        }
    }
    Window window() const { return m_window; }
    bool ok() const { return m_display && m_window; }

private:
    Display* m_display = nullptr;
    Window m_window = 0;
};

struct EditorShell {
    ShellFolder folder{QVX_RECORDING_PLUGIN, shippedBax()};
    qvxRtasHostDriver driver;
    Recorder* rec = nullptr;
    CEffectProcessRTAS* process = nullptr;
    EditorShell(int16_t editorHeight, int16_t editorWidth, bool hasEditor = true)
    {
        EXPECT_TRUE(driver.open(folder.shell())) << driver.error();
        rec = recorderOf(folder);
        if (!rec)
            return;
        rec->hasEditor = hasEditor;
        rec->editor = ERect{0, 0, editorHeight, editorWidth};
        process = driver.createProcess(2, 48000);
    }
};

}  // namespace

TEST(RtasShellEditor, OpenedBottomAlignedDrawnAndClosed)
{
    HostWindow host(800, 600);
    ASSERT_TRUE(host.ok()) << "no X display";
    EditorShell s(400, 800);
    ASSERT_NE(s.process, nullptr);
    s.driver.setPortWindow(PORT, host.window());

    Rect r{};
    s.process->GetViewRect(&r);
    s.process->GetViewRect(&r);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.bottom, 400);
    EXPECT_EQ(r.right, 800);
    CPlugInView* view = s.process->CreateCPlugInView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->width(), 800);
    EXPECT_EQ(view->height(), 400);
    auto* plain = dynamic_cast<CNoResourceView*>(view);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->numCustomViews(), 1);
    CCustomView* custom = plain->customView(0);

    size_t from = s.rec->calls.size();
    s.process->SetViewPort(PORT);
    ASSERT_EQ(opcodes(*s.rec, from),
              (std::vector<intptr_t>{effEditGetRect, KIND + 0, KIND + 1, KIND + 4, effEditOpen, KIND + 2}));
    const RecordedCall* c = &s.rec->calls[from];
    EXPECT_EQ(c[1].opt, 0.0f);
    EXPECT_EQ(c[2].opt, 200.0f);   // 600 - 400: the editor's lower edge on the window's
    EXPECT_EQ(c[3].text, "bStayOnTop bDummy");
    EXPECT_EQ(reinterpret_cast<Window>(c[4].ptr), host.window());
    EXPECT_EQ(std::vector<int16_t>(c[5].rect, c[5].rect + 4), (std::vector<int16_t>{0, 0, 400, 800}));
    EXPECT_EQ(custom->GetState(), 1);

    from = s.rec->calls.size();
    view->Draw(Rect{0, 0, 100, 200});
    ASSERT_EQ(opcodes(*s.rec, from), std::vector<intptr_t>{KIND + 2});
    EXPECT_EQ(std::vector<int16_t>(s.rec->calls[from].rect, s.rec->calls[from].rect + 4),
              (std::vector<int16_t>{0, 0, 100, 200}));

    from = s.rec->calls.size();
    s.process->SetViewPort(0);
    EXPECT_EQ(opcodes(*s.rec, from), std::vector<intptr_t>{effEditClose});
    EXPECT_EQ(custom->GetState(), 0);
    delete view;
    // The view is gone: the process no longer reaches it.
    s.process->SetViewPort(0);
    s.driver.destroyProcess(s.process);
}

TEST(RtasShellEditor, OffsetsForOtherSizes)
{
    struct Case {
        int windowHeight;
        int16_t editorHeight;
        bool hasEditor;
        float y;
    };
    for (const Case& c : {Case{600, 700, true, -100.0f}, Case{428, 400, true, 28.0f}, Case{300, 0, false, 300.0f}}) {
        SCOPED_TRACE(c.editorHeight);
        HostWindow host(640, c.windowHeight);
        ASSERT_TRUE(host.ok());
        EditorShell s(c.editorHeight, 640, c.hasEditor);
        ASSERT_NE(s.process, nullptr);
        s.driver.setPortWindow(PORT, host.window());
        Rect r{9, 9, 9, 9};
        s.process->GetViewRect(&r);
        if (!c.hasEditor) {
            EXPECT_EQ(r.top | r.left | r.bottom | r.right, 0);   // nothing answered: the empty start
        }
        CPlugInView* view = s.process->CreateCPlugInView();
        ASSERT_NE(view, nullptr);
        const size_t from = s.rec->calls.size();
        s.process->SetViewPort(PORT);
        ASSERT_GE(s.rec->calls.size(), from + 3);
        EXPECT_EQ(s.rec->calls[from + 2].opt, c.y);
        s.process->SetViewPort(0);
        delete view;
    }
}

TEST(RtasShellEditor, ClosingWithAndWithoutAnEditorWindow)
{
    EditorShell s(400, 800);
    ASSERT_NE(s.process, nullptr);
    size_t from = s.rec->calls.size();
    s.process->SetViewPort(0);   // no editor window yet: nothing to close
    EXPECT_TRUE(opcodes(*s.rec, from).empty());
    Rect r{};
    s.process->GetViewRect(&r);   // makes the editor window, never opened
    from = s.rec->calls.size();
    s.process->SetViewPort(0);
    EXPECT_EQ(opcodes(*s.rec, from), std::vector<intptr_t>{effEditClose});
}

TEST(RtasShellEditor, ViewOutlivesItsProcess)
{
    EditorShell s(400, 800);
    ASSERT_NE(s.process, nullptr);
    CPlugInView* view = s.process->CreateCPlugInView();
    ASSERT_NE(view, nullptr);
    s.driver.destroyProcess(s.process);
    const size_t from = s.rec->calls.size();
    view->Draw(Rect{0, 0, 10, 10});   // reaches no editor window, no effect
    EXPECT_EQ(s.rec->calls.size(), from);
    delete view;
}
