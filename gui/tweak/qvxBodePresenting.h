// What the tube-stage page hands its recorded Bode curves to when the
// developer asks to compare them with circuit-simulator probe files. The
// comparison dialog lives with the developer tools, above this folder: the
// page creates it by its class name through the toolkit's class registry
// and talks to it through this interface, which the dialog implements. A
// program built without the tools has no such class, and the page falls
// back to its own graph windows.
#pragma once

#include <cstdint>
#include <string>

class wxWindow;

class qvxBodePresenting {
public:
    // The name under which the dialog registers its class.
    static constexpr const char* kClassName = "qvxMultipleBodePresenter";

    virtual ~qvxBodePresenting() = default;

    // Builds the window of an object made by class name, as a child of parent.
    virtual bool createFor(wxWindow* parent) = 0;
    // Before the dialog is shown: one recorded response, count samples at sampleRate.
    virtual void addProgramCurve(const double* values, int32_t count, float sampleRate, const std::string& label,
                                 const std::string& xUnit, float xMaximum) = 0;
    // Before the dialog is shown: the curves of one exported probe file.
    virtual void loadProbeFile(const std::string& path) = 0;
};
