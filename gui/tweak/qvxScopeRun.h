// What the oscilloscope and transient pages share: their lists, their graph
// and the one measurement both run, on the module or on a tube stage.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class qvxGraph;
class wxChoice;
class wxSizer;
class wxWindow;
class Xi_miscCoreAccess;
template <typename T, int Q>
class qvxcTube3;

// Appends the items (text, value as client data) and selects the first whose
// value is the setting truncated; none when nothing matches.
void qvxScopeFill(wxChoice* choice, const std::vector<std::pair<const char*, int>>& items, float setting);
const std::vector<std::pair<const char*, int>>& qvxScopeFrequencies();
const std::vector<std::pair<const char*, int>>& qvxScopeLevels();
// The pages' graph: 400 high, linear axes, drawn once, added to the sizer.
qvxGraph* qvxScopeGraph(wxWindow* parent, wxSizer* sizer);
// A sample count computed in floats, truncated; 0 for anything not at least one.
int32_t qvxScopeSamples(float n);
// One measurement of n samples: signal writes the test signal; the module
// runs it (skipped, locked around its three calls) or, given a stage, the
// stage does after 44100 samples of silence. Both traces are drawn against
// a time axis of 1000 n / rate ms.
void qvxScopeRun(qvxGraph* graph, Xi_miscCoreAccess* module, qvxcTube3<float, 0>* stage, float rate, int32_t n,
                 const std::function<void(float*)>& signal);
