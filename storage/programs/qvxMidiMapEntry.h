// The parameter map as programs store it.
#pragma once

#include <cstdint>
#include <list>

// One entry of the parameter map: which parameter of which module a MIDI
// message drives. 16 bytes in program chunks, written field by field.
struct qvxMidiMapEntry {
    int32_t module = -1;      // chain position; negative for the engine's own parameters
    int32_t parameter = -1;   // global parameter id
    int32_t kind = -1;        // MIDI status byte without channel bits; -1 = none
    int32_t data1 = -1;       // first data byte the message must carry; -1 = any
};

// Entries in insertion order: the order the dispatcher visits and programs store.
using qvxParamMap = std::list<qvxMidiMapEntry>;
