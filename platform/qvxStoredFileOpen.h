// Opening a file a user can replace (options, preferences, the last rack, a
// bank, a skin, the session log, the RTAS shell's settings) so that nothing
// ever hangs on it: a FIFO, or a device whose open waits for a partner,
// would otherwise stop the program before any window.
#pragma once

#include <sys/types.h>

#include <string>

// open(2) of path with flags (O_CLOEXEC added) that never waits: the open
// itself is non-blocking, then only a regular file is kept, and the
// descriptor blocks again for its reads and writes. -1 with errno set when
// it could not be opened, EISDIR for a folder, EINVAL for anything else
// that is not a regular file (a FIFO, a device, a socket).
int qvxOpenStoredFile(const std::string& path, int flags, mode_t mode = 0666);
