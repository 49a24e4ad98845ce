/*
 * Maps view class names to factories and builds custom views from descriptions. CreateCustomView
 * extracts the name, looks up its factory, places the new view and keeps it for drawing and
 * deletion. Registration must come before creation, and one lock guards the table.
 */
#include "platform/rtas/qvxRtasView.h"

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

std::map<std::string, qvxRtasViewFactory>& registry()
{
    // Built on first use, so static initialisers elsewhere can register whatever the order they
    // run in.
    static std::map<std::string, qvxRtasViewFactory> classes;
    return classes;
}

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

}  // namespace

void qvxRtasRegisterViewClass(const char* name, qvxRtasViewFactory factory)
{
    if (!name || !factory)
        return;
    std::lock_guard<std::mutex> hold(registryLock());
    registry()[name] = factory;
}

qvxRtasViewFactory qvxRtasFindViewClass(const std::string& name)
{
    std::lock_guard<std::mutex> hold(registryLock());
    // find, unlike operator[], adds no empty entry for an unknown name.
    auto it = registry().find(name);
    return it == registry().end() ? nullptr : it->second;
}

std::string qvxRtasViewClassOf(const std::string& description)
{
    if (description.empty() || description[0] != '!')
        return std::string();
    // "!Meter[('id')]" has its bracket at 6, so 5 characters from 1 give "Meter".
    const size_t end = description.find('[');
    return description.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

CNoResourceView::~CNoResourceView()
{
    for (CCustomView* v : m_views)
        delete v;
}

CCustomView* CNoResourceView::CreateCustomView(const char* description, int32_t x, int32_t y, int32_t width,
                                               int32_t height)
{
    const std::string name = qvxRtasViewClassOf(description ? description : "");
    const qvxRtasViewFactory factory = qvxRtasFindViewClass(name);
    if (!factory)
        throw std::runtime_error("no view class \"" + name + "\"");
    // Until release, the pointer frees the view if push_back throws.
    std::unique_ptr<CCustomView> view(factory());
    if (!view)
        throw std::runtime_error("view class \"" + name + "\" made no view");
    // Rect runs top, left, bottom, right: x 10, y 20, 100 by 50 gives {20, 10, 70, 110}.
    view->SetFrame(Rect{int16_t(y), int16_t(x), int16_t(y + height), int16_t(x + width)});
    m_views.push_back(view.get());
    return view.release();
}

void CNoResourceView::Draw(const Rect& rect)
{
    // Views draw in creation order, each given the same rect.
    for (CCustomView* v : m_views)
        v->drawRect(rect);
}
