/*
 * Turns the host's window requests into bridge calls on the effect's editor. The window object
 * takes the effect pointer from its process once, when built, and does not own it. The custom view
 * borrows both the window object and the process, and its destructor reports back so the process
 * drops its pointer.
 */
#include "rtas_shell/CTemplateCustomUI.h"

#include "platform/rtas/qvxRtasHost.h"
#include "rtas_shell/CCorvaneRtasProcess.h"
#include "rtas_shell/CorvaneRtasShell.h"

CTemplateCustomUI* CTemplateCustomUI::create(ITemplateProcess* process)
{
    try {
        return new CTemplateCustomUI(process);
    } catch (...) {
        return nullptr;
    }
}

CTemplateCustomUI::CTemplateCustomUI(ITemplateProcess* process)
    : ITemplateCustomUI(process), m_pEffect(process ? process->getEffect() : nullptr)
{
}

bool CTemplateCustomUI::Open(qvxNativeWindow window)
{
    Rect client{0, 0, 0, 0};
    qvxRtasClientRect(window, &client);
    int16_t left = 0, top = 0, right = 0, bottom = 0;
    fn_editGetRect(m_pEffect, &left, &top, &right, &bottom);
    // Left edge, lower edge on the client area's lower edge.
    const float x = 0.0f;
    // A client area 600 high and an editor 400 high give y = 200; an editor taller than the area
    // gives a negative offset.
    const float y = float((client.bottom - client.top) - (bottom - top));
    fn_editOpen(m_pEffect, reinterpret_cast<void*>(window), x, y);
    return true;
}

bool CTemplateCustomUI::Close()
{
    fn_editClose(m_pEffect);
    return true;
}

int32_t CTemplateCustomUI::SetRect(int16_t left, int16_t top, int16_t right, int16_t bottom)
{
    return int32_t(fn_sendEditorRect(m_pEffect, left, top, right, bottom));
}

void CTemplateCustomUI::GetRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom)
{
    fn_editGetRect(m_pEffect, left, top, right, bottom);
}

CCustomView* CCorvaneRtasView::create() { return new CCorvaneRtasView; }

CCorvaneRtasView::~CCorvaneRtasView()
{
    // The owner is null once the process has gone, and then there is nobody to tell.
    if (m_pOwner)
        m_pOwner->forgetCustomView(this);
}

void CCorvaneRtasView::drawRect(const Rect& rect)
{
    if (m_pCustomUI)
        m_pCustomUI->SetRect(rect.left, rect.top, rect.right, rect.bottom);
}
