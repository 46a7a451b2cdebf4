// Both appearance controllers against the real, file-backed preferences store.
#include "app/core/ui_preferences_controller.h"
#include "ovrin/src/ui_preferences_controller.h"
#include "testing/loop.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>

#include <glib.h>

#include <concepts>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using quillory::AppUIPreferences;
using testing_support::runUntilComplete;
using vondi::AppStyle;
using vondi::GradientConfig;
using vondi::GradientPresets;
using vondi::Json;
using vondi::ThemeMode;

// Compared byte for byte, so key order, spacing and number form all count: the accent is a decimal
// integer (4281974679 is 0xFF39BF97), the font size is written as a real, and unset optionals
// appear as null.
constexpr const char* kDefaultProductText =
    R"({"accentColor":4281974679,"themeMode":"system","useGradient":false,"gradientConfig":null,)"
    R"("preferSpeechInput":null,"appStyle":"cupertino","compactMode":false,"showSidebarIconsOnly":false,)"
    R"("autoHideSidebar":true,"defaultView":"dashboard","fontSize":16.0,"highContrastMode":false,)"
    R"("reduceMotion":false,"enableKeyboardShortcuts":true,"personaTheme":"teal"})";

// Gives a test its own preferences file and provider container. Two layers remember values, the
// store object and the container's providers, so a test that wants a true reload has to replace
// both.
class UIPreferencesStore : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path file;
    std::shared_ptr<engine::ProviderContainer> container;

    void SetUp() override {
        // GLib fills in the X characters, creates the folder and hands over a string that must be
        // released with g_free, hence the copy into dir first.
        gchar* made = g_dir_make_tmp("ui-preferences-XXXXXX", nullptr);
        dir = made;
        g_free(made);
        // The "store" folder is not created here; the store makes it on its first write. The
        // failure tests use this level to block writes without touching dir itself.
        file = dir / "store" / "preferences.json";
        useFreshStore();
        container = std::make_shared<engine::ProviderContainer>();
    }
    void TearDown() override {
        // Providers go first and pending work is drained while the store and its folder still
        // exist; the global instance is cleared before the files are deleted.
        container->dispose();
        testing_support::pumpUntilIdle();
        vondi::Preferences::setInstance(nullptr);
        std::filesystem::remove_all(dir);
    }

    // A new store object over the same file, as the next run of the program sees it.
    void useFreshStore() { vondi::Preferences::setInstance(std::make_shared<vondi::Preferences>(file)); }

    // Writes the raw text, then swaps the store object so the next read comes from the file. A
    // provider that has already loaded keeps its record, so tests replace the container as well
    // when they need a new load.
    void storeText(const std::string& text) {
        runUntilComplete(vondi::Preferences::instance()->setString("ui_preferences", text));
        useFreshStore();
    }
    // Reads through a separate store object, so the result is what reached the disk and not what
    // the shared instance remembers. Empty when the key was never written.
    std::optional<std::string> storedText() {
        vondi::Preferences fresh(file);
        return runUntilComplete(fresh.getString("ui_preferences"));
    }

    template <typename P>
    auto loaded(const P& provider) {
        // Runs the main loop until the provider's first load has finished; once loaded, the record
        // comes from the container and the file is not read again.
        return runUntilComplete(container->read(provider.future()));
    }
    AppUIPreferences product() { return loaded(quillory::uiPreferencesControllerProvider); }
    vondi::UIPreferencesBase module() { return loaded(ovrin::uiPreferencesControllerProvider); }
    // Loads before handing out the controller, because a setter called without a loaded record
    // changes nothing.
    std::shared_ptr<quillory::UIPreferencesController> productController() {
        product();
        return container->read(quillory::uiPreferencesControllerProvider.notifier());
    }
    std::shared_ptr<ovrin::UIPreferencesController> moduleController() {
        module();
        return container->read(ovrin::uiPreferencesControllerProvider.notifier());
    }
    // Reads the current state without waiting, so loading and error states can be observed.
    const engine::AsyncValue<AppUIPreferences>& productState() {
        return container->read(quillory::uiPreferencesControllerProvider);
    }
};

// Both controllers read the same key but fall back to different records: the product to a plain
// teal accent with gradients off, the module to its own accent with the sunset gradient on.
TEST_F(UIPreferencesStore, NothingStoredGivesEachControllersDefault) {
    EXPECT_EQ(product(), AppUIPreferences::defaults());
    EXPECT_EQ(product().accentColor, 0xFF39BF97u);
    EXPECT_FALSE(product().useGradient);
    EXPECT_FALSE(product().gradientConfig);

    const vondi::UIPreferencesBase moduleRecord = module();
    EXPECT_EQ(moduleRecord.accentColor, 0xFF009688u);
    EXPECT_TRUE(moduleRecord.useGradient);
    EXPECT_EQ(moduleRecord.gradientConfig, GradientPresets::sunsetGlow());
    EXPECT_EQ(moduleRecord.appStyle, AppStyle::cupertino);
}

TEST_F(UIPreferencesStore, UnusableTextGivesTheWholeDefaultRecord) {
    // Builds 5000 nested objects, well-formed JSON that must end in the default record and not in
    // exhausted recursion.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += R"({"a":)";
    deep += "1";
    for (int i = 0; i < 5000; ++i) deep += "}";
    // Well-formed and correctly typed, so its size of over 200,000 characters is what makes it
    // unusable.
    std::string huge = R"({"accentColor":1,"defaultView":")" + std::string(200000, 'x') + R"("})";
    const std::vector<std::string> texts = {
        // A bad accent beside good values still discards the good ones.
        R"({"accentColor":"#FF0000","appStyle":"material","compactMode":true})",
        "not json",
        "",
        "[1,2]",
        R"({"accentColor":1.5})",
        R"({"themeMode":3})",
        R"({"useGradient":"yes"})",
        R"({"gradientConfig":[1]})",
        R"({"gradientConfig":{"colors":[1,2],"stops":[0,1]}})",
        R"({"preferSpeechInput":1})",
        R"({"appStyle":false})",
        R"({"compactMode":"true"})",
        R"({"defaultView":7})",
        R"({"fontSize":"16"})",
        R"({"accentColor":99999999999999999999999})",
        deep,
        huge,
    };
    for (const std::string& text : texts) {
        // The container must be replaced for each text, since the product provider would otherwise
        // keep the record loaded for the previous one.
        container->dispose();
        container = std::make_shared<engine::ProviderContainer>();
        storeText(text);
        // Cuts the message to 80 characters because two of the texts are very long.
        EXPECT_EQ(product(), AppUIPreferences::defaults()) << text.substr(0, 80);
    }
}

TEST_F(UIPreferencesStore, ReadsValuesByTheStoredRules) {
    // Mixes accepted and unknown values. Unlike a value of the wrong type, an unknown name or an
    // extra key does not discard the rest of the record: accent, font size and persona still come
    // through.
    storeText(R"({"accentColor":-16776961,"themeMode":"Dark","appStyle":"apple","useGradient":true,"fontSize":14,)"
              R"("personaTheme":"amber","extra":[1,2,3]})");
    AppUIPreferences record = product();
    // The signed number is taken as 32 bits: 4294967296 - 16776961 = 4278190335, which is
    // 0xFF0000FF.
    EXPECT_EQ(record.accentColor, 0xFF0000FFu);
    EXPECT_EQ(record.themeMode, ThemeMode::system);  // texts match with case
    EXPECT_EQ(record.appStyle, AppStyle::cupertino);
    EXPECT_TRUE(record.useGradient);
    // Reading does not fill in a preset when gradients are on without a configuration;
    // setUseGradient does that.
    EXPECT_FALSE(record.gradientConfig);
    EXPECT_EQ(record.fontSize, 14.0);
    EXPECT_EQ(record.personaTheme, "amber");
    EXPECT_EQ(record.defaultView, "dashboard");

    // Style names match with case too, so "Material" falls back to cupertino.
    EXPECT_EQ(AppUIPreferences::fromJson(Json::parse(R"({"appStyle":"Material","gradientConfig":null})")).appStyle,
              AppStyle::cupertino);
    EXPECT_EQ(AppUIPreferences::fromJson(Json::parse(R"({"appStyle":"neumorphic","themeMode":"light"})")).appStyle,
              AppStyle::neumorphic);

    // An integer font size is written back as a real.
    runUntilComplete(productController()->setAccentColor(0xFF123456u));
    // The trailing comma in the search text makes sure the number ends at 14.0. The accent setter
    // rewrote the whole record, font size included.
    EXPECT_NE(storedText()->find(R"("fontSize":14.0,)"), std::string::npos) << *storedText();
}

TEST_F(UIPreferencesStore, SavesTheByteExactRecord) {
    auto controller = productController();
    // The mode is already system, yet the setter still saves, which gives the full text of the
    // default record.
    runUntilComplete(controller->setThemeMode(ThemeMode::system));
    EXPECT_EQ(storedText(), kDefaultProductText);
    EXPECT_TRUE(productState().hasValue());
    EXPECT_FALSE(productState().isLoading());

    // What was written reads back equal, and the base reader sees the same six values.
    AppUIPreferences custom = AppUIPreferences::defaults();
    // Alpha below 0xFF, an explicit stops list and a gradient without a preset name are all values
    // that a careless round trip could lose.
    custom.accentColor = 0x80FF8800u;
    custom.gradientConfig = GradientConfig{{0xFF010203u, 0x7F0A0B0Cu}, std::vector<double>{0.0, 1.0},
                                           vondi::GradientDirection::diagonalTRBL, std::nullopt};
    custom.preferSpeechInput = true;
    custom.fontSize = 18.5;
    custom.compactMode = true;
    runUntilComplete(controller->updatePreferences(custom));
    const Json stored = Json::parse(*storedText());
    EXPECT_EQ(AppUIPreferences::fromJson(stored), custom);
    // The cast picks the base part of the record, because the two types cannot be compared
    // directly.
    EXPECT_EQ(vondi::UIPreferencesBase::fromJson(stored), static_cast<const vondi::UIPreferencesBase&>(custom));
}

TEST_F(UIPreferencesStore, TwoSettersInOneTurnAreBothStored) {
    auto controller = productController();
    // Neither future is awaited before the second call. The second setter must start from the
    // first one's new record; starting from the last saved one, it would write the old accent
    // back.
    auto first = controller->setAccentColor(0xFF0F9B0Fu);
    auto second = controller->setAppStyle(AppStyle::material);
    runUntilComplete(first);
    runUntilComplete(second);
    EXPECT_EQ(productState().value().accentColor, 0xFF0F9B0Fu);
    EXPECT_EQ(productState().value().appStyle, AppStyle::material);
    const Json stored = Json::parse(*storedText());
    // Read as 64 bits because 0xFF0F9B0F is stored as a positive number too large for a signed
    // 32-bit integer.
    EXPECT_EQ(stored["accentColor"].get<std::int64_t>(), 0xFF0F9B0F);
    EXPECT_EQ(stored["appStyle"].get<std::string>(), "material");
}

TEST_F(UIPreferencesStore, ASetterDuringASaveBuildsOnTheRecordBeingSaved) {
    auto controller = productController();
    std::vector<AppUIPreferences> loadingRecords;
    // Empty until the listener has made its one nested change. Without that check the nested
    // setter's own loading state would trigger another setter, and so on.
    std::optional<engine::Future<void>> during;
    auto listening = container->listen(quillory::uiPreferencesControllerProvider,
                                       [&](const engine::AsyncValue<AppUIPreferences>& state) {
                                           // While saving, the state is loading but already
                                           // carries the new record; those are the states
                                           // collected here.
                                           if (!state.isLoading() || !state.hasValue()) return;
                                           loadingRecords.push_back(state.value());
                                           // A second change while the first one is being saved.
                                           if (!during) during = controller->setAppStyle(AppStyle::neumorphic);
                                       });
    runUntilComplete(controller->setAccentColor(0xFF0F9B0Fu));
    runUntilComplete(*during);
    testing_support::pumpUntilIdle();

    // One loading state per setter. The second holds both the new accent and the new style, which
    // shows that the nested setter built on the unsaved record.
    ASSERT_EQ(loadingRecords.size(), 2u);
    EXPECT_EQ(loadingRecords[0].accentColor, 0xFF0F9B0Fu);
    EXPECT_EQ(loadingRecords[1].accentColor, 0xFF0F9B0Fu);
    EXPECT_EQ(loadingRecords[1].appStyle, AppStyle::neumorphic);
    EXPECT_FALSE(productState().isLoading());
    EXPECT_EQ(productState().value(), loadingRecords[1]);
    EXPECT_EQ(AppUIPreferences::fromJson(Json::parse(*storedText())), loadingRecords[1]);
}

TEST_F(UIPreferencesStore, ASetterBeforeTheFirstLoadChangesNothing) {
    auto controller = productController();
    // productController() has already loaded a record, so the state is put back to loading with no
    // value to imitate a setter that comes too early.
    controller->setState(engine::AsyncValue<AppUIPreferences>::loading());
    // The list is built in full before the loop body runs, so all four setters have been called
    // before the first is awaited. Their futures still complete; they just write nothing.
    for (auto future : {controller->setAccentColor(1), controller->setUseGradient(true),
                        controller->setGradient(GradientPresets::peachy()), controller->setShowSidebarIconsOnly(true)}) {
        runUntilComplete(future);
    }
    EXPECT_FALSE(storedText());
    EXPECT_FALSE(productState().hasValue());
}

TEST_F(UIPreferencesStore, GradientModeKeepsTheChosenGradient) {
    auto controller = productController();
    runUntilComplete(controller->setUseGradient(true));
    // Turning gradients on with none chosen picks the vibrant mesh preset.
    EXPECT_EQ(productState().value().gradientConfig, GradientPresets::vibrantMesh());

    runUntilComplete(controller->setGradient(GradientPresets::coolSky()));
    // Switching off clears the flag but keeps the configuration in the file, so switching on again
    // restores Cool Sky and not the preset used for a first start.
    runUntilComplete(controller->setUseGradient(false));
    EXPECT_FALSE(productState().value().useGradient);
    EXPECT_EQ(Json::parse(*storedText())["gradientConfig"]["presetName"].get<std::string>(), "Cool Sky");

    runUntilComplete(controller->setUseGradient(true));
    EXPECT_TRUE(productState().value().useGradient);
    EXPECT_EQ(productState().value().gradientConfig, GradientPresets::coolSky());
    // With gradient mode on, the effective accent comes from the gradient and differs from the
    // record's own accent, which is still the default.
    EXPECT_EQ(productState().value().effectiveAccentColor(), 0xFF2E3192u);

    runUntilComplete(controller->setShowSidebarIconsOnly(true));
    EXPECT_TRUE(Json::parse(*storedText())["showSidebarIconsOnly"].get<bool>());
}

TEST_F(UIPreferencesStore, AModuleSaveLeavesOnlyTheSixBaseKeys) {
    // Three of these four keys belong to the product alone; the accent is shared by both records.
    storeText(R"({"accentColor":4281974679,"compactMode":true,"fontSize":20.0,"personaTheme":"amber"})");
    auto controller = moduleController();
    EXPECT_EQ(module().accentColor, 0xFF39BF97u);  // the shared value, read through the base reader
    runUntilComplete(controller->setAppStyle(AppStyle::neumorphic));

    const Json stored = Json::parse(*storedText());
    std::vector<std::string> keys;
    // Iteration follows the order in which keys were written, so the expected list checks order as
    // well as content.
    for (auto it = stored.begin(); it != stored.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"accentColor", "themeMode", "useGradient", "gradientConfig",
                                              "preferSpeechInput", "appStyle"}));

    // The product's next load takes the six values and the product defaults.
    useFreshStore();
    // This is the product's first load in this test, so it sees the text the module wrote: compact
    // mode and the font size of 20 are gone and the defaults take their place.
    const AppUIPreferences record = product();
    EXPECT_EQ(record.appStyle, AppStyle::neumorphic);
    EXPECT_EQ(record.accentColor, 0xFF39BF97u);
    EXPECT_FALSE(record.compactMode);
    EXPECT_EQ(record.fontSize, 16.0);
}

TEST_F(UIPreferencesStore, AFailingStoreLeavesTheErrorAndTheOldText) {
    auto controller = productController();
    runUntilComplete(controller->setAccentColor(0xFF111111u));
    // Taken after a successful save, so it is the text that must survive the failed one.
    const std::optional<std::string> before = storedText();
    // The store's folder becomes a plain file: the next write cannot create its temp file.
    std::filesystem::remove_all(file.parent_path());
    { std::ofstream(file.parent_path()) << "blocked"; }
    // The future completes normally although the write fails; the failure shows up in the state.
    runUntilComplete(controller->setAccentColor(0xFF222222u));

    EXPECT_TRUE(productState().hasError());
    EXPECT_FALSE(productState().isLoading());
    // The error state carries the last saved record, not the rejected 0xFF222222.
    EXPECT_EQ(productState().value().accentColor, 0xFF111111u);
    // Asks the shared store and not the file, so the store must also have dropped the failed value
    // from memory.
    EXPECT_EQ(runUntilComplete(vondi::Preferences::instance()->getString("ui_preferences")), before);

    // A later setter still works from the record the error carries.
    std::filesystem::remove(file.parent_path());
    runUntilComplete(controller->setAppStyle(AppStyle::material));
    EXPECT_FALSE(productState().hasError());
    EXPECT_EQ(productState().value().accentColor, 0xFF111111u);
    EXPECT_EQ(Json::parse(*storedText())["appStyle"].get<std::string>(), "material");
}

TEST_F(UIPreferencesStore, ThemeControllersStoreTheModeName) {
    // Both controllers need current settings before a mode can be set, so both are loaded first.
    loaded(quillory::themeControllerProvider);
    loaded(ovrin::themeControllerProvider);
    // This local hides the fixture's product() method for the rest of the test.
    auto product = container->read(quillory::themeControllerProvider.notifier());
    auto moduleTheme = container->read(ovrin::themeControllerProvider.notifier());
    // Both controllers use the same "themeMode" key and the same names for the modes.
    for (auto [mode, name] : {std::pair{ThemeMode::dark, "dark"}, std::pair{ThemeMode::light, "light"},
                              std::pair{ThemeMode::system, "system"}}) {
        runUntilComplete(product->setThemeMode(mode));
        EXPECT_EQ(runUntilComplete(vondi::Preferences::instance()->getString("themeMode")), name);
        EXPECT_EQ(container->read(quillory::themeControllerProvider).value().themeMode, mode);
        runUntilComplete(moduleTheme->setThemeMode(mode));
        EXPECT_EQ(runUntilComplete(vondi::Preferences::instance()->getString("themeMode")), name);
    }
    // The next run starts from the stored mode.
    runUntilComplete(product->setThemeMode(ThemeMode::dark));
    // A new container has no remembered settings, so the mode below must come from the store.
    container->dispose();
    container = std::make_shared<engine::ProviderContainer>();
    EXPECT_EQ(loaded(quillory::themeControllerProvider).themeMode, ThemeMode::dark);
}

TEST(ActiveGradient, StoredGradientOnlyWhenOnAndValid) {
    AppUIPreferences record = AppUIPreferences::defaults();
    // Without a usable gradient the header runs from a darker to a lighter shade of the accent.
    // The expected values match 0.6 and 0.8 of each channel, rounded: for green 0xBF, 191 gives
    // 114.6 and 152.8, so 0x73 and 0x99.
    const vondi::LinearGradient header = quillory::getActiveGradient(record);
    EXPECT_EQ(header.colors, (std::vector<std::uint32_t>{0xFF22735Bu, 0xFF2E9979u}));
    EXPECT_EQ(header.begin, vondi::Alignment::topCenter());
    EXPECT_EQ(header.end, vondi::Alignment::bottomCenter());

    // White gives 153 and 204 (0x99 and 0xCC) in the same way, and black stays black at both ends.
    record.accentColor = 0xFFFFFFFFu;
    EXPECT_EQ(quillory::getActiveGradient(record).colors, (std::vector<std::uint32_t>{0xFF999999u, 0xFFCCCCCCu}));
    record.accentColor = 0xFF000000u;
    EXPECT_EQ(quillory::getActiveGradient(record).colors, (std::vector<std::uint32_t>{0xFF000000u, 0xFF000000u}));

    record.gradientConfig = GradientPresets::auroraBorealis();
    EXPECT_EQ(quillory::getActiveGradient(record).colors.size(), 2u);  // gradient mode off
    record.useGradient = true;
    EXPECT_EQ(quillory::getActiveGradient(record), GradientPresets::auroraBorealis().toLinearGradient());
    // A single colour is not a gradient, so the configuration is ignored even though gradient mode
    // is still on.
    record.gradientConfig->colors.resize(1);  // invalid: back to the accent's header colours
    EXPECT_EQ(quillory::getActiveGradient(record).colors, (std::vector<std::uint32_t>{0xFF000000u, 0xFF000000u}));
}

}  // namespace

namespace {

TEST_F(UIPreferencesStore, StoredDocumentsToRecord) {
    using Edit = std::function<void(AppUIPreferences&)>;
    // 4294901760 is 0xFFFF0000. Stops and preset name are left out and must be read as unset.
    const std::string oneColour =
        R"({"useGradient":true,"gradientConfig":{"colors":[4294901760],"direction":"horizontal"}})";
    // A row lists its difference from the default record; an empty edit means the document must
    // load as the plain default.
    struct Case {
        std::string text;
        Edit edit;  // from the default record
    };
    const std::vector<Case> cases = {
        {R"({"appStyle":"apple"})", {}},
        {R"({"appStyle":"Material"})", {}},
        {R"({"appStyle":"neumorphic"})", [](AppUIPreferences& r) { r.appStyle = AppStyle::neumorphic; }},
        {R"({"themeMode":"Dark"})", {}},
        {R"({"themeMode":"dark"})", [](AppUIPreferences& r) { r.themeMode = ThemeMode::dark; }},
        {R"({"fontSize":18})", [](AppUIPreferences& r) { r.fontSize = 18.0; }},
        // One text where a boolean belongs spoils every other key.
        {R"({"compactMode":"true","accentColor":4278190335,"appStyle":"material","fontSize":20})", {}},
        {oneColour,
         [](AppUIPreferences& r) {
             r.useGradient = true;
             r.gradientConfig = GradientConfig{{0xFFFF0000u}, std::nullopt, vondi::GradientDirection::horizontal,
                                               std::nullopt};
         }},
    };
    for (const Case& c : cases) {
        // Drops the record loaded for the previous row, so product() reads the new text.
        container->dispose();
        container = std::make_shared<engine::ProviderContainer>();
        storeText(c.text);
        AppUIPreferences expected = AppUIPreferences::defaults();
        // Calling an empty std::function throws, so rows without an edit are skipped here.
        if (c.edit) c.edit(expected);
        EXPECT_EQ(product(), expected) << c.text;
    }

    // The last document: a one-colour gradient is kept but the chrome paints the accent's.
    EXPECT_EQ(quillory::getActiveGradient(product()), quillory::getActiveGradient(AppUIPreferences::defaults()));

    // A whole-number font size scales text by 1.125 and is written back as a real.
    storeText(R"({"fontSize":18})");
    container->dispose();
    container = std::make_shared<engine::ProviderContainer>();
    // The scale is relative to the default size of 16: 18 / 16 = 1.125.
    EXPECT_EQ(quillory::textScaleOf(product()), 1.125);
    runUntilComplete(productController()->setShowSidebarIconsOnly(true));
    EXPECT_NE(storedText()->find(R"("fontSize":18.0,)"), std::string::npos) << *storedText();
}

TEST_F(UIPreferencesStore, WithoutAnAccentTheModuleReadsItsOwnDefault) {
    // The text is valid but has no accent, so each reader fills the gap from its own defaults
    // while both take the stored style.
    storeText(R"({"appStyle":"material"})");
    EXPECT_EQ(product().accentColor, 0xFF39BF97u);
    EXPECT_EQ(module().accentColor, 0xFF009688u);
    EXPECT_EQ(module().appStyle, AppStyle::material);
}

TEST_F(UIPreferencesStore, TheProductKeepsItsFieldsThroughAModuleSave) {
    storeText(R"({"compactMode":true,"fontSize":20.0,"personaTheme":"amber","defaultView":"reports"})");
    // Both controllers load before anything is written, so each holds its own copy of the record.
    // That order decides what the later saves contain.
    auto productHolder = productController();
    auto moduleHolder = moduleController();
    runUntilComplete(moduleHolder->setAccentColor(0xFF123456u));
    // The module's save has dropped the product's keys from the file at this point.
    EXPECT_FALSE(Json::parse(*storedText()).contains("compactMode"));

    // Loaded already, the product's holder does not read again: its next save writes them back.
    EXPECT_TRUE(productState().value().compactMode);
    // Saves the product's whole remembered record, which restores its keys and also replaces the
    // module's 0xFF123456 with the old accent.
    runUntilComplete(productHolder->setShowSidebarIconsOnly(true));
    const AppUIPreferences stored = AppUIPreferences::fromJson(Json::parse(*storedText()));
    EXPECT_TRUE(stored.compactMode);
    EXPECT_EQ(stored.fontSize, 20.0);
    EXPECT_EQ(stored.personaTheme, "amber");
    EXPECT_EQ(stored.defaultView, "reports");
    EXPECT_EQ(stored.accentColor, 0xFF39BF97u);  // last writer wins: the product's own record
}

TEST_F(UIPreferencesStore, ThemeSettingsFromTheStoredMode) {
    // A name in the wrong case and a missing key both mean system.
    const std::pair<std::optional<std::string>, ThemeMode> cases[] = {
        {"light", ThemeMode::light}, {"dark", ThemeMode::dark},     {"system", ThemeMode::system},
        {"Dark", ThemeMode::system}, {std::nullopt, ThemeMode::system},
    };
    for (const auto& [text, mode] : cases) {
        container->dispose();
        container = std::make_shared<engine::ProviderContainer>();
        if (text) {
            runUntilComplete(vondi::Preferences::instance()->setString("themeMode", *text));
        } else {
            // Removes the mode left by the previous row; otherwise "Dark" would still be stored
            // for the row that tests a missing key.
            runUntilComplete(vondi::Preferences::instance()->remove("themeMode"));
        }
        EXPECT_EQ(loaded(quillory::themeControllerProvider), quillory::ThemeSettings{mode}) << text.value_or("none");
    }

    // A change passes through loading, then stores the name.
    auto theme = container->read(quillory::themeControllerProvider.notifier());
    std::vector<std::string> seen;
    // Listening does not report the current state, so seen starts with the change itself.
    auto listening = container->listen(quillory::themeControllerProvider,
                                       [&](const engine::AsyncValue<quillory::ThemeSettings>& state) {
                                           // The value is read once loading is over; the loading
                                           // state is recorded by name alone.
                                           seen.push_back(state.isLoading() ? "loading"
                                                                            : std::string(vondi::themeModeName(
                                                                                  state.value().themeMode)));
                                       });
    runUntilComplete(theme->setThemeMode(ThemeMode::dark));
    EXPECT_EQ(seen, (std::vector<std::string>{"loading", "dark"}));
    EXPECT_EQ(runUntilComplete(vondi::Preferences::instance()->getString("themeMode")), "dark");
}

TEST_F(UIPreferencesStore, ThemeHoldersReportWhatTheyCouldNotDo) {
    runUntilComplete(vondi::Preferences::instance()->setString("themeMode", "light"));
    // Loads both holders while the store still works, so each has light as the settings to fall
    // back to.
    loaded(quillory::themeControllerProvider);
    loaded(ovrin::themeControllerProvider);
    auto product = container->read(quillory::themeControllerProvider.notifier());
    auto moduleTheme = container->read(ovrin::themeControllerProvider.notifier());

    // A failed write: an error state, the stored text unchanged.
    std::filesystem::remove_all(file.parent_path());
    { std::ofstream(file.parent_path()) << "blocked"; }
    runUntilComplete(product->setThemeMode(ThemeMode::dark));
    runUntilComplete(moduleTheme->setThemeMode(ThemeMode::dark));
    for (bool failed : {container->read(quillory::themeControllerProvider).hasError(),
                        container->read(ovrin::themeControllerProvider).hasError()}) {
        EXPECT_TRUE(failed);
    }
    EXPECT_FALSE(container->read(quillory::themeControllerProvider).isLoading());
    // As with the appearance record, the error state keeps the last saved settings.
    EXPECT_EQ(container->read(quillory::themeControllerProvider).value().themeMode, ThemeMode::light);
    std::filesystem::remove(file.parent_path());
    EXPECT_EQ(runUntilComplete(vondi::Preferences::instance()->getString("themeMode")), "light");

    // No settings at all: the error names it and nothing is stored.
    product->setState(engine::AsyncValue<quillory::ThemeSettings>::loading());
    runUntilComplete(product->setThemeMode(ThemeMode::dark));
    const auto& state = container->read(quillory::themeControllerProvider);
    ASSERT_TRUE(state.hasError());
    EXPECT_NE(state.errorText().find("No current theme settings"), std::string::npos) << state.errorText();
    EXPECT_FALSE(state.stackText().empty());
    EXPECT_EQ(runUntilComplete(vondi::Preferences::instance()->getString("themeMode")), "light");
}

TEST(AppUIPreferencesText, ListsTheFieldsForLogs) {
    // Comparing a product record with a base record must not compile, since it would quietly
    // ignore the product's own fields; tests have to cast on purpose.
    static_assert(!std::equality_comparable_with<AppUIPreferences, vondi::UIPreferencesBase>);
    // The log form differs from the stored JSON: the accent is in hexadecimal, and an unset
    // preferSpeechInput prints as false where the stored text has null.
    EXPECT_EQ(quillory::toString(AppUIPreferences::defaults()),
              "AppUIPreferences(compactMode: false, showSidebarIconsOnly: false, autoHideSidebar: true, "
              "defaultView: dashboard, fontSize: 16.0, highContrastMode: false, reduceMotion: false, "
              "enableKeyboardShortcuts: true, accentColor: 0xff39bf97, themeMode: system, personaTheme: teal, "
              "useGradient: false, gradientConfig: null, preferSpeechInput: false)");
    AppUIPreferences record = AppUIPreferences::defaults();
    record.fontSize = 18.5;
    record.preferSpeechInput = true;
    const std::string text = quillory::toString(record);
    // The comma after the number makes sure that it ends at 18.5, with no further digits.
    EXPECT_NE(text.find("fontSize: 18.5,"), std::string::npos) << text;
    EXPECT_NE(text.find("preferSpeechInput: true)"), std::string::npos) << text;
}

}  // namespace
