#pragma once
// The table of tube types that fills a tube record with a tube's defaults. The
// statics live in a plain base so that the float and the double stage, and
// the tube-stage interface, share one function.

#include "dsp/circuit/qvxcTubeParams.h"

struct qvxcTubeType
{
    const char* name;     // as the tube-stage tweak page lists it
    bool triode;
    float mu, ex, kg1, kp, kvb;
    float plateResistance;  // kOhm
    float gridCathodeCap;   // F
    float gridPlateCap;     // F
};

class qvxcTubeTypes
{
public:
    static constexpr int count = 18;
    static const qvxcTubeType table[count];

    // Fills the whole record with the defaults of the type. An index outside
    // the table keeps the model constants at zero and gets pentode defaults.
    static void loadTubeType(int type, qvxcTubeParams* params);

    // Every index outside the table counts as a pentode.
    static bool isTriode(int type);
};
