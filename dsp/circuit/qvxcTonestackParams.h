// The tone stack's stored parameter record and the list of tone-stack models
// that its model id selects from.
#pragma once

#include <cstdint>

#include "base/core/qvxRecordIO.h"

// Kept byte for byte inside module state records (programs, banks, module
// parameter files); knobs on the 0..10 scale. Natural layout: 32-bit words
// and a byte block.
struct qvxcTonestackParams
{
    float bass;             // bass knob, 0..10
    float mid;              // middle knob, 0..10
    float treble;           // treble knob, 0..10
    float control4;         // fourth knob of the owner; the tone stack never reads it
    int32_t modelId;        // id of a tonestackModels entry (not its list position)
    uint8_t reserved[128];  // copied with the record, never interpreted
};
QVX_RECORD_SIZE(qvxcTonestackParams, 148);

struct qvxcTonestackModelEntry
{
    int32_t id;
    const char* name;
};

// The models in display order; the id is what the record stores. Id 21
// belongs to no model.
extern const qvxcTonestackModelEntry tonestackModels[22];

int getTonestackModelCount();
