/*
 * Checks that qvxUseX11Backend sets GDK_BACKEND to x11 when it is unset and keeps a value already
 * there.
 */
#include "platform/qvxGdkBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(GdkBackend, X11UnlessTheUserChoseABackend)
{
    unsetenv("GDK_BACKEND");
    qvxUseX11Backend();
    EXPECT_STREQ(getenv("GDK_BACKEND"), "x11");
    setenv("GDK_BACKEND", "wayland", 1);
    qvxUseX11Backend();
    EXPECT_STREQ(getenv("GDK_BACKEND"), "wayland");
}

}  // namespace
