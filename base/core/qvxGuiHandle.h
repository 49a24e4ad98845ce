// What the headless engine holds of a GUI object: a handle that it keeps and
// passes back but never opens, so that no interface of the engine names a
// toolkit class. Each kind of object has a handle type of its own, so a
// window cannot be passed where a panel is asked for. Only the GUI, which
// knows what stands behind a handle, makes one and opens it
// (gui/modulepanel/qvxGuiHandles.h).
#pragma once

#include <cstddef>
#include <functional>

template <typename Kind>
class qvxGuiHandle {
public:
    constexpr qvxGuiHandle() = default;
    constexpr qvxGuiHandle(std::nullptr_t) {}
    constexpr explicit qvxGuiHandle(void* object) : m_object(object) {}

    constexpr void* object() const { return m_object; }
    constexpr explicit operator bool() const { return m_object != nullptr; }
    friend constexpr bool operator==(qvxGuiHandle, qvxGuiHandle) = default;
    // An order, so that handles can key a set or a map.
    friend bool operator<(qvxGuiHandle a, qvxGuiHandle b) { return std::less<void*>()(a.m_object, b.m_object); }

private:
    void* m_object = nullptr;
};

using qvxWindowHandle = qvxGuiHandle<struct qvxWindowKind>;
using qvxMenuBarHandle = qvxGuiHandle<struct qvxMenuBarKind>;
using qvxPanelHandle = qvxGuiHandle<struct qvxModulePanelKind>;
