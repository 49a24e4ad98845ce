// The steps the panel families' tests share on top of the panel bench: every
// panel of a family made from the shipped skin, a control moved as the user
// moves it and the module's value checked against the control's reading by
// the panel's mapping, a button clicked, the host's notifications counted,
// and a control following its parameter when the module is changed from
// elsewhere (a program reset, host automation, a mapped MIDI controller).
#pragma once

#include "tests/CorvaneTrion/panels/qvxPanelBench.h"

#include "CorvaneTrion/engine/CvxStockParameters.h"
#include "primitives/qvxAudioPlugin/qvxEngineTypes.h"
#include "primitives/qvxBase/qvxAppPaths.h"
#include "primitives/qvxControl/qvxControlReading.h"

#include <algorithm>
#include <cmath>
#include <functional>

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
        this->panel = this->engine->getGUI(index, this->holder, nullptr);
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
