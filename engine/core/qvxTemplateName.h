// Qualified names of template operations for scope traces and log lines, as
// literals: QVX_TNAME(Q, "qvxcModuleCore", "prepare") is
// "qvxcModuleCore<float, 0>::prepare" in the 32-bit engine and
// "qvxcModuleCore<double, 1>::prepare" in the 64-bit engine.
#pragma once

#define QVX_TNAME(Q, cls, op) ((Q) == 0 ? cls "<float, 0>::" op : cls "<double, 1>::" op)
