/*
 * Reports the Ctrl key and the pointer position, asking a replacement function if one is set and
 * the toolkit otherwise; the choice is made anew at each call.
 */
#include "widgets/bitmaps/qvxInputQueries.h"

#include <wx/utils.h>

namespace {
qvxCtrlQuery g_ctrl = nullptr;
qvxPointerQuery g_pointer = nullptr;
}  // namespace

bool qvxCtrlHeld()
{
    return g_ctrl ? g_ctrl() : wxGetKeyState(WXK_CONTROL);
}

wxPoint qvxPointerPosition()
{
    if (g_pointer)
        return g_pointer();
    int x = 0, y = 0;
    wxGetMousePosition(&x, &y);
    return wxPoint(x, y);
}

void qvxSetCtrlQuery(qvxCtrlQuery query)
{
    g_ctrl = query;
}

void qvxSetPointerQuery(qvxPointerQuery query)
{
    g_pointer = query;
}
