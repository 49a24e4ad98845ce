/*
 * Builds the two film-strip controls from XRC skin nodes. Each DoCreateResource creates the
 * window, lets readKnobParams apply the shared settings, reads its own label and offset settings
 * and ends with finish, which does the window set-up and sizing. A parameter absent from the node
 * leaves the control's default standing.
 */
#include "widgets/controls/qvxFilmStripKnob.h"

wxIMPLEMENT_DYNAMIC_CLASS(qvxFilmStripControlXmlHandler, wxXmlResourceHandler);
wxIMPLEMENT_DYNAMIC_CLASS(qvxFilmStripControl2XmlHandler, wxXmlResourceHandler);

void qvxFilmStripXmlHandler::readKnobParams(qvxFilmStripKnob* strip)
{
    if (HasParam("fLog"))
        strip->fLog = number("fLog");
    if (HasParam("fMin"))
        strip->setMin(number("fMin"));
    if (HasParam("fMax"))
        strip->setMax(number("fMax"));
    // The range is read first, so the default value arrives with the node's own limits in place.
    if (HasParam("fValue"))
        strip->setDefaultValue(number("fValue"));
    if (HasParam("BITMAP_PATH"))
        strip->setBitmapPath(text("BITMAP_PATH"));
    // Left negative, the decoration family is derived from Type; 123 here makes loadBitmaps look
    // for the "12x" family whatever Type is.
    if (HasParam("AlternativeDecorationType"))
        strip->m_alternativeDecorationType = int(integer("AlternativeDecorationType"));
    if (HasParam("ColorDepthEffect"))
        strip->setColorDepthEffect(number("ColorDepthEffect"));
    if (HasParam("Type"))
        strip->setType(int(integer("Type")));
    if (HasParam("INTEGER_LOCKED"))
        strip->INTEGER_LOCKED = flag("INTEGER_LOCKED");
    if (HasParam("HSL_MODIFIERS"))
        strip->setHSLModifiers(text("HSL_MODIFIERS"));
    if (HasParam("qvxToolTip"))
        strip->setToolTip(text("qvxToolTip"), false);
    if (HasParam("midiAware"))
        strip->midiAware = flag("midiAware");
}

wxObject* qvxFilmStripXmlHandler::finish(qvxFilmStripKnob* strip)
{
    SetupWindow(strip);
    // SetInitialSize fills in whatever part of the size the node left at its default from the
    // control's best size.
    strip->SetInitialSize(GetSize());
    strip->adjustBackgroundColour();
    return strip;
}

bool qvxFilmStripControlXmlHandler::CanHandle(wxXmlNode* node)
{
    // The class name is compared whole, so a qvxFilmStripControl2 node is not taken by this
    // handler.
    return IsOfClass(node, "qvxFilmStripControl");
}

wxObject* qvxFilmStripControlXmlHandler::DoCreateResource()
{
    // Uses the instance the caller passed to the resource system, if there is one, and otherwise
    // makes a new object; either way the window itself comes from Create.
    XRC_MAKE_INSTANCE(strip, qvxFilmStripControl)
    strip->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                  GetName());
    readKnobParams(strip);
    if (HasParam("Label"))
        strip->setLabel(text("Label"));
    if (HasParam("LabelSize"))
        strip->setLabelSize(int(integer("LabelSize")));
    // setLabelAtTop places the stored text again, so it may follow setLabel; without this
    // parameter the label stays at the bottom.
    if (HasParam("LabelAtTop"))
        strip->setLabelAtTop(flag("LabelAtTop"));
    if (HasParam("MOVEMENT_WEIGHT"))
        strip->setMovementWeight(number("MOVEMENT_WEIGHT"));
    if (HasParam("INTERNAL_Y_OFFSET"))
        strip->m_internalYOffset = int(integer("INTERNAL_Y_OFFSET"));
    return finish(strip);
}

bool qvxFilmStripControl2XmlHandler::CanHandle(wxXmlNode* node)
{
    return IsOfClass(node, "qvxFilmStripControl2");
}

wxObject* qvxFilmStripControl2XmlHandler::DoCreateResource()
{
    // The default constructor has already chosen decoration-sized frames, so no parameter is
    // needed for that.
    XRC_MAKE_INSTANCE(strip, qvxFilmStripControl2)
    strip->Create(m_parentAsWindow, GetID(), GetPosition(), GetSize(), GetStyle("style", 0), wxDefaultValidator,
                  GetName());
    readKnobParams(strip);
    if (HasParam("TopLabel"))
        strip->setTopLabel(text("TopLabel"));
    if (HasParam("BottomLabel"))
        strip->setBottomLabel(text("BottomLabel"));
    if (HasParam("LabelSize"))
        strip->setLabelSize(int(integer("LabelSize")));
    if (HasParam("MOVEMENT_WEIGHT"))
        strip->setMovementWeight(number("MOVEMENT_WEIGHT"));
    if (HasParam("INTERNAL_Y_OFFSET"))
        strip->m_internalYOffset = int(integer("INTERNAL_Y_OFFSET"));
    if (HasParam("toplabeloffsety"))
        strip->m_topLabelOffsetY = int(integer("toplabeloffsety"));
    // Added to the place at the lower edge: height 80, label size 10 and offset -3 put the label's
    // top at row 67.
    if (HasParam("bottomlabeloffsety"))
        strip->m_bottomLabelOffsetY = int(integer("bottomlabeloffsety"));
    return finish(strip);
}
