// One skin image shown unchanged at the control's place, at the image's
// size: module logos, lamps, pictures. BITMAP_PATH holds the image's path
// under the data folder (a file, not a folder); switching the picture takes
// releaseBitmaps() and then setBitmapFile().
#pragma once

#include "widgets/bitmaps/qvxBitmap.h"
#include "widgets/controls/qvxControl.h"
#include "widgets/controls/qvxSkinXmlHandler.h"

#include <memory>

class qvxStaticBitmap : public qvxControl {
public:
    qvxStaticBitmap() = default;
    qvxStaticBitmap(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0,
                    const wxValidator& validator = wxDefaultValidator, const wxString& name = "control");

    bool setBitmapFile(const wxString& path);

    void applyHSLModifiers() override;
    bool loadBitmaps() override;
    bool releaseBitmaps() override;
    bool OnDoComposeBitmap() override;

    std::unique_ptr<qvxBitmap> m_pImage;   // the picture; null until a file was set

private:
    wxDECLARE_DYNAMIC_CLASS(qvxStaticBitmap);
};

class qvxStaticBitmapXmlHandler : public qvxSkinXmlHandler {
public:
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* node) override;

private:
    wxDECLARE_DYNAMIC_CLASS(qvxStaticBitmapXmlHandler);
};
