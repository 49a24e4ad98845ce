// wxWidgets' failed checks go to the log and to standard error, never into a
// dialog: wx's own dialog stands in front of a player with words meant for
// developers, and its loop holds up everything behind it, the end included.
// The programs call this once wxWidgets is up (any thread may fail a check
// afterwards).
#pragma once

void qvxInstallAssertLogging();
