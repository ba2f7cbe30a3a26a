/*
 * Checks that a panel can bring its own input handling to a scene that lacks one. Adding an
 * EventSystemEnabler also adds an event system and an input module to the panel. Each time the
 * panel is enabled, the enabler switches both on or off, depending on whether the scene already
 * has an active system.
 */
#include "monetization/utilities/event_system_enabler.hpp"

#include <gtest/gtest.h>

#include "monetization/utilities/event_system.hpp"
#include "runtime_fixture.hpp"

using Monetization::Runtime::Utilities::EventSystem;
using Monetization::Runtime::Utilities::EventSystemEnabler;
using Monetization::Runtime::Utilities::StandaloneInputModule;

namespace {

class EventSystemEnablerTest : public runtime_testing::RuntimeTest {};

TEST_F(EventSystemEnablerTest, BringsItsOwnInputToASceneWithoutOne) {
    auto* panel = world.createObject("Panel");
    auto* enabler = panel->addComponent<EventSystemEnabler>();
    ASSERT_NE(enabler->m_EventSystem, nullptr) << "the required parts are added";
    ASSERT_NE(enabler->m_InputModule, nullptr);
    EXPECT_TRUE(enabler->m_EventSystem->enabled());
    EXPECT_TRUE(enabler->m_InputModule->enabled());
    EXPECT_EQ(EventSystem::current(), enabler->m_EventSystem);
}

// The scene's system exists before the panel, so it stays current and the panel's own two parts
// are switched off.
TEST_F(EventSystemEnablerTest, StaysPassiveWhereTheSceneHasOneAndReactsOnEachEnable) {
    auto* sceneInput = world.createObject("EventSystem");
    auto* sceneSystem = sceneInput->addComponent<EventSystem>();

    auto* panel = world.createObject("Panel");
    auto* enabler = panel->addComponent<EventSystemEnabler>();
    EXPECT_FALSE(enabler->m_EventSystem->enabled());
    EXPECT_FALSE(enabler->m_InputModule->enabled());
    EXPECT_EQ(EventSystem::current(), sceneSystem);

    // The scene's own system goes away; the next time the panel is shown it takes over.
    panel->setActive(false);
    // Done while the panel is hidden. The enabler decides when it is enabled, so showing the panel
    // first would still find the scene's system and leave its own parts off.
    sceneInput->setActive(false);
    panel->setActive(true);
    EXPECT_TRUE(enabler->m_EventSystem->enabled());
    EXPECT_TRUE(enabler->m_InputModule->enabled());
}

}  // namespace
