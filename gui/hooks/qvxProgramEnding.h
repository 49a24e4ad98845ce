// The program is ending: once a signal or Exit begins the end, nothing may
// hold it up. Whatever would open a box or a dialog, or start something from
// a timer, asks qvxProgramIsEnding first and leaves it; the end closes what
// is open already with qvxEndDialogs. A dialog left open runs a loop of its
// own on the GUI thread's stack, and the main loop cannot return below it.
#pragma once

// Begins the end (GUI thread; any thread may ask). Nothing in a program
// clears it; qvxForgetEnding is for a program started again in the same
// process, as the window tests do.
void qvxBeginEnding();
bool qvxProgramIsEnding();
void qvxForgetEnding();

// GUI thread. Begins the end and ends every dialog that runs a loop of its
// own: the message boxes, wx's modal dialogs and GTK's own (wx's message
// dialogs, the file choosers), each as its close box would end it; their
// callers get the answer that changes nothing.
void qvxEndDialogs();
// Whether any of them is still open (GUI thread; false elsewhere).
bool qvxDialogOpen();
