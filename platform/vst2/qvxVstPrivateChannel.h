// The private channel between the RTAS shell and CorvaneVst: messages sent
// through the VST 2 vendor-specific request (effVendorSpecific) with this
// code as the index and the kind as the value. Both sides include this
// header, so the code is one constant; it never changes, since shells and
// plug-ins of different builds meet in one process.
#pragma once

#include <cstdint>

#include "platform/vst2/qvxVst2Abi.h"

constexpr int32_t QVX_VST_PRIVATE_CODE = qvxVst2FourCC("CvPc");
static_assert(QVX_VST_PRIVATE_CODE == 0x43765063);

// value of a message; ptr and opt as noted. The answer is always 0.
enum qvxVstPrivateKind : int32_t {
    QVX_VST_PRIVATE_GUI_OFFSET_X = 0,   // opt: pixels, cut toward zero
    QVX_VST_PRIVATE_GUI_OFFSET_Y = 1,   // opt: pixels, cut toward zero
    QVX_VST_PRIVATE_UNUSED = 2,
    QVX_VST_PRIVATE_LOG_TEXT = 3,       // ptr: text for the plug-in's log
    QVX_VST_PRIVATE_GUI_OVERRIDES = 4,  // ptr: text kept as the GUI overrides
    QVX_VST_PRIVATE_UNDER_RTAS = 5,     // the plug-in runs inside the RTAS shell
};
