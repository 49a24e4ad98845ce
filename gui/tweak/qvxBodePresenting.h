// What the tube-stage page hands its recorded Bode curves to when the
// developer asks to compare them with circuit-simulator probe files. The
// comparison dialog lives with the developer tools, above this folder: a
// program that links the tools sets its maker here, and the page talks to
// the dialog through this interface, which the dialog implements. Where no
// maker is set (the plug-in) the page offers no comparison and shows its own
// graph windows.
#pragma once

#include <cstdint>
#include <string>

class wxWindow;

class qvxBodePresenting {
public:
    virtual ~qvxBodePresenting() = default;

    // Before the dialog is shown: one recorded response, count samples at sampleRate.
    virtual void addProgramCurve(const double* values, int32_t count, float sampleRate, const std::string& label,
                                 const std::string& xUnit, float xMaximum) = 0;
    // Before the dialog is shown: the curves of one exported probe file.
    virtual void loadProbeFile(const std::string& path) = 0;
    // Shows the dialog modally, then destroys its window (and so itself).
    virtual void runModal() = 0;
};

// Makes the comparison dialog as a child of parent; null when it cannot.
using qvxBodePresenterMaker = qvxBodePresenting* (*)(wxWindow* parent);
// Null (the default) takes the comparison away. GUI thread only.
void qvxSetBodePresenterMaker(qvxBodePresenterMaker maker);
qvxBodePresenterMaker qvxGetBodePresenterMaker();
