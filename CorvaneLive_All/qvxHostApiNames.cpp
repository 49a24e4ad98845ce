/*
 * Looks up host API names by type number.
 */
#include "CorvaneLive_All/qvxHostApiNames.h"

const char* const qvxHostApiTypeNames[QVX_HOST_API_NAME_COUNT] = {
    "Unknown", "DirectSound", "MME", "ASIO", "SoundManager", "CoreAudio", "Unknown",
    "OSS",     "ALSA",        "AL",  "BeOS", "WDMKS",        "JACK",      ""};

const char* qvxHostApiName(int32_t type)
{
    // The empty last entry counts as outside: 12 gives "JACK", 13 "Unknown".
    if (type < 0 || type >= QVX_HOST_API_NAME_COUNT - 1)
        return "Unknown";
    return qvxHostApiTypeNames[type];
}
