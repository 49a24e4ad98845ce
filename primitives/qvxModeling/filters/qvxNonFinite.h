#pragma once
// The NaN rule's record. Kernels that keep the rule once per block of their
// own (rather than flushing every stored value) return a state that went NaN
// or infinite to rest and count it here from the audio thread, which must not
// log. A thread that may log reports the count once, later.

#include <cstdint>

// Audio thread: one state of `what` (a static name) returned to rest.
void qvxCountNonFiniteReset(const char* what);

// Resets counted since the process started, and how many of them a report
// has told of.
int64_t qvxNonFiniteResets();
int64_t qvxNonFiniteResetsReported();

// Not on the audio thread: logs one warning naming the first kernel and the
// number of resets since the last report, when there were any; answers that
// number.
int64_t qvxReportNonFiniteResets();
