// Whether the panels live in the standalone program rather than in a host:
// the standalone program says so before it builds its rack. What only the
// standalone program feeds (the stream's CPU load) or words that name the
// program to restart depend on it.
#pragma once

void qvxSetRunsStandalone(bool standalone);
bool qvxRunsStandalone();
