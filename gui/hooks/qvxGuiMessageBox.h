// The message box on the display: the presenter that qvxInstallGuiHooks gives
// to qvxMessage.
#pragma once

#include <cstddef>
#include <cstdint>

class wxWindow;

// Shows the box modally when called on the GUI thread and the caller may wait,
// and answers the button pressed (4 OK, 16 Cancel, 2 Yes, 8 No, 0 otherwise).
// Anywhere else the box is posted to the GUI thread, where it shows later, and
// the caller gets qvxMessageDefaultAnswer(flags) at once.
int32_t qvxGuiMessageBox(int32_t flags, const char* text, const char* caption, bool mayWait,
                         wxWindow* allergicWindow);

// The message-dialog style of the flags: their buttons and icon, made into a
// combination the dialog accepts (Yes and No only together and never with OK;
// OK when no button is asked for).
long qvxMessageDialogStyle(int32_t flags);

// The program is closing (GUI thread): every showing box ends as its close
// box ends it, waiting boxes are dropped, and no box shows from now on; their
// callers get the default answer. qvxAllowMessageBoxes undoes it.
void qvxEndMessageBoxes();
void qvxAllowMessageBoxes();
// Message boxes showing now (GUI thread; 0 elsewhere). Each runs a loop of
// its own on the GUI thread's stack.
size_t qvxMessageBoxesShowing();
