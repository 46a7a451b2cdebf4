// The program against loopback fakes: the backend (seeded with a small
// estate, testing/fake_estate.*), the agent service, the identity service with
// one user, the identity pool and the object storage. Every environment's
// addresses point at them; the test pools serve the selected environment.
// Started by scripts/run-fakes; for developers and screenshots.
//
// QUILLORY_FAKES_GO=<location> signs in and opens the location (any route path,
// e.g. /assessments/asm-damage, /assessments/tender/asm-tender, /settings?tab=x);
// the estate's assessments are asm-damage, asm-rapid and asm-tender (asm-tender-files:
// a tender of 2,000 files); asm-missing reads
// as none and asm-failing fails (the error pages of an assessment link).
// /inspections/<id> opens a seeded site visit: sv-walk, sv-done, sv-empty, sv-audio,
// sv-large, sv-big (one room of 300 observations), sv-finish (300 unfiled photos), sv-slow (never
// loads), sv-broken (fails), sv-loose-1, sv-loose-2; /inspections/new starts one (start_suggestions:
// into the suggestions step). sv-walk's room guide finds four steps in the kitchen, none left in
// the living room, holds the roof's check and fails the bedroom's.
// QUILLORY_FAKES_SCENE picks a state that no location reaches:
//   signin (default without a location), signup, signed-in (the dashboard),
//   not-found, toasts, account-error (the backend unreachable after signing
//   in), send-from (the no-mailbox prompt over the dashboard), recording (a
//   voice recording runs from a private sound server through the real
//   recorder and encoder plug-ins, so the mini recorder bar shows over the
//   dashboard),
//   hosted (the Google button through the hosted page, a browser stand-in
//   following its redirect; welcome: the password road; both try to save the
//   frame with "Welcome! Signing you in...", else the dashboard),
//   signin-offline / signin-unavailable / signin-timeout (the identity service
//   drops the connection, answers 502, or answers after 40 s), session-ended
//   (signed in, then the refresh token is revoked and the next renewal is refused),
//   drawing (signed in, the tender's A1 services drawing in a drawing viewer of
//   its own window; QUILLORY_FAKES_DRAWING=fit (default), bare (no assessment), zoom (400 %), loading
//   (the storage sends the first kilobyte and stalls) or error (the storage
//   sends bytes that are no PDF), measure (measure mode, the first saved mark selected), or plan (the
//   floor plan drawn to 1:100 on A1, fitted); the shot is of that window)
//   review (signed in, the tender's estimate in review mode's host in a window
//   of its own, review mode switched on; the clicks and the shot are in that
//   window, e.g. QUILLORY_FAKES_CLICK=review_next,review_group_li-te-doors)
//   chat (signed in, an assessment chat published by a small host: the global
//   panel over the dashboard; below 768 px the host's embedded tab in its own
//   window; QUILLORY_FAKES_CHAT=disconnected drops the stream for the banner;
//   QUILLORY_FAKES_CHAT=seeded seeds a long transcript, a fold, a streaming turn, two
//   subagents and a colleague, with Ann as an administrator; and, here or with a location
//   such as /assessments/asm-damage, the agent's permission request to edit a file (its
//   diff in the card; answered, a multi-select question follows), a plan with a task of
//   every class, two MCP servers (one connecting) and an LSP server in the plan strip:
//   QUILLORY_FAKES_CLICK=chat_plan_strip_collapsed opens the strip, then
//   chat_plan_strip_plan_link the plan dialog; clarification_option_0 approves)
//   The agent service of every run publishes a slash-command catalogue, answers
//   "/context" and "/status" with usage data, and completes "Please" and
//   "check the" (an empty composer gets an opening suggestion), so a click
//   entry "chat_input_field=/co" shows the suggestion list, "chat_input_field=Please check the"
//   a ghost completion, and "chat_input_field=/context,chat_send_button" the formatted reply.
// QUILLORY_FAKES_COMPANY=none|loading|error gives Ann no company, holds her
// company list or fails it (by default she owns Harbour Builders).
// QUILLORY_FAKES_LAST_SEEN=0.9.0 stores the version last greeted, so an older
// one brings What's New on the dashboard.
// QUILLORY_FAKES_USER=second signs in as bo@example.test, who has no
// assessments and whose property list fails (the assessment dialog's error box;
// Ann has seven properties, and asm-damage-empty, the dashboard's first card,
// three report metadata rows); QUILLORY_FAKES_DASHBOARD=loading|error holds or fails Ann's list;
// QUILLORY_FAKES_LABOUR=loading|empty|failed holds, empties or fails asm-damage's labour schedule.
// QUILLORY_FAKES_QUOTES=empty|failed empties or fails asm-damage's quote requests and contractor quotes.
// QUILLORY_FAKES_SUMMARY=markdown|none|no-text answers asm-damage's and asm-tender's summary in
// markdown, with none, or as a document of another format without text, and holds
// asm-tender's summary run, so the pane stays generating once asked.
// QUILLORY_FAKES_SIZE="600x720" sets the window size (default 1280x720).
// QUILLORY_FAKES_NOTIFICATIONS=1 seeds notifications of the three bar sizes,
// read and unread, and a tip for the dashboard's strip.
// QUILLORY_FAKES_PICK=<file>,<file> makes the file dialog answer with these local
// files (the tender's upload: the estate answers its steps and holds the last, the
// file's index, so its progress dialog stays for the shot). asm-tender-failed is a
// tender whose run failed (three indexed files, nothing scoped), asm-rapid-failed a
// failed rapid one; asm-tender's "Floor screed" cites a file no longer held.
// asm-tender's Quotes & Invoices tab ("header-tab-5") holds a register of every kind and
// status, asm-tender-files one of 5,000 documents; a picked file named "*invoice*" is
// indexed at once, so the upload sheet goes on to filing it, and filing the number
// "INV-1001" again is refused (the sheet's error line). Its invoices open at
// /assessments/asm-tender/supplier-invoices/<id>: inv-timber (read, with its document),
// inv-blurry (failed, its document gone), inv-paint (ready, none attached), inv-hand
// (typed in, a status the reader never gives, its re-read held); any other id fails to load.
// QUILLORY_FAKES_LINE_ITEM=<id> selects that line item of the assessment at
// QUILLORY_FAKES_GO once it is shown (rows are not buttons to click).
// QUILLORY_FAKES_SELECT=<id,id> ticks those line items in the open assessment's
// line-item list, as the row's check box would.
// QUILLORY_FAKES_CLICK="a,b" clicks the buttons named a, then b, once signed in
// and at the location (e.g. "unified_app_bar_menu" opens the drawer); a named
// widget that is no button, such as a list row ("takeoff_file_<file id>"), is
// tapped through testing_support::tap; an entry "name@x:y" taps the named
// widget at those fractions of its size and "name@x:y->x:y" drags across it
// (at /assessments/asm-tender: "takeoff_tab_files,takeoff_file_te-dwg-gf,
// document_viewer_measure,measure-tool-rectangle,pdf_page_area@0.3:0.3->0.6:0.5,
// measure_done" draws a rectangle and saves it).
// QUILLORY_FAKES_MODEL=picked|drawing|properties, after the clicks that open the
// 3D model tab: picks the model's first element through its page's own script,
// then (drawing, properties) opens the card's "Edit on drawing" or "Properties".
// QUILLORY_FAKES_MODEL=nothing-built: once the model is in, its page reports
// that nothing could be built (with no text of its own), through its own channel.
// QUILLORY_FAKES_MODEL=no-page: the viewer pages' loopback ports are held for
// the run, so their server cannot start and the pane has no page address.
// QUILLORY_FAKES_SHOT=<file.png> saves the window once the scene has settled
// (4 s after the location or scene is reached; for the sign-in scenes once
// their message shows, and for signin-timeout 12 s later, past the late answer),
// then quits.
// QUILLORY_FAKES_UPDATE=optional|required makes the update feed offer a newer
// version, optionally or as the oldest one still supported.
//
// Requests the estate does not answer are printed as "[run-fakes] unseeded ...":
// a screen that needs them wants its data added to the estate.

#include "app/core/build_context_extensions.h"
#include "app/core/environment/backend_environment_runtime.h"
#include "app/core/routing/auth_router.h"
#include "app/core/send_from/send_from_setup.h"
#include "app/core/ui_preferences_controller.h"
#include "app/main.h"
#include "app/screens/dashboard/widgets/job_import_dialogs.h"
#include "app/services/providers/integration_import_run_provider.h"
#include "app/screens/assessments/tender/widgets/document_viewer.h"
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/widgets/review_mode/review_mode_host.h"
#include "engine/ui/pdf/pdf_view.h"
#include "vondi_common/models/assessment_file.h"
#include "app/tests/hosted_page_browser.h"
#include "vondi_common/session/auth_controller.h"
#include "app/services/providers/voice_recording_provider.h"
#include "app/services/providers/assessment_files_providers.h"
#include "app/services/providers/pending_captures_provider.h"
#include "app/services/inspection/pending_capture_uploader.h"
#include "app/services/inspection/pending_capture_store.h"
#include "app/services/providers/signed_in_user.h"
#include "app/services/records/pending_recording_store.h"
#include "engine/state/scopes.h"
#include "vondi_common/storage/platform_file.h"
#include "engine/embedding/method_channel.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/toast_layer.h"
#include "plugins/audio_recorder/audio_recorder_plugin.h"
#include "plugins/clipboard/clipboard_plugin.h"
#include "plugins/sonvelle/sonvelle_plugin.h"
#include "plugins/web_view/client/web_view.h"
#include "plugins/web_view/web_view_plugin.h"
#include "app/widgets/cad_viewer/viewer_page_view.h"
#include "app/widgets/viewer_host/viewer_page_host.h"
#include "testing/plugin_host.h"
#include "testing/sound_server.h"
#include "engine/router/router.h"
#include "engine/state/state.h"
#include "testing/fake_agent_service.h"
#include "testing/fake_backend.h"
#include "testing/fake_site_visits.h"
#include "testing/fake_structured_documents.h"
#include "testing/remote_ui_compiler.h"
#include "testing/fake_cloud_storage.h"
#include "testing/fake_estate.h"
#include "app/services/providers/line_item_view_state.h"
#include "testing/fake_identity.h"
#include "testing/fake_files_library.h"
#include "testing/fake_service.h"
#include "plugins/file_selector/client/file_selector.h"
#include "plugins/file_selector/client/tests/scripted_file_selector.h"
#include "vondi_common/storage/file_picker_lock.h"
#include "testing/loop.h"
#include "testing/input_steps.h"
#include "testing/widgets.h"
#include "vondi_common/config/config.h"
#include "vondi_common/identity/credential_store.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/utils/preferences.h"
#include "vondi_common/providers/chat/go_agent_chat_read_providers.h"
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/providers/chat/go_agent_session_providers.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/widgets/entity_list/entity_card_parts.h"
#include "vondi_common/widgets/files/files_entry_action.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/files/file_tags.h"
#include "vondi_common/widgets/files/files_view.h"
#include "vondi_common/widgets/files/files_view_state.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/global_chat_host.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/widgets/chat/chat_adapter_widgets.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "engine/async/listenable.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/switch.h>
#include <gtkmm/textview.h>
#include <gtkmm/window.h>

#include <glib-unix.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <vector>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <memory>
#include <stdexcept>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

constexpr const char* kEmail = testing_support::FakeService::annEmail;
constexpr const char* kPassword = testing_support::FakeService::password;
// QUILLORY_FAKES_USER=second signs in as a user without assessments.
constexpr const char* kSecondEmail = testing_support::FakeService::boEmail;

std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

std::vector<std::string> splitList(const std::string& text, char separator) {
    std::vector<std::string> out;
    for (std::size_t start = 0; !text.empty() && start <= text.size();) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open it");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scenes, and what each variable needs of the scene and of the process.
// A variable that its scene would not use is an error, not a quiet fall-back.
std::string optionProblem(const std::string& scene, bool connected, bool serving) {
    static const std::set<std::string> scenes = {
        "signin", "signup", "signed-in", "not-found", "toasts", "account-error", "send-from", "recording", "hosted",
        "welcome", "signin-offline", "signin-unavailable", "signin-timeout", "session-ended", "drawing", "review", "chat", "files"};
    if (!serving && !scenes.count(scene)) return "QUILLORY_FAKES_SCENE=" + scene + " is no scene";
    const bool signedIn = scene != "signin" && scene != "signup" && scene.rfind("signin-", 0) != 0 &&
                          scene != "account-error";
    struct Need {
        const char* variable;
        std::function<bool()> met;
        const char* needs;
    };
    const std::vector<Need> needs = {
        {"QUILLORY_FAKES_IMPORT", [&] { return scene == "signed-in"; }, "QUILLORY_FAKES_SCENE=signed-in"},
        {"QUILLORY_FAKES_IMPORT_DIALOG", [&] { return !env("QUILLORY_FAKES_IMPORT", "").empty(); }, "QUILLORY_FAKES_IMPORT"},
        {"QUILLORY_FAKES_IMPORT_DARK",
         [&] { return !env("QUILLORY_FAKES_IMPORT", "").empty() || !env("QUILLORY_FAKES_PICKER", "").empty(); },
         "QUILLORY_FAKES_IMPORT or QUILLORY_FAKES_PICKER"},
        {"QUILLORY_FAKES_PICKER", [&] { return scene == "signed-in"; }, "QUILLORY_FAKES_SCENE=signed-in"},
        {"QUILLORY_FAKES_PICKER_STATE", [&] { return !env("QUILLORY_FAKES_PICKER", "").empty() || serving; },
         "QUILLORY_FAKES_PICKER"},
        {"QUILLORY_FAKES_DRAWING", [&] { return scene == "drawing"; }, "QUILLORY_FAKES_SCENE=drawing"},
        {"QUILLORY_FAKES_FILES", [&] { return scene == "files"; }, "QUILLORY_FAKES_SCENE=files"},
        {"QUILLORY_FAKES_CHAT",
         [&] { return scene == "chat" || (env("QUILLORY_FAKES_CHAT", "") == "seeded" && !env("QUILLORY_FAKES_GO", "").empty()); },
         "QUILLORY_FAKES_SCENE=chat (seeded: or a location)"},
        {"QUILLORY_FAKES_COMPOSER", [&] { return scene == "chat"; }, "QUILLORY_FAKES_SCENE=chat"},
        {"QUILLORY_FAKES_USER", [&] { return signedIn; }, "a signed-in scene"},
        {"QUILLORY_FAKES_DASHBOARD", [&] { return signedIn || serving; }, "a signed-in scene"},
        {"QUILLORY_FAKES_COMPANY", [&] { return signedIn && !serving && !connected; },
         "a signed-in scene with the service in this process"},
        {"QUILLORY_FAKES_GO", [&] { return signedIn; }, "a signed-in scene"},
        {"QUILLORY_FAKES_LINE_ITEM", [&] { return !env("QUILLORY_FAKES_GO", "").empty(); }, "QUILLORY_FAKES_GO"},
        {"QUILLORY_FAKES_SELECT", [&] { return !env("QUILLORY_FAKES_GO", "").empty(); }, "QUILLORY_FAKES_GO"},
        {"QUILLORY_FAKES_MODEL", [&] { return !env("QUILLORY_FAKES_GO", "").empty(); }, "QUILLORY_FAKES_GO"},
        {"QUILLORY_FAKES_THEME", [&] { return signedIn; }, "a signed-in scene"},
        {"QUILLORY_FAKES_CAPTURE", [&] { return signedIn; }, "a signed-in scene"},
        {"QUILLORY_FAKES_QUEUE", [&] { return signedIn; }, "a signed-in scene"},
        {"QUILLORY_FAKES_RECORDER", [&] { return scene == "recording" && !connected; },
         "QUILLORY_FAKES_SCENE=recording with the service in this process"},
    };
    for (const Need& need : needs) {
        if (!env(need.variable, "").empty() && !need.met()) {
            return std::string(need.variable) + " needs " + need.needs + " (QUILLORY_FAKES_SCENE is " + scene + ")";
        }
    }
    // The service's own state and misbehaviour are set where it runs.
    if (connected) {
        static const std::set<std::string> inProcess = {"account-error", "hosted", "welcome", "signin-offline",
                                                        "signin-unavailable", "signin-timeout", "session-ended",
                                                        "drawing", "chat"};
        if (inProcess.count(scene)) return "QUILLORY_FAKES_SCENE=" + scene + " needs the service in this process";
        if (!env("QUILLORY_FAKES_SUMMARY", "").empty()) return "QUILLORY_FAKES_SUMMARY needs the service in this process";
        for (const char* variable : {"QUILLORY_FAKES_NOTIFICATIONS", "QUILLORY_FAKES_DASHBOARD", "QUILLORY_FAKES_LABOUR",
                                     "QUILLORY_FAKES_QUOTES", "QUILLORY_FAKES_PICKER_STATE", "QUILLORY_FAKES_UPDATE", "QUILLORY_FAKES_RESET",
                                     "QUILLORY_FAKES_INTEGRATIONS"}) {
            if (!env(variable, "").empty()) {
                return std::string(variable) + " is the service's: give it where QUILLORY_FAKES_SERVE=1 runs";
            }
        }
    }
    if (serving && !env("QUILLORY_FAKES_CONNECT", "").empty()) return "QUILLORY_FAKES_SERVE and QUILLORY_FAKES_CONNECT exclude each other";
    return {};
}

// QUILLORY_FAKES_DATA names the run's data folder, kept after it; without it
// the run has a private one of its own, removed when it ends.
struct DataFolder {
    std::filesystem::path path;
    bool temporary = false;
    explicit DataFolder(const std::string& given) {
        if (!given.empty()) {
            path = std::filesystem::absolute(given);
            return;
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "quillory-fakes-XXXXXX").string();
        if (const char* made = g_mkdtemp_full(pattern.data(), 0700)) path = made;
        temporary = true;
    }
    ~DataFolder() {
        std::error_code ignored;
        if (temporary && !path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

// The calendar service for Ann (Bo has no accounts): three accounts (a Google
// one that can write and is active, a Microsoft one syncing for the first time
// that turns active after three polls, a Google one whose sign-in lapsed) and
// events around the current month, answered by "from"/"to" and the linked
// scope. QUILLORY_FAKES_CALENDAR=many adds events up to 2,000 in the month;
// none|empty|error|loading: no accounts, accounts without events, the lists
// failing (500) or held.
void seedCalendar(testing_support::FakeService& service) {
    struct Calendar {
        std::vector<Json> events;
        int accountPolls = 0;
        int created = 0;
    };
    const std::string mode = env("QUILLORY_FAKES_CALENDAR", "");
    auto calendar = std::make_shared<Calendar>();
    const vondi::DateTime today = vondi::DateTime::nowUtc();
    const vondi::DateTime monthStart = vondi::DateTime::utc(today.year(), today.month(), 1);
    auto at = [&](int day, int hour, int minute = 0) {
        return monthStart.add(std::chrono::hours(24 * (day - 1) + hour) + std::chrono::minutes(minute))
            .toIso8601String();
    };
    const std::string stamp = monthStart.add(std::chrono::hours(-24)).toIso8601String();
    auto event = [&](const std::string& id, const std::string& identity, const std::string& title, int day, int hour,
                     int minutes) {
        Json e = Json::object({{"id", id}, {"identityId", identity},
                               {"provider", identity == "cal-ms" ? "microsoft" : "google"},
                               {"title", title}, {"description", ""}, {"location", ""},
                               {"startAt", at(day, hour)}, {"endAt", at(day, hour, minutes)}, {"isAllDay", false},
                               {"status", "confirmed"}, {"organizerEmail", kEmail}, {"isOrganizer", true},
                               {"myResponseStatus", "accepted"}, {"attendees", Json::array()},
                               {"updatedAt", stamp}});
        return e;
    };
    auto guest = [](const std::string& email, const std::string& name, const char* response,
                    const std::string& contactId = "") {
        return Json::object({{"email", email}, {"displayName", name}, {"responseStatus", response},
                             {"isOrganizer", false}, {"contactId", contactId}});
    };
    auto invitation = [&](Json e, const char* answer) {
        e["isOrganizer"] = false;
        e["organizerEmail"] = "site@harbourbuild.example";
        e["myResponseStatus"] = answer;
        e["attendees"] = Json::array({guest("site@harbourbuild.example", "Harbour Build", "accepted"),
                                      guest(kEmail, "Ann Lee", answer)});
        return e;
    };
    const int mid = std::min(today.day(), 25);
    if (mode != "empty" && mode != "none") {
        auto& list = calendar->events;
        list.push_back(event("ev-standup", "cal-google", "Site stand-up", mid, 8, 60));
        list.push_back(event("ev-review", "cal-ms", "Estimate review", mid, 8, 90));  // overlaps the stand-up
        Json leave = event("ev-leave", "cal-google", "Trade show", mid + 1, 0, 0);
        leave["isAllDay"] = true;
        leave["startAt"] = at(mid + 1, 0);
        leave["endAt"] = at(mid + 4, 0);
        list.push_back(leave);
        Json cancelled = event("ev-cancelled", "cal-google", "Supplier visit", mid, 13, 60);
        cancelled["status"] = "cancelled";
        list.push_back(cancelled);
        Json tentative = event("ev-tentative", "cal-google", "Roof inspection", mid + 1, 10, 60);
        tentative["status"] = "tentative";
        list.push_back(tentative);
        list.push_back(invitation(event("ev-declined", "cal-google", "Council pre-application", mid + 2, 9, 60),
                                  "declined"));
        list.push_back(invitation(event("ev-invite", "cal-ms", "Harbour Build handover", mid + 2, 14, 45),
                                  "needsAction"));
        Json guests = event("ev-guests", "cal-google", "Client walk-through", mid - 1, 15, 60);
        guests["attendees"] = Json::array({guest("kim@example.test", "Kim Tan", "accepted"),
                                           guest("raj@example.test", "", "tentative")});
        list.push_back(guests);
        Json weekly = event("ev-weekly-" + std::to_string(mid + 7), "cal-google", "Weekly programme", mid + 7, 9, 30);
        weekly["recurringEventId"] = "ev-weekly";
        list.push_back(weekly);
        Json meet = event("ev-call", "cal-ms", "Subcontractor call", mid + 3, 11, 30);
        meet["conferenceUrl"] = "https://meet.example.test/sub-call";
        meet["htmlLink"] = "https://calendar.example.test/event/ev-call";
        list.push_back(meet);
        Json damage = event("ev-damage", "cal-google", "Damage assessment visit", mid, 10, 120);
        damage["assessmentId"] = "asm-damage";
        damage["location"] = "14 Harbour Road";
        list.push_back(damage);
        Json contact = event("ev-harbour", "cal-google", "Harbour Build catch-up", mid + 1, 15, 30);
        contact["attendees"] = Json::array({guest("site@harbourbuild.example", "Harbour Build", "accepted", "ct-harbour")});
        list.push_back(contact);
        for (int i = static_cast<int>(list.size()); mode == "many" && i < 2000; ++i) {
            list.push_back(event("ev-many-" + std::to_string(i), i % 2 ? "cal-ms" : "cal-google",
                                 "Booking " + std::to_string(i), 1 + i % 28, 7 + i % 11, 30));
        }
    }
    testing_support::FakeBackend& backend = service.backend();
    auto forAnn = [&service](const LoggedRequest& request) { return service.callerEmail(request) == kEmail; };
    auto find = [calendar](const std::string& id) -> Json* {
        for (Json& e : calendar->events) {
            if (e.value("id", std::string()) == id) return &e;
        }
        return nullptr;
    };
    auto eventReply = [](int status, const Json& e) { return Reply::json(status, e); };
    backend.on("GET", "/go-api/calendar/accounts", [calendar, mode, forAnn](const LoggedRequest& request) {
        Json accounts = Json::array();
        if (forAnn(request) && mode != "none") {
            // The first sync finishes at the fourth fetch.
            const bool synced = ++calendar->accountPolls > 3;
            accounts.push_back(Json::object({{"identityId", "cal-google"}, {"provider", "google"},
                                             {"email", kEmail}, {"displayName", "Ann Lee"}, {"syncEnabled", true},
                                             {"syncStatus", "ACTIVE"}, {"lastSyncedAt", vondi::DateTime::nowUtc().toIso8601String()},
                                             {"canWrite", true}}));
            accounts.push_back(Json::object({{"identityId", "cal-ms"}, {"provider", "microsoft"},
                                             {"email", "ann.lee@outlook.example"}, {"displayName", ""},
                                             {"syncEnabled", true}, {"syncStatus", synced ? "ACTIVE" : "SYNCING"},
                                             {"canWrite", true}}));
            accounts.push_back(Json::object({{"identityId", "cal-old"}, {"provider", "google"},
                                             {"email", "ann.site@gmail.example"}, {"displayName", "Site phone"},
                                             {"syncEnabled", true}, {"syncStatus", "FAILED_REAUTH"},
                                             {"lastError", "The sign-in expired"}, {"canWrite", true}}));
        }
        return Reply::json(200, Json::object({{"accounts", accounts}}));
    });
    backend.on("POST", "/go-api/calendar/accounts/:id/sync", Reply::empty(204));
    backend.on("GET", "/go-api/calendar/events", [calendar, mode, forAnn](const LoggedRequest& request) {
        if (mode == "loading") return Reply::never();
        if (mode == "error") return Reply::json(500, Json::object({{"message", "The calendar service is down"}}));
        Json events = Json::array();
        const auto from = vondi::DateTime::tryParse(request.queryValue("from").value_or(""));
        const auto to = vondi::DateTime::tryParse(request.queryValue("to").value_or(""));
        const std::string type = request.queryValue("linkedType").value_or("");
        const std::string id = request.queryValue("linkedId").value_or("");
        for (const Json& e : forAnn(request) ? calendar->events : std::vector<Json>{}) {
            const auto start = vondi::DateTime::tryParse(e.value("startAt", std::string()));
            const auto end = vondi::DateTime::tryParse(e.value("endAt", std::string()));
            if (from && end && !end->isAfter(*from)) continue;
            if (to && start && !start->isBefore(*to)) continue;
            if (type == "assessment" && e.value("assessmentId", std::string()) != id) continue;
            if (type == "contact") {
                bool linked = false;
                for (const Json& g : e["attendees"]) linked = linked || g.value("contactId", std::string()) == id;
                if (!linked) continue;
            }
            events.push_back(e);
        }
        return Reply::json(200, Json::object({{"events", events}}));
    });
    backend.on("GET", "/go-api/calendar/events/:id", [find, eventReply](const LoggedRequest& request) {
        const Json* e = find(request.params.at("id"));
        return e ? eventReply(200, *e) : Reply::json(404, Json::object({{"error", "no such event"}}));
    });
    backend.on("POST", "/go-api/calendar/events", [calendar](const LoggedRequest& request) {
        Json body = Json::parse(request.body);
        Json e = Json::object({{"id", "ev-new-" + std::to_string(++calendar->created)},
                               {"provider", "google"}, {"status", "confirmed"}, {"organizerEmail", kEmail},
                               {"isOrganizer", true}, {"myResponseStatus", "accepted"},
                               {"updatedAt", vondi::DateTime::nowUtc().toIso8601String()}});
        for (const auto& [key, value] : body.items()) e[key] = value;
        calendar->events.push_back(e);
        return Reply::json(201, e);
    });
    // A change to an event Ann does not organise is refused, as the provider would.
    backend.on("PATCH", "/go-api/calendar/events/:id", [find, eventReply](const LoggedRequest& request) {
        Json* e = find(request.params.at("id"));
        if (!e) return Reply::json(404, Json::object({{"error", "no such event"}}));
        if (!e->value("isOrganizer", false)) return Reply::json(409, Json::object({{"error", "not_organizer"}}));
        for (const auto& [key, value] : Json::parse(request.body).items()) {
            if (key != "notifyAttendees") (*e)[key] = value;
        }
        (*e)["updatedAt"] = vondi::DateTime::nowUtc().toIso8601String();
        return eventReply(200, *e);
    });
    backend.on("DELETE", "/go-api/calendar/events/:id", [calendar](const LoggedRequest& request) {
        auto& list = calendar->events;
        std::erase_if(list, [&](const Json& e) { return e.value("id", std::string()) == request.params.at("id"); });
        return Reply::empty(204);
    });
    backend.on("POST", "/go-api/calendar/events/:id/respond", [find, eventReply](const LoggedRequest& request) {
        Json* e = find(request.params.at("id"));
        if (!e) return Reply::json(404, Json::object({{"error", "no such event"}}));
        (*e)["myResponseStatus"] = Json::parse(request.body).value("response", std::string("accepted"));
        (*e)["updatedAt"] = vondi::DateTime::nowUtc().toIso8601String();
        return eventReply(200, *e);
    });
}

// Ann's agent memories (Bo has none): her own (the context note, two
// preferences, one rule and the agent's fingerprints), her company's (a rule
// among them, so the calibration counts rules), asm-damage's with tags and a
// link of every kind, and 2,000 of asm-tender's for size; the review queue. Reads by id,
// creates (answered with an "id"), updates and deletes are kept for the run.
// QUILLORY_FAKES_MEMORIES=empty seeds none (the lists then make only their
// context notes), error fails the lists (500), loading holds them, many gives
// the review queue a thousand items.
void seedMemories(testing_support::FakeService& service) {
    struct Store {
        // "<email>|<scope>|<assessment uid>" to its memories in order.
        std::map<std::string, std::vector<Json>> lists;
        int created = 0;
    };
    const std::string mode = env("QUILLORY_FAKES_MEMORIES", "");
    auto store = std::make_shared<Store>();
    const vondi::DateTime now = vondi::DateTime::nowUtc();
    // By value: the store's routes make memories long after this returns.
    auto daysAgo = [now](int days) { return now.add(-std::chrono::hours(24 * days)).toIso8601String(); };
    auto memory = [daysAgo](const std::string& id, const std::string& name, const std::string& content,
                            const char* origin, int age) {
        return Json::object({{"id", id}, {"origin", origin}, {"tags", Json::array()}, {"reviewState", "ACTIVE"},
                             {"name", name}, {"description", ""}, {"content", content}, {"user_uid", "u-ann"},
                             {"createdAt", daysAgo(age + 3)}, {"updatedAt", daysAgo(age)}});
    };
    auto listOf = [](const std::string& email, const std::string& scope, const std::string& assessment) {
        return email + "|" + scope + "|" + assessment;
    };
    if (mode != "empty") {
        auto& user = store->lists[listOf(kEmail, "user", "")];
        user.push_back(memory("mem-ann-ctx", "QUILLORY",
                              "Quillory context. Edit to add notes the assistant should remember.", "SYSTEM", 30));
        Json units = memory("mem-ann-units", "Preferred units", "Metric throughout; areas in m², lengths in mm.",
                            "HUMAN", 12);
        units["category"] = "preference";
        user.push_back(units);
        Json tone = memory("mem-ann-tone", "Report tone", "Plain language, short paragraphs, no jargon for owners.",
                           "HUMAN", 9);
        tone["category"] = "preference";
        user.push_back(tone);
        Json uplift = memory("mem-ann-uplift", "Weekend labour uplift",
                             "Add **15%** to labour booked on Saturdays and Sundays.", "AGENT", 4);
        uplift["category"] = "rule";
        user.push_back(uplift);
        user.push_back(memory("mem-ann-prints", "memory-fingerprints", "{\"seen\": 42}", "SYSTEM", 1));

        auto& company = store->lists[listOf(kEmail, "company", "")];
        company.push_back(memory("mem-co-ctx", "QUILLORY",
                                 "Quillory context. Edit to add notes the assistant should remember.", "SYSTEM", 40));
        Json margin = memory("mem-co-margin", "Standard margin", "Apply 18% margin on materials unless quoted.",
                             "AGENT", 6);
        margin["category"] = "rule";
        company.push_back(margin);
        company.push_back(memory("mem-co-suppliers", "Preferred suppliers",
                                 "Timber from Harbour Timber; plumbing fittings from Southern Pipe.", "HUMAN", 15));

        auto& damage = store->lists[listOf(kEmail, "assessment", "asm-damage")];
        Json leak = memory("mem-dm-leak", "Leak source", "Water enters at the north valley flashing.", "AGENT", 2);
        leak["tags"] = Json::array({"roof", "water"});
        leak["assessment_uid"] = "asm-damage";
        auto link = [](const char* kind, bool outgoing, const char* uid, const char* name, const char* reason,
                       int evidence) {
            return Json::object({{"kind", kind}, {"outgoing", outgoing}, {"other_uid", uid}, {"other_name", name},
                                 {"other_description", ""}, {"reason", reason}, {"evidence_count", evidence}});
        };
        leak["links"] = Json::array({link("SUPERSEDES", true, "mem-dm-old", "Early guess", "Confirmed on site", 3),
                                     link("AUGMENTS", true, "mem-dm-photos", "Roof photos", "Photos show the gap", 2),
                                     link("SUPPORTS", false, "mem-dm-moisture", "Moisture readings", "High readings", 4),
                                     link("CONTRADICTS", true, "mem-dm-owner", "Owner's account", "Owner blamed gutters", 1),
                                     link("SEE_ALSO", false, "mem-dm-lining", "Ceiling lining", "", 0)});
        damage.push_back(leak);
        for (const auto& [id, name, content, tag] :
             {std::tuple{"mem-dm-old", "Early guess", "Possibly a blocked gutter.", "roof"},
              std::tuple{"mem-dm-photos", "Roof photos", "Photos 3 to 7 show the valley.", "photos"},
              std::tuple{"mem-dm-moisture", "Moisture readings", "Ceiling at 38% near the hallway.", "readings"},
              std::tuple{"mem-dm-owner", "Owner's account", "Owner reports water after heavy rain only.", "owner"},
              std::tuple{"mem-dm-lining", "Ceiling lining", "Replace 12 m² of lining in the hallway.", "lining"}}) {
            Json m = memory(id, name, content, "AGENT", 3);
            m["tags"] = Json::array({tag});
            m["assessment_uid"] = "asm-damage";
            damage.push_back(m);
        }

        auto& tender = store->lists[listOf(kEmail, "assessment", "asm-tender")];
        for (int i = 0; i < 2000; ++i) {
            Json m = memory("mem-td-" + std::to_string(i), "Tender note " + std::to_string(i),
                            "Clause " + std::to_string(i % 40) + " of the tender schedule.", i % 3 ? "AGENT" : "HUMAN",
                            i % 30);
            m["assessment_uid"] = "asm-tender";
            if (i % 7 == 0) m["links"] = Json::array({link("SEE_ALSO", true, "mem-td-0", "Tender note 0", "", 1)});
            tender.push_back(m);
        }
    }
    auto find = [store](const std::string& email, const std::string& id) -> std::pair<std::vector<Json>*, std::size_t> {
        for (auto& [list, memories] : store->lists) {
            if (list.rfind(email + "|", 0) != 0) continue;
            for (std::size_t i = 0; i < memories.size(); ++i) {
                if (memories[i].value("id", std::string()) == id) return {&memories, i};
            }
        }
        return {nullptr, 0};
    };
    const Reply ok = Reply::json(200, Json::object({{"ok", true}}));
    const Reply unknown = Reply::json(404, Json::object({{"error", "no such memory"}}));
    testing_support::FakeBackend& backend = service.backend();
    auto caller = [&service](const LoggedRequest& request) { return service.callerEmail(request).value_or(""); };
    backend.on("GET", "/go-api/memories", [store, mode, caller, listOf](const LoggedRequest& request) {
        if (mode == "loading") return Reply::never();
        if (mode == "error") return Reply::json(500, Json::object({{"message", "The memory service is down"}}));
        const std::string scope = request.queryValue("scope").value_or("");
        // The calibration's board read has its own category; it stays with the estate's answer.
        if (scope == "board") return Reply::json(200, Json::object({{"memories", Json::array()}}));
        Json memories = Json::array();
        const auto it =
            store->lists.find(listOf(caller(request), scope, request.queryValue("assessment_uid").value_or("")));
        if (it != store->lists.end()) {
            for (const Json& m : it->second) memories.push_back(m);
        }
        return Reply::json(200, Json::object({{"memories", memories}}));
    });
    // The review queue: two memories in review (one of a board), two merge
    // proposals and two claims; with QUILLORY_FAKES_MEMORIES=many a thousand
    // items. A decision takes its item out; the first on mem-rv-rates is a 409.
    struct Review {
        Json memories = Json::array(), fragments = Json::array(), claims = Json::array();
        bool conflicted = false;
    };
    auto review = std::make_shared<Review>();
    if (mode != "empty") {
        Json rates = memory("mem-rv-rates", "Labour rates 2026", "Carpenter **$78/h**, labourer $52/h.", "DREAM", 1);
        rates["reviewState"] = "NEEDS_REVIEW";
        Json board = memory("mem-rv-board", "Site access", "Gate code is kept at the office; call ahead.", "AGENT", 2);
        board["reviewState"] = "PROPOSED";
        board["board_uid"] = "board-1";
        review->memories.push_back(rates);
        review->memories.push_back(board);
        const auto fragment = [&](const std::string& id, const char* memoryId, const char* name,
                                   const std::string& content) {
            return Json::object({{"id", id}, {"memoryId", memoryId}, {"memoryName", name}, {"content", content},
                                 {"origin", "AGENT"}, {"reviewState", "PENDING"}, {"createdAt", daysAgo(1)}});
        };
        const auto claim = [](const std::string& id, const char* record, const char* heading, const char* text,
                              int support) {
            return Json::object({{"id", id}, {"ownerId", "u-ann"}, {"record", record}, {"heading", heading},
                                 {"subject", record}, {"claim", text}, {"kind", "PREFERENCE"}, {"support", support},
                                 {"status", "PENDING"}});
        };
        review->fragments.push_back(fragment("frag-1", "mem-ann-units", "Preferred units", "Volumes in m³."));
        review->fragments.push_back(fragment("frag-2", "mem-co-margin", "Standard margin", "15% on labour-only jobs."));
        review->claims.push_back(claim("claim-1", "Client", "Prefers", "Quotes sent by e-mail, not post.", 5));
        review->claims.push_back(claim("claim-2", "Supplier", "Lead time", "Harbour Timber delivers in 3 days.", 2));
        if (mode == "many") {
            for (int i = 0; i < 1000 - 6; ++i) {
                if (i % 2) {
                    review->fragments.push_back(fragment("frag-n" + std::to_string(i), "mem-ann-units",
                                                         "Preferred units", "Proposal " + std::to_string(i)));
                } else {
                    Json m = memory("mem-rv-n" + std::to_string(i), "Review note " + std::to_string(i),
                                    "Inferred note " + std::to_string(i), "DREAM", i % 20);
                    m["reviewState"] = "NEEDS_REVIEW";
                    review->memories.push_back(m);
                }
            }
        }
    }
    backend.on("GET", "/go-api/memories/review", [review, mode](const LoggedRequest&) {
        if (mode == "loading") return Reply::never();
        if (mode == "error") return Reply::json(500, Json::object({{"message", "The review queue is down"}}));
        return Reply::json(200, Json::object({{"memories", review->memories},
                                              {"fragments", review->fragments},
                                              {"claims", review->claims}}));
    });
    backend.on("POST", "/go-api/memories/:id/review", [review](const LoggedRequest& request) {
        const std::string id = request.params.at("id");
        if (id == "mem-rv-rates" && !std::exchange(review->conflicted, true)) {
            return Reply::json(409, Json::object({{"error", "This memory changed since it was listed"}}));
        }
        for (Json* list : {&review->memories, &review->fragments, &review->claims}) {
            Json kept = Json::array();
            for (const Json& item : *list) {
                if (item.value("id", std::string()) != id) kept.push_back(item);
            }
            *list = std::move(kept);
        }
        return Reply::json(200, Json::object({{"id", id}}));
    });
    backend.on("GET", "/go-api/memories/:id", [find, caller, unknown](const LoggedRequest& request) {
        auto [list, index] = find(caller(request), request.params.at("id"));
        return list ? Reply::json(200, (*list)[index]) : unknown;
    });
    backend.on("POST", "/go-api/memories", [store, caller, listOf, memory](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        const std::string id = "mem-new-" + std::to_string(++store->created);
        Json m = memory(id, body.value("name", std::string()), body.value("content", std::string()), "HUMAN", 0);
        m["assessment_uid"] = body.value("assessment_uid", std::string());
        store->lists[listOf(caller(request), body.value("scope", std::string()), body.value("assessment_uid", std::string()))]
            .push_back(m);
        return Reply::json(200, Json::object({{"id", id}}));
    });
    backend.on("PUT", "/go-api/memories/:id", [find, caller, ok, unknown](const LoggedRequest& request) {
        auto [list, index] = find(caller(request), request.params.at("id"));
        if (!list) return unknown;
        const Json body = Json::parse(request.body);
        Json& m = (*list)[index];
        m["name"] = body.value("name", m.value("name", std::string()));
        m["content"] = body.value("content", m.value("content", std::string()));
        m["updatedAt"] = vondi::DateTime::nowUtc().toIso8601String();
        return ok;
    });
    backend.on("DELETE", "/go-api/memories/:id", [find, caller, ok, unknown](const LoggedRequest& request) {
        auto [list, index] = find(caller(request), request.params.at("id"));
        if (!list) return unknown;
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(index));
        return ok;
    });
}

// The summary pane's other states (QUILLORY_FAKES_SUMMARY), ahead of the estate's and the
// site visits' routes: the summaries of asm-damage and asm-tender, and asm-tender's summary
// run held, so "Regenerate" or "Generate summary" leaves the pane generating.
void stageSummaries(testing_support::FakeService& service, const std::string& form) {
    // No summary yet: a reply without one (a 404 reads as a failed load).
    Reply reply = Reply::json(200, Json::parse(R"({"summary": null})"));
    if (form == "markdown") {
        reply = Reply::json(200, Json::object({{"summary",
            "## Scope\n\nStrip out and replace the **kitchen ceiling** after the leak, then make good the "
            "walls and redecorate. The joists were dry when checked on *12 May*.\n\n"
            "### What is priced\n\n- Take down 14 m² of stained plasterboard\n- Board, tape and skim the new ceiling\n"
            "- Two coats of matt emulsion to ceiling and walls\n\n"
            "### Open points\n\n1. Confirm the pendant light stays in place\n2. Access to the loft for the plumber\n\n"
            "| Item | Qty | Cost |\n|---|---:|---:|\n| Ceiling board | 14 m² | £420.00 |\n| Decoration | 38 m² | £610.00 |\n\n"
            "> Prices hold for 30 days."},
            {"contentFormat", "markdown"}}));
    } else if (form == "no-text") {
        const auto document = testing_support::compileRemoteUiDocument(testing_support::structuredSummaryDocument(),
                                                                       {.surface = "assessment.summary"});
        reply = Reply::json(200, Json::object({{"summary", ""}, {"contentFormat", "HTML"}, {"document", document.toJson()}}));
    }
    for (const char* id : {"asm-damage", "asm-tender"}) {
        service.backend().on("GET", std::string("/go-api/assessment/") + id + "/summary", reply);
    }
    service.backend().on("POST", "/go-api/assessment/asm-tender/run", Reply::never());
}

// The site visits of the run: none for Bo (QUILLORY_FAKES_USER=second); Ann's include sv-apt-roof
// and sv-apt-stairs on prop-quay and sv-barn-floor on prop-mill for the assessment dialog's picker
// and the attach dialog (with 600 more of the team's, sv-yard-001 on);
// QUILLORY_FAKES_INSPECTIONS=loading|error holds or fails the lists (and the section suggestions
// and saved sections); no-saved-sections|many-saved-sections gives Ann none or 1,000 more.
void seedSiteVisitsFor(testing_support::FakeSiteVisits& visits) {
    const std::string list = env("QUILLORY_FAKES_INSPECTIONS", "");
    visits.listHeld = list == "loading";
    visits.listBroken = list == "error";
    // The suggestions step's two waits with them.
    if (list == "loading") visits.heldSuggestions.insert("*");
    if (list == "error") visits.brokenSuggestions.insert("*");
    // And the saved sections ("Your sections").
    visits.savedSectionsHeld = list == "loading";
    visits.savedSectionsBroken = list == "error";
    // QUILLORY_FAKES_OFFLINE=actions: every site-visit action drops its connection (reads still answer).
    visits.actionsOffline = env("QUILLORY_FAKES_OFFLINE", "") == std::string("actions");
    if (env("QUILLORY_FAKES_USER", "") == std::string("second")) return;
    testing_support::seedSiteVisits(visits);
    testing_support::seedSiteVisitList(visits);
    // The team's 600 older visits on no assessment: the attach dialog's long list.
    testing_support::seedAttachableSiteVisits(visits);
    // For the assessment dialog's picker: two visits on the seeded Quay Apartments, one at the Old
    // Mill; their ids sort them to the top of the list.
    const Json ann = Json::object({{"id", "u1"}, {"name", "Ann Lee"}});
    for (const auto& [id, title, property, name] :
         {std::tuple{"sv-apt-roof", "Quay Apartments roof", "prop-quay", "Quay Apartments"},
          std::tuple{"sv-apt-stairs", "Quay Apartments stairwell", "prop-quay", "Quay Apartments"},
          std::tuple{"sv-barn-floor", "Old Mill floor survey", "prop-mill", "The Old Mill"}}) {
        visits.add(Json::object({{"id", id}, {"title", title}, {"status", "IN_PROGRESS"}, {"mine", true},
                                 {"inspector", ann}, {"property", Json::object({{"id", property}, {"name", name}})},
                                 {"assessments", Json::array()}, {"sections", Json::array()}, {"entries", Json::array()},
                                 {"createdAt", "2026-02-03T08:00:00Z"}, {"startedAt", "2026-02-03T09:00:00Z"}}));
    }
    if (list == "no-saved-sections") visits.savedSections = vondi::Json::array();
    if (list == "many-saved-sections") {
        for (int i = 1; i <= 1000; ++i) {
            visits.savedSections.push_back(vondi::Json::object(
                {{"id", "ss-many-" + std::to_string(i)}, {"title", "Room " + std::to_string(i)}, {"useCount", i % 17},
                 {"alwaysSuggest", i % 5 == 0}, {"sensitive", i % 7 == 0}}));
        }
    }
}

// QUILLORY_FAKES_SERVE=1: the service alone, until SIGINT or SIGTERM. Its
// description (the addresses) goes to <data folder>/service.json, written
// whole before it is named on the terminal.
int serve(const testing_support::FakeServiceOptions& options, const std::filesystem::path& folder) {
    testing_support::FakeService service(options);
    testing_support::FakeSiteVisits siteVisits(service.backend(), "");
    seedSiteVisitsFor(siteVisits);
    seedCalendar(service);
    seedMemories(service);
    service.start();
    const std::filesystem::path file = folder / "service.json";
    const std::filesystem::path temporary = folder / "service.json.part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << service.description().dump(2) << "\n";
    }
    std::filesystem::rename(temporary, file);
    const Json d = service.description();
    std::printf("[run-fakes] backend %s\n[run-fakes] identity %s\n[run-fakes] identity pool %s\n"
                "[run-fakes] storage %s\n[run-fakes] user %s / %s\n[run-fakes] user %s / %s\n"
                "[run-fakes] data %s\n[run-fakes] service description %s\n[run-fakes] serving until stopped\n",
                d["restUrl"].get<std::string>().c_str(), d["identityUrl"].get<std::string>().c_str(),
                d["identityPoolUrl"].get<std::string>().c_str(), d["storageUrl"].get<std::string>().c_str(), kEmail,
                kPassword, kSecondEmail, kPassword, folder.c_str(), file.c_str());
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    auto quit = +[](gpointer data) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(data));
        return G_SOURCE_REMOVE;
    };
    g_unix_signal_add(SIGINT, quit, loop);
    g_unix_signal_add(SIGTERM, quit, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::printf("[run-fakes] stopped\n");
    return 0;
}

// QUILLORY_FAKES_CAPTURE=photo.png@sv-dm-1: a site-visit photo queued for
// that site visit through the program's own capture queue, as the site-visit
// screen (a frame so far) would queue it; the queue delivers it.
void queueCapture(const std::string& capture) {
    const auto at = capture.rfind('@');
    const std::string path = capture.substr(0, at);
    const std::string recordId = at == std::string::npos ? "sv-dm-1" : capture.substr(at + 1);
    std::string bytes;
    try {
        bytes = readText(path);
    } catch (const std::exception&) {
        std::printf("[run-fakes] cannot read the capture %s\n", path.c_str());
        return;
    }
    auto file = vondi::LocalPlatformFile::fromBytes(vondi::Bytes(bytes.begin(), bytes.end()),
                                                    std::filesystem::path(path).filename().string(), path);
    gchar* uuid = g_uuid_string_random();
    const std::string id = std::string("cap-") + uuid;
    g_free(uuid);
    auto uploader = testing_support::runUntilComplete(
        engine::requireGlobalProviderContainer().read(quillory::pendingCaptureUploaderProvider.future()));
    auto queued = uploader->enqueuePhoto(std::nullopt, id,
                                         Json::object({{"captureKey", id}, {"label", "Hall ceiling"}}), file, recordId);
    testing_support::pumpUntil([&] { return queued.isDone(); });
    std::printf(queued.hasError() ? "[run-fakes] capture %s not queued\n" : "[run-fakes] captured %s\n", id.c_str());
    std::fflush(stdout);
}

// QUILLORY_FAKES_QUEUE=waiting|refused: site-visit uploads waiting on this
// device for "sv-walk", written through the queues' own stores once Ann is
// signed in (they are hers): two photos (one on an observation, which lives in
// the living room), a typed note and a clip; refused adds a photo and a clip
// the server refused. Their deliveries answer 503 (see main), so they stay.
std::string samplePhoto(std::uint32_t rgb) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 640, 480);
    for (int y = 0; y < 480; ++y) {
        guchar* row = gdk_pixbuf_get_pixels(pixbuf) + y * gdk_pixbuf_get_rowstride(pixbuf);
        for (int x = 0; x < 640; ++x) {
            // A diagonal band, so the crop to the square shows.
            const bool band = ((x + y) / 80) % 2 == 0;
            row[x * 3] = guchar((rgb >> 16 & 0xff) * (band ? 1.0 : 0.7));
            row[x * 3 + 1] = guchar((rgb >> 8 & 0xff) * (band ? 1.0 : 0.7));
            row[x * 3 + 2] = guchar((rgb & 0xff) * (band ? 1.0 : 0.7));
        }
    }
    gchar* buffer = nullptr;
    gsize length = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &length, "jpeg", nullptr, "quality", "85", nullptr);
    g_object_unref(pixbuf);
    std::string bytes(buffer, length);
    g_free(buffer);
    return bytes;
}

void queueWaitingUploads(const std::string& mode, const std::filesystem::path& folder) {
    auto& container = engine::requireGlobalProviderContainer();
    engine::ListenerScope scope(container);
    const auto userId = quillory::currentSignedInUserId(scope.ref());
    if (!userId) return;
    const quillory::QueueOwner owner{*userId, std::string(vondi::Config::selectedEnvironment().value())};
    const std::filesystem::path picked = folder / "queued-photos";
    std::filesystem::create_directories(picked);
    auto voice = container.read(quillory::voiceRecordingProvider.notifier());
    auto recordings = testing_support::runUntilComplete(voice->pendingStore());
    auto clip = [&](const std::string& uuid, const char* name, std::optional<std::string> visit) {
        const std::filesystem::path source = picked / (uuid + ".m4a");
        std::ofstream(source, std::ios::binary | std::ios::trunc) << std::string(4000, '\0');
        quillory::RecordingEnqueueRequest request;
        request.uuid = uuid;
        request.source = source.string();
        request.createdAtEpoch = g_get_real_time() / 1000000;
        if (visit) {
            request.inspectionRecordUid = visit;
            request.newEntry = Json::object({{"captureKey", uuid}, {"sectionId", "sec-living"}, {"kind", "NOTE"}});
        }
        request.sourceName = name;
        request.owner = owner;
        return testing_support::runUntilComplete(recordings->enqueue(std::move(request)));
    };
    if (mode == "recordings") {
        // Two voice recordings of Ann's, waiting on this device.
        clip("rec-voice-kitchen", "kitchen-walkthrough.m4a", std::nullopt);
        clip("rec-voice-roof", "roof-notes.m4a", std::nullopt);
        std::printf("[run-fakes] queued two voice recordings\n");
        std::fflush(stdout);
        return;
    }
    auto uploader = testing_support::runUntilComplete(container.read(quillory::pendingCaptureUploaderProvider.future()));
    auto captures = uploader->store();
    auto photo = [&](const std::string& id, std::optional<std::string> entryId, std::optional<Json> entry, std::uint32_t rgb) {
        const std::filesystem::path source = picked / (id + ".jpg");
        std::ofstream(source, std::ios::binary | std::ios::trunc) << samplePhoto(rgb);
        return testing_support::runUntilComplete(
            captures->enqueuePhoto(std::move(entryId), id, std::move(entry), "sv-walk", source, id + ".jpg", owner));
    };
    auto newEntry = [](const std::string& key, const char* section, const char* kind, const char* label) {
        return Json::object({{"captureKey", key}, {"sectionId", section}, {"kind", kind}, {"label", label}});
    };
    photo("cap-walk-sink", std::nullopt, newEntry("cap-walk-sink", "sec-kitchen", "PHOTO", "Water under the sink"), 0x4a7fb5);
    photo("cap-walk-width", "ent-width", std::nullopt, 0xb58a4a);
    // No label: the row names it by its text.
    Json note = Json::object({{"captureKey", "cap-walk-moss"}, {"sectionId", "sec-roof"}, {"kind", "NOTE"},
                              {"text", "Moss on the north slope"}});
    testing_support::runUntilComplete(captures->enqueueNote("cap-walk-moss", note, "sv-walk", owner));
    clip("rec-walk-living", "living-room.m4a", "sv-walk");
    if (mode == "refused") {
        auto refused = photo("cap-walk-meter", std::nullopt, newEntry("cap-walk-meter", "sec-kitchen", "PHOTO", "Meter box"), 0x8a4ab5);
        testing_support::runUntilComplete(
            captures->save(refused.refused("The server refused this photo (HTTP 422: the image is too small)", std::nullopt)));
        if (auto rejected = clip("rec-walk-roof", "roof.m4a", "sv-walk")) {
            testing_support::runUntilComplete(recordings->markRejected(
                *rejected, "The server rejected this recording (HTTP 404: no such observation)", std::nullopt));
        }
    }
    // Written behind the uploaders' backs: the lists read the queues afresh.
    container.invalidate(quillory::pendingCapturesProvider);
    container.invalidate(quillory::inspectionQueuedUploadsProvider("sv-walk"));
    std::printf("[run-fakes] queued uploads for sv-walk (%s)\n", mode.c_str());
    std::fflush(stdout);
}

// QUILLORY_FAKES_RECORDER=paused|saving|error, in the recording scene: a
// capture of a few seconds from the sound server, then paused (the recorder
// screen asks what to do with it), being saved (the summarize route held, so
// the saving dialog stays) or saved while the service is unavailable (503:
// left on this device, "Retry save").
void stageRecorder(const std::string& mode) {
    using Status = quillory::VoiceRecordingStatus;
    auto& container = engine::requireGlobalProviderContainer();
    auto recorder = container.read(quillory::voiceRecordingProvider.notifier());
    auto status = [&] { return container.read(quillory::voiceRecordingProvider).status; };
    engine::unawaited(recorder->startRecording());
    testing_support::pumpUntil([&] { return status() == Status::recording; });
    testing_support::pumpUntil([&] { return container.read(quillory::voiceRecordingProvider).durationSec >= 4; },
                               std::chrono::seconds(10));
    engine::unawaited(recorder->pauseRecording());
    testing_support::pumpUntil([&] { return status() == Status::paused; });
    if (mode == "saving" || mode == "error") {
        engine::unawaited(recorder->save());
        testing_support::pumpUntil([&] { return mode == "saving" ? status() == Status::saving : status() == Status::error; },
                                   std::chrono::seconds(10));
    }
    std::printf("[run-fakes] recorder %s (%s)\n", mode.c_str(), std::string(quillory::voiceRecordingStatusName(status())).c_str());
    std::fflush(stdout);
}

// What a user reads in a widget: as shownText, with the cards' drawn titles
// and descriptions in their places among the labels.
std::string readingOf(Gtk::Widget& widget) {
    const auto tree = testing_support::widgetTree(widget);
    const bool drawn = std::any_of(tree.begin(), tree.end(),
                                   [](Gtk::Widget* w) { return dynamic_cast<vondi::EntityCardText*>(w) != nullptr; });
    if (!drawn) return testing_support::shownText(widget);
    std::string out;
    for (Gtk::Widget* inner : tree) {
        std::string text;
        if (auto* label = dynamic_cast<Gtk::Label*>(inner)) {
            text = label->get_text();
        } else if (auto* card = dynamic_cast<vondi::EntityCardText*>(inner)) {
            text = card->text();
        }
        if (text.empty() || !inner->get_mapped()) continue;
        if (!out.empty()) out += " | ";
        out += text;
    }
    return out;
}

// QUILLORY_FAKES_READ=name,name: what the named widgets read once settled, on
// the terminal (each waited for, up to 10 s, until it shows some text).
void printReadings(Gtk::Widget& root) {
    for (const std::string& name : splitList(env("QUILLORY_FAKES_READ", ""), ',')) {
        // Once it shows and reads something, as a user waits for a page to load.
        testing_support::pumpUntil([&] {
            Gtk::Widget* shown = testing_support::findByName(root, name);
            return shown && shown->get_mapped() && !readingOf(*shown).empty();
        });
        Gtk::Widget* widget = testing_support::findByName(root, name);
        std::printf("[run-fakes] read %s: %s\n", name.c_str(), widget ? readingOf(*widget).c_str() : "(none)");
    }
    std::fflush(stdout);
}

bool signIn(Gtk::Widget& root) {
    if (!testing_support::pumpUntil([&] { return testing_support::findByName(root, "signin-email") != nullptr; },
                                    std::chrono::seconds(10))) {
        return false;
    }
    auto* email = dynamic_cast<Gtk::Entry*>(testing_support::findByName(root, "signin-email"));
    if (email) email->set_text("");
    testing_support::typeInto(root, "signin-email",
                              env("QUILLORY_FAKES_USER", "") == std::string("second") ? kSecondEmail : kEmail);
    testing_support::typeInto(root, "signin-password", kPassword);
    testing_support::click(root, "signin-submit");
    return true;
}

}  // namespace

// The tender's A1 services drawing (or its floor plan) in a drawing viewer of its own window, with
// its shot once the chosen state shows.
void showDrawing(testing_support::FakeStorage& storage, int width, int height, Gtk::Window& mainWindow) {
    const std::string mode = env("QUILLORY_FAKES_DRAWING", "fit");
    if (mode == "loading") storage.setReadFaults({.stall = true});
    if (mode == "error") storage.setReadFaults({.corrupt = true});
    auto estate = testing_support::localServiceEstate();
    const testing_support::EstateAssessment* tender = estate.find("asm-tender");
    const testing_support::EstateDrawing* drawing = nullptr;
    // "trace" and "count": a server drawing tool run at a fixed point of the ground-floor plan.
    // "space", "candidates", "fill", "combine" and "walls": that tool (or the walls view) pressed in measure mode.
    const std::map<std::string, std::string> pressed = {{"space", "measure-tool-space"},
                                                        {"candidates", "measure-tool-candidates"},
                                                        {"fill", "measure-tool-fill"},
                                                        {"combine", "measure-tool-combine"},
                                                        {"walls", "measure-walls-view"}};
    const auto press = pressed.find(mode);
    const std::string toolButton = press == pressed.end() ? std::string() : press->second;
    const bool tool = mode == "trace" || mode == "count" || !toolButton.empty();
    for (const auto& d : tender->drawings) {
        if (tool ? d.id == "te-dwg-gf" : mode == "plan" ? d.floorPlan : d.busySheets) drawing = &d;
    }
    auto file = vondi::AssessmentFile::fromJson(estate.drawingJson(*tender, *drawing));
    auto* window = new Gtk::Window();
    window->set_default_size(width, height);
    window->set_title(drawing->name);
    // The run's container, for as long as the program runs; "bare" has no assessment.
    auto* scope = new engine::ListenerScope(engine::requireGlobalProviderContainer());
    auto* viewer = Gtk::manage(new quillory::DocumentViewer(
        scope->ref(), {.assessmentId = mode == "bare" ? std::string() : tender->id, .file = file, .pageIndex = 0,
                       .onPageChanged = [](int) {}}));
    if (tool) {
        // The tools' toasts need a layer to show on.
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        toasts->setContent(*viewer);
        window->add(*toasts);
    } else {
        window->add(*viewer);
    }
    window->show_all();
    const std::string shot = env("QUILLORY_FAKES_SHOT", "");
    if (shot.empty()) return;
    auto mapped = [viewer](const char* name) {
        Gtk::Widget* w = testing_support::findByName(*viewer, name);
        return w && w->get_mapped();
    };
    auto rendered = [viewer] {
        auto* view = testing_support::findByType<engine::ui::pdf::PdfPageView>(*viewer);
        return viewer->pageCount() > 0 && view && view->rendersInFlight() == 0;
    };
    auto zoomed = std::make_shared<bool>(false);
    auto ran = std::make_shared<bool>(false);
    Glib::signal_timeout().connect(
        [=, &mainWindow] {
            bool ready = false;
            if (mode == "loading") ready = mapped("pdf_progress");
            else if (mode == "error") ready = mapped("pdf_render_error");
            else ready = rendered();
            if (ready && mode == "zoom" && !*zoomed) {
                *zoomed = true;
                viewer->pdfController().zoomTo(4);
                return true;
            }
            // "measure": measure mode with the page's first saved mark selected.
            if (ready && mode == "measure" && !*zoomed) {
                *zoomed = true;
                viewer->toggleMeasureMode();
                return true;
            }
            if (ready && mode == "measure" && !viewer->editor().selectedAnnotation()) {
                if (!viewer->editor().pageNumber()) return true;
                if (!viewer->editor().annotations().empty()) viewer->editor().select(0);
            }
            if (ready && tool && !*zoomed) {
                *zoomed = true;
                viewer->toggleMeasureMode();
                return true;
            }
            if (ready && tool) {
                if (!viewer->editor().pageNumber()) return true;
                if (!*ran) {
                    *ran = true;
                    if (!toolButton.empty()) {
                        if (Gtk::Widget* button = testing_support::findByName(*viewer, toolButton)) testing_support::tap(*button);
                    } else if (mode == "trace") {
                        viewer->traceRegionAt({0.3, 0.35});
                    } else {
                        viewer->countSymbols({0.21, 0.22});
                    }
                    return true;
                }
                if (viewer->editor().pendingPick()) return true;
            }
            if (!ready) return true;
            Glib::signal_timeout().connect_once(
                [=, &mainWindow] {
                    Gdk::Pixbuf::create(window->get_window(), 0, 0, window->get_width(), window->get_height())->save(shot, "png");
                    std::printf("[run-fakes] saved %s\n", shot.c_str());
                    std::fflush(stdout);
                    mainWindow.hide();
                },
                1500);
            return false;
        },
        200);
}

// The tender's estimate in review mode's host, in a window of its own, with
// review mode switched on once the items show.
Gtk::Window* showReview(int width, int height) {
    auto* window = new Gtk::Window();
    window->set_default_size(width, height);
    window->set_title("Review");
    // Lives as long as the program, as the window does.
    auto* scope = new engine::ListenerScope(engine::requireGlobalProviderContainer());
    auto* reviewHost = Gtk::manage(new quillory::ReviewModeHost(scope->ref(), {.assessmentId = "asm-tender"}));
    reviewHost->set_border_width(16);
    // Menus and popovers open over a layer, as in the program's own windows.
    auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
    layer->setContent(*reviewHost);
    window->add(*layer);
    window->show_all();
    auto* toggle = static_cast<Gtk::Switch*>(nullptr);
    testing_support::pumpUntil([&] {
        toggle = dynamic_cast<Gtk::Switch*>(testing_support::findByName(*window, "review_mode_switch"));
        return toggle && toggle->get_mapped();
    });
    if (toggle) toggle->set_active(true);
    testing_support::pumpUntil([&] { return testing_support::findByName(*window, "review_progress_header") != nullptr; });
    return window;
}

// The file browser in a window of its own over asm-damage's library as the
// service holds it (staged to 300 files in nested folders), with an
// assessment's host capabilities; QUILLORY_FAKES_FILES=list|gallery|preview|
// empty|loading|error|busy picks its state. Opening a folder shows what lies
// in it and below it, its subfolders as folders.
class SceneFilesHost {
public:
    SceneFilesHost(std::string state, int width, int height, const vondi::AppThemeData& theme) : state_(std::move(state)) {
        window_ = new Gtk::Window();
        window_->set_default_size(width, height);
        window_->set_title("Files");
        scope_ = std::make_unique<engine::ListenerScope>(engine::requireGlobalProviderContainer());
        auto params = std::make_shared<vondi::FilesViewParams>();
        params_ = params;
        params->data = state_ == "error" ? engine::AsyncValue<vondi::FilesData>::error(std::make_exception_ptr(
                                               std::runtime_error("the service did not answer")))
                                         : engine::AsyncValue<vondi::FilesData>::loading();
        params->initialViewMode = state_ == "list"      ? vondi::FilesViewMode::list
                                  : state_ == "preview" ? vondi::FilesViewMode::preview
                                                        : vondi::FilesViewMode::gallery;
        auto& caps = params->capabilities;
        caps.canUpload = caps.canDelete = caps.canShare = true;
        caps.showFolders = caps.showSearch = caps.showViewModeToggle = caps.showSort = true;
        caps.showInspector = caps.showStats = caps.showProcessingStatus = true;
        auto& calls = params->callbacks;
        calls.onUpload = [](Gtk::Widget&) {
            say("Upload: the file chooser would open here");
            return engine::makeReadyFuture();
        };
        calls.onDropFiles = [](const std::vector<std::string>& paths) {
            say("Dropped " + std::to_string(paths.size()) + " files");
        };
        calls.onDelete = [](Gtk::Widget&, const vondi::FilesEntry& entry) { say("Delete " + entry.name()); };
        calls.onDeleteFolder = [](const vondi::FolderItem& folder) { say("Delete folder " + folder.label); };
        calls.onShare = [](Gtk::Widget&, const vondi::AssessmentFilePtr& file) { say("Share " + file->name.value_or("")); };
        calls.onGenerateSummary = [](Gtk::Widget&, const vondi::AssessmentFilePtr& file) {
            say("Summarise " + file->name.value_or(""));
        };
        calls.onEditTags = [](Gtk::Widget& context, const vondi::AssessmentFilePtr& file) {
            engine::unawaited(vondi::showFileTagsEditor(context, file->name.value_or(""), file->tags));
        };
        calls.onOpen = [](Gtk::Widget&, const vondi::FilesEntry& entry) { say("Open " + entry.name()); };
        calls.onShareSelection = [](const std::vector<vondi::FilesEntry>& entries,
                                        const std::vector<vondi::FolderItem>& folders) {
            say("Share " + std::to_string(entries.size()) + " files and " + std::to_string(folders.size()) + " folders");
        };
        calls.onOpenFolder = [this](const vondi::FolderItem& folder) {
            path_.push_back(folder.label);
            publish();
        };
        calls.onBreadcrumbTap = [this](int level) {
            path_.resize(std::min<std::size_t>(path_.size(), std::size_t(std::max(0, level))));
            publish();
        };
        calls.onBack = [this] {
            if (!path_.empty()) path_.pop_back();
            publish();
        };
        calls.onRefresh = [] {
            engine::requireGlobalProviderContainer().invalidate(quillory::assessmentFilesProvider("asm-damage"));
            return engine::makeReadyFuture();
        };
        calls.onMessage = [](const std::string& text, bool isError) { say((isError ? "error: " : "") + text); };
        calls.entryActions = [](const vondi::FilesEntry& entry) {
            const std::string name = entry.name();
            return std::vector<vondi::FilesEntryAction>{{"Open", 0xE0CC, [name] { say("Open " + name); }},
                                                        {"Open to the right", 0xE06F, [name] {
                                                             say("Open to the right " + name);
                                                         }}};
        };
        props_.state = params;
        props_.emptyState.title = "No files yet";
        props_.emptyState.message = "Upload drawings, schedules and photos for this assessment.";
        props_.sourceActions = {{"From another assessment", 0xE086, [](Gtk::Widget&) { say("From another assessment"); }},
                                {"From records", 0xE118, [](Gtk::Widget&) { say("From records"); }}};
        props_.busy = state_ == "busy";
        view_ = Gtk::manage(new vondi::FilesView(scope_->ref(), props_));
        auto* layer = Gtk::manage(new engine::ui::OverlayLayer());
        // The program's theme, as its own windows have it.
        vondi::provideAppTheme(*layer, theme);
        layer->setContent(*view_);
        window_->add(*layer);
        window_->show_all();
        if (state_ != "loading" && state_ != "error") {
            files_ = engine::requireGlobalProviderContainer().listen(
                quillory::assessmentFilesProvider("asm-damage"),
                [this](const engine::AsyncValue<quillory::AssessmentFilesData>& value) {
                    if (const auto* data = value.valueOrNull()) library_ = *data;
                    loaded_ = value.hasValue();
                    publish();
                },
                {.fireImmediately = true});
        }
    }

    Gtk::Window* window() const { return window_; }
    vondi::FilesView* view() const { return view_; }
    bool loaded() const { return loaded_ || state_ == "loading" || state_ == "error"; }

private:
    static void say(const std::string& text) { std::printf("[run-fakes] files: %s\n", text.c_str()); }

    std::string pathText(std::size_t levels) const {
        std::string out;
        for (std::size_t i = 0; i < levels && i < path_.size(); ++i) out += (i ? "/" : "") + path_[i];
        return out;
    }

    vondi::FilesData build() const {
        vondi::FilesData data;
        if (state_ == "empty") return data;
        const std::string here = pathText(path_.size());
        std::vector<vondi::FilesEntry> files, everything;
        std::vector<std::string> subfolders;
        std::map<std::string, std::vector<vondi::AssessmentFilePtr>> byFolder;
        for (const auto& file : library_.files) {
            everything.push_back(vondi::FilesEntry{vondi::AssessmentFilePtr(file)});
            const std::string path = file->path.value_or("");
            const bool under = here.empty() || path == here || path.rfind(here + "/", 0) == 0;
            if (!under) continue;
            files.push_back(everything.back());
            const std::string rest = here.empty() ? path : path.substr(std::min(path.size(), here.size() + 1));
            if (rest.empty()) continue;
            const std::string next = rest.substr(0, rest.find('/'));
            if (std::find(subfolders.begin(), subfolders.end(), next) == subfolders.end()) subfolders.push_back(next);
            byFolder[next].push_back(file);
        }
        for (const auto& name : subfolders) {
            vondi::FolderItem folder;
            folder.label = name;
            folder.files = byFolder[name];
            folder.itemCount = std::int64_t(folder.files.size());
            data.folders.push_back(std::move(folder));
        }
        std::vector<vondi::FilesEntry> photos;
        for (const auto& image : library_.images) {
            photos.push_back(vondi::FilesEntry{vondi::AssessmentImagePtr(image)});
            everything.push_back(photos.back());
        }
        if (here.empty() && !photos.empty()) data.sections.push_back({std::string("Photos"), std::move(photos)});
        data.sections.push_back({std::string("Documents"), std::move(files)});
        data.searchEntries = std::move(everything);
        for (std::size_t level = 0; level <= path_.size() && !path_.empty(); ++level) {
            vondi::FolderItem crumb;
            crumb.label = level == 0 ? "14 Elm Street" : path_[level - 1];
            data.breadcrumb.push_back(std::move(crumb));
        }
        return data;
    }

    void publish() {
        if (!loaded_) return;
        params_->data = engine::AsyncValue<vondi::FilesData>::data(build());
        auto props = props_;
        props.state = params_;
        view_->setProps(std::move(props));
    }

    std::string state_;
    Gtk::Window* window_ = nullptr;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::shared_ptr<vondi::FilesViewParams> params_;
    vondi::FilesViewProps props_;
    vondi::FilesView* view_ = nullptr;
    engine::Subscription files_;
    quillory::AssessmentFilesData library_;
    std::vector<std::string> path_;
    bool loaded_ = false;
};

Gtk::Window* showFiles(testing_support::FakeService& service, Gtk::Widget& themed, int width, int height) {
    testing_support::stageDamageFileLibrary(service);
    // Lives as long as the program, as its window does.
    auto* host = new SceneFilesHost(env("QUILLORY_FAKES_FILES", "gallery"), width, height, vondi::appThemeOf(themed));
    testing_support::pumpUntil([&] { return host->view()->get_mapped() && host->loaded(); });
    testing_support::pumpUntilIdle();
    if (auto* view = host->view(); view->state().params().data.hasValue()) {
        // The first document focused, so wide layouts show the inspector.
        const auto& data = view->state().params().data.value();
        for (const auto& section : data.sections) {
            if (section.title && *section.title == "Documents" && !section.entries.empty()) {
                view->state().focusEntry(section.entries.front().id());
                break;
            }
        }
    }
    return host->window();
}

// The chat scene's host: an assessment chat published as a host screen does.
// Narrow windows show the panel embedded in a tab-sized window of their own,
// as a host does below 768 px; QUILLORY_FAKES_CHAT=disconnected stops the
// stream once connected, so the banner offers the reconnect.
// QUILLORY_FAKES_CHAT=seeded: a colleague, Bo, whose session holds two messages.
class SceneChatPeers final : public vondi::ChatPeerSessionsSource {
public:
    SceneChatPeers() {
        bo_.sessionId = "peer-bo";
        bo_.firstName = "Bo";
        bo_.isActive = true;
        bo_.hasSubscribers = true;
        auto buffer = std::make_shared<vondi::SessionStateBuffer>();
        for (const auto& [role, text] : {std::pair<const char*, const char*>{"user", "Is the hallway subfloor dry yet?"},
                                         {"assistant", "Not yet: the last moisture reading was 24 %."}}) {
            vondi::ClientMessage m;
            m.role = role;
            m.content = text;
            buffer->messages.push_back(m);
        }
        buffer_ = buffer;
    }
    std::vector<vondi::PeerSession> sessions() const override { return {bo_}; }
    std::optional<vondi::PeerSession> selectedPeer() const override { return selected_; }
    bool isLoading() const override { return false; }
    bool isProcessing() const override { return false; }
    std::shared_ptr<const vondi::SessionStateBuffer> stateBuffer() const override { return buffer_; }
    std::string streamingMessage() const override { return {}; }
    void selectPeer(std::optional<vondi::PeerSession> peer) override {
        selected_ = std::move(peer);
        changed_.notifyListeners();
    }
    void enableLiveUpdates() override {}
    engine::Subscription addListener(std::function<void()> listener) override {
        return changed_.addListener(std::move(listener));
    }

private:
    vondi::PeerSession bo_;
    std::optional<vondi::PeerSession> selected_;
    std::shared_ptr<const vondi::SessionStateBuffer> buffer_;
    engine::ChangeNotifier changed_;
};

class SceneChatAdapter final : public vondi::ChatDomainAdapter {
public:
    std::string sessionKey() const override { return "assessment:asm-damage"; }
    vondi::ChatSessionParams sessionParams() const override { return {.assessmentUid = "asm-damage"}; }
    std::shared_ptr<vondi::ChatPeerSessionsSource> peerSessions(const engine::Ref&) const override {
        if (env("QUILLORY_FAKES_CHAT", "") != "seeded") return nullptr;
        static auto peers = std::make_shared<SceneChatPeers>();
        return peers;
    }
};

// Ann's dashboard cards show their age and date texts: a few of her
// assessments updated today, yesterday, 3 days, 3 weeks and 14 months ago.
void seedDashboardDates(testing_support::FakeStore& store) {
    const std::int64_t days[] = {0, 1, 3, 21, 425};
    std::size_t next = 0;
    for (auto record : store.list("assessment", {}, "u1")) {
        if (next == std::size(days)) break;
        const auto when = vondi::DateTime::nowUtc().subtract(engine::Duration(days[next++] * 86'400'000'000LL));
        record.body["updatedAt"] = when.toIso8601String();
        store.put(record);
    }
}

// The seeded chat: a long transcript with a fold of finished work, a turn
// running and streaming, two subagents (one finished) and, through the
// adapter, a colleague.
void seedChat(testing_support::FakeAgentService& agent, const std::string& id, const std::string& key) {
    using vondi::Json;
    // A greeting first, so the history's second page opens with a reply.
    agent.appendMessage(id, Json::object({{"role", "assistant"}, {"content", "Hello! Ask me about this assessment."}}));
    for (int i = 1; i <= 40; ++i) {
        agent.appendMessage(id, Json::object({{"role", "user"}, {"content", "Room " + std::to_string(i) + ": what is damaged?"}}));
        agent.appendMessage(id, Json::object({{"role", "assistant"},
                                              {"content", "Room " + std::to_string(i) +
                                                              " has **water damage** to the skirting and the lower "
                                                              "plaster; replace both and dry the wall first."}}));
    }
    Json parts = Json::array();
    parts.push_back(Json::object({{"id", "p0"}, {"type", "text"}, {"text", "I checked the photos and the notes."}}));
    parts.push_back(Json::object({{"id", "p1"}, {"type", "reasoning"}, {"text", "Compare the moisture readings first."}}));
    for (int i = 1; i <= 3; ++i) {
        parts.push_back(Json::object(
            {{"id", "t" + std::to_string(i)},
             {"type", "tool"},
             {"status", "completed"},
             {"metadata", Json::object({{"duration_ms", 1200 * i}})},
             {"tool", Json::object({{"tool_call_id", "c" + std::to_string(i)},
                                    {"name", i == 2 ? "read" : "bash"},
                                    {"output", "ok"}})}}));
    }
    agent.appendMessage(id, Json::object({{"role", "assistant"}, {"content", "I checked the photos and the notes."},
                                          {"parts", parts}}));
    agent.appendMessage(id, Json::object({{"role", "user"}, {"content", "Which rooms need new flooring?"}}));
    auto& container = engine::requireGlobalProviderContainer();
    testing_support::pumpUntil([&] {
        const auto& messages = container.read(vondi::goAgentSessionControllerProvider(key)).messages;
        return messages && messages->size() >= 82;
    });
    auto running = [](std::string sub, const char* prompt, vondi::SessionRuntimeStatus status, const char* state,
                      int minute) {
        vondi::SubagentRuntimeState s;
        s.backgroundTaskId = "task-" + sub;
        s.subagentSessionId = sub;
        s.promptName = prompt;
        s.runtimeStatus = status;
        s.lifecycleState = state;
        s.createdAt = vondi::DateTime::utc(2026, 12, 19, 10, minute);
        s.firstSeenAt = s.createdAt;
        s.resultPreview = std::string("Kitchen: 12 m² of vinyl to replace.");
        return s;
    };
    auto states = std::make_shared<vondi::SubagentRuntimeStates>();
    states->emplace("sub-floor", running("sub-floor", "Floor surveyor", vondi::SessionRuntimeStatus::running, "running", 1));
    states->emplace("sub-kitchen", running("sub-kitchen", "Kitchen estimator", vondi::SessionRuntimeStatus::idle, "completed", 2));
    container.read(vondi::goAgentSessionControllerProvider(key).notifier())
        ->copyState({.runtimeStatus = vondi::SessionRuntimeStatus::running,
                     .agentStatus = vondi::AgentStatus::streaming,
                     .subagentRuntimeStates = states});
    // Three pending triggers for the trigger manager: scheduled, paused with a run time, and
    // waiting on file indexing with progress and a last error.
    auto trigger = [&](const char* triggerId, const char* type, const char* state, const char* content) {
        return Json::object({{"id", triggerId}, {"type", type}, {"state", state},
                             {"message", Json::object({{"content", content}})},
                             {"created_at", "2026-12-19T09:00:00Z"}, {"updated_at", "2026-12-19T09:00:00Z"}});
    };
    agent.addTrigger(id, trigger("trg-scheduled", "delay", "ACTIVE", "Check the drying readings again"));
    Json paused = trigger("trg-paused", "delay", "PAUSED", "Remind me to call the insurer");
    paused["run_at"] = "2026-12-21T09:30:00Z";
    agent.addTrigger(id, paused);
    Json files = trigger("trg-files", "assessment_file_index_finished", "ACTIVE", "Summarise the uploaded reports");
    files["files_total"] = 5;
    files["files_finished"] = 3;
    files["files_timed_out"] = 1;
    files["wait_until"] = "2026-12-20T18:00:00Z";
    files["last_error"] = "One file could not be read";
    agent.addTrigger(id, files);
    agent.streamToken(id, "The kitchen and the hallway: both show water damage, and the ");
    testing_support::pumpUntil(
        [&] { return !container.read(vondi::goAgentSessionControllerProvider(key)).streamingMessage.empty(); });
}

// QUILLORY_FAKES_COMPOSER=chips,delivery,draft,question,speech: the chat
// scene's composer with staged attachments, a delayed delivery, an unsent
// draft, a pending question or in speech mode.
void dressComposer(testing_support::FakeAgentService& agent, const std::string& key) {
    const std::string wanted = "," + env("QUILLORY_FAKES_COMPOSER", "") + ",";
    if (wanted == ",,") return;
    // The composer's speech control is one of these defaults.
    vondi::installDefaultChatAdapterWidgets();
    auto has = [&](const char* what) { return wanted.find("," + std::string(what) + ",") != std::string::npos; };
    vondi::FloatingChatPanel* panel = nullptr;
    for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
        for (const char* name : {"assessment_chat_tab_panel", "global_chat_panel"}) {
            if (!panel) panel = dynamic_cast<vondi::FloatingChatPanel*>(testing_support::findByName(*w, name));
        }
    }
    if (!panel) return;
    auto& container = engine::requireGlobalProviderContainer();
    auto controller = container.read(vondi::goAgentSessionControllerProvider(key).notifier());
    if (has("draft")) {
        agent.addFault({.route = testing_support::AgentRoute::sendMessage, .status = 400, .body = "refused"});
        panel->setComposerText("Draft the damage summary for the insurer");
        auto sending = panel->sendMessage();
        panel->setComposerText("And list the rooms by floor");
        testing_support::pumpUntil([&] { return sending.isDone(); });
    }
    if (has("chips")) {
        vondi::ChatAttachment photo;
        photo.uid = "photo-1";
        photo.name = "hallway.png";
        photo.isImage = true;
        photo.imageDataUrl = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
        panel->stageAttachment(photo);
        vondi::ChatAttachment report;
        report.uid = "file-1";
        report.name = "moisture-readings.pdf";
        panel->stageAttachment(report);
    }
    if (has("delivery")) {
        container.read(vondi::chatDeliverySelectionControllerProvider(key).notifier())
            ->select(vondi::ChatDeliveryDelay{{15, vondi::AgentTriggerDelayUnit::minutes}});
    }
    if (has("question")) {
        auto question = std::make_shared<vondi::PendingQuestion>();
        question->id = "q-1";
        question->question = "Which floor should I start with?";
        controller->copyState({.pendingQuestion = question});
    }
    if (has("speech") && !panel->useSpeechInput()) {
        if (auto* toggle = dynamic_cast<Gtk::Button*>(testing_support::findByName(*panel, "chat_speech_toggle"))) {
            toggle->clicked();
        }
    }
    testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(300));
}

// QUILLORY_FAKES_CHAT=seeded, in the chat scene and on an assessment route: the
// agent asks leave to edit a file (its diff shown) and, once answered, asks a
// multi-select question; its plan has a task of every class, and two MCP
// servers are up, one still connecting, beside an LSP server.
void seedAgentWork(testing_support::FakeAgentService& agent) {
    using vondi::Json;
    vondi::FloatingChatPanel* panel = nullptr;
    testing_support::pumpUntil([&] {
        for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
            for (const char* name : {"assessment_chat_tab_panel", "global_chat_panel"}) {
                if (!panel) panel = dynamic_cast<vondi::FloatingChatPanel*>(testing_support::findByName(*w, name));
            }
        }
        return panel != nullptr;
    });
    if (!panel) return;
    const std::string key = panel->args().sessionKey;
    auto& container = engine::requireGlobalProviderContainer();
    auto state = [&container, key]() -> const vondi::GoAgentSessionState& {
        return container.read(vondi::goAgentSessionControllerProvider(key));
    };
    testing_support::pumpUntil([&] { return state().isConnected && state().session.has_value(); });
    if (!state().session) return;
    const std::string id = state().session->sessionId;

    Json tasks = Json::array();
    auto add = [&](const char* taskId, const char* name, const char* status, const char* run, const char* mate) {
        Json t = Json::object({{"id", taskId}, {"name", name}, {"status", status}, {"orderKey", int(tasks.size()) + 1}});
        if (*run) t["runState"] = Json::object({{"state", run}});
        if (*mate) t["assignedAgentSessionTeammateId"] = mate;
        tasks.push_back(t);
    };
    add("task-photos", "Review the hallway photos", "SUCCEEDED", "", "");
    add("task-readings", "Read the moisture readings", "COMPLETED", "", "");
    add("task-skirting", "Price the skirting replacement", "TODAY_ACTIVE", "", "surveyor");
    add("task-plaster", "Measure the lower plaster", "IN_PROGRESS", "queued", "");
    add("task-supplier", "Ask the supplier for vinyl", "IN_PROGRESS", "stalled", "");
    add("task-report", "Draft the insurer report", "BACKLOG", "", "");
    add("task-carpet", "Quote the old carpet", "ARCHIVED", "", "");
    agent.setReply("GET", "/tasks", Json::object({{"tasks", tasks}}));
    container.invalidate(vondi::goAgentBoardTasksProvider(key));

    vondi::GoAgentPlanSummary plan;
    plan.name = "Dry out and restore the hallway";
    plan.status = "active";
    plan.markdown = "## Steps\n\n1. Review the photos and readings\n2. Price the skirting and plaster\n"
                    "3. Draft the insurer report\n\nThe **hallway** dries for a week before the plaster.";
    auto controller = container.read(vondi::goAgentSessionControllerProvider(key).notifier());
    controller->copyState(
        {.plan = plan,
         .mcpServers = vondi::makeSharedList<vondi::GoAgentMcpServer>(
             {{"pricing", "ready", 12, std::nullopt}, {"suppliers", "connecting", 0, std::nullopt}}),
         .lspServers = vondi::makeSharedList<vondi::GoAgentLspServer>({{"markdown", "ready"}})});

    std::string diff;
    for (const char* line : {"@@ -12,7 +12,9 @@ Hallway", " Skirting: 9.4 m", "-Plaster: none", "+Plaster: 4.2 m² lower wall",
                             "+Drying: 7 days before plastering", " Flooring: vinyl, 12 m²", "-Notes:",
                             "+Notes: <!-- kept as text -->"}) {
        diff += std::string(line) + "\n";
    }
    agent.emit(id, "permission_request",
               Json::object({{"permission", Json::object({{"id", "perm-1"},
                                                          {"kind", "file_edit"},
                                                          {"data", Json::object({{"path", "notes/hallway.md"},
                                                                                 {"diff", diff}})},
                                                          {"suggested_rule", "Edit(notes/**)"}})}}));
    // Once the permission is answered, the agent asks which rooms to include.
    static auto* scope = new engine::ListenerScope(container);
    static engine::ListenerHandle follow;
    follow = scope->ref().listen(
        vondi::goAgentPendingQuestionProvider(key),
        [controller](const std::shared_ptr<const vondi::PendingQuestion>* previous,
                     const std::shared_ptr<const vondi::PendingQuestion>& next) {
            if (next || !previous || !*previous || (*previous)->id != "perm-1") return;
            Glib::signal_idle().connect_once([controller] {
                auto question = std::make_shared<vondi::PendingQuestion>();
                question->id = "q-rooms";
                question->header = std::string("Scope");
                question->question = "Which rooms should the report cover?";
                question->options = std::vector<std::string>{"Hallway", "Kitchen", "Bathroom", "Living room"};
                question->multiSelect = true;
                controller->copyState({.pendingQuestion = question});
            });
        });
    testing_support::pumpUntil([&] { return state().pendingQuestion != nullptr; });
}

Gtk::Window* showChat(testing_support::FakeAgentService& agent, int width) {
    auto& container = engine::requireGlobalProviderContainer();
    // Lives as long as the program, as the windows do.
    auto* scope = new engine::ListenerScope(container);
    auto adapter = std::make_shared<SceneChatAdapter>();
    auto* host = new vondi::GlobalChatHost(scope->ref(), [] { return true; });
    const bool narrow = width < 768;
    host->syncGlobalChat(adapter, narrow);
    Gtk::Window* tab = nullptr;
    if (narrow) {
        tab = new Gtk::Window();
        tab->set_default_size(width, 720);
        tab->set_title("Chat");
        tab->add(*vondi::makeFloatingChatPanel(
            scope->ref(), {.sessionKey = adapter->sessionKey(), .adapter = adapter, .bounds = {double(width), 720},
                           .embedded = true, .identityKey = "assessment_chat_tab_panel"}));
        tab->show_all();
    }
    auto state = [&container, key = adapter->sessionKey()]() -> const vondi::GoAgentSessionState& {
        return container.read(vondi::goAgentSessionControllerProvider(key));
    };
    testing_support::pumpUntil([&] { return state().isConnected; });
    if (!agent.sessionIds().empty() && env("QUILLORY_FAKES_CHAT", "") == "seeded") {
        seedChat(agent, agent.sessionIds().front(), adapter->sessionKey());
    } else if (!agent.sessionIds().empty()) {
        const std::string id = agent.sessionIds().front();
        agent.appendMessage(id, vondi::Json::object({{"role", "user"}, {"content", "Which rooms need new flooring?"}}));
        agent.appendMessage(id, vondi::Json::object({{"role", "assistant"},
                                                     {"content", "The kitchen and the hallway: both show water damage."}}));
    }
    if (env("QUILLORY_FAKES_CHAT", "") == "disconnected") {
        container.read(vondi::goAgentSessionControllerProvider(adapter->sessionKey()).notifier())->disconnect();
    }
    if (env("QUILLORY_FAKES_CHAT", "") == "seeded") seedAgentWork(agent);
    dressComposer(agent, adapter->sessionKey());
    return tab;
}

// The 3D model tab's first element picked as a user picks it, on the page, and
// then the card's "Edit on drawing" or "Properties".
// Listening sockets on 127.0.0.1 at each of the viewer pages' ports (one
// already taken counts as held).
static std::vector<GSocket*> holdViewerPagePorts() {
    std::vector<GSocket*> held;
    for (uint16_t port : quillory::defaultViewerPagePorts()) {
        GSocket* socket = g_socket_new(G_SOCKET_FAMILY_IPV4, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_TCP, nullptr);
        if (!socket) continue;
        g_autoptr(GInetAddress) loopback = g_inet_address_new_loopback(G_SOCKET_FAMILY_IPV4);
        g_autoptr(GSocketAddress) address = g_inet_socket_address_new(loopback, port);
        // Reusing the address: a port a run just closed waits out its close, and the server would take it.
        if (g_socket_bind(socket, address, TRUE, nullptr) && g_socket_listen(socket, nullptr)) {
            held.push_back(socket);
        } else {
            g_object_unref(socket);
        }
    }
    std::printf("[run-fakes] holding %zu of the viewer pages' ports\n", held.size());
    std::fflush(stdout);
    return held;
}

static void pickInModel(Gtk::Widget& root, const std::string& then, std::function<void()> done) {
    auto loaded = [&root]() -> quillory::ViewerPageView* {
        auto* view = dynamic_cast<quillory::ViewerPageView*>(testing_support::findByName(root, "twin_model_view"));
        auto* footer = dynamic_cast<Gtk::Label*>(testing_support::findByName(root, "twin_model_footer"));
        return view && view->webViewId() && footer && footer->get_text() != "0 elements" ? view : nullptr;
    };
    auto waited = std::make_shared<int>(0);
    Glib::signal_timeout().connect(
        [&root, then, done, loaded, waited] {
            quillory::ViewerPageView* view = loaded();
            if (!view && ++*waited < 150) return true;
            if (!view) {
                std::printf("[run-fakes] the 3D model did not load\n");
                done();
                return false;
            }
            if (then == "nothing-built") {
                // What the page posts when its model gives nothing to build, without a text.
                engine::unawaited(web_view::WebViewPlatform::instance()->evaluateJavascript(
                    *view->webViewId(), "window.webkit.messageHandlers.twinViewerEvent.postMessage("
                                        "{type: 'twin-viewer-error', message: '', nothingBuilt: true})"));
                Glib::signal_timeout().connect_once(done, 1500);
                return false;
            }
            engine::unawaited(web_view::WebViewPlatform::instance()->evaluateJavascript(
                *view->webViewId(), "document.querySelector('#elements li').click()"));
            Glib::signal_timeout().connect_once(
                [&root, then, done] {
                    const char* button = then == "drawing"      ? "twin_popover_edit"
                                         : then == "properties" ? "twin_popover_properties"
                                                                : nullptr;
                    if (button && !testing_support::runInputStep(button, root)) {
                        std::printf("[run-fakes] step \"%s\" could not be done\n", button);
                    }
                    Glib::signal_timeout().connect_once(done, 1500);
                },
                1500);
            return false;
        },
        200);
}

int main(int argc, char** argv) {
    const std::string go = env("QUILLORY_FAKES_GO", "");
    const std::string scene = env("QUILLORY_FAKES_SCENE", go.empty() ? "signin" : "signed-in");
    const std::string connect = env("QUILLORY_FAKES_CONNECT", "");
    const bool serveOnly = env("QUILLORY_FAKES_SERVE", "") == "1";
    if (const std::string problem = optionProblem(scene, !connect.empty(), serveOnly); !problem.empty()) {
        std::fprintf(stderr, "[run-fakes] %s\n", problem.c_str());
        return 2;
    }
    // The run's data folder: the service's store, and in a connected client its preferences and caches.
    DataFolder data(env("QUILLORY_FAKES_DATA", ""));
    const testing_support::FakeServiceOptions serviceOptions{
        .dataFolder = data.path,
        .reset = env("QUILLORY_FAKES_RESET", "") == "1",
        // The seeded chat shows Ann as an administrator and Bo (QUILLORY_FAKES_USER=second) as another user.
        .annAdministrator = env("QUILLORY_FAKES_CHAT", "") == "seeded",
        .notifications = env("QUILLORY_FAKES_NOTIFICATIONS", "") == "1",
        .dashboard = env("QUILLORY_FAKES_DASHBOARD", ""),
        .labour = env("QUILLORY_FAKES_LABOUR", ""),
        .quotes = env("QUILLORY_FAKES_QUOTES", ""),
        .pickerState = env("QUILLORY_FAKES_PICKER_STATE", ""),
        .integrations = env("QUILLORY_FAKES_INTEGRATIONS", ""),
        .update = env("QUILLORY_FAKES_UPDATE", ""),
        .tasks = env("QUILLORY_FAKES_TASKS", ""),
        .estate = env("QUILLORY_FAKES_ESTATE", "")};
    if (serveOnly) return serve(serviceOptions, data.path);
    // Held until the run ends: the viewer pages' server finds every port taken.
    std::vector<GSocket*> heldViewerPorts;
    if (env("QUILLORY_FAKES_MODEL", "") == "no-page") heldViewerPorts = holdViewerPagePorts();

    auto kit = Gtk::Main(argc, argv);
    // In-process, so the program's own directory is not the bundle's.
    vondi::setAssetRoot(QUILLORY_BUNDLE_DATA_DIR);
    vondi::registerIconFonts(std::string(QUILLORY_BUNDLE_DATA_DIR) + "/fonts");

    // The service in this process, or the addresses of one serving on its own.
    std::optional<testing_support::FakeService> service;
    // The site visits /inspections/<id> opens (testing/fake_site_visits.h), ahead of the estate's routes.
    std::optional<testing_support::FakeSiteVisits> siteVisits;
    Json description;
    if (connect.empty()) {
        service.emplace(serviceOptions);
        if (const std::string summary = env("QUILLORY_FAKES_SUMMARY", ""); !summary.empty()) stageSummaries(*service, summary);
        siteVisits.emplace(service->backend(), "");
        seedSiteVisitsFor(*siteVisits);
        seedCalendar(*service);
        seedMemories(*service);
        if (!env("QUILLORY_FAKES_QUEUE", "").empty()) {
            // The queued uploads stay waiting: their deliveries find the service unavailable.
            const Reply unavailable = Reply::json(503, Json::object({{"message", "Service unavailable"}}));
            service->backend().on("POST", "/go-api/s3-objects/upload-intent", unavailable);
            siteVisits->unavailableCaptureKeys = {"cap-walk-moss", "rec-walk-living", "rec-walk-roof"};
            siteVisits->summarizeOtherwise = unavailable;
        }
        // Voice recordings are delivered through the summarize route: held for the saving
        // recorder, unavailable while uploads are to stay waiting, else taken.
        if (env("QUILLORY_FAKES_RECORDER", "") == "saving") {
            service->backend().on("POST", "/go-api/records/summarize", Reply::never());
        } else if (env("QUILLORY_FAKES_RECORDER", "") == "error" || !env("QUILLORY_FAKES_QUEUE", "").empty()) {
            service->backend().on("POST", "/go-api/records/summarize",
                                  Reply::json(503, Json::object({{"message", "Service unavailable"}})));
        } else if (scene == "recording") {
            service->backend().on("POST", "/go-api/records/summarize",
                                  Reply::json(200, Json::object({{"assessment_file_uid", "af-voice-run"}})));
        }
        // Ahead of the estate's routes: Ann owns Harbour Builders (Mere and Tom its
        // members), in the US, whose tax the assessment dialog starts from, and
        // AU's defaults fail to load. QUILLORY_FAKES_COMPANY=none|loading|error:
        // no company, the list held, or failing.
        const Reply companies = [company = env("QUILLORY_FAKES_COMPANY", "")] {
            if (company == "none") return Reply::json(200, Json::parse(R"({"userRoles":[]})"));
            if (company == "loading") return Reply::never();
            if (company == "error") return Reply::json(500, Json::object({{"message", "Companies are unavailable"}}));
            return Reply::json(200, Json::parse(R"({"userRoles":[
            {"id":"role-co","role":"OWNER","entity":{"id":"co-ann","firstName":"Harbour Builders",
             "legalName":"Harbour Builders Ltd","email":"office@example.test","userType":"COMPANY",
             "country":"US","taxName":"Sales Tax","taxRate":0.0725,"currency":"USD","currencySymbol":"$"}}]})"));
        }();
        service->backend().on("GET", "/go-api/companies", companies);
        service->backend().on("GET", "/go-api/default-configs/AU",
                              Reply::json(500, Json::object({{"message", "defaults unavailable"}})));
        service->start();
        seedDashboardDates(service->store());
        // Sign-up is open, and the social buttons offered, on the default environment only.
        description = service->description(scene == "signup" || scene == "hosted" ? "prod" : "test");
        if (scene == "account-error") description["restUrl"] = "http://127.0.0.1:9";
    } else {
        try {
            description = Json::parse(readText(connect));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "[run-fakes] cannot read the service description %s: %s\n", connect.c_str(), error.what());
            return 2;
        }
    }
    auto settings = vondi::Config::deploymentSettings().withLocalService(description);
    settings.signInCallbackPort = 0;  // beside other runs and tests
    vondi::Config::setDeploymentSettings(settings);
    if (connect.empty() && (!env("QUILLORY_FAKES_QUEUE", "").empty() || !env("QUILLORY_FAKES_RECORDER", "").empty())) {
        // The queues it writes are the run's own, not those of the user's real support folder.
        g_setenv("XDG_DATA_HOME", (data.path / "share").c_str(), TRUE);
    }
    if (connect.empty()) {
        Json stored = Json::object();
        if (const std::string seen = env("QUILLORY_FAKES_LAST_SEEN", ""); !seen.empty()) stored["last_seen_version"] = seen;
        vondi::Preferences::setInstance(vondi::Preferences::inMemory(stored));
        auto credentials = std::make_shared<vondi::identity::InMemoryCredentialStore>();
        quillory::setAuthSecureStorageFactory([credentials](const std::string&) { return credentials; });
    } else if (const std::string seen = env("QUILLORY_FAKES_LAST_SEEN", ""); !seen.empty()) {
        // A connected client keeps its preferences, caches and sign-in where a real run does.
        testing_support::runUntilComplete(vondi::Preferences::instance()->setString("last_seen_version", seen));
    }
    std::printf("[run-fakes] backend %s\n[run-fakes] identity %s\n[run-fakes] user %s / %s\n",
                description.value("restUrl", std::string()).c_str(), description.value("identityUrl", std::string()).c_str(),
                kEmail, kPassword);
    std::fflush(stdout);
    // The file dialog, which the program's plug-in would show, answers with these files.
    testing_support::ScriptedFileSelector picker;
    if (const std::string picked = env("QUILLORY_FAKES_PICK", ""); !picked.empty()) {
        std::vector<std::string> paths;
        for (const std::string& path : splitList(picked, ',')) paths.push_back(std::filesystem::absolute(path).string());
        picker.script(testing_support::ScriptedFileSelector::selected(paths));
        vondi::FilePickerLock::setSelectorForTesting(std::make_shared<file_selector::FileSelector>(picker.messenger()));
    }

    int width = 1280, height = 720;
    std::sscanf(env("QUILLORY_FAKES_SIZE", "1280x720").c_str(), "%dx%d", &width, &height);
    Gtk::Window window;
    window.set_default_size(width, height);
    window.set_title("Quillory");
    auto* host = Gtk::make_managed<Gtk::Box>();
    window.add(*host);
    window.show_all();

    // The program's messenger, as the runner's view gives it: the recorder's
    // plug-ins on a view of their own (the sign-in builds the recording state,
    // which asks the encoder for its log channel). The recording scene feeds
    // them from a private sound server.
    std::optional<testing_support::SoundServer> sound;
    if (scene == "recording") {
        sound.emplace();
        if (!sound->unavailable().empty()) std::printf("[run-fakes] no sound server: %s\n", sound->unavailable().c_str());
        g_setenv("PULSE_SERVER", sound->address().c_str(), TRUE);
    }
    testing_support::PluginHost plugins;
    plugins.registerPlugin("AudioRecorderPlugin", audio_recorder_plugin_register_with_registrar);
    plugins.registerPlugin("SonvellePlugin", sonvelle_plugin_register_with_registrar);
    // HTML summaries and details, and the CAD and 3D viewers' pages, show in the real embedded web view.
    plugins.registerPlugin("WebViewPlugin", web_view_plugin_register_with_registrar);
    // Copied links reach the display's clipboard, as the runner's plug-in puts them.
    plugins.registerPlugin("ClipboardPlugin", clipboard_plugin_register_with_registrar);
    engine::setDefaultBinaryMessenger(plugins.messenger());
    web_view::WebViewPlatform::setInstance(std::make_shared<web_view::MethodChannelWebView>(plugins.messenger(), plugins.view()));

    // Set once the root view's first-frame work has set up the sign-in listener.
    bool started = false;
    quillory::StartupOptions options;
    options.host = GTK_WIDGET(host->gobj());
    options.app.onStarted = [&started] { started = true; };
    engine::unawaited(quillory::runStartup(std::move(options)));

    // Set once the scene or location is reached and its clicks are done.
    bool settled = false;
    // Where the clicks land and what the shot is of: a scene may use a window of its own.
    Gtk::Widget* clickRoot = host;
    Gtk::Window* shotWindow = &window;
    // The identity service misbehaving for the sign-in scenes.
    using Fault = testing_support::FakeIdentityFault;
    if (scene == "signin-offline") service->identity().injectFault("InitiateAuth", {.kind = Fault::Kind::drop});
    if (scene == "signin-unavailable") {
        service->identity().injectFault("InitiateAuth", {.kind = Fault::Kind::status, .status = 502});
    }
    if (scene == "signin-timeout") {
        service->identity().injectFault("RespondToAuthChallenge",
                                        {.kind = Fault::Kind::delay, .delay = std::chrono::seconds(40)});
    }
    std::shared_ptr<quillory::testing_app::HostedPageBrowser> browser;
    if (scene == "hosted") {
        service->identity().setHostedPageUser(kEmail);
        browser = quillory::testing_app::HostedPageBrowser::install();
    }

    Glib::signal_idle().connect_once([&] {
        if (scene == "signin" || scene == "signup") {
            testing_support::pumpUntil([&] { return engine::globalProviderContainer() != nullptr; });
            testing_support::pumpUntil([&] { return testing_support::findByName(*host, "signin-email"); });
            if (scene == "signup") engine::requireGlobalProviderContainer().read(quillory::authRouterProvider)->go("/signup");
            settled = true;
            return;
        }
        auto router = [] { return engine::requireGlobalProviderContainer().read(quillory::authRouterProvider); };
        // A client started again may still be signed in: it goes on from the dashboard.
        auto pastSignIn = [&] {
            const auto container = engine::globalProviderContainer();
            return container && router()->location().rfind("/dashboard", 0) == 0;
        };
        testing_support::pumpUntil(
            [&] { return testing_support::findByName(*host, "signin-email") != nullptr || pastSignIn(); });
        if (!pastSignIn()) {
            // Nobody types before the first frame's work has set up the sign-in listener.
            testing_support::pumpUntil([&] { return started; });
            if (scene == "hosted") {
                testing_support::click(*host, "social-google");
            } else {
                signIn(*host);
            }
        } else {
            std::printf("[run-fakes] still signed in\n");
            std::fflush(stdout);
        }
        if (scene == "account-error") {
            testing_support::pumpUntil([] { return false; }, std::chrono::seconds(2));
            settled = true;
            return;
        }
        if (scene.rfind("signin-", 0) == 0) return;
        testing_support::pumpUntil([&] { return router()->location() == "/dashboard"; });
        if (scene == "session-ended") {
            // The account signed out everywhere else: the next renewal is refused.
            service->identity().revokeRefreshTokens(kEmail);
            auto auth = engine::requireGlobalProviderContainer().read(vondi::authControllerProvider.notifier());
            auth->getAccessToken(true).ignoreError();  // refused: the session ends, as the page then says
            return;
        }
        if (const std::string mode = env("QUILLORY_FAKES_THEME", ""); mode == "dark" || mode == "light") {
            auto theme = engine::requireGlobalProviderContainer().read(quillory::themeControllerProvider.notifier());
            engine::unawaited(theme->setThemeMode(mode == "dark" ? vondi::ThemeMode::dark : vondi::ThemeMode::light));
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
        }
        if (const std::string queue = env("QUILLORY_FAKES_QUEUE", "");
            queue == "waiting" || queue == "refused" || queue == "recordings") {
            queueWaitingUploads(queue, data.path);
        }
        if (const std::string recorder = env("QUILLORY_FAKES_RECORDER", "");
            recorder == "paused" || recorder == "saving" || recorder == "error") {
            stageRecorder(recorder);
        }
        if (!go.empty()) {
            router()->go(go);
            if (!testing_support::pumpUntil([&] { return router()->location() == go; })) {
                std::printf("[run-fakes] %s not reached; at %s\n", go.c_str(), router()->location().c_str());
            }
        }
        if (const std::string item = env("QUILLORY_FAKES_LINE_ITEM", ""); !item.empty()) {
            // Rows are not buttons: the item is selected as a tap on its row selects it.
            const std::string prefix = "/assessments/";
            std::string assessment = go.rfind(prefix, 0) == 0 ? go.substr(prefix.size()) : std::string();
            // A tender's page is at "/assessments/tender/<id>".
            if (assessment.rfind("tender/", 0) == 0) assessment = assessment.substr(7);
            assessment = assessment.substr(0, assessment.find_first_of("/?"));
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(1500));
            engine::requireGlobalProviderContainer()
                .read(quillory::selectedLineItemIdProvider(assessment).notifier())
                ->select(item);
        }
        if (const std::string chosen = env("QUILLORY_FAKES_SELECT", ""); !chosen.empty()) {
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(1500));
            for (auto* widget : testing_support::findAllByName(*host, "hierarchical_line_items_list")) {
                auto* list = dynamic_cast<quillory::HierarchicalLineItemsList*>(widget);
                if (!list) continue;
                std::size_t from = 0;
                while (from <= chosen.size()) {
                    const std::size_t to = std::min(chosen.find(',', from), chosen.size());
                    if (to > from) list->setChecked(chosen.substr(from, to - from), quillory::LineItemSelectionState::ticked);
                    from = to + 1;
                }
            }
        }
        if (scene == "not-found") router()->go("/nope");
        // The agent's question and plan on the location's own chat panel.
        if (!go.empty() && scene != "chat" && env("QUILLORY_FAKES_CHAT", "") == "seeded" && service) {
            seedAgentWork(service->agent());
        }
        if (scene == "drawing") showDrawing(service->storage(), width, height, window);
        if (scene == "chat") {
            if (Gtk::Window* tab = showChat(service->agent(), width)) {
                clickRoot = tab;
                shotWindow = tab;
            }
        }
        if (scene == "files") {
            // The program's root provides its theme; the scene's window takes the same.
            const auto roots = host->get_children();
            Gtk::Window* files = showFiles(*service, roots.empty() ? *host : *roots.front(), width, height);
            clickRoot = files;
            shotWindow = files;
        }
        if (scene == "review") {
            Gtk::Window* review = showReview(width, height);
            clickRoot = review;
            shotWindow = review;
        }
        if (scene == "send-from") {
            if (auto* page = testing_support::findByName(*host, "DashboardScreen")) {
                engine::unawaited(quillory::showSendFromSetupDialog(*page));
            }
        }
        if (const std::string capture = env("QUILLORY_FAKES_CAPTURE", ""); !capture.empty()) queueCapture(capture);
        if (scene == "recording" && env("QUILLORY_FAKES_RECORDER", "").empty()) {
            auto recorder = engine::requireGlobalProviderContainer().read(quillory::voiceRecordingProvider.notifier());
            engine::unawaited(recorder->startRecording());
        }
        if (scene == "toasts") {
            auto* page = testing_support::findByName(*host, "DashboardScreen");
            Gtk::Widget& context = page ? *page : *host;
            quillory::BuildContextExtensions::showSuccessToast(context, "Report saved",
                                                               std::string("Your changes are safe."));
            quillory::BuildContextExtensions::showInfoToast(context, "Sync started in the background");
            quillory::BuildContextExtensions::showErrorToast(context, "Upload failed: the file is too large");
        }
        if (const std::string import = env("QUILLORY_FAKES_IMPORT", ""); !import.empty()) {
            // "<integration>:<run id>", followed as if started; the dialog opens unless QUILLORY_FAKES_IMPORT_DIALOG=0.
            if (env("QUILLORY_FAKES_IMPORT_DARK", "") == "1") {
                auto theme = engine::requireGlobalProviderContainer().read(quillory::themeControllerProvider.notifier());
                engine::unawaited(theme->setThemeMode(vondi::ThemeMode::dark));
                testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
            }
            const std::string integration = import.substr(0, import.find(':'));
            const std::string run = import.find(':') == std::string::npos ? "" : import.substr(import.find(':') + 1);
            engine::requireGlobalProviderContainer()
                .read(quillory::activeIntegrationImportRunsProvider.notifier())
                ->follow(integration, run);
            auto* page = testing_support::findByName(*host, "DashboardScreen");
            for (const auto& entry : quillory::jobImportEntries()) {
                if (entry.integrationId == integration && env("QUILLORY_FAKES_IMPORT_DIALOG", "1") != "0") {
                    engine::unawaited(entry.open(page ? *page : *host));
                }
            }
        }
        if (const std::string picker = env("QUILLORY_FAKES_PICKER", ""); !picker.empty()) {
            // An import dialog opened on its picker; QUILLORY_FAKES_IMPORT_DARK=1 in the dark theme.
            if (env("QUILLORY_FAKES_IMPORT_DARK", "") == "1" && env("QUILLORY_FAKES_IMPORT", "").empty()) {
                auto theme = engine::requireGlobalProviderContainer().read(quillory::themeControllerProvider.notifier());
                engine::unawaited(theme->setThemeMode(vondi::ThemeMode::dark));
                testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(500));
            }
            // As from the menus: once the integrations have loaded.
            testing_support::pumpUntil(
                [&] {
                    return !engine::requireGlobalProviderContainer()
                                .read(quillory::enabledIntegrationInstancesProvider(picker))
                                .empty();
                },
                std::chrono::milliseconds(3000));
            auto* page = testing_support::findByName(*host, "DashboardScreen");
            for (const auto& entry : quillory::jobImportEntries()) {
                if (entry.integrationId == picker) engine::unawaited(entry.open(page ? *page : *host));
            }
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(800));
        }
        // The input steps: typing first, then the clicks (which may type, tap and drag in turn), then taps and drags.
        std::vector<std::string> steps;
        for (const std::string& typed : splitList(env("QUILLORY_FAKES_TYPE", ""), ',')) steps.push_back(typed);
        for (const std::string& click : splitList(env("QUILLORY_FAKES_CLICK", ""), ',')) steps.push_back(click);
        for (const std::string& tap : splitList(env("QUILLORY_FAKES_TAP", ""), ' ')) steps.push_back("@" + tap);
        for (const std::string& drag : splitList(env("QUILLORY_FAKES_DRAG", ""), ' ')) steps.push_back("@" + drag);
        for (const std::string& step : steps) {
            testing_support::StepSettle settle;
            bool done = false;
            try {
                done = testing_support::runInputStep(step, *clickRoot);
            } catch (const std::exception& error) {
                std::printf("[run-fakes] step \"%s\": %s\n", step.c_str(), error.what());
            }
            if (!done) std::printf("[run-fakes] step \"%s\" could not be done\n", step.c_str());
            std::fflush(stdout);
            // What the step set off is answered and drawn before the next step, the readings or the quit;
            // a reply held back is given no more than the 600 ms the steps once paused for.
            settle.wait(*clickRoot, std::chrono::milliseconds(600));
        }
        if (const std::string model = env("QUILLORY_FAKES_MODEL", ""); !model.empty() && model != "no-page") {
            // The page loads on the main loop: the scene settles once the pick is done.
            pickInModel(*clickRoot, model, [&settled, &clickRoot] {
                printReadings(*clickRoot);
                settled = true;
            });
            return;
        }
        printReadings(*clickRoot);
        if (env("QUILLORY_FAKES_QUIT", "") == "1") {
            std::printf("[run-fakes] done\n");
            std::fflush(stdout);
            window.hide();
        }
        settled = true;
    });

    if (const std::string shot = env("QUILLORY_FAKES_SHOT", ""); !shot.empty() && scene != "drawing") {
        // What the scene is there to show, and how long it is given to settle.
        auto shown = [host, scene, &settled]() -> bool {
            auto mapped = [](Gtk::Widget* w) { return w && w->get_mapped(); };
            if (scene == "session-ended") return mapped(testing_support::findByName(*host, "signin-notice"));
            if (scene.rfind("signin-", 0) == 0) return mapped(testing_support::findByName(*host, "signin-error"));
            // Counted from the moment the scene settles, so a recording has run for a few seconds.
            return settled;
        };
        const int settleMs = scene == "signin-timeout" ? 12000
                             : scene.rfind("signin-", 0) == 0 || scene == "session-ended" ? 500
                                                                                         : 4000;
        auto done = std::make_shared<bool>(false);
        auto save = [&window, &shotWindow, shot, done] {
            if (std::exchange(*done, true)) return;
            Gtk::Window& shown = *shotWindow;
            auto pixels = Gdk::Pixbuf::create(shown.get_window(), 0, 0, shown.get_width(), shown.get_height());
            // A dialog or popup (the tab switcher) open over the window is a toplevel of its own:
            // drawn in where it stands.
            int shownX = 0, shownY = 0;
            shown.get_window()->get_origin(shownX, shownY);
            for (Gtk::Window* w : Gtk::Window::list_toplevels()) {
                const bool over = dynamic_cast<Gtk::Dialog*>(w) || w->get_window_type() == Gtk::WINDOW_POPUP;
                if (!over || !w->get_mapped() || w->get_transient_for() != &shown) continue;
                int x = 0, y = 0;
                w->get_window()->get_origin(x, y);
                x -= shownX;
                y -= shownY;
                const int left = std::max(0, x), top = std::max(0, y);
                const int right = std::min(shown.get_width(), x + w->get_width());
                const int bottom = std::min(shown.get_height(), y + w->get_height());
                if (right <= left || bottom <= top) continue;
                Gdk::Pixbuf::create(w->get_window(), left - x, top - y, right - left, bottom - top)
                    ->copy_area(0, 0, right - left, bottom - top, pixels, left, top);
            }
            pixels->save(shot, "png");
            std::printf("[run-fakes] saved %s\n", shot.c_str());
            window.hide();
        };
        Glib::signal_timeout().connect(
            [shown, settleMs, save] {
                if (!shown()) return true;
                // Hidden a little before the shot, so the window draws again under them.
                Glib::signal_timeout().connect_once(sigc::ptr_fun(&demo::hideTooltips), std::max(0, settleMs - 300));
                Glib::signal_timeout().connect_once(save, settleMs);
                return false;
            },
            200);
        if (scene == "hosted" || scene == "welcome") {
            // The welcome stands for about a frame, and a loaded machine can map and
            // replace it within one loop turn, so no poll is sure to see it: it is
            // heard as it maps, and the window is rendered after the frame that
            // drew it (the redirect moves on only at the next one). The dashboard
            // is saved as usual when it never shows.
            struct WelcomeShot {
                Gtk::Window* window;
                std::string file;
                std::shared_ptr<bool> done;
                bool drawn = false;
                bool watching = false;
            };
            // Lives as long as the program: the frame clock's handler keeps it.
            auto* welcomeShot = new WelcomeShot{&window, shot, done};
            const guint mapSignal = g_signal_lookup("map", GTK_TYPE_WIDGET);
            g_signal_add_emission_hook(
                mapSignal, 0,
                [](GSignalInvocationHint*, guint, const GValue* params, gpointer data) -> gboolean {
                    auto* state = static_cast<WelcomeShot*>(data);
                    if (*state->done) return FALSE;
                    auto* widget = static_cast<GtkWidget*>(g_value_get_object(&params[0]));
                    if (!GTK_IS_LABEL(widget) ||
                        std::string(gtk_label_get_text(GTK_LABEL(widget))) != "Welcome! Signing you in...") {
                        return TRUE;
                    }
                    g_signal_connect_after(
                        widget, "draw",
                        G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
                            static_cast<WelcomeShot*>(data)->drawn = true;
                            return FALSE;
                        }),
                        state);
                    if (!std::exchange(state->watching, true)) g_signal_connect(
                        gtk_widget_get_frame_clock(GTK_WIDGET(state->window->gobj())), "after-paint",
                        G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                            auto* state = static_cast<WelcomeShot*>(data);
                            if (!state->drawn || std::exchange(*state->done, true)) return;
                            Gtk::Window& window = *state->window;
                            auto surface =
                                Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, window.get_width(), window.get_height());
                            auto cr = Cairo::Context::create(surface);
                            gtk_widget_draw(GTK_WIDGET(window.gobj()), cr->cobj());
                            surface->write_to_png(state->file);
                            std::printf("[run-fakes] saved %s (welcome)\n", state->file.c_str());
                            Glib::signal_idle().connect_once([&window] { window.hide(); });
                        }),
                        state);
                    return TRUE;
                },
                welcomeShot, nullptr);
        }
    }
    window.signal_hide().connect([] { Gtk::Main::quit(); });
    Gtk::Main::run();
    // The screens' web views go back to their plug-in while it is still there.
    gtk_widget_destroy(GTK_WIDGET(host->gobj()));
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
    quillory::resetStartupForTesting();
    engine::setDefaultBinaryMessenger(nullptr);
    return 0;
}
