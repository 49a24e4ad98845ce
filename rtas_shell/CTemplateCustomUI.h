// The editor window object: opens CorvaneVst's editor inside the native
// window behind the host's view port, bottom-aligned, and the custom view
// that stands for it in the host's view. Nothing is registered with the
// windowing system here: the X11 window is the host's.
#pragma once

#include <cstdint>

#include "platform/rtas/qvxRtasView.h"
#include "platform/vst2/qvxVst2Abi.h"

class ITemplateProcess;

class ITemplateCustomUI {
public:
    explicit ITemplateCustomUI(ITemplateProcess* process) : m_pProcess(process) {}
    virtual ~ITemplateCustomUI() = default;
    virtual bool Open(qvxNativeWindow window) = 0;
    virtual bool Close() = 0;
    virtual int32_t UpdateGraphicControl(int32_t index, int32_t value) = 0;
    virtual void Idle() = 0;
    virtual int32_t SetRect(int16_t left, int16_t top, int16_t right, int16_t bottom) = 0;
    virtual void GetRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) = 0;
    virtual void SetControlRect(int32_t, int32_t, int32_t, int32_t) = 0;
    virtual void SetControlHighlight(int32_t kind, int32_t a, int32_t b) = 0;
    virtual void GetControlIndexFromPoint(int32_t x, int32_t y, int32_t* index) = 0;

protected:
    ITemplateProcess* m_pProcess;   // the owning process
};

class CTemplateCustomUI : public ITemplateCustomUI {
public:
    // A new editor window for the process, or null when construction throws.
    static CTemplateCustomUI* create(ITemplateProcess* process);
    explicit CTemplateCustomUI(ITemplateProcess* process);

    bool Open(qvxNativeWindow window) override;
    bool Close() override;
    int32_t UpdateGraphicControl(int32_t, int32_t) override { return 0; }
    void Idle() override {}
    int32_t SetRect(int16_t left, int16_t top, int16_t right, int16_t bottom) override;
    void GetRect(int16_t* left, int16_t* top, int16_t* right, int16_t* bottom) override;
    void SetControlRect(int32_t, int32_t, int32_t, int32_t) override {}
    void SetControlHighlight(int32_t, int32_t, int32_t) override {}
    void GetControlIndexFromPoint(int32_t, int32_t, int32_t* index) override
    {
        if (index)
            *index = 0;
    }

private:
    AEffect* m_pEffect;   // the process's effect; null without one
};

class CCorvaneRtasProcess;

class CCorvaneRtasView : public CCustomView {
public:
    static CCustomView* create();
    ~CCorvaneRtasView() override;

    // Draws nothing: hands the rectangle to the editor window.
    void drawRect(const Rect& rect) override;
    virtual void setCustomUI(CTemplateCustomUI* editor) { m_pCustomUI = editor; }
    void setOwner(CCorvaneRtasProcess* owner) { m_pOwner = owner; }

private:
    CTemplateCustomUI* m_pCustomUI = nullptr;   // not owned; null until set or after its process went
    CCorvaneRtasProcess* m_pOwner = nullptr;    // told when this view is deleted
};
