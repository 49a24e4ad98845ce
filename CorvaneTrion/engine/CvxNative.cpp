#include "CorvaneTrion/engine/CvxNative.h"

#include "primitives/qvxAudioPlugin/qvxGUISink.h"
#include "primitives/qvxAudioPlugin/qvxTemplateName.h"
#include "primitives/qvxMessage/qvxLog.h"

namespace {
// One module panel row of the rack.
constexpr int32_t QVX_RACK_WIDTH = 750;
constexpr int32_t QVX_RACK_UNIT = 64;
}

template <typename T, int Q>
CvxNative<T, Q>::CvxNative(qvxFormatWrapper* host) : qvxcGenericNative<T, Q>(host)
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative", "CvxNative"));
}

template <typename T, int Q>
CvxNative<T, Q>::~CvxNative()
{
    QVX_SCOPE(QVX_TNAME(Q, "CvxNative", "~CvxNative"));
}

template <typename T, int Q>
qvxGUISize CvxNative<T, Q>::getModuleHeight()
{
    qvxEngineLock lock(this->m_lock);
    this->loadEngineOptions();
    this->m_iModuleHeight = this->m_iModuleHeightOption;
    QVX_LOG(QVX_LOG_STATUS, "Using module height of %d modules", this->m_iModuleHeight);
    return qvxGUISize{QVX_RACK_WIDTH, this->m_iModuleHeight * QVX_RACK_UNIT};
}

template <typename T, int Q>
qvxGUISink* CvxNative<T, Q>::OnCreateGUI(wxWindow* parent)
{
    qvxEngineLock lock(this->m_lock);
    qvxGUISink* gui = qvxMakeMainPanel(this, parent);
    this->m_pGUI.store(gui);
    return gui;
}

template <typename T, int Q>
void CvxNative<T, Q>::OnDestroyGUI()
{
    qvxEngineLock lock(this->m_lock);
    if (qvxGUISink* gui = this->m_pGUI.exchange(nullptr))
        gui->destroyMainPanel();
}

template <typename T, int Q>
void CvxNative<T, Q>::OnRefreshGUI()
{
    qvxEngineLock lock(this->m_lock);
    if (qvxGUISink* gui = this->m_pGUI.load())
        gui->OnRefreshGUI();
}

template class CvxNative<float, 0>;
template class CvxNative<double, 1>;
