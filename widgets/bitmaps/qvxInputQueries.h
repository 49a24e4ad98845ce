// What the skinned controls and the popup menu ask of the keyboard and the
// pointer, behind queries that tests can replace: whether Ctrl is held now,
// and the pointer's screen position. GUI thread only.
#pragma once

#include <wx/gdicmn.h>

using qvxCtrlQuery = bool (*)();
using qvxPointerQuery = wxPoint (*)();

bool qvxCtrlHeld();
wxPoint qvxPointerPosition();
// Null restores the toolkit's own answer.
void qvxSetCtrlQuery(qvxCtrlQuery query);
void qvxSetPointerQuery(qvxPointerQuery query);
