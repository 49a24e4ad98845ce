// A memory device context that lets the toolkit draw into a qvxBitmap: the
// bitmap's colours go to a 24-bit toolkit bitmap while it is selected, and
// red, green and blue come back when it is released (alpha stays as it was).
// GUI thread only; needs a display.
#pragma once

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

class qvxBitmap;

class qvxMemoryDC : public wxMemoryDC {
public:
    qvxMemoryDC();
    explicit qvxMemoryDC(qvxBitmap* bitmap);
    ~qvxMemoryDC() override;

    // Releases the bitmap selected before, then selects this one (null: none).
    void selectBitmap(qvxBitmap* bitmap);
    // Copies what was drawn back into the selected bitmap and deselects it.
    void release();

private:
    qvxBitmap* m_pTarget = nullptr;   // not owned
    wxBitmap m_canvas;                // its colours while selected

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(qvxMemoryDC);
};
