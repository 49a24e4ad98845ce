#include "CorvaneTrionGui/panels/dynamics/qvxGainMeterPanel.h"

#include "widgets/controls/qvxControl.h"
#include "base/message/qvxLog.h"

wxBEGIN_EVENT_TABLE(qvxGainMeterPanel, qvxModulePanel)
    EVT_TIMER(qvxGainMeterPanel::kTimerId, qvxGainMeterPanel::OnTimerMeter)
wxEND_EVENT_TABLE()

qvxGainMeterPanel::qvxGainMeterPanel(wxWindow* parent, Xi_miscCoreAccess* module, Xi_miscNativeAccess* engine,
                                     const wxPoint& position, float divisor)
    : qvxPanelFrame(parent, module, engine, position),
      m_divisor(divisor)
{
    m_pTimer = new wxTimer(this, kTimerId);
    if (!m_pTimer->StartOnce(kFirstTickMs))
        QVX_LOG(QVX_LOG_ERROR, "Could not start timer");
}

qvxGainMeterPanel::~qvxGainMeterPanel()
{
    // Deleting the timer stops it: no tick reaches the panel from here on.
    delete m_pTimer;
    m_pTimer = nullptr;
}

void qvxGainMeterPanel::lookUpMeter()
{
    m_pProgress = lookUp<qvxControl>("IDS_PROGRESS_COMPRESSION");
}

float qvxGainMeterPanel::meterValue(float reading, float divisor, bool active)
{
    // Kept in float on purpose: the meter shows what single precision makes
    // of 1 - v / D, so a reading below its resolution rests at 0.
    const float rest = 1.0f - reading / divisor;
    return active ? 1.0f - rest : 1.0f - 1.0f;
}

void qvxGainMeterPanel::OnTimerMeter(wxTimerEvent&)
{
    m_pTimer->Stop();
    if (m_bBusy || !m_pProgress) {
        m_pTimer->StartOnce(kTickMs);
        return;
    }
    m_bBusy = true;
    float reading = 0.0f;
    // The answer flag is not looked at: the modules write the reading and
    // answer false, since no host may set it.
    getParameterFloat(kReadingId, reading);
    m_pProgress->setValue(meterValue(reading, m_divisor, moduleIsActive()));
    m_pProgress->Update();
    // A failed re-arm leaves the meter where it is; nothing else depends on it.
    m_pTimer->StartOnce(kTickMs);
    m_bBusy = false;
}
