// The stored-file open lives in platform/, below every layer that reads a
// file a user can replace (the RTAS shell stands on platform/ alone); this
// name stays for the callers that include it from here.
#pragma once

#include "platform/qvxStoredFileOpen.h"
