// The MIDI map dialog as the engine sees it. While it is open the engine hands
// it every incoming MIDI message instead of dispatching the message; the
// dialog writes what it learns into the engine's parameter map itself
// (addMidiMapEntry). The rack GUI's dialog implements it; the engine makes
// one through its main panel (qvxGUISink::createMidiMapDialog).
#pragma once

#include <cstdint>

class Xi_miscNativeAccess;

class qvxMidiLearner {
public:
    virtual ~qvxMidiLearner() = default;

    // GUI thread, no engine lock: fills the list of mappable parameters and
    // preselects (module, parameter); -1 for none.
    virtual void populate(Xi_miscNativeAccess* engine, int32_t module, int32_t parameter) = 0;
    // GUI thread, no engine lock: runs the dialog until the user closes it.
    virtual int32_t runModal() = 0;
    // Any thread, engine lock held: a message arrived. Answers what the MIDI
    // source is told: 0 while the dialog is not waiting for a message.
    virtual int32_t receiveMidiEvent(int32_t status, int32_t data1, int32_t data2) = 0;
};
