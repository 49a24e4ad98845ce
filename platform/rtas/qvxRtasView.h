// Views of the stand-in: the plug-in view a host shows, a plain view built
// without resources that holds custom views, and the registry of custom
// view classes by name ("!Name[('id')]" descriptions name them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtas/qvxRtasTypes.h"

class CCustomView {
public:
    CCustomView() = default;
    virtual ~CCustomView() = default;
    CCustomView(const CCustomView&) = delete;
    CCustomView& operator=(const CCustomView&) = delete;

    // Draws the part rect of the view.
    virtual void drawRect(const Rect&) {}
    // The library's state flag (1 while the view stands for an open editor).
    void SetState(int32_t state) { m_state = state; }
    int32_t GetState() const { return m_state; }
    void SetFrame(const Rect& frame) { m_frame = frame; }
    const Rect& GetFrame() const { return m_frame; }

private:
    int32_t m_state = 0;
    Rect m_frame{0, 0, 0, 0};
};

using qvxRtasViewFactory = CCustomView* (*)();

// Module-wide; a later registration of a name replaces the earlier one.
void qvxRtasRegisterViewClass(const char* name, qvxRtasViewFactory factory);
qvxRtasViewFactory qvxRtasFindViewClass(const std::string& name);
// The class name of a description "!Name[...]"; empty when it names none.
std::string qvxRtasViewClassOf(const std::string& description);

class CPlugInView {
public:
    CPlugInView() = default;
    virtual ~CPlugInView() = default;
    CPlugInView(const CPlugInView&) = delete;
    CPlugInView& operator=(const CPlugInView&) = delete;

    virtual void SetSize(int32_t width, int32_t height)
    {
        m_width = width;
        m_height = height;
    }
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }
    // The host asks the view to draw a part of itself.
    virtual void Draw(const Rect&) {}

private:
    int32_t m_width = 0;
    int32_t m_height = 0;
};

class CNoResourceView : public CPlugInView {
public:
    ~CNoResourceView() override;
    // A custom view made by the factory its description names, placed at
    // x, y with the size given; owned by this view. Throws
    // std::runtime_error when the description names no registered class.
    CCustomView* CreateCustomView(const char* description, int32_t x, int32_t y, int32_t width, int32_t height);
    void Draw(const Rect& rect) override;
    int32_t numCustomViews() const { return int32_t(m_views.size()); }
    CCustomView* customView(int32_t i) const { return m_views[size_t(i)]; }

private:
    std::vector<CCustomView*> m_views;   // owned
};
