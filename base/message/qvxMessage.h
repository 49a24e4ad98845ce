// The message box. qvxMessage formats a message, logs it, shows it with the
// buttons and icon the flags ask for and returns the button as a flag value.
//
// Core has no display: the GUI layer installs a presenter. Without one
// (tests, CI, a host with no editor open) the text goes to the log and to
// standard error and the caller gets qvxMessageDefaultAnswer(flags).
// qvxMessage never waits for a user on a thread that must not wait (see
// qvxMessageNoWaitZone): the presenter is told, posts the box to the GUI
// thread and answers the default.
#pragma once

#include <cstdint>

class wxWindow;

// Flags: bits of the window library's message-dialog style; several combine.
constexpr int32_t QVX_MSG_YES = 0x2;
constexpr int32_t QVX_MSG_OK = 0x4;
constexpr int32_t QVX_MSG_NO = 0x8;
constexpr int32_t QVX_MSG_CANCEL = 0x10;
constexpr int32_t QVX_MSG_NO_DEFAULT = 0x80;   // with No: No has the focus, so Enter keeps what is
constexpr int32_t QVX_MSG_ICON_EXCLAMATION = 0x100;
constexpr int32_t QVX_MSG_ICON_ERROR = 0x200;
constexpr int32_t QVX_MSG_ICON_QUESTION = 0x400;
constexpr int32_t QVX_MSG_ICON_INFORMATION = 0x800;
// Results besides the button flags above.
constexpr int32_t QVX_MSG_NONE = 0;         // the box ended some other way
constexpr int32_t QVX_MSG_EXCEPTION = 10;   // formatting or showing failed

int32_t qvxMessage(int32_t flags, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Shows the box and returns the button flag (4, 16, 2, 8) or 0. mayWait is
// false when the calling thread must not wait for a user (the audio thread,
// a thread holding the engine lock): the presenter then posts the box to the
// GUI thread and returns qvxMessageDefaultAnswer(flags). allergicWindow, when
// not null, is a window to hide and destroy before the box shows (when it is
// still a top-level window). A presenter may throw; qvxMessage answers 10.
using qvxMessagePresenter = int32_t (*)(int32_t flags, const char* text, const char* caption, bool mayWait,
                                        wxWindow* allergicWindow);
// Installs the presenter (null: none). Tests install one to give the answer.
void qvxMessageSetPresenter(qvxMessagePresenter presenter);

// The answer when nobody can be asked: the one that changes nothing
// (No, else Cancel, else OK, else Yes).
int32_t qvxMessageDefaultAnswer(int32_t flags);

// Caption of every box: "No Title" until the engine factory sets the product name.
void qvxMessageSetCaption(const char* caption);
const char* qvxMessageCaption();

// Whether a message box is showing now.
bool qvxMessageIsShowing();
// Registers a window (replacing any earlier one) that the next box hides and
// destroys before it shows itself.
void qvxMessageSetAllergicWindow(wxWindow* window);

// Counts a box as showing for as long as it lives: qvxMessage holds one
// while its box shows, and the GUI layer while it shows a box that was
// asked and posted before.
class qvxMessageShowing {
public:
    qvxMessageShowing();
    ~qvxMessageShowing();
    qvxMessageShowing(const qvxMessageShowing&) = delete;
    qvxMessageShowing& operator=(const qvxMessageShowing&) = delete;
};

// While an object of this class lives on a thread, message boxes raised on
// that thread do not wait for the user. The engine holds one with its lock
// and the audio path holds one for each block.
class qvxMessageNoWaitZone {
public:
    qvxMessageNoWaitZone();
    ~qvxMessageNoWaitZone();
    qvxMessageNoWaitZone(const qvxMessageNoWaitZone&) = delete;
    qvxMessageNoWaitZone& operator=(const qvxMessageNoWaitZone&) = delete;
};
// The zone's two ends for a hold that is not a scope (a lock taken in one
// call and given back in another, on the same thread).
void qvxMessageEnterNoWait();
void qvxMessageLeaveNoWait();
// Whether the calling thread may wait for a user now.
bool qvxMessageMayWait();
