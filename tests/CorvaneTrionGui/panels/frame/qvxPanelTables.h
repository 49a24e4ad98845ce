// The steps the panel families' tests share on top of the panel bench: every
// panel of a family made from the shipped skin, a control moved as the user
// moves it and the module's value checked against the control's reading by
// the panel's mapping, a button clicked, the host's notifications counted,
// and a control following its parameter when the module is changed from
// elsewhere (a program reset, host automation, a mapped MIDI controller).
#pragma once

#include "tests/CorvaneTrionGui/panels/frame/qvxPanelBench.h"
#include "gui/modulepanel/qvxGuiHandles.h"
#include "tests/support/qvxScreenPixels.h"

#include "CorvaneTrion/engine/CvxStockParameters.h"
#include "engine/core/qvxEngineTypes.h"
#include "base/core/qvxAppPaths.h"
#include "widgets/controls/qvxControlReading.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

namespace qvxPanelTables {

using qvxPanelBench::Bench;

// What a knob's reading becomes at the module.
using Mapping = std::function<float(float)>;
inline float same(float v)
{
    return v;
}

template <typename E>
class FamilyBench : public Bench<E> {
protected:
    // Every kind through createGUIPanel, as the rack makes it: the registry's
    // class, a face of its background's size, no control missing.
    void makesEveryPanel(std::initializer_list<const char*> kinds)
    {
        this->startLog();
        const std::vector<std::string> registered = CvxPanelKinds();
        for (const char* kind : kinds) {
            SCOPED_TRACE(kind);
            EXPECT_NE(std::find(registered.begin(), registered.end(), kind), registered.end());
            // Each slot at the top of the frame, the one before hidden.
            if (this->panel)
                this->panel->Hide();
            if (this->sink)
                this->sink->nextY = 0;
            qvxModulePanel* panel = this->open(kind);
            ASSERT_NE(panel, nullptr);
            auto* frame = dynamic_cast<qvxPanelFrame*>(panel);
            ASSERT_NE(frame, nullptr);
            EXPECT_TRUE(frame->hasFace());
            const wxImage face(wxString::FromUTF8(qvxDataFolder() + "/skins/" + kind + "_background.jpg"));
            ASSERT_TRUE(face.IsOk());
            EXPECT_EQ(face.GetWidth(), 750);
            EXPECT_TRUE(face.GetHeight() == 128 || face.GetHeight() == 192) << face.GetHeight();
            EXPECT_EQ(panel->GetSize(), wxSize(face.GetWidth(), face.GetHeight()));
            // The panel as the X server shows it, kept for the contact sheet.
            if (E::kQ == 0) {
                wxUIActionSimulator().MouseMove(panel->GetScreenPosition() + wxPoint(745, 5));
                panel->Refresh();
                qvxGuiPump::dispatchFor(150);
                const wxImage shot = qvxScreen::grab(wxRect(panel->GetScreenPosition(), panel->GetSize()));
                ASSERT_TRUE(shot.IsOk());
                std::filesystem::create_directories(QVX_PANEL_SHOTS_DIR);
                EXPECT_TRUE(shot.SaveFile(wxString(QVX_PANEL_SHOTS_DIR) + "/" + kind + ".png", wxBITMAP_TYPE_PNG));
            }
        }
        const std::string log = this->logPage();
        EXPECT_FALSE(log.empty());
        EXPECT_EQ(qvxTest::occurrences(log, "no control"), 0u);
        EXPECT_EQ(qvxTest::occurrences(log, "the skin has no panel"), 0u);
    }

    // The kind alone in the chain, its panel at the top of the frame, where
    // the user's pointer reaches it.
    qvxModulePanel* openAlone(const char* kind)
    {
        this->start();
        if (!m_offered) {
            offerEveryParameter();
            m_offered = true;
        }
        while (this->engine->getModuleCount() > 0)
            this->engine->deleteModule(this->engine->getChain()[0]);
        qvxGuiPump::dispatchFor(10);
        this->sink->nextY = 0;
        return this->open(kind);
    }

    // The slot of the chain's last module made again, as the rack does after
    // a program load.
    void reopenLast()
    {
        const int32_t index = this->engine->getModuleCount() - 1;
        ASSERT_GE(index, 0);
        this->module = this->engine->getChain()[size_t(index)];
        this->panel = qvxPanelOf(this->engine->getGUI(index, qvxWindowHandleOf(this->holder), nullptr));
        ASSERT_NE(this->panel, nullptr);
        this->panel->setUpPanel();
        this->panel->Show();
        this->settle();
    }

    // Changes the panel passed on as host automation since clearNotified.
    // The engine offers the host only some parameters; the test's engine
    // offers it every parameter id, so each notification arrives.
    void clearNotified() { this->host.reports.clear(); }
    size_t notified() const { return this->host.reports.size(); }
    void offerEveryParameter()
    {
        const auto offered = cvxAutomatableOrder();
        for (int32_t id = 0; id < QVX_STOCK_PARAMETERS; ++id)
            if (std::find(offered.begin(), offered.end(), id) == offered.end())
                this->engine->makeAutomatable(id);
    }
    bool m_offered = false;

    // Drags the knob a little toward the middle of its range; the module's
    // float id then holds map(the knob's reading), and the host heard of it
    // when notify says so.
    void dragsKnob(const char* xrcId, int32_t id, const Mapping& map = same, bool notify = true)
    {
        SCOPED_TRACE(xrcId);
        auto* c = this->template control<qvxControl>(xrcId);
        ASSERT_NE(c, nullptr);
        clearNotified();
        const float before = c->fValue;
        this->drag(c, c->getPosition() > 0.5f ? 24 : -24);
        ASSERT_NE(c->fValue, before) << "the drag did not move the knob";
        EXPECT_NEAR(this->getFloat(id), map(knobReading(*c)), 1e-4f);
        EXPECT_EQ(notified() > 0, notify);
    }

    // Every value of the ids the panel reads set to what is no number or too
    // large to show, the panel read back: every control holds a finite value.
    void oddValuesLeaveEveryControlFinite(std::initializer_list<int32_t> ids)
    {
        const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
        for (float v : odd) {
            SCOPED_TRACE(v);
            {
                std::lock_guard<std::recursive_mutex> lock(*this->engine->getLock());
                for (int32_t id : ids) {
                    this->module->setParameterFloat(id, v);
                    // Integer reads of the same ids: the largest and smallest whole numbers.
                    this->module->setParameterInt(id, v > 0 ? std::numeric_limits<int32_t>::max()
                                                            : std::numeric_limits<int32_t>::min());
                }
            }
            this->reflect();
            this->panel->OnEnableDisable();
            for (wxWindow* child : this->panel->GetChildren())
                if (auto* c = dynamic_cast<qvxControl*>(child)) {
                    EXPECT_TRUE(std::isfinite(c->fValue)) << child->GetName();
                }
        }
    }

    // A skin picture laid over a face picture at pos, by its alpha.
    static void composeOver(wxImage& face, const std::string& file, const wxPoint& pos)
    {
        wxImage over(wxString::FromUTF8(file));
        ASSERT_TRUE(over.IsOk()) << file;
        for (int y = 0; y < over.GetHeight(); ++y)
            for (int x = 0; x < over.GetWidth(); ++x) {
                const int fx = pos.x + x, fy = pos.y + y;
                if (fx < 0 || fy < 0 || fx >= face.GetWidth() || fy >= face.GetHeight())
                    continue;
                const double a = over.HasAlpha() ? over.GetAlpha(x, y) / 255.0 : 1.0;
                const auto mix = [a](unsigned char under, unsigned char top) {
                    return (unsigned char)std::lround(top * a + under * (1.0 - a));
                };
                face.SetRGB(fx, fy, mix(face.GetRed(fx, fy), over.GetRed(x, y)),
                            mix(face.GetGreen(fx, fy), over.GetGreen(x, y)), mix(face.GetBlue(fx, fy), over.GetBlue(x, y)));
            }
    }
    // The panel's face picture.
    wxImage face(const char* kind) const
    {
        return wxImage(wxString::FromUTF8(qvxDataFolder() + "/skins/" + kind + "_background.jpg"));
    }

    // The mean difference per channel of two screen pictures in rect.
    static double difference(const wxImage& a, const wxImage& b, const wxRect& rect)
    {
        return qvxScreen::largest(qvxScreen::meanDifference(a, b, rect));
    }
    wxImage screen()
    {
        this->panel->Refresh();
        qvxGuiPump::dispatchFor(100);
        return qvxScreen::grab(wxRect(this->panel->GetScreenPosition(), this->panel->GetSize()));
    }

    // Sets the control's value as a drag would leave it and sends its event.
    void moveTo(const char* xrcId, float value)
    {
        auto* c = this->template control<qvxControl>(xrcId);
        ASSERT_NE(c, nullptr) << xrcId;
        c->fValue = value;
        this->scrollEvent(c);
    }

    // Clicks the button; the module's bool id then holds the pressed state
    // (or its negation), and the host heard of it when notify says so.
    void clicksButton(const char* xrcId, int32_t id, bool inverted, bool notify)
    {
        SCOPED_TRACE(xrcId);
        auto* b = this->template control<qvxPushButton>(xrcId);
        ASSERT_NE(b, nullptr);
        for (int k = 0; k < 2; ++k) {
            clearNotified();
            const bool before = b->isPressed();
            this->click(b);
            // On a busy machine the X server may hand the click over after
            // the bench's own wait.
            qvxGuiPump::pumpUntil([&] { return b->isPressed() != before; }, 5000);
            ASSERT_NE(b->isPressed(), before) << "the click did not toggle the button";
            EXPECT_EQ(this->getBool(id), inverted ? !b->isPressed() : b->isPressed());
            EXPECT_EQ(notified() > 0, notify);
        }
    }

    // The knob follows its parameter when the module changes elsewhere: a
    // reset of the program, host automation, a mapped MIDI controller. show
    // maps the parameter onto the knob. Host automation only reaches the
    // parameters the engine offers a host of its own accord.
    void followsTheModule(const char* xrcId, int32_t id, const Mapping& show = same, bool offeredToHosts = true)
    {
        SCOPED_TRACE(xrcId);
        auto* c = this->template control<qvxControl>(xrcId);
        ASSERT_NE(c, nullptr);
        auto shows = [&] { return std::abs(c->fValue - show(this->getFloat(id))) < 1e-3f; };

        // Host automation: the index the host was told when the knob moved.
        this->host.reports.clear();
        this->drag(c, c->getPosition() > 0.5f ? 24 : -24);
        ASSERT_FALSE(this->host.reports.empty());
        const int32_t index = this->host.reports.back().index;
        for (float v : {0.1f, 0.9f}) {
            if (!offeredToHosts)
                break;
            ASSERT_TRUE(this->engine->setHostAutomation(index, v));
            EXPECT_TRUE(qvxGuiPump::pumpUntil(shows, 10000)) << "host automation " << v;
        }

        // A mapped controller.
        this->engine->setMidiMappingEnabled(true);
        this->engine->addMidiMapEntry(this->engine->getModuleCount() - 1, id, 0xb0, 7);
        for (int32_t value : {20, 100}) {
            this->engine->onMidiMessage(0xb0, 7, value);
            EXPECT_TRUE(qvxGuiPump::pumpUntil(shows, 10000)) << "controller " << value;
        }

        // A program load: the rack makes the module and its panel anew, and
        // the new panel shows the program.
        this->setFloat(id, this->getFloat(id));
        uint8_t* bytes = nullptr;
        int32_t length = 0;
        ASSERT_TRUE(this->engine->getPreset(&bytes, &length));
        const float stored = this->getFloat(id);
        this->engine->onMidiMessage(0xb0, 7, 127);
        ASSERT_TRUE(this->engine->setPreset(bytes, length, false));
        delete[] bytes;
        reopenLast();
        c = this->template control<qvxControl>(xrcId);
        ASSERT_NE(c, nullptr);
        EXPECT_NEAR(this->getFloat(id), stored, 1e-4f);
        EXPECT_TRUE(shows()) << "program load";
    }
};

}  // namespace qvxPanelTables
