// What the module chooser says about each module kind: its display name and
// a short description, one row per registered kind. The skin generator
// writes them as "skins/<kind>.ini"; a kind without a row fails the build.
#pragma once

#include <string>

struct qvxModuleText {
    const char* kind;          // registered kind name
    const char* name;          // "Module name": the chooser's heading
    const char* description;   // "Description": plain ASCII, "(TM)" style marks only
};

// The row of a kind; null when the table has none.
const qvxModuleText* qvxFindModuleText(const std::string& kind);
