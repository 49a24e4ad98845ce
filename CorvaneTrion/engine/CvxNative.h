// The product engine's generic half: the product-wide operations over the
// generic engine (main panel through the GUI seam, module height, names).
#pragma once

#include "primitives/qvxAudioPlugin/qvxcGenericNative.h"

template <typename T, int Q>
class CvxNative : public qvxcGenericNative<T, Q> {
public:
    explicit CvxNative(qvxFormatWrapper* host);
    ~CvxNative() override;

    // Engine lock taken: the GUI window's initial size from the module height.
    qvxGUISize getModuleHeight() override;
    bool isProductEngine() override { return true; }
    std::string getLibraryCredits() override { return std::string(); }
    std::string getThanksCredits() override { return std::string(); }
    std::string getUserGuideName() override { return "userguide.pdf"; }
    void OnOpenAbout(wxWindow*) override {}
    // Engine lock taken: the main panel made, dropped or refreshed.
    qvxGUISink* OnCreateGUI(wxWindow* parent) override;
    void OnDestroyGUI() override;
    void OnRefreshGUI() override;
    bool isProductFlag() override { return true; }
};
