// The start of a site visit and its new-property sheet against a loopback
// backend, with a scripted briefing capture and recorder, saved as PNG files:
// the property list loading, loaded (a chip chosen, a title typed) and
// failed; a visit for an assessment while the briefing records, waits for
// delivery, transcribes, has its transcript filled in and fails; the sheet
// empty, with address suggestions open, creating and failed.
//   inspection_start_view_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look, DEMO_WIDTH=600 for narrow)
#include "app/screens/inspections/start/start_briefing_capture.h"
#include "app/screens/inspections/start/start_view.h"
#include "app/services/providers/properties_providers.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/async/uncaught.h"
#include "engine/ui/overlay_layer.h"
#include "testing/demo_session.h"
#include "testing/fake_backend.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"

#include <gtkmm.h>

#include <cstdlib>
#include <string>

using namespace quillory;
using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

namespace {

// Stands in for the recorder's notifier: the script pushes states through show(), and the view
// reads them from the provider as it would real ones.
class DemoVoice : public VoiceRecordingNotifier {
public:
    // Builds on the current state, but leaving seconds out passes 0, not the earlier count:
    // show(error) after show(saved, 9) does not ask for 9 seconds again.
    void show(VoiceRecordingStatus status, int seconds = 0) { setState(state().copyWith(status, seconds)); }

protected:
    VoiceRecordingState build() override { return {}; }
};

// The getters answer straight from the public fields, which the script fills through set(). Toggle
// and discard are empty, so pressing those buttons in the view cannot move the briefing away from
// the scripted state.
class DemoBriefing : public StartBriefingCapture {
public:
    bool isBriefing = false, failed = false, waiting = false, polling = false;
    std::optional<std::string> recordingId, transcript, message;

    // Clears all fields before applying the change, so a step has to name everything that should
    // hold. After a step with isBriefing and waiting, the one that sets recordingId and polling
    // leaves both earlier flags false. Listeners are told once, after the change, and so don't see
    // a half-filled state. An empty change resets the briefing.
    void set(std::function<void(DemoBriefing&)> change) {
        isBriefing = failed = waiting = polling = false;
        recordingId = transcript = message = std::nullopt;
        change(*this);
        notifyListeners();
    }
    void toggleBriefing() override {}
    void discardFailedClip() override {}
    bool briefing() const override { return isBriefing; }
    bool hasFailedClip() const override { return failed; }
    bool briefingWaiting() const override { return waiting; }
    bool transcribing() const override { return polling; }
    std::optional<std::string> briefingRecordingId() const override { return recordingId; }
    std::optional<std::string> briefingTranscript() const override { return transcript; }
    std::optional<std::string> briefingMessage() const override { return message; }
};

// An empty name and a missing one differ: "" is written into the JSON as an empty string, while
// nullopt leaves the key out. For "p-quay" the role's own id becomes "role-p-quay", and the plain
// id goes to the property.
Json role(const std::string& id, std::optional<std::string> name, std::optional<std::string> address) {
    Json property = Json::object({{"id", id}});
    if (name) property["name"] = *name;
    if (address) property["address"] = *address;
    return Json::object({{"id", "role-" + id}, {"role", "OWNER"}, {"property", property}});
}

// The suburb appears just in fullAddress: "12 Harbour Street" with "Devonport, Auckland 0624"
// gives "12 Harbour Street, Devonport, Auckland 0624", while displayAddress and street stay "12
// Harbour Street".
Json suggestion(const std::string& street, const std::string& suburb) {
    return Json::object({{"id", "addr-" + street}, {"fullAddress", street + ", " + suburb}, {"displayAddress", street},
                         {"street", street}, {"country", "NZ"}});
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    const char* widthText = std::getenv("DEMO_WIDTH");
    const int width = widthText ? std::atoi(widthText) : 1280;
    auto app = Gtk::Application::create("app.quillory.startviewdemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme =
        vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);
    // Goes into the file names so that runs with different looks or widths can share a folder:
    // "_1280" for the default, "_600_dark" for a narrow dark run.
    const std::string suffix = "_" + std::to_string(width) + (dark ? "_dark" : "");

    // The list handler reads this through a reference when a request comes in, so a step can
    // switch between success and failure without registering a new handler. It changes nothing
    // until the list is asked for again.
    bool listFails = false;
    testing_support::FakeBackend backend;
    // Two entries are incomplete on purpose: "p-lot7" has an empty name and "p-shed" has no
    // address key.
    const Json roles = Json::array({role("p-quay", "Quay Apartments", "12 Quay Street, Auckland 1010"),
                                    role("p-lot7", "", "Lot 7 Station Road"),
                                    role("p-mill", "The Old Mill", "3 Mill Lane, Fremantle WA 6160"),
                                    role("p-shed", "Harbour boat shed", std::nullopt),
                                    role("p-tower", "Riverside Tower", "500 River Road, Austin, TX 78701")});
    backend.on("GET", "/go-api/properties", [&](const LoggedRequest&) {
        if (listFails) return Reply::json(403, Json::object({{"message", "Property list unavailable"}}));
        return Reply::json(200, Json::object({{"userRoles", roles}}));
    });
    // Holds back the first list answer so that the loading state lasts until its picture is taken.
    // A later step releases it and stops the holding, so the refetch that is meant to fail gets
    // its 403 without a further release.
    backend.holdAnswers("GET", "/go-api/properties");
    // The reply is fixed and ignores the query: whatever is typed, the same three addresses come
    // back.
    backend.on("GET", "/go-api/addresses/search", Reply::json(200, Json::object({{"addresses", Json::array({
        suggestion("12 Harbour Street", "Devonport, Auckland 0624"), suggestion("12 Harbour View Road", "Devonport"),
        suggestion("12 Harbourside Lane", "Wellington 6011")})}})));
    // Leaves the create request open, which keeps the sheet busy for its picture. The script later
    // answers the pending request with a 500 to reach the error state.
    backend.on("POST", "/go-api/properties", Reply::never());
    vondi::Config::resetForTesting();
    auto voice = std::make_shared<DemoVoice>();
    auto briefing = std::make_shared<DemoBriefing>();
    // The override hands out the one DemoVoice made above, so show() in the steps acts on the
    // object the view listens to.
    testing_support::DemoSession session(backend, {voiceRecordingProvider.overrideWith([voice] { return voice; })});

    Gtk::Window window;
    window.set_title("start view");
    window.set_default_size(width, 1000);
    engine::ui::OverlayLayer layer;
    Gtk::ScrolledWindow page;
    page.set_name("demo_page");
    page.set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    vondi::provideAppTheme(layer, theme);
    vondi::setOwnStylesheet(page, "demo-page", "scrolledwindow { background-color: @theme_base_color; }");
    Gtk::Box holder(Gtk::ORIENTATION_VERTICAL);
    page.add(holder);
    layer.setContent(page);
    window.add(layer);
    window.show_all();

    // Replaces the view with a new one for the target; an empty target is a visit without an
    // assessment. The briefing object is shared by successive views, so its state carries over
    // unless a step resets it first, as the one before the sheet does. onStart is empty, so
    // starting a visit leads nowhere here.
    const auto show = [&](InspectionTarget target) {
        // Removing is all it takes: the engine ends the old view and destroys it at the idle turn.
        for (Gtk::Widget* old : holder.get_children()) holder.remove(*old);
        auto* view = Gtk::make_managed<StartView>(session.ref(), StartViewInputs{.target = std::move(target),
                                                                                   .capture = briefing,
                                                                                   .onStart = [](InspectionStartRequest) {}});
        holder.pack_start(*view, false, false);
        page.show_all();
    };
    // Looks the name up at the moment of the call, because show() replaces the view and an earlier
    // pointer would go stale. The search begins at the window, which takes in the overlay layer as
    // well as the page.
    const auto find = [&](std::string_view name) { return testing_support::findByName(window, name); };
    // A name that isn't found is skipped silently. After a widget is renamed the run still
    // finishes, but its pictures show the wrong state.
    const auto tap = [&](std::string_view name) {
        if (Gtk::Widget* widget = find(name)) testing_support::tap(*widget);
    };
    // Works on single-line entries and skips other widgets, which is why the briefing, a text
    // view, has a helper of its own.
    const auto type = [&](std::string_view name, std::string_view text) {
        if (auto* entry = dynamic_cast<Gtk::Entry*>(find(name))) testing_support::typeInto(*entry, text);
    };
    // The name is built from folder, step and suffix: "sheet_busy" in a dark run at 600 becomes
    // start_sheet_busy_600_dark.png in the output folder.
    const auto shot = [&](const std::string& name) { demo::snapshot(window, out + "/start_" + name + suffix + ".png"); };
    // Replaces the whole buffer instead of typing key by key, so text already in the field is
    // lost.
    const auto typeBriefing = [&](std::string_view text) {
        if (auto* field = dynamic_cast<Gtk::TextView*>(find("start_briefing"))) field->get_buffer()->set_text(Glib::ustring(text.data(), text.size()));
    };

    // The order is the script: later steps rely on the view, flags and typed text that earlier
    // ones left. An action and its picture are separate steps, so the view can update in between,
    // and an empty step adds one more turn where a reply or a sheet needs it. To fail the list,
    // listFails is set before the provider is invalidated, since the refetch reads the flag. The
    // create button is tapped twice: first with no name typed, then with one, which sends the
    // request that stays pending.
    std::vector<std::function<void()>> steps = {
        [&] { show({}); },
        [&] { shot("properties_loading"); },
        [&] { backend.releaseHeldAnswers(); backend.stopHoldingAnswers(); },
        [&] { type("start_title_entry", "12 Harbour St water damage"); tap("start_person_tenant"); },
        [&] { shot("standalone_chip"); },
        [&] { listFails = true; session.container().invalidate(propertiesProvider); },
        [] {},
        [&] { shot("properties_failed"); },
        [&] { listFails = false; show({.assessment = "asm-damage"}); },
        [&] { typeBriefing("Ceiling stain in the hall"); voice->show(VoiceRecordingStatus::recording, 3); briefing->set([](DemoBriefing& b) { b.isBriefing = true; }); },
        [&] { shot("assessment_recording"); },
        [&] { voice->show(VoiceRecordingStatus::saved, 9); briefing->set([](DemoBriefing& b) { b.isBriefing = true; b.waiting = true; }); },
        [&] { shot("briefing_waiting"); },
        [&] { briefing->set([](DemoBriefing& b) { b.recordingId = "rec-1"; b.polling = true; }); },
        [&] { shot("briefing_transcribing"); },
        [&] { briefing->set([](DemoBriefing& b) { b.recordingId = "rec-1"; b.transcript = "Water has come through the ceiling above the hall light; the carpet is wet along the wall."; }); },
        [&] { shot("briefing_transcript"); },
        [&] { voice->show(VoiceRecordingStatus::error); briefing->set([](DemoBriefing& b) { b.isBriefing = true; b.failed = true; }); },
        [&] { shot("briefing_failed"); },
        [&] { voice->show(VoiceRecordingStatus::idle); briefing->set([](DemoBriefing&) {}); show({}); },
        [] {},
        [&] { tap("start_new_property"); },
        [] {},
        [&] { shot("sheet_empty"); },
        [&] { tap("new_property_create"); },
        [&] { shot("sheet_needs_name"); },
        [&] { type("address_field_entry", "12 Harb"); },
        [] {},
        [] {},
        [&] { shot("sheet_suggestions"); },
        [&] { type("property_name_entry", "Harbour boat shed"); },
        [&] { tap("new_property_create"); },
        [&] { shot("sheet_busy"); },
        [&] { backend.releasePending(Reply::json(500, Json::object({{"message", "Property service unavailable"}}))); },
        [] {},
        [&] { shot("sheet_error"); },
        [&] { window.hide(); },
    };
    // The steps capture main's locals by reference, so they have to finish before main returns.
    // The status is kept so that the session can be ended after the run and before those locals
    // go.
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    session.end();
    return status;
}
