// The product engine's generic half: what the product's GUI asks of the
// engine (GUI size, the tweak dialog, the about box and its credits, the user
// guide, the main panel, the program list), over the generic engine. Every
// window goes through the GUI seam, so the engine runs with no display.
#pragma once

#include "engine/core/qvxcGenericNative.h"

template <typename T, int Q>
class CvxNative : public qvxcGenericNative<T, Q> {
    using Base = qvxcGenericNative<T, Q>;

public:
    explicit CvxNative(qvxHostHooks* host);
    ~CvxNative() override;

    // Engine lock taken: reads the options again; the GUI window's initial
    // size from the module height.
    qvxGUISize getModuleHeight() override;
    // Module panels offer their tweak entry.
    bool isProductEngine() override { return true; }
    // GUI thread, no lock: the panel's module in the tweak dialog, one dialog
    // at a time; a second press while one is open does nothing.
    int32_t openModuleTweak(qvxPanelHandle panel) override;
    std::string getLibraryCredits() override;
    std::string getThanksCredits() override;
    std::string getUserGuideName() override { return "userguide.pdf"; }
    // GUI thread, no lock: the splash image with the product's lines.
    void OnOpenAbout(qvxWindowHandle parent) override;
    // Engine lock taken: the main panel made, dropped or refreshed.
    qvxGUISink* OnCreateGUI(qvxWindowHandle parent) override;
    void OnDestroyGUI() override;
    void OnRefreshGUI() override;
    // The chain header's program list follows the bank and the program.
    void OnBankChanged() override;
    void OnProgramChanged() override;
    // The MIDI map dialog and the panels offer automatable parameters.
    bool isProductFlag() override { return true; }
    // The module's figure (CvxModuleMemory.h) at the internal rate: its
    // kind's and its impulse's, for the blocks the engine expects.
    int64_t estimateModuleBytes(Xi_miscCoreAccess* module, float internalRate) override;

    // The lines of the about box, in order.
    std::vector<std::string> getAboutLines();
};
