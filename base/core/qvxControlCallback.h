// How a skinned control reports a user's gesture to whoever drives it (the
// engine, which turns gestures into host edits). Controls call it on the GUI
// thread.
#pragma once

class qvxControlCallback {
public:
    virtual ~qvxControlCallback() = default;
    // Left-button press that the control accepted.
    virtual void controlPressed() = 0;
    // Left-button release.
    virtual void controlReleased() = 0;
    // Kept for controls that report more; nothing uses it yet.
    virtual void controlReserved() = 0;
};
