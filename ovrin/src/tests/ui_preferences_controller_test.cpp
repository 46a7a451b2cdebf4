#include "ovrin/src/ui_preferences_controller.h"

#include "testing/loop.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(OvrinUIPreferencesController, ReadsTheSharedKeyWithItsOwnDefault) {
    auto store = vondi::Preferences::inMemory();
    vondi::Preferences::setInstance(store);
    {
        engine::ProviderContainer container;
        const auto record = testing_support::runUntilComplete(
            container.read(ovrin::uiPreferencesControllerProvider.future()));
        EXPECT_EQ(record, ovrin::UIPreferencesController::defaultPreferences());
        EXPECT_EQ(record.gradientConfig, vondi::GradientPresets::sunsetGlow());
    }
    testing_support::runUntilComplete(
        store->setString("ui_preferences", R"({"accentColor":4281974679,"useGradient":false,"compactMode":true})"));
    {
        engine::ProviderContainer container;
        const auto record = testing_support::runUntilComplete(
            container.read(ovrin::uiPreferencesControllerProvider.future()));
        EXPECT_EQ(record.accentColor, 0xFF39BF97u);
        EXPECT_FALSE(record.useGradient);
        EXPECT_FALSE(record.gradientConfig);
    }
    testing_support::pumpUntilIdle();
    vondi::Preferences::setInstance(nullptr);
}

}  // namespace
