// How the audio and MIDI start-up report progress on the splash window. The
// frame sets the seam while its splash shows; unset, nothing is shown and
// nothing waits.
#pragma once

#include <functional>
#include <string>

struct qvxSplashLines {
    std::function<void(const std::string&)> addLine;           // appends a line
    std::function<void(const std::string&)> replaceLastLine;   // rewrites the last line
    std::function<void(int milliseconds)> pause;               // lets the splash show a line; unset: sleeps

    bool isSet() const { return addLine && replaceLastLine; }
};
