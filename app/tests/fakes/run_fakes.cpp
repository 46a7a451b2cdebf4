// The program against loopback fakes: the backend (seeded with a small
// estate, testing/fake_estate.*), the agent service, the identity service with
// one user, the identity pool and the object storage. Every environment's
// addresses point at them; the test pools serve the selected environment.
// Started by scripts/run-fakes; for developers and screenshots.
//
// QUILLORY_FAKES_GO=<location> signs in and opens the location (any route path,
// e.g. /assessments/asm-damage, /assessments/tender/asm-tender, /settings?tab=x);
// the estate's assessments are asm-damage, asm-rapid and asm-tender; asm-missing reads
// as none and asm-failing fails (the error pages of an assessment link).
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
//   sends bytes that are no PDF), or measure (measure mode, the first saved mark selected); the shot is of that window)
//   review (signed in, the tender's estimate in review mode's host in a window
//   of its own, review mode switched on; the clicks and the shot are in that
//   window, e.g. QUILLORY_FAKES_CLICK=review_next,review_group_li-te-doors)
//   chat (signed in, an assessment chat published by a small host: the global
//   panel over the dashboard; below 768 px the host's embedded tab in its own
//   window; QUILLORY_FAKES_CHAT=disconnected drops the stream for the banner;
//   QUILLORY_FAKES_CHAT=seeded seeds a long transcript, a fold, a streaming turn, two
//   subagents and a colleague, with Ann as an administrator)
// QUILLORY_FAKES_LAST_SEEN=0.9.0 stores the version last greeted, so an older
// one brings What's New on the dashboard.
// QUILLORY_FAKES_USER=second signs in as bo@example.test, who has no
// assessments; QUILLORY_FAKES_DASHBOARD=loading|error holds or fails Ann's list.
// QUILLORY_FAKES_SIZE="600x720" sets the window size (default 1280x720).
// QUILLORY_FAKES_NOTIFICATIONS=1 seeds notifications of the three bar sizes,
// read and unread, and a tip for the dashboard's strip.
// QUILLORY_FAKES_CLICK="a,b" clicks the buttons named a, then b, once signed in
// and at the location (e.g. "unified_app_bar_menu" opens the drawer).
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
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "app/screens/assessments/widgets/review_mode/review_mode_host.h"
#include "engine/ui/pdf/pdf_view.h"
#include "vondi_common/models/assessment_file.h"
#include "app/tests/hosted_page_browser.h"
#include "vondi_common/session/auth_controller.h"
#include "app/services/providers/voice_recording_provider.h"
#include "engine/embedding/method_channel.h"
#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "plugins/audio_recorder/audio_recorder_plugin.h"
#include "plugins/sonvelle/sonvelle_plugin.h"
#include "testing/plugin_host.h"
#include "testing/sound_server.h"
#include "engine/router/router.h"
#include "engine/state/state.h"
#include "testing/fake_agent_service.h"
#include "testing/fake_backend.h"
#include "testing/remote_ui_compiler.h"
#include "testing/fake_cloud_storage.h"
#include "testing/fake_estate.h"
#include "testing/fake_identity.h"
#include "testing/loop.h"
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
#include "vondi_common/providers/chat/go_agent_session_controller.h"
#include "vondi_common/widgets/chat/floating_chat_panel.h"
#include "vondi_common/widgets/chat/global_chat_host.h"
#include "vondi_common/providers/chat/chat_delivery_providers.h"
#include "vondi_common/widgets/chat/chat_adapter_widgets.h"
#include "vondi_common/widgets/chat/floating_chat_panel_view.h"
#include "vondi_common/models/chat/session_state_buffer.h"
#include "engine/async/listenable.h"

#include <cairomm/context.h>
#include <cairomm/surface.h>
#include <gdkmm/pixbuf.h>
#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace {

using testing_support::LoggedRequest;
using testing_support::Reply;
using vondi::Json;

constexpr const char* kEmail = "ann@example.test";
constexpr const char* kPassword = "Correct-horse-1";
// QUILLORY_FAKES_USER=second signs in as a user without assessments.
constexpr const char* kSecondEmail = "bo@example.test";

std::string env(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value && *value ? value : fallback;
}

// QUILLORY_FAKES_NOTIFICATIONS=1: read and unread notifications of every bar
// size, active ones and the user's deliveries, for the bell and its list.
void seedNotifications(testing_support::FakeBackend& backend) {
    if (env("QUILLORY_FAKES_NOTIFICATIONS", "") != "1") return;
    const vondi::DateTime now = vondi::DateTime::nowUtc();
    auto note = [&](const char* id, const char* type, const char* severity, const char* barSize, const char* title,
                    const char* message, engine::Duration age, const char* link) {
        return Json::object({{"id", id},
                             {"type", type},
                             {"status", "published"},
                             {"severity", severity},
                             {"barSize", barSize},
                             {"title", title},
                             {"message", message},
                             {"timezone", "UTC"},
                             {"blocksApp", false},
                             {"displayStartAt", now.subtract(std::chrono::hours(24 * 30)).toIso8601String()},
                             {"createdAt", now.subtract(age).toIso8601String()},
                             {"actionUrl", link}});
    };
    auto delivery = [](const char* id, const Json& notification, const char* status) {
        return Json::object({{"id", id},
                             {"notificationId", notification["id"]},
                             {"channel", "in_app"},
                             {"status", status},
                             {"notification", notification}});
    };
    const Json active = Json::object(
        {{"serverTime", now.toIso8601String()},
         {"notifications",
          Json::array({note("n-large", "maintenance", "critical", "large", "Scheduled maintenance",
                            "The service is offline on Sunday from 02:00 to 04:00. See status.quillory.test/plan.",
                            std::chrono::minutes(12), "https://status.quillory.test/plan"),
                       note("n-small", "announcement", "info", "small", "Reports", "Your March report is ready.",
                            std::chrono::hours(24 * 3), ""),
                       note("n-tip", "dashboard", "info", "small", "Tip",
                            "Drag a drawing onto an assessment to start measuring.", std::chrono::hours(24 * 9),
                            "")})}});
    const Json mine = Json::object(
        {{"notifications",
          Json::array({delivery("d-medium",
                                note("n-medium", "announcement", "warning", "medium", "New price lists",
                                     "Supplier price lists now refresh every night.", std::chrono::hours(5), ""),
                                "delivered"),
                       delivery("d-read-large",
                                note("n-read-large", "maintenance", "warning", "large", "Maintenance finished",
                                     "Everything is back to normal.", std::chrono::hours(24 * 8), ""),
                                "read"),
                       delivery("d-read", note("n-read", "announcement", "info", "small", "Welcome",
                                               "Thanks for trying the new dashboard.", std::chrono::hours(24 * 9), ""),
                                "read")})}});
    backend.on("GET", "/go-api/notifications/active", Reply::json(200, active));
    backend.on("GET", "/go-api/notifications/me", Reply::json(200, mine));
    backend.on("POST", "/go-api/notifications/*", Reply::json(200, Json::object()));
}

// What the assessment creation views read: address suggestions for "12 Q"
// (nothing for other queries) and the per-country defaults of NZ and US
// (404 for every other country).
void seedAssessmentCreation(testing_support::FakeBackend& backend) {
    backend.on("GET", "/go-api/addresses/search", [](const LoggedRequest& request) {
        Json found = Json::array();
        if (request.queryValue("q") == std::optional<std::string>("12 Q")) {
            found.push_back(Json::object({{"id", "addr-nz-1"}, {"houseNumber", "12"}, {"streetName", "Quay Street"},
                                          {"suburb", "Auckland Central"}, {"city", "Auckland"}, {"postcode", "1010"},
                                          {"country", "NZ"},
                                          {"fullAddress", "12 Quay Street, Auckland Central, Auckland 1010"},
                                          {"location", Json::array({-36.8443, 174.7676})}}));
            found.push_back(Json::object({{"id", "addr-us-1"}, {"houseNumber", "12"}, {"streetName", "Queen Street"},
                                          {"city", "Springfield"}, {"state", "IL"}, {"postcode", "62701"},
                                          {"country", "US"},
                                          {"fullAddress", "12 Queen Street, Springfield, IL 62701"},
                                          {"building", "Queen Street Lofts"}, {"buildingHeight", 18.5},
                                          {"height", 21.0}, {"constructionDate", "circa 1985"}}));
        }
        return Reply::json(200, Json::object({{"addresses", found}}));
    });
    backend.on("GET", "/go-api/default-configs/:country", [](const LoggedRequest& request) {
        const std::string country = request.params.at("country");
        if (country == "NZ") {
            return Reply::json(200, Json::object({{"id", "dc-nz"}, {"country", "NZ"}, {"labourRate", 85.0},
                                                  {"materialRate", 100.0}, {"marginRate", 1.2}, {"taxRate", 0.15},
                                                  {"taxName", "GST"}, {"currency", "NZD"}, {"currencySymbol", "$"},
                                                  {"unitSystem", "metric"}}));
        }
        if (country == "US") {
            return Reply::json(200, Json::object({{"id", "dc-us"}, {"country", "US"}, {"labourRate", 65.0},
                                                  {"materialRate", 100.0}, {"marginRate", 1.25}, {"taxRate", 0.0725},
                                                  {"taxName", "Sales Tax"}, {"currency", "USD"},
                                                  {"currencySymbol", "$"}, {"unitSystem", "imperial"}}));
        }
        return Reply::json(404, Json::object({{"error", "No default configs for " + country}}));
    });
}

// The company's contacts (a created one joins them) and its price lists, two
// of the contacts with lists of their own, for the client and price lists of
// the assessment dialog.
void seedClientPricing(testing_support::FakeBackend& backend) {
    auto contacts = std::make_shared<Json>(Json::array({
        Json::object({{"uid", "ct-harbour"}, {"displayName", "Harbour Property Group"},
                      {"companyName", "Harbour Holdings Ltd"}, {"email", "ops@harbour.example"}, {"category", "CLIENT"}}),
        Json::object({{"uid", "ct-kauri"}, {"displayName", "Kauri Insurance"}, {"companyName", "Kauri Mutual"},
                      {"email", "claims@kauri.example"}, {"category", "CLIENT"}}),
        Json::object({{"uid", "ct-aroha"}, {"displayName", "Aroha Ngata"}, {"email", "aroha@ngata.example"}}),
        Json::object({{"uid", "ct-timber"}, {"displayName", "Totara Timber Supplies"}, {"category", "SUPPLIER"}}),
    }));
    backend.on("GET", "/go-api/marketing/contacts", [contacts](const LoggedRequest&) {
        return Reply::json(200, Json::object({{"items", *contacts}, {"total", contacts->size()}, {"offset", 0},
                                              {"limit", 100}}));
    });
    backend.on("POST", "/go-api/marketing/contacts", [contacts](const LoggedRequest& request) {
        Json contact = Json::parse(request.body);
        contact["uid"] = "ct-new-" + std::to_string(contacts->size() + 1);
        contacts->push_back(contact);
        return Reply::json(201, Json::object({{"contact", contact}}));
    });
    const auto list = [](const char* id, const char* name, Json extra) {
        Json out = Json::object({{"id", id}, {"name", name}, {"priority", 10}});
        for (const auto& [key, value] : extra.items()) out[key] = value;
        return out;
    };
    const Json residential = list("pl-res", "Residential 2026", Json::object({{"enforcement", "REQUIRED"}}));
    const Json legacy = list("pl-legacy", "Legacy rates 2024", Json::object({{"validTo", "2025-12-31"}}));
    const Json commercial = list("pl-com", "Commercial roofing", Json::object({{"priceBasis", "SELL"}}));
    const Json insurer = list("pl-ins", "Insurer panel rates", Json::object());
    backend.on("GET", "/go-api/price-lists", [=](const LoggedRequest& request) {
        const std::string customer = request.queryValue("customer").value_or("");
        Json lists = Json::array({residential, legacy, commercial, insurer});
        if (customer == "ct-harbour") lists = Json::array({residential, legacy});
        if (customer == "ct-kauri") lists = Json::array({insurer, commercial});
        if (!customer.empty() && customer != "ct-harbour" && customer != "ct-kauri") lists = Json::array();
        return Reply::json(200, Json::object({{"priceLists", lists}}));
    });
}

// What the assessment dialog writes: a created assessment comes back in an
// owner role, an update echoes its body, a new property gets an id, site
// visits attach, and the company has two members to share with.
void seedAssessmentDialog(testing_support::FakeBackend& backend) {
    auto created = std::make_shared<int>(0);
    backend.on("POST", "/go-api/assessments/create", [created](const LoggedRequest& request) {
        Json assessment = Json::parse(request.body);
        assessment["id"] = "as-new-" + std::to_string(++*created);
        return Reply::json(200, Json::object({{"id", "role-" + assessment["id"].get<std::string>()}, {"role", "OWNER"},
                                              {"assessment", assessment}}));
    });
    backend.on("PATCH", "/go-api/assessments/:id", [](const LoggedRequest& request) {
        Json assessment = Json::parse(request.body);
        assessment["id"] = request.params.at("id");
        return Reply::json(200, assessment);
    });
    backend.on("POST", "/go-api/properties", [created](const LoggedRequest& request) {
        Json property = Json::parse(request.body);
        property["id"] = "prop-new-" + std::to_string(++*created);
        return Reply::json(200, Json::object({{"id", "role-" + property["id"].get<std::string>()}, {"role", "OWNER"},
                                              {"property", property}}));
    });
    backend.on("POST", "/go-api/assessments/:id/inspections/attach",
               Reply::json(200, Json::object({{"records", Json::array()}})));
    backend.on("POST", "/go-api/assessments/:id/user-roles", [](const LoggedRequest& request) {
        Json role = Json::parse(request.body);
        role["id"] = "role-share-" + role["user"].value("id", std::string());
        return Reply::json(200, role);
    });
    backend.on("GET", "/go-api/companies/:id/members", Reply::json(200, Json::parse(R"({"userRoles":[
        {"id":"cm-1","role":"ADMIN","user":{"id":"u-mere","email":"mere@example.test","firstName":"Mere"}},
        {"id":"cm-2","role":"USER","user":{"id":"u-tom","email":"tom@example.test","firstName":"Tom"}}]})")));
}

// The dashboard's lists: the estate's three and 60 more of every kind and
// status (some archived) for Ann, none for the second user, five of the team,
// and the job systems (Fergus and Prime enabled, Dizaredezed disabled).
// QUILLORY_FAKES_DASHBOARD=loading|error holds or fails Ann's list.
void seedDashboard(testing_support::FakeBackend& backend, const testing_support::FakeEstate& estate) {
    static const char* const kinds[] = {"DAMAGEASSESSMENT", "BASICASSESSMENT", "TENDERASSESSMENT"};
    static const char* const statuses[] = {"NOT_STARTED", "DRAFT",     "QUEUED",    "IN_PROGRESS", "SUCCEEDED",
                                           "PUBLISHED",   "ERRORED",   "ARCHIVED",  "CANCELLED",   "INDEXING"};
    static const char* const places[] = {"Harbour View", "Elm Street", "Riverside", "Hillcrest", "Bay Road"};
    auto assessment = [](const std::string& id, const std::string& name, int i, const char* owner) {
        const int day = 1 + i % 27;
        const Json user = Json::object({{"id", owner}, {"firstName", owner}});
        const Json role = Json::object({{"id", "ur-" + id}, {"role", "OWNER"}, {"user", user}});
        return Json::object({{"id", id},
                             {"name", name},
                             {"category", kinds[i % 3]},
                             {"status", statuses[i % 10]},
                             {"userRoles", Json::array({role})},
                             {"createdAt", "2026-11-" + std::string(day < 10 ? "0" : "") + std::to_string(day) +
                                               "T09:00:00Z"}});
    };
    Json own = estate.assessmentListJson();
    for (int i = 0; i < 60; ++i) {
        own.push_back(assessment("asm-" + std::to_string(i + 1),
                                 std::string(places[i % 5]) + " " + std::to_string(i + 1), i, "Ann"));
    }
    Json team = Json::array();
    for (int i = 0; i < 5; ++i) {
        team.push_back(assessment("team-" + std::to_string(i + 1), "Team job " + std::to_string(i + 1), i, "Mere"));
    }
    const std::string state = env("QUILLORY_FAKES_DASHBOARD", "");
    backend.on("POST", "/go-api/assessments", [own, state](const LoggedRequest& request) {
        const Json body = Json::parse(request.body);
        if (body.value("userEmail", std::string()) == kSecondEmail) return Reply::json(200, Json::array());
        if (state == "loading") return Reply::never();
        if (state == "error") return Reply::json(503, Json::object({{"message", "The assessments service is down"}}));
        const auto offset = static_cast<std::size_t>(body.value("offset", 0));
        const auto first = static_cast<std::size_t>(body.value("first", 200));
        Json page = Json::array();
        for (std::size_t i = offset; i < own.size() && i < offset + first; ++i) page.push_back(own[i]);
        return Reply::json(200, page);
    });
    backend.on("POST", "/go-api/assessments/team", Reply::json(200, team));
    backend.on("GET", "/go-api/users/by-email", [ann = estate.userJson()](const LoggedRequest& request) {
        if (request.queryValue("email") != std::optional<std::string>(kSecondEmail)) return Reply::json(200, ann);
        return Reply::json(200, Json::object({{"id", "u2"}, {"email", kSecondEmail}, {"firstName", "Bo"}}));
    });
    backend.on("GET", "/go-api/integrations", Reply::json(200, Json::parse(R"({"integrations":[
        {"id":"fergus","displayName":"Fergus","isConfigured":true},
        {"id":"primeeco","displayName":"Prime","isConfigured":true},
        {"id":"dizaredezed","displayName":"Dizaredezed","isConfigured":true}]})")));
    backend.on("GET", "/go-api/integrations/:id/instances", [](const LoggedRequest& request) {
        const std::string id = request.params.at("id");
        return Reply::json(200, Json::object({{"instances", Json::array({Json::object(
                                                                 {{"integrationId", id},
                                                                  {"instanceId", id + "-1"},
                                                                  {"displayName", id},
                                                                  {"isEnabled", id != "dizaredezed"},
                                                                  {"isDefault", true}})})}}));
    });
}

// Import runs a dialog can be shown following (QUILLORY_FAKES_IMPORT): a
// Fergus run that advances from 0 to 40 over its readings, runs held in one
// state each, a completed Prime run on one assessment, a failed Dizaredezed
// run and a cancel that the next reading reports.
void seedImportRuns(testing_support::FakeBackend& backend) {
    auto readings = std::make_shared<std::map<std::string, int>>();
    auto cancelled = std::make_shared<std::set<std::string>>();
    backend.on("GET", "/go-api/integrations/:id/import/:run", [readings, cancelled](const LoggedRequest& request) {
        const std::string run = request.params.at("run");
        const int reading = (*readings)[run]++;
        auto results = [](int count, bool oneAssessment) {
            Json list = Json::array();
            static const char* const outcomes[] = {"imported", "updated", "skipped"};
            for (int i = 0; i < count; ++i) {
                list.push_back(Json::object({{"itemId", "job-" + std::to_string(i + 1)},
                                             {"itemLabel", "J" + std::to_string(1041 + i) + " · 12 Harbour Street"},
                                             {"assessmentId", oneAssessment ? "asm-tender" : "asm-" + std::to_string(i)},
                                             {"outcome", outcomes[i % 3]}}));
            }
            return list;
        };
        Json out = Json::object({{"id", run}, {"status", "RUNNING"}, {"total", 40}});
        if (run == "run-advancing") {
            const int done = std::min(40, reading * 20);
            out["total"] = reading == 0 ? 0 : 40;
            out["done"] = done;
            out["imported"] = done;
            if (done == 40) out["status"] = "COMPLETED";
            out["results"] = results(std::min(done, 6), false);
        } else if (run == "run-finding") {
            out["total"] = 0;
        } else if (run == "run-quarter") {
            out["done"] = 10;
            out["imported"] = 7;
            out["updated"] = 2;
            out["failed"] = 1;
            out["results"] = results(9, false);
            out["failures"] = Json::array({Json::object({{"itemId", "job-10"}, {"itemLabel", "J1050 · 3 Quay Road"},
                                                         {"attachment", "site-plan.pdf"},
                                                         {"error", "The attachment could not be downloaded"}})});
        } else if (run == "run-cancelling") {
            out["imported"] = 10;
            out["results"] = results(10, false);
        } else if (run == "run-cancelled") {
            out["status"] = "CANCELLED";
            out["done"] = 12;
            out["imported"] = 12;
            out["results"] = results(12, false);
        } else if (run == "run-prime") {
            out["status"] = "COMPLETED";
            out["total"] = 3;
            out["done"] = 3;
            out["imported"] = 1;
            out["updated"] = 1;
            out["skipped"] = 1;
            out["results"] = results(3, true);
        } else if (run == "run-dz") {
            out["status"] = "FAILED";
            out["total"] = 25;
            out["done"] = 8;
            out["imported"] = 8;
            out["lastError"] = "Dizaredezed refused the connection: the access token has expired";
            out["results"] = results(8, false);
        } else {
            return Reply::json(500, Json::object({{"message", "The import service is unavailable"}}));
        }
        if (run == "run-cancelling" || cancelled->count(run)) {
            out["done"] = 10;
            out["cancelRequested"] = true;
        }
        return Reply::json(200, out);
    });
    backend.on("POST", "/go-api/integrations/:id/import/:run/cancel", [cancelled](const LoggedRequest& request) {
        cancelled->insert(request.params.at("run"));
        return Reply::json(200, Json::object({{"id", request.params.at("run")}, {"status", "RUNNING"},
                                              {"cancelRequested", true}}));
    });
}

// The lists the import dialogs pick from (before the import runs, whose
// "<id>/import/<run>" would answer them): 120 Fergus jobs over three cursor
// pages with quotes, Dizaredezed opportunities with status options, 1,200
// Prime jobs with estimates, and the starts (Prime's answers that a run is
// active already). QUILLORY_FAKES_PICKER_STATE=loading|empty|failed holds,
// empties or fails every list.
void seedImportPickers(testing_support::FakeBackend& backend) {
    const std::string state = env("QUILLORY_FAKES_PICKER_STATE", "");
    auto listReply = [state](Json page) {
        if (state == "loading") return Reply::never();
        if (state == "failed") return Reply::json(400, Json::object({{"message", "The job system did not answer"}}));
        if (state == "empty") {
            for (const char* key : {"jobs", "opportunities"}) {
                if (page.contains(key)) page[key] = Json::array();
            }
            page["matchingTotal"] = 0;
            page["hasMore"] = false;
        }
        return Reply::json(200, page);
    };
    backend.on("GET", "/go-api/integrations/fergus/import/jobs", [listReply](const LoggedRequest& request) {
        const std::string cursor = request.queryValue("cursor").value_or("");
        const int first = cursor == "c2" ? 100 : cursor == "c1" ? 50 : 0;
        const int count = first == 100 ? 20 : 50;
        static const char* const customers[] = {"Harbour Holdings", "Kauri Homes", "Tasman Rentals"};
        Json jobs = Json::array();
        for (int i = first; i < first + count; ++i) {
            Json job = Json::object({{"id", 4100 + i},
                                     {"jobNo", "J-" + std::to_string(4100 + i)},
                                     {"description", i % 4 == 0 ? "Roof repairs after the storm" : "Bathroom renovation"},
                                     {"status", i % 5 == 0 ? "To Price" : "Active"},
                                     {"customerFullName", customers[i % 3]},
                                     {"siteAddress", Json::object({{"address1", std::to_string(10 + i) + " Quay Street"},
                                                                   {"addressCity", "Auckland"}})},
                                     {"onHold", i % 11 == 0}});
            if (i % 6 != 5) {
                job["activeQuote"] = Json::object(
                    {{"id", 9000 + i}, {"versionNumber", 1 + i % 3}, {"title", "Main quote"}, {"total", 1840.5 + i * 12}});
            }
            if (i % 9 == 0) job["importedAssessmentId"] = "asm-damage";
            jobs.push_back(job);
        }
        Json page = Json::object({{"jobs", jobs}, {"hasMore", first < 100}, {"matchingTotal", 120},
                                  {"matchingTotalExact", true}});
        if (first < 100) page["nextCursor"] = first == 0 ? "c1" : "c2";
        return listReply(page);
    });
    backend.on("GET", "/go-api/integrations/fergus/jobs/:id/quotes", Reply::json(200, Json::parse(R"({"quotes":[
        {"id":1,"versionNumber":1,"title":"First pass","isDraft":true,"total":1200},
        {"id":2,"versionNumber":2,"title":"Signed off","isAccepted":true,"total":1480.25},
        {"id":3,"versionNumber":3,"title":"With extras","total":1910}]})")));
    backend.on("GET", "/go-api/integrations/dizaredezed/import/opportunities", [listReply](const LoggedRequest& request) {
        const int offset = std::stoi(request.queryValue("offset").value_or("0"));
        Json items = Json::array();
        for (int i = offset; i < std::min(offset + 25, 40); ++i) {
            items.push_back(Json::object({{"id", "opp-" + std::to_string(i)},
                                          {"name", i % 3 == 0 ? "Hot water cylinder" : "Kitchen refit"},
                                          {"description", "Quote requested through the portal"},
                                          {"status", i % 2 ? "won" : "open"},
                                          {"opportunityType", "Residential"},
                                          {"propertyName", "Unit " + std::to_string(i + 1)},
                                          {"propertyAddress", std::to_string(i + 3) + " Cuba Street"},
                                          {"domain", i % 4 == 0 ? "Service" : "Sales"}}));
        }
        return listReply(Json::object({{"opportunities", items}, {"hasMore", offset + 25 < 40}, {"matchingTotal", 40},
                                       {"statusOptions", Json::parse(R"([{"key":"open","label":"Open"},
                                           {"key":"won","label":"Won"},{"key":"lost","label":"Lost"}])")}}));
    });
    backend.on("GET", "/go-api/integrations/primeeco/import/jobs", [listReply](const LoggedRequest& request) {
        const int offset = std::stoi(request.queryValue("offset").value_or("0"));
        Json jobs = Json::array();
        for (int i = offset; i < offset + 30; ++i) {
            jobs.push_back(Json::object({{"id", "pj-" + std::to_string(i)},
                                         {"jobNumber", "P" + std::to_string(7000 + i)},
                                         {"clientReference", i % 2 ? "CLM-" + std::to_string(300 + i) : ""},
                                         {"description", "  Water damage to the hallway ceiling  "},
                                         {"jobType", "Insurance"},
                                         {"address", std::to_string(i + 1) + " Lambton Quay"},
                                         {"statusName", i % 3 ? "In progress" : "Booked"}}));
        }
        return listReply(Json::object({{"jobs", jobs}, {"hasMore", true}, {"matchingTotal", 1200},
                                       {"statusOptions", Json::parse(R"([{"id":"s1","label":"Booked","statusType":"Open"},
                                           {"id":"s2","label":"In progress","statusType":"Open"}])")}}));
    });
    backend.on("GET", "/go-api/integrations/primeeco/jobs/:id/estimates", Reply::json(200, Json::parse(R"({"estimates":[
        {"id":"e1","label":"Original scope","estimateStatus":"Approved","locked":true,"totalIncludingTax":5320.4,
         "isDefault":true},
        {"id":"e2","label":"Variation 1","estimateStatus":"Draft","totalIncludingTax":640,
         "importedAssessmentId":"asm-tender"}]})")));
    backend.on("POST", "/go-api/integrations/fergus/import",
               Reply::json(200, Json::object({{"runId", "run-advancing"}})));
    backend.on("POST", "/go-api/integrations/dizaredezed/import", Reply::json(200, Json::object({{"runId", "run-dz"}})));
    backend.on("POST", "/go-api/integrations/primeeco/import",
               Reply::json(409, Json::object({{"message", "An import is already running"}, {"runId", "run-prime"}})));
}

// Before the estate: the routes of the shell itself, then the estate, then a
// fallback that reports what nothing answered (lists read as empty).
void seed(testing_support::FakeBackend& backend, testing_support::FakeStorage& storage, const std::string& bucket) {
    seedNotifications(backend);
    seedAssessmentCreation(backend);
    seedClientPricing(backend);
    seedAssessmentDialog(backend);
    seedImportPickers(backend);
    seedImportRuns(backend);
    // This month's figures against last month's, for the dashboard's cards.
    backend.on("GET", "/go-api/dashboard/stats",
               Reply::json(200, Json::object({{"assessmentsThisMonth", 12},
                                              {"assessmentsLastMonth", 15},
                                              {"lineItemsThisMonth", 184},
                                              {"lineItemsLastMonth", 141},
                                              {"filesImagesThisMonth", 57},
                                              {"filesImagesLastMonth", 57}})));
    backend.on("GET", "/go-api/dashboard/working-hours",
               Reply::json(200, Json::object({{"workingHoursThisMonth", 7.24}, {"workingHoursLastMonth", 9.5}})));
    backend.on("POST", "/go-api/account/activities", [](const LoggedRequest& request) {
        return Reply::json(201, Json::object({{"id", "act-1"}, {"action", Json::parse(request.body)["action"]}}));
    });
    backend.on("POST", "/go-api/logs/frontend", Reply::json(200, Json::object()));
    // The fake identity knows its users by e-mail address.
    backend.on("GET", "/go-api/public/auth/resolve-username", [](const LoggedRequest& request) {
        return Reply::json(200, Json::object({{"username", request.queryValue("email").value_or("")}}));
    });
    // No newer version unless QUILLORY_FAKES_UPDATE asked for one (its route comes first).
    backend.on("GET", "/go-api/update-metadata", Reply::json(200, Json::object({{"channels", Json::object()}})));
    auto estate = std::make_shared<testing_support::FakeEstate>(testing_support::FakeEstate::seeded());
    estate->userEmail = kEmail;
    estate->bucket = bucket;
    seedDashboard(backend, *estate);
    // Every assessment's summary with a compiled document in our own format.
    backend.on("GET", "/go-api/assessment/:id/summary", [](const LoggedRequest&) {
        const char* const library = R"({"imports": ["quillory"], "components": {"root": {"$": "widget",
            "name": "Report", "args": {"children": [{"$": "widget", "name": "Text",
              "args": {"text": {"$": "data", "path": ["summary", "title"]}}}, {"$": "widget", "name": "Divider"}]}}}})";
        const auto document = testing_support::compileRemoteUiDocument(library, {.surface = "assessment.summary"});
        return Reply::json(200, Json::object({{"summary", "Plasterboard lining and paint, north wing."},
                                              {"document", document.toJson()}}));
    });
    testing_support::serveEstate(std::move(estate), backend, &storage);
    backend.on("GET", "/go-api/*", [](const LoggedRequest& request) {
        std::printf("[run-fakes] unseeded GET %s (answered [])\n", request.path.c_str());
        std::fflush(stdout);
        return Reply::json(200, Json::array());
    });
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        backend.on(method, "/go-api/*", [](const LoggedRequest& request) {
            std::printf("[run-fakes] unseeded %s %s (answered 404)\n", request.method.c_str(), request.path.c_str());
            std::fflush(stdout);
            return Reply::json(404, Json::object({{"error", "not seeded"}}));
        });
    }
}

// The update feed's "direct" channel, a version above the build's.
void seedUpdateFeed(testing_support::FakeBackend& backend, const std::string& kind) {
    if (kind != "optional" && kind != "required") return;
    Json channel = Json::object({{"latestVersion", "99.1.0"},
                                 {"minimumVersion", kind == "required" ? "99.0.0" : "0.1.0"},
                                 {"downloadUrl", "https://" + vondi::Config::trustedUpdateHosts()[0] + "/download"},
                                 {"message", "Faster sync and a clearer dashboard."},
                                 {"releaseNotes", "This version fixes a security issue; older versions can no longer sign in."}});
    backend.on("GET", "/go-api/update-metadata",
               Reply::json(200, Json::object({{"channels", Json::object({{"direct", channel}})}})));
}

void pointAt(vondi::IdentityDeployment& pools, const testing_support::FakeIdentity& idp,
             const testing_support::FakeIdentityPool& pool) {
    pools.serviceUrl = idp.serviceUrl();
    pools.hostedDomain = idp.hostedDomain();
    pools.userPoolId = testing_support::FakeIdentity::userPoolId;
    pools.appClientId = testing_support::FakeIdentity::appClientId;
    pools.identityPoolId = testing_support::FakeIdentityPool::identityPoolId;
    pools.identityPoolServiceUrl = pool.serviceUrl();
}

bool signIn(Gtk::Widget& root) {
    if (!testing_support::pumpUntil([&] { return testing_support::findByName(root, "signin-email") != nullptr; },
                                    std::chrono::seconds(10))) {
        return false;
    }
    testing_support::typeInto(root, "signin-email",
                              env("QUILLORY_FAKES_USER", "") == std::string("second") ? kSecondEmail : kEmail);
    testing_support::typeInto(root, "signin-password", kPassword);
    testing_support::click(root, "signin-submit");
    return true;
}

}  // namespace

// The tender's A1 services drawing in a drawing viewer of its own window, with
// its shot once the chosen state shows.
void showDrawing(testing_support::FakeStorage& storage, const std::string& bucket, int width, int height,
                 Gtk::Window& mainWindow) {
    const std::string mode = env("QUILLORY_FAKES_DRAWING", "fit");
    if (mode == "loading") storage.setReadFaults({.stall = true});
    if (mode == "error") storage.setReadFaults({.corrupt = true});
    auto estate = testing_support::FakeEstate::seeded();
    estate.bucket = bucket;
    const testing_support::EstateAssessment* tender = estate.find("asm-tender");
    const testing_support::EstateDrawing* drawing = nullptr;
    for (const auto& d : tender->drawings) {
        if (d.busySheets) drawing = &d;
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
    window->add(*viewer);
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

// The seeded chat: a long transcript with a fold of finished work, a turn
// running and streaming, two subagents (one finished) and, through the
// adapter, a colleague.
void seedChat(testing_support::FakeAgentService& agent, const std::string& id, const std::string& key) {
    using vondi::Json;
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
    dressComposer(agent, adapter->sessionKey());
    return tab;
}

int main(int argc, char** argv) {
    auto kit = Gtk::Main(argc, argv);
    // In-process, so the program's own directory is not the bundle's.
    vondi::setAssetRoot(QUILLORY_BUNDLE_DATA_DIR);
    vondi::registerIconFonts(std::string(QUILLORY_BUNDLE_DATA_DIR) + "/fonts");
    const std::string go = env("QUILLORY_FAKES_GO", "");
    const std::string scene = env("QUILLORY_FAKES_SCENE", go.empty() ? "signin" : "signed-in");

    testing_support::FakeIdentity idp;
    // The seeded chat shows Ann as an administrator and Bo (QUILLORY_FAKES_USER=second) as another user.
    const bool chatSeeded = env("QUILLORY_FAKES_CHAT", "") == "seeded";
    idp.addUser({.email = kEmail,
                 .password = kPassword,
                 .attributes = {{"given_name", "Ann"}, {"family_name", "Lee"}},
                 .groups = chatSeeded ? std::vector<std::string>{"vondi_admin"} : std::vector<std::string>{}});
    idp.addUser({.email = kSecondEmail, .password = kPassword, .attributes = {{"given_name", "Bo"}}});
    testing_support::FakeIdentityPool pool(idp);
    testing_support::FakeStorage storage(pool);
    testing_support::FakeBackend backend;
    testing_support::FakeAgentService agent(backend);
    seedUpdateFeed(backend, env("QUILLORY_FAKES_UPDATE", ""));

    auto settings = vondi::Config::deploymentSettings();
    const std::string rest = scene == "account-error" ? "http://127.0.0.1:9" : backend.baseUrl();
    settings.testRestUrl = rest;
    settings.prodRestUrl = rest;
    pointAt(settings.testIdentity, idp, pool);
    pointAt(settings.prodIdentity, idp, pool);
    for (auto* deployment : {&settings.testStorage, &settings.prodStorage}) {
        deployment->endpoint = storage.endpoint();
        storage.addBucket(deployment->defaultTarget.bucket, deployment->defaultTarget.region);
        storage.addBucket(deployment->data.bucket, deployment->data.region);
    }
    storage.addBucket(settings.testBucket, settings.testStorage.region);
    seed(backend, storage, settings.testBucket);
    settings.signInCallbackPort = 0;  // beside other runs and tests
    vondi::Config::setDeploymentSettings(settings);
    // The developer machines are test-flagged like the test environment; sign-up is open only without it.
    Json stored = Json::object();
    // The social buttons are offered on the default environment only.
    if (scene != "signup" && scene != "hosted") stored[vondi::Config::backendOverrideKey] = "test";
    if (const std::string seen = env("QUILLORY_FAKES_LAST_SEEN", ""); !seen.empty()) stored["last_seen_version"] = seen;
    vondi::Preferences::setInstance(vondi::Preferences::inMemory(stored));
    auto credentials = std::make_shared<vondi::identity::InMemoryCredentialStore>();
    quillory::setAuthSecureStorageFactory([credentials](const std::string&) { return credentials; });

    std::printf("[run-fakes] backend %s\n[run-fakes] identity %s\n[run-fakes] user %s / %s\n",
                backend.baseUrl().c_str(), idp.serviceUrl().c_str(), kEmail, kPassword);
    std::fflush(stdout);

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
    engine::setDefaultBinaryMessenger(plugins.messenger());

    quillory::StartupOptions options;
    options.host = GTK_WIDGET(host->gobj());
    engine::unawaited(quillory::runStartup(std::move(options)));

    // Set once the scene or location is reached and its clicks are done.
    bool settled = false;
    // Where the clicks land and what the shot is of: a scene may use a window of its own.
    Gtk::Widget* clickRoot = host;
    Gtk::Window* shotWindow = &window;
    // The identity service misbehaving for the sign-in scenes.
    using Fault = testing_support::FakeIdentityFault;
    if (scene == "signin-offline") idp.injectFault("InitiateAuth", {.kind = Fault::Kind::drop});
    if (scene == "signin-unavailable") idp.injectFault("InitiateAuth", {.kind = Fault::Kind::status, .status = 502});
    if (scene == "signin-timeout") {
        idp.injectFault("RespondToAuthChallenge", {.kind = Fault::Kind::delay, .delay = std::chrono::seconds(40)});
    }
    std::shared_ptr<quillory::testing_app::HostedPageBrowser> browser;
    if (scene == "hosted") {
        idp.setHostedPageUser(kEmail);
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
        testing_support::pumpUntil([&] { return testing_support::findByName(*host, "signin-email") != nullptr; });
        // The first frame's work sets up the sign-in listener.
        testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(800));
        if (scene == "hosted") {
            testing_support::click(*host, "social-google");
        } else {
            signIn(*host);
        }
        auto router = [] { return engine::requireGlobalProviderContainer().read(quillory::authRouterProvider); };
        if (scene == "account-error") {
            testing_support::pumpUntil([] { return false; }, std::chrono::seconds(2));
            settled = true;
            return;
        }
        if (scene.rfind("signin-", 0) == 0) return;
        testing_support::pumpUntil([&] { return router()->location() == "/dashboard"; });
        if (scene == "session-ended") {
            // The account signed out everywhere else: the next renewal is refused.
            idp.revokeRefreshTokens(kEmail);
            auto auth = engine::requireGlobalProviderContainer().read(vondi::authControllerProvider.notifier());
            auth->getAccessToken(true).ignoreError();  // refused: the session ends, as the page then says
            return;
        }
        if (!go.empty()) {
            router()->go(go);
            if (!testing_support::pumpUntil([&] { return router()->location() == go; })) {
                std::printf("[run-fakes] %s not reached; at %s\n", go.c_str(), router()->location().c_str());
            }
        }
        if (scene == "not-found") router()->go("/nope");
        if (scene == "drawing") showDrawing(storage, settings.testBucket, width, height, window);
        if (scene == "chat") {
            if (Gtk::Window* tab = showChat(agent, width)) {
                clickRoot = tab;
                shotWindow = tab;
            }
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
        if (scene == "recording") {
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
        std::string clicks = env("QUILLORY_FAKES_CLICK", "");
        for (std::size_t start = 0; !clicks.empty() && start <= clicks.size();) {
            const std::size_t end = std::min(clicks.find(',', start), clicks.size());
            const std::string name = clicks.substr(start, end - start);
            start = end + 1;
            // Clicked once drawn, as a user would: a button that is still being laid out has no place yet.
            testing_support::pumpUntil([&] {
                Gtk::Widget* found = testing_support::findByName(*clickRoot, name);
                return found && found->get_mapped() && found->get_allocated_width() > 1;
            });
            if (auto* button = dynamic_cast<Gtk::Button*>(testing_support::findByName(*clickRoot, name))) {
                testing_support::click(*button);
            }
            testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(600));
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
            Gdk::Pixbuf::create(shown.get_window(), 0, 0, shown.get_width(), shown.get_height())->save(shot, "png");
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
    quillory::resetStartupForTesting();
    engine::setDefaultBinaryMessenger(nullptr);
    return 0;
}
