// The observation cards of "sv-walk" on the loopback site visits, with
// stored photos and clips served by a loopback object store: every kind and
// status, photos, clips in each transcription state.
//   entry_cards_demo   DEMO_WIDTH=360|760 (default 760), DEMO_DARK=1, DEMO_SHOT=out.png,
//                      DEMO_STATE=cards|menu|other|move|clip|signed
// menu: the first open card's "More actions" open; other: its not-done panel
// with "Other" typed into; move: the unfiled card's move sheet naming a new
// section; clip: the first clip's dialog with its transcript; signed: the
// visit signed off.
#include "app/screens/inspections/entries/entry_action_row.h"
#include "app/screens/inspections/entries/entry_card.h"
#include "app/screens/inspections/entries/entry_clip_list.h"

#include "app/screens/records/audio_player_bar.h"
#include "app/services/providers/inspection_provider.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_backend.h"
#include "testing/fake_site_visits.h"
#include "testing/input_steps.h"
#include "testing/loop.h"
#include "testing/media_samples.h"
#include "testing/widgets.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/user.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

// Gives the providers a signed-in company user straight away, so the demo needs no sign-in
// request.
class DemoUser : public vondi::AuthController {
public:
    engine::Future<vondi::UserPtr> build() override {
        co_return std::make_shared<vondi::User>("u1", std::nullopt, std::nullopt, std::nullopt, vondi::UserType::company);
    }
};

// An empty variable counts as unset, so DEMO_WIDTH= still gives 760.
std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// The shape in which a record refers to a stored object. The key comes back in the download
// request and becomes the end of the blob's path.
Json stored(const std::string& id, const std::string& key) {
    return Json::object({{"id", id}, {"bucket", "demo-bucket"}, {"key", key}});
}

// The walk's photos and clips get stored objects; the finished clip a transcript of two speakers.
void storeMedia(Json& record) {
    // Taken by reference, as are the photos and clips inside, so the changes land in the record
    // that the fake backend serves.
    for (Json& entry : record["entries"]) {
        for (Json& photo : entry["images"]) {
            const std::string id = photo.value("id", "");
            // A photo with the id p1 gets the key photos/p1.png. The folder matters: the blob
            // handler tells sound from pictures by "/audio/" in the path.
            photo["image"] = stored("obj-" + id, "photos/" + id + ".png");
        }
        for (Json& clip : entry["audio"]) {
            const std::string id = clip.value("id", "");
            clip["file"] = stored("obj-" + id, "audio/" + id + ".wav");
            // Only clips that already have a transcript receive this one, so the others go on
            // showing their unfinished states.
            if (clip.contains("transcriptJson")) {
                clip["transcriptJson"] = R"({"segments":[{"speakerId":0,"start":0,"text":"Carpet is wet along the outside wall."},)"
                                         R"({"speakerId":1,"start":4.2,"text":"It started after the storm on Tuesday."},)"
                                         R"({"speakerId":0,"start":8.0,"text":"Underlay will need replacing."}]})";
            }
        }
    }
}

}  // namespace

// The order matters: theme and fonts before any widget, the visit's data before the session loads
// it, the loaded record before the cards, and the cards before the steps that press them.
int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.entrycardsdemo");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::material, 1.0);
    vondi::installAppTheme(theme);
    vondi::registerIconFonts(QUILLORY_BUNDLE_FONTS_DIR);
    // Set before any card is built, since the clips' player takes its output from here.
    quillory::AudioPlayerBar::configure({.audioOutput = "null"});
    const int width = std::atoi(env("DEMO_WIDTH", "760").c_str());
    const std::string state = env("DEMO_STATE", "cards");

    gchar* made = g_dir_make_tmp("entry-cards-demo-XXXXXX", nullptr);
    const std::filesystem::path folder = made;
    // GLib hands over an allocated string. The path has copied it by now, so it can be freed.
    g_free(made);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);

    // Declared ahead of the client and the container, so it is destroyed after them and still
    // answers while they shut down.
    testing_support::FakeBackend backend;
    testing_support::FakeSiteVisits visits(backend, "");
    testing_support::seedSiteVisits(visits);
    // A reference into the fake's own data. The media and the status are changed here, before the
    // session first asks for the visit.
    Json& walk = visits.record("sv-walk");
    storeMedia(walk);
    if (state == "signed") walk["status"] = "SIGNED_OFF";
    const std::uint32_t colours[] = {0x4a7fb5ff, 0xb58a4aff, 0x6a9a5aff};
    // Stands in for the signing service: the key photos/p1.png is answered with this backend's own
    // /blob/photos/p1.png, which the next handler serves.
    backend.on("POST", "/go-api/s3-objects/download-url", [&backend](const LoggedRequest& request) {
        const std::string key = Json::parse(request.body).value("key", "");
        return Reply::json(200, Json::object({{"url", backend.baseUrl() + "/blob/" + key}, {"expiresIn", 3600}}));
    });
    backend.on("GET", "/blob/*", [&colours](const LoggedRequest& request) {
        if (request.path.find("/audio/") != std::string::npos) {
            return Reply::text(200, testing_support::wavTone(2000), "audio/wav");
        }
        // The path's length picks the colour, so a photo looks the same on each load and in each
        // shot. A path of 30 characters gives 30 % 3 = 0, the first colour, and one of 31 the
        // second.
        const std::size_t n = request.path.size() % 3;
        return Reply::text(200, testing_support::solidPicture(400, 300, "png", colours[n]), "image/png");
    });

    vondi::Config::resetForTesting();
    auto settings = vondi::Config::deploymentSettings();
    settings.prodRestUrl = backend.baseUrl();
    // The same bucket name that stored() writes into the records.
    settings.prodBucket = "demo-bucket";
    vondi::Config::setDeploymentSettings(settings);
    auto http = std::make_shared<vondi::HttpClientWrapper>(
        [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); },
        [] { return engine::makeReadyFuture(std::optional<std::string>("demo-token")); }, false);
    // The overrides are filled in before the options are moved into the container; the widgets
    // then find it as the global one.
    engine::ProviderContainerOptions options;
    options.overrides.push_back(vondi::httpClientProvider.overrideWithValue(http));
    options.overrides.push_back(vondi::authControllerProvider.overrideWith([] { return std::make_shared<DemoUser>(); }));
    auto container = std::make_shared<engine::ProviderContainer>(std::move(options));
    engine::initializeGlobalProviderContainer(container);
    container->read(vondi::authControllerProvider);
    engine::ListenerScope scope(*container);
    const quillory::InspectionTarget target{.record = std::string("sv-walk")};
    // Held until main returns, so the session keeps a listener for as long as the cards show it.
    auto keep = container->listen(quillory::inspectionProvider(target), [](const quillory::InspectionSession&) {});
    // The next line reads the record without a check, so it has to be there first.
    testing_support::pumpUntil([&] { return container->read(quillory::inspectionProvider(target)).record.has_value(); });
    // A copy: the groups and the section titles below come from this one snapshot.
    const vondi::InspectionRecord record = *container->read(quillory::inspectionProvider(target)).record;

    Gtk::Window window;
    window.set_title("entry cards");
    // The states that show the whole list get a tall window, so a single shot holds it; the others
    // concern one card or one panel.
    window.set_default_size(width, state == "cards" || state == "signed" ? 1900 : 1000);
    // The root for everything shown inside the window. The steps look up widgets by name from
    // here, so panels and sheets in this layer are found, while a menu is not.
    auto* overlay = Gtk::manage(new engine::ui::OverlayLayer());
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    // No sideways scrolling, so the cards are laid out to the width asked for.
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    column->set_border_width(12);
    // By section, then those that need one, each section's last card without a connector.
    std::vector<std::optional<std::string>> groups;
    for (const auto& section : record.activeSections()) groups.emplace_back(section.id);
    // The empty group comes last and collects the entries without a section.
    groups.emplace_back(std::nullopt);
    // The cards' capture buttons do nothing here.
    quillory::EntryCaptureActions actions{.photo = [](quillory::CaptureTarget) {},
                                          .type = [](quillory::CaptureTarget) {},
                                          .importAudio = [](quillory::CaptureTarget) {},
                                          .voice = [](quillory::CaptureTarget) {}};
    for (const auto& group : groups) {
        std::vector<vondi::RecordEntry> entries;
        for (const auto& entry : record.liveEntries()) {
            // An entry whose section is not an active one matches no group and gets no card.
            if (entry.sectionId == group) entries.push_back(entry);
        }
        if (entries.empty()) continue;
        // Points into the record copied above, which outlives this loop.
        const vondi::RecordSection* section = group ? record.sectionById(*group) : nullptr;
        auto* caption = Gtk::make_managed<Gtk::Label>(section ? section->title : "Needs a section");
        caption->set_xalign(0);
        caption->get_style_context()->add_class("text-title-medium");
        caption->set_margin_top(8);
        caption->set_margin_bottom(8);
        column->pack_start(*caption, false, false);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            column->pack_start(*Gtk::make_managed<quillory::EntryCard>(
                                   scope.ref(), quillory::EntryCardInputs{.target = target, .entry = entries[i],
                                                                          .captureActions = actions,
                                                                          .last = i + 1 == entries.size()}),
                               false, false);
        }
    }
    scroller->add(*column);
    overlay->setContent(*scroller);
    vondi::provideAppTheme(*overlay, theme);
    window.add(*overlay);
    window.show_all();

    auto step = [&overlay](const std::string& input) { testing_support::runInputStep(input, *overlay); };
    // A button the card paints in its action row or its clips, pressed as Enter on it would.
    auto press = [&overlay](const std::string& card, const char* button) {
        // The card is found first and searched on its own, because the names of the row and the
        // clip list are the same in each card.
        Gtk::Widget* found = testing_support::findByName(*overlay, card);
        if (auto* row = found ? dynamic_cast<quillory::EntryActionRow*>(testing_support::findByName(*found, "entry-actions")) : nullptr) {
            // A row that does not have the button lets the search go on to the clips. A card that
            // is not found leaves the press without effect.
            if (row->activateButton(button)) return;
        }
        if (auto* clips = found ? dynamic_cast<quillory::EntryClipList*>(testing_support::findByName(*found, "entry-clips")) : nullptr) {
            clips->activateButton(button);
        }
    };
    // Run one after another. What a press opens is only looked up in a later step, which gives the
    // loop a turn to build it.
    std::vector<std::function<void()>> steps;
    if (state == "menu") steps.push_back([&] { press("entry-card-ent-width", "entry-more"); });
    if (state == "other") {
        steps.push_back([&] {
            press("entry-card-ent-width", "entry-more");
            // The open menu is a toplevel window of its own, so the overlay's widgets do not
            // include it.
            for (Gtk::Window* top : Gtk::Window::list_toplevels()) {
                if (auto* item = dynamic_cast<Gtk::MenuItem*>(testing_support::findByName(*top, "entry-menu-not-done"))) {
                    item->activate();
                    // Activating the item from code runs its action but leaves the menu up; this
                    // closes it so that it does not cover the panel.
                    if (auto* shell = dynamic_cast<Gtk::MenuShell*>(item->get_parent())) shell->deactivate();
                }
            }
        });
        // A slash leads from the card to a widget inside it, and text after an equals sign is
        // typed into the field, as in the next step.
        steps.push_back([&] { step("entry-card-ent-width/not-done-other"); });
        steps.push_back([&] { step("entry-card-ent-width/not-done-field=Owner away until Friday"); });
    }
    if (state == "move") {
        steps.push_back([&] { press("entry-card-ent-unfiled", "entry-move-to-section"); });
        steps.push_back([&] { step("entry-move-new-section"); });
        steps.push_back([&] { step("entry-move-new-field=Garage"); });
    }
    if (state == "clip") steps.push_back([&] { press("entry-card-ent-note", "entry-clip-clip-done"); });
    // An empty step: one more turn for the last change to be laid out and painted before the shot.
    steps.push_back([] {});
    steps.push_back([&window] {
        demo::hideTooltips();
        const char* shot = std::getenv("DEMO_SHOT");
        int x = 0, y = 0;
        // Where the window lies on the screen, since the shot is cut out of the root window by
        // screen coordinates.
        window.get_window()->get_origin(x, y);
        // The root window's pixels: an open menu is a window of its own.
        if (shot) {
            Gdk::Pixbuf::create(window.get_screen()->get_root_window(), x, y, window.get_width(), window.get_height())
                ->save(shot, "png");
        }
    });
    // After the shot, which needs the window still on screen.
    steps.push_back([&window] { window.hide(); });
    // The steps refer to locals of main, so they have to be finished before it returns.
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    (void)argc;
    // With an error code, a folder that cannot be removed does not throw, and the demo's own
    // status is still returned.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
