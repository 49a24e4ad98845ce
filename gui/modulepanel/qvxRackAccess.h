// What a slot needs of the rack that holds it, without knowing the rack's
// class: the rack lies above the slots, so the slot reaches it through this
// interface (the rack implements it; its window is the slot's parent).
// GUI thread only.
#pragma once

class qvxBitmap;
class qvxModulePanel;
class wxWindow;

class qvxRackAccess {
public:
    virtual ~qvxRackAccess() = default;

    // Whether image is the picture of one of the rack's empty units.
    virtual bool isEmptyUnitImage(const qvxBitmap* image) const = 0;
    // The chain header; null before the first rebuild.
    virtual qvxModulePanel* chainHeader() const = 0;
    // The rack's window, parent of every slot.
    virtual wxWindow* rackWindow() = 0;
};
