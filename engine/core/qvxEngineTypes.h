// Records the engine keeps and hands out: the parameter map, the automatable
// parameters, the module registry and categories, the splitter roles, CPU
// figures, the current bank and program.
#pragma once

#include "storage/programs/qvxMidiMapEntry.h"

#include <cstdint>
#include <string>

class Xi_miscCoreAccess;
class Xi_miscNativeAccess;


// Parameter types of an automatable record.
constexpr int32_t bIsInt = 1;
constexpr int32_t bIsFloat = 2;
constexpr int32_t bIsBool = 4;

// One stock parameter as the host and the MIDI map see it.
struct AutomatableParameter {
    const char* name = nullptr;        // full name; null while unset
    const char* shortName = nullptr;   // short label for hosts; may be null
    float minimum = -1.0f;             // bounds in parameter units
    float maximum = -1.0f;
    int32_t type = bIsFloat;           // bIsInt, bIsFloat or bIsBool
    int32_t autoIndex = -1;            // host parameter number; -1 = not offered
    float cachedValue = -2000000.0f;   // last value received from the host
    bool cachedNormalised = false;     // cachedValue is the host's 0..1, not parameter units
};

// Number of stock parameter ids, the size of the engine's automatable table.
constexpr int32_t QVX_STOCK_PARAMETERS = 512;

// Creates a module of one kind for the engine passed; the caller owns it.
// Null when memory runs out.
using qvxModuleAllocator = Xi_miscCoreAccess* (*)(Xi_miscNativeAccess* engine);

// One registered module kind.
struct MODULE_CORE_INFO {
    MODULE_CORE_INFO() = default;
    MODULE_CORE_INFO(const std::string& name, int32_t cat, qvxModuleAllocator forFloat,
                     qvxModuleAllocator forDouble, bool show = true)
        : sname(name), category(cat), allocFloat(forFloat), allocDouble(forDouble), bShowInChooser(show)
    {
    }

    std::string sname;                      // kind name, the registry key
    int32_t category = -1;                  // qvxModuleCategory
    qvxModuleAllocator allocFloat = nullptr;  // for the 32-bit engine; null = cannot be created
    qvxModuleAllocator allocDouble = nullptr; // for the 64-bit engine
    bool bShowInChooser = true;             // the module chooser offers it
};

// The categories of the module chooser, in the registry's numbering: each
// kind answers one, and the chooser lists them in an order of its own.
enum qvxModuleCategory : int32_t {
    QVX_CATEGORY_PREAMPS = 0,
    QVX_CATEGORY_EFFECTS = 1,
    QVX_CATEGORY_POWERAMPS = 2,
    QVX_CATEGORY_SPEAKERS = 3,
    QVX_CATEGORY_AMPS = 4,
    QVX_CATEGORY_STOMP_BOXES = 5,
    QVX_CATEGORY_TOOLS = 6,
};
// The category of a kind deleted from stock: none the chooser shows.
constexpr int32_t QVX_CATEGORY_DELETED = 9999;

// How the chain walk treats a module: an ordinary module, or one of the
// three splitter kinds that open chain A, open chain B and mix both again.
// Roles above QVX_SPLITTER_NONE belong to a splitter group.
enum qvxSplitterRole : int32_t {
    QVX_SPLITTER_NONE = 0,
    QVX_SPLITTER_A = 1,
    QVX_SPLITTER_B = 2,
    QVX_SPLITTER_MERGE = 3,
};

// One category of the module chooser.
struct MODULE_CATEGORY_INFO {
    int32_t category = -1;     // qvxModuleCategory
    std::string name;          // shown in the chooser
    int32_t buttonType = 0;    // skin type of the chooser's button
};

// Processing time of one module kind, microseconds per sample.
struct CpuFigure {
    std::string name;      // module kind
    double mono = -1.0;    // one channel; -1 = unknown
    double stereo = -1.0;  // two channels; -1 = unknown
};

// A size in pixels (the GUI window's initial size).
struct qvxGUISize {
    int32_t width = 0;
    int32_t height = 0;
};
