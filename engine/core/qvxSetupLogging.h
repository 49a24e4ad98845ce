// Whether this process writes a session log: decided once, by the first
// engine constructed.
#pragma once

// Switches the session log on when the option "log" or "log once" is true
// ("log once" is then written back as false), or, failing both, when the user
// holds Shift and answers Yes; otherwise switches logging off. Does nothing
// once a session log exists in the process.
void setupLogging();
