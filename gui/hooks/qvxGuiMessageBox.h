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

// The end's last word (GUI thread, once nothing else can show): a box that
// shows although the program is ending, for what the end itself could not
// do, such as a file it could not write. Logged, parented and ended by
// qvxEndMessageBoxes like any box; the default answer when it ends without a
// button. Elsewhere, and without wxWidgets, the text goes to standard error.
int32_t qvxGuiFinalBox(int32_t flags, const char* text);

// The message-dialog style of the flags: their buttons and icon, made into a
// combination the dialog accepts (Yes and No only together and never with OK;
// OK when no button is asked for).
long qvxMessageDialogStyle(int32_t flags);

// The program is closing (GUI thread): it begins the end (qvxProgramEnding.h),
// every showing box ends as its close box ends it, waiting boxes are dropped,
// and no box shows from now on; their callers get the default answer.
// qvxAllowMessageBoxes undoes it, for a program started again.
void qvxEndMessageBoxes();
void qvxAllowMessageBoxes();
// The window a box shows over (GUI thread): one that outlives the box, the
// innermost modal dialog that shows, else the application's top window when
// it has no parent of its own; each only while it lives, shows and has its
// native window. Never a window that may close by itself while the box
// shows, such as the splash. Null when there is none (the box then stands
// alone: wx's own pick could be a window just destroyed, or a widget that is
// no window). Should the window still go while the box shows, the box
// forgets it.
wxWindow* qvxMessageBoxParent();

// The display goes (GUI thread): the boxes still waiting to show are
// written to standard error instead, as a box is without a display.
void qvxForgetWaitingBoxes();

// Message boxes showing now (GUI thread; 0 elsewhere). Each runs a loop of
// its own on the GUI thread's stack.
size_t qvxMessageBoxesShowing();
