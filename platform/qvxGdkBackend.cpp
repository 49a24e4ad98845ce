/*
 * Selects GDK's X11 backend through the environment, keeping an existing choice.
 */
#include "platform/qvxGdkBackend.h"

#include <cstdlib>

void qvxUseX11Backend()
{
    setenv("GDK_BACKEND", "x11", 0);
}
