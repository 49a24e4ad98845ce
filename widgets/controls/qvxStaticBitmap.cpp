/*
 * Loads one image from the data folder, takes the control's size from it and blends it into the
 * composed picture at the control's opacity. setBitmapFile() stores the path and starts the
 * preparation; loadBitmaps() fills m_pImage, which the colour and composition steps then read,
 * both doing nothing while it is null. The XRC handler creates the window first and then applies
 * the parameters its node holds.
 */
#include "widgets/controls/qvxStaticBitmap.h"

#include "base/core/qvxAppPaths.h"

#include <wx/filename.h>

wxIMPLEMENT_DYNAMIC_CLASS(qvxStaticBitmap, qvxControl);
wxIMPLEMENT_DYNAMIC_CLASS(qvxStaticBitmapXmlHandler, wxXmlResourceHandler);

qvxStaticBitmap::qvxStaticBitmap(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                                 const wxValidator& validator, const wxString& name)
    : qvxControl(parent, id, pos, size, style | wxNO_BORDER, validator, name)
{
}

bool qvxStaticBitmap::setBitmapFile(const wxString& path)
{
    // The path names a file: no separator is cut from it.
    BITMAP_PATH = path;
    Type = 1;
    prepareBitmaps();
    return true;
}

bool qvxStaticBitmap::loadBitmaps()
{
    // A picture already held is kept, so a new path has no effect until releaseBitmaps() has
    // emptied the pointer.
    if (m_pImage)
        return false;
    const wxString file = wxString::FromUTF8(qvxDataFolder().c_str()) + "/" + BITMAP_PATH;
    if (wxFileName::FileExists(file))
        m_pImage = std::make_unique<qvxBitmap>(file, qvxBitmap::kAnyType);
    // A missing, unusable or zero-width file gives a cleared 1 x 1 bitmap, so m_pImage is not null
    // from here on and the control's size becomes 1 by 1.
    if (!m_pImage || !m_pImage->isUsable() || m_pImage->getWidth() <= 0) {
        m_pImage = std::make_unique<qvxBitmap>(1, 1);
        m_pImage->clear();
    }
    m_controlWidth = m_pImage->getWidth();
    m_controlHeight = m_pImage->getHeight();
    return true;
}

bool qvxStaticBitmap::releaseBitmaps()
{
    m_pImage.reset();
    return true;
}

void qvxStaticBitmap::applyHSLModifiers()
{
    if (m_pImage)
        m_pImage->modifyHSL(m_hue, m_saturation, m_lightness, 1.0f);
}

bool qvxStaticBitmap::OnDoComposeBitmap()
{
    if (m_pComposed && m_pImage)
        m_pComposed->blit(m_pImage.get(), 0, 0, m_opacity);
    return true;
}

bool qvxStaticBitmapXmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxStaticBitmap");
}

wxObject* qvxStaticBitmapXmlHandler::DoCreateResource()
{
    XRC_MAKE_INSTANCE(picture, qvxStaticBitmap)
    picture->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                    GetName());
    if (HasParam("qvxToolTip"))
        picture->setToolTip(text("qvxToolTip"), false);
    if (HasParam("BitmapFile"))
        picture->setBitmapFile(text("BitmapFile"));
    if (HasParam("HSL_MODIFIERS"))
        picture->setHSLModifiers(text("HSL_MODIFIERS"));
    SetupWindow(picture);
    // Size components the resource leaves at -1 are filled from the best size, so this follows the
    // loading of the image.
    picture->SetInitialSize(GetSize());
    return picture;
}
