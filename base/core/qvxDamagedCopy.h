// A stored file the program cannot read is about to be replaced by its next
// save: a copy of it is kept beside it first, so that it can be sent to
// support or mended by hand. One copy per file, "<file>.damaged", the latest
// unreadable content.
#pragma once

#include <string>

// "<path>.damaged".
std::string qvxDamagedCopyPath(const std::string& path);
// Copies the file at path to qvxDamagedCopyPath(path), replacing an older
// copy. False (errno telling why) when the file could not be read whole or
// the copy not written; nothing else changes then.
bool qvxKeepDamagedCopy(const std::string& path);
