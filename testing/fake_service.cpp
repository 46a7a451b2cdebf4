/*
 * Runs a local backend for a client out of seeded JSON routes, a store, and fake identity, storage
 * and agent services. The constructor opens the store, hands it to those services and adds the two
 * users; start() then registers the remaining routes, once. Where two routes fit a path the
 * earlier one answers, so narrow and overriding routes go in before the store's own and the
 * catch-alls go in last. Many answers are fixed, some share counters or JSON between their
 * handlers, and contacts, import runs and imported assessments go to the store, which can be a
 * file that outlives the run.
 */
#include "testing/fake_service.h"

#include "testing/fake_estate_large.h"
#include "testing/fake_structured_documents.h"
#include "testing/remote_ui_compiler.h"
#include "vondi_common/config/config.h"
#include "vondi_common/utils/date_time.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

namespace {

using vondi::Json;

// Without a data folder the store is made with no file. With one, the folder is created if needed
// and the database opened in it, so contacts, users and import runs can be found again by a later
// run unless a reset is asked for.
std::shared_ptr<FakeStore> openStore(const FakeServiceOptions& options) {
    if (options.dataFolder.empty()) return std::make_shared<FakeStore>();
    std::filesystem::create_directories(options.dataFolder);
    // "replace" sets the mode to exactly owner read, write and search, so group and other rights
    // on a folder that already existed are dropped too.
    std::filesystem::permissions(options.dataFolder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const auto file = options.dataFolder / "service.sqlite3";
    if (options.reset) {
        // SQLite can keep a write-ahead log and a shared-memory file beside the database. They
        // have to go with it, as a log left over from the old database doesn't belong to the new
        // one. Removing a file that isn't there just returns false, so a first run passes through
        // here as well.
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
    }
    return std::make_shared<FakeStore>(file);
}

// Read and unread notifications of every bar size, active ones and the
// user's deliveries, for the bell and its list.
void seedNotifications(FakeBackend& backend) {
    // Read once when the routes are seeded. The ages below count back from this moment, so the
    // notifications grow older as the run goes on and their times stay the same between reads.
    const vondi::DateTime now = vondi::DateTime::nowUtc();
    // Builds one notification from its age. Display starts 30 days back for each of them, while
    // the oldest age used below is 9 days, so they are all past their display start. An empty link
    // is still sent, as an empty "actionUrl".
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
    // A delivery wraps a whole notification and has an id and a status of its own. The
    // notification's status stays "published"; "delivered", "read" and "dismissed" belong to the
    // delivery.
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
    // This answer is fixed for the run: reading or dismissing deliveries below doesn't change what
    // is active.
    backend.on("GET", "/go-api/notifications/active", Reply::json(200, active));
    // The user's deliveries keep what they are told for the run: read one, dismiss them all.
    auto deliveries = std::make_shared<Json>(mine);
    backend.on("GET", "/go-api/notifications/me", [deliveries](const LoggedRequest&) {
        return Reply::json(200, *deliveries);
    });
    backend.on("POST", "/go-api/notifications/me/dismiss-all", [deliveries](const LoggedRequest&) {
        // get_ref gives the array itself and not a copy, so setting the status here changes the
        // shared JSON.
        for (Json& d : (*deliveries)["notifications"].get_ref<Json::array_t&>()) d["status"] = "dismissed";
        return Reply::json(200, Json::object());
    });
    backend.on("POST", "/go-api/notifications/:id/read", [deliveries](const LoggedRequest& request) {
        for (Json& d : (*deliveries)["notifications"].get_ref<Json::array_t&>()) {
            // The path carries the delivery's id, such as "d-medium", not that of its
            // notification, "n-medium". A dismissed delivery stays dismissed when a late read
            // arrives. An id that isn't found changes nothing and still gets a 200.
            if (d["id"] == Json(request.params.at("id")) && d["status"] != Json("dismissed")) d["status"] = "read";
        }
        return Reply::json(200, Json::object());
    });
    // Takes the other notification posts. It comes after the two above because its pattern covers
    // their paths as well and would otherwise answer without changing a delivery.
    backend.on("POST", "/go-api/notifications/*", Reply::json(200, Json::object()));
}


// The addresses the fake address search knows, matched by the start of their
// full address, display address or street (case ignored): the two of "12 Q"
// and some twenty more of several countries, with building names, heights and
// construction dates, and one with neither address text.
Json addressesMatching(std::string_view query) {
    // Built on the first call and kept for the program's life, so later searches only read it.
    static const std::vector<Json> known = [] {
        // A null text leaves the field out instead of storing a null, so the search below can test
        // with contains() and then read a string.
        auto address = [](const char* id, const char* country, const char* display, const char* full) {
            Json a = Json::object({{"id", id}, {"country", country}});
            if (display) a["displayAddress"] = display;
            if (full) a["fullAddress"] = full;
            return a;
        };
        std::vector<Json> all;
        all.push_back(Json::object({{"id", "addr-nz-1"}, {"houseNumber", "12"}, {"streetName", "Quay Street"},
                                    {"suburb", "Auckland Central"}, {"city", "Auckland"}, {"postcode", "1010"},
                                    {"country", "NZ"},
                                    {"fullAddress", "12 Quay Street, Auckland Central, Auckland 1010"},
                                    {"location", Json::array({-36.8443, 174.7676})}}));
        // Shares its first four characters with the address above: "12 q" finds both, "12 qua"
        // only the first and "12 que" only this one.
        all.push_back(Json::object({{"id", "addr-us-1"}, {"houseNumber", "12"}, {"streetName", "Queen Street"},
                                    {"city", "Springfield"}, {"state", "IL"}, {"postcode", "62701"},
                                    {"country", "US"},
                                    {"fullAddress", "12 Queen Street, Springfield, IL 62701"},
                                    {"building", "Queen Street Lofts"}, {"buildingHeight", 18.5},
                                    {"height", 21.0}, {"constructionDate", "circa 1985"}}));
        // What the data source knows of the building there; a null building leaves it unnamed.
        auto building = [](Json a, const char* name, double height, const char* built) {
            if (name) a["building"] = name;
            a["height"] = height;
            a["constructionDate"] = built;
            return a;
        };
        all.push_back(building(address("addr-nz-2", "NZ", "Harbour View Apartments",
                                       "1 Harbour View Road, Devonport, Auckland 0624"),
                               "Harbour View Apartments", 2.4, "Built 1975-06"));
        all.push_back(building(address("addr-nz-3", "NZ", "Harbour Street Offices", "40 Harbour Street, Wellington 6011"),
                               nullptr, 3.5, "1890"));
        all.push_back(address("addr-nz-4", "NZ", "221 Harbour Road", "221 Harbour Road, Nelson 7010"));
        all.push_back(address("addr-nz-5", "NZ", nullptr, "8 Hobson Street, Auckland Central, Auckland 1010"));
        all.push_back(address("addr-nz-6", "NZ", "8 Hobson St", "8 Hobson St"));
        all.push_back(building(address("addr-au-1", "AU", "The Old Mill", "3 Mill Lane, Fremantle WA 6160"),
                               "The Old Mill", 3.5, "1890"));
        // This pair and several below differ only late in the street name: "17 georg" finds both
        // addr-au-2 and addr-au-3, and one more letter, as in "17 george", leaves just the first.
        all.push_back(address("addr-au-2", "AU", "17 George St", "17 George Street, Sydney NSW 2000"));
        all.push_back(address("addr-au-3", "AU", "17 Georgina Ave", "17 Georgina Avenue, Carlton VIC 3053"));
        all.push_back(address("addr-gb-1", "GB", "Flat 2, 10 Baker Street", "Flat 2, 10 Baker Street, London NW1 6XE"));
        all.push_back(address("addr-gb-2", "GB", "10 Bakers Row", "10 Bakers Row, Cardiff CF10 1AL"));
        all.push_back(building(address("addr-us-2", "US", "Riverside Tower", "500 River Road, Austin, TX 78701"),
                               "Riverside Tower", 2.4, "Built 2004-11"));
        all.push_back(address("addr-us-3", "US", "500 Riverbend Dr", "500 Riverbend Drive, Boise, ID 83702"));
        all.push_back(address("addr-ca-1", "CA", "77 Maple Avenue", "77 Maple Avenue, Toronto, ON M4W 2T3"));
        all.push_back(address("addr-ca-2", "CA", "77 Maplewood Cres", "77 Maplewood Crescent, Ottawa, ON K1S 5B6"));
        all.push_back(address("addr-ie-1", "IE", "Unit 4, Dock Road", "Unit 4, Dock Road, Galway H91 T2K0"));
        all.push_back(address("addr-za-1", "ZA", "9 Long Street", "9 Long Street, Cape Town 8001"));
        all.push_back(address("addr-nz-7", "NZ", "9 Lonsdale Street", "9 Lonsdale Street, Dunedin 9016"));
        // Known to the search by its street only.
        all.push_back(Json::object({{"id", "addr-nz-8"}, {"country", "NZ"}, {"streetName", "Lot 7 Station Road"}}));
        return all;
    }();
    auto lower = [](std::string_view text) {
        std::string out(text);
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold for bytes above 127. Only single bytes are
        // changed, so the text keeps its length.
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    const std::string wanted = lower(query);
    Json found = Json::array();
    // Every string starts with the empty one, so without this return an empty query would list all
    // the addresses.
    if (wanted.empty()) return found;
    for (const Json& a : known) {
        // The break after the first matching field adds an address once even if several fields
        // match. The street name lets "quay" find addr-nz-1, whose full address starts with the
        // house number.
        for (const char* field : {"fullAddress", "displayAddress", "streetName"}) {
            if (a.contains(field) && lower(a[field].get<std::string>()).starts_with(wanted)) {
                found.push_back(a);
                break;
            }
        }
    }
    return found;
}

// What the assessment creation views read: the address search above and the
// per-country defaults of NZ and US (404 for every other country).
void seedAssessmentCreation(FakeBackend& backend) {
    // A request without "q" is treated as an empty query and gets an empty "addresses" array with
    // a 200, the same shape as a search that finds nothing.
    backend.on("GET", "/go-api/addresses/search", [](const LoggedRequest& request) {
        return Reply::json(200,
                           Json::object({{"addresses", addressesMatching(request.queryValue("q").value_or(""))}}));
    });
    // The code is compared exactly, so "nz" in lower case gets the 404. The tax rate is a fraction
    // of one: 0.15 stands for 15 percent.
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
void seedClientPricing(FakeBackend& backend, const std::shared_ptr<FakeStore>& store) {
    // The four records differ in which fields they have: ct-aroha has no company and no category,
    // and ct-timber has no e-mail. The routes below must cope with such gaps. The ids ct-harbour
    // and ct-kauri are the ones the price list route knows.
    const Json seeded = Json::array({
        Json::object({{"uid", "ct-harbour"}, {"displayName", "Harbour Property Group"},
                      {"companyName", "Harbour Holdings Ltd"}, {"email", "ops@harbour.example"}, {"category", "CLIENT"}}),
        Json::object({{"uid", "ct-kauri"}, {"displayName", "Kauri Insurance"}, {"companyName", "Kauri Mutual"},
                      {"email", "claims@kauri.example"}, {"category", "CLIENT"}}),
        Json::object({{"uid", "ct-aroha"}, {"displayName", "Aroha Ngata"}, {"email", "aroha@ngata.example"}}),
        Json::object({{"uid", "ct-timber"}, {"displayName", "Totara Timber Supplies"}, {"category", "SUPPLIER"}}),
    });
    // A kept store already holds these contacts, and this value stops a later run from writing
    // them over again. It is set in the same transaction as the contacts, so the two belong
    // together. Each of the three groups has its own value, so one can be seeded into a store that
    // already has the others.
    if (!store->value("contacts-seeded")) {
        store->transaction([&] {
            for (const Json& contact : seeded) {
                store->put({.kind = "contact", .id = contact["uid"].get<std::string>(), .body = contact});
            }
            store->setValue("contacts-seeded", "1");
        });
    }
    // Trades to invite to quote requests: tagged, some without e-mail or company.
    if (!store->value("trade-contacts-seeded")) {
        store->transaction([&] {
            const char* first[] = {"Aria", "Ben", "Cleo", "Dev", "Ema", "Finn", "Gia", "Hugo", "Isla", "Jack"};
            const char* trades[] = {"Roofing", "Plumbing", "Electrical", "Building", "Glazing"};
            const std::vector<std::vector<const char*>> tags = {
                {"roofing", "preferred"}, {"plumbing"}, {"hvac"}, {}, {"glazing", "insurance panel"}};
            // The name, trade and tags repeat at different steps, so they don't line up. For i =
            // 12 the name is "Cleo Plumbing 13", as the trade changes every ten contacts, while
            // the tag is "hvac", taken from 12 % 5 = 2. It has an e-mail, since 12 % 3 is 0, and
            // the company "Plumbing Co 7".
            for (int i = 0; i < 100; ++i) {
                const std::string n = std::to_string(i + 1);
                const std::string trade = trades[(i / 10) % 5];
                Json contact = Json::object({{"uid", "ct-trade-" + n},
                                             {"displayName", std::string(first[i % 10]) + " " + trade + " " + n}});
                // A missing e-mail or company is left out, not stored empty. Every third contact,
                // from i = 2 on, has no e-mail, and the odd ones have no company, so i = 5 has
                // neither.
                if (i % 3 != 2) contact["email"] = "office" + n + "@trades.example";
                if (i % 2 == 0) contact["companyName"] = trade + " Co " + std::to_string(i / 2 + 1);
                Json list = Json::array();
                // The fourth tag set is empty, so a fifth of the contacts carry an empty "tags"
                // array; the field itself is present on all hundred.
                for (const char* tag : tags[i % tags.size()]) list.push_back(tag);
                contact["tags"] = std::move(list);
                // Positions run from 1000 to 1099 here and from 2000 for the suppliers, while
                // contacts created later get 1e6, so the ranges don't overlap. A group grown past
                // its range would mix with the next.
                store->put({.kind = "contact", .id = "ct-trade-" + n, .position = 1000.0 + i, .body = contact});
            }
            store->setValue("trade-contacts-seeded", "1");
        });
    }
    // Suppliers and subcontractors for the supplier picker, after the trades:
    // some ranked, with and without a scope, one whose company name is its
    // name, some without e-mail.
    if (!store->value("supplier-contacts-seeded")) {
        store->transaction([&] {
            const char* kinds[] = {"Roofing", "Timber", "Steel", "Paint", "Glass", "Drainage"};
            // The kind repeats every six and each fourth one is a subcontractor, so i = 3 is
            // "Paint Installers 4" and i = 7 is "Timber Installers 8". The number at the end keeps
            // the names distinct.
            for (int i = 0; i < 120; ++i) {
                const std::string n = std::to_string(i + 1);
                const std::string kind = kinds[i % 6];
                const bool sub = i % 4 == 3;
                const std::string name = kind + (sub ? " Installers " : " Merchants ") + n;
                Json contact = Json::object({{"uid", "ct-supplier-" + n}, {"displayName", name},
                                             {"category", sub ? "SUBCONTRACTOR" : "SUPPLIER"}});
                if (i % 5 != 4) contact["email"] = "sales" + n + "@" + (sub ? "installers" : "merchants") + ".example";
                // Only "Steel Merchants 3" has a company equal to its own name. The others get a
                // group name when i is a multiple of three, which suppliers of one kind share, or
                // no company at all.
                if (i == 2) {
                    contact["companyName"] = name;
                } else if (i % 3 == 0) {
                    contact["companyName"] = kind + " Group Ltd";
                }
                if (i % 7 == 1) contact["legalName"] = kind + " Holdings " + n + " Limited";
                // Only the first six are ranked, two to a rank: i = 0 and 1 get 1, i = 2 and 3 get
                // 2, i = 4 and 5 get 3. The even ones have an empty scope, the odd ones a scope of
                // two entries, such as "Timber" and "Cladding" for i = 1.
                if (i < 6) {
                    contact["supplierPreferenceRank"] = 1 + i / 2;
                    contact["supplierPreferenceScope"] =
                        i % 2 == 0 ? Json::array() : Json::array({kind, i == 1 ? "Cladding" : "Flashings"});
                }
                store->put({.kind = "contact", .id = "ct-supplier-" + n, .position = 2000.0 + i, .body = contact});
            }
            store->setValue("supplier-contacts-seeded", "1");
        });
    }
    // Filters the stored contacts first and cuts the page out afterwards, so "total" counts the
    // matches and not the items sent. With the 224 seeded contacts and no filter, offset 200 gives
    // 24 items and a total of 224.
    backend.on("GET", "/go-api/marketing/contacts", [store](const LoggedRequest& request) {
        const auto number = [&](const char* name, std::int64_t fallback) {
            const auto text = request.queryValue(name);
            // atoll gives 0 for text that isn't a number, and a negative value is raised to 0, so
            // the result can be used as an index. The fallback applies only when the parameter is
            // absent.
            return text ? std::max<std::int64_t>(0, std::atoll(text->c_str())) : fallback;
        };
        const std::int64_t offset = number("offset", 0);
        // Keeps a page between 1 and 100 items: a limit of 0 becomes 1 and a limit of 500 becomes
        // 100. The value after clamping is the one reported back.
        const std::int64_t limit = std::clamp<std::int64_t>(number("limit", 100), 1, 100);
        // "category" keeps the given categories (comma-separated, any case), "q"
        // the contacts whose name, company or e-mail holds it, ignoring case.
        const auto lowered = [](std::string text) {
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        std::vector<std::string> categories;
        if (const auto wanted = request.queryValue("category")) {
            std::string rest = lowered(*wanted);
            // Cuts one piece off at each comma until nothing is left. "client,supplier" gives
            // "client" at cut 6, then "supplier", where no comma is found and the rest becomes
            // empty. A cut at 0 is an empty piece, which is skipped, so a value of just "," leaves
            // no categories and filters nothing.
            for (std::size_t cut; !rest.empty(); rest = cut == std::string::npos ? "" : rest.substr(cut + 1)) {
                cut = rest.find(',');
                if (cut != 0) categories.push_back(rest.substr(0, cut));
            }
        }
        const std::string q = lowered(request.queryValue("q").value_or(""));
        std::vector<FakeRecord> all;
        for (FakeRecord& record : store->list("contact")) {
            const Json& body = record.body;
            // Reads a field in lower case, with an empty text for one that is missing or isn't a
            // string. A contact without a category therefore fails any category filter, such as
            // ct-aroha when "client" is asked for.
            const auto field = [&](const char* key) {
                return body.contains(key) && body[key].is_string() ? lowered(body[key].get<std::string>()) : "";
            };
            if (!categories.empty() &&
                std::find(categories.begin(), categories.end(), field("category")) == categories.end()) {
                continue;
            }
            // The three fields are joined with spaces and searched as one text. The spaces keep
            // the end of one field from running straight into the start of the next.
            if (!q.empty() && (field("displayName") + " " + field("companyName") + " " + field("email")).find(q) ==
                                  std::string::npos) {
                continue;
            }
            // The record is moved out of the temporary list, which leaves "body" referring to an
            // emptied record, so nothing after this line in the loop may read it.
            all.push_back(std::move(record));
        }
        Json items = Json::array();
        // An offset at or past the end skips the loop and gives an empty page, still with the full
        // total.
        for (std::int64_t i = offset; i < static_cast<std::int64_t>(all.size()) && i < offset + limit; ++i) {
            // A copy of the stored body: the defaults added below go only into the answer, and the
            // store keeps the contact without them. A value the contact already has, like the
            // times of a created one, isn't replaced.
            Json contact = all[static_cast<std::size_t>(i)].body;
            // Listed as the service lists one: a stage, a status and its times.
            for (const auto& [key, value] : {std::pair{"stage", "LEAD"}, std::pair{"status", "NEW"},
                                             std::pair{"createdAt", "2026-01-05T09:00:00Z"},
                                             std::pair{"updatedAt", "2026-01-05T09:00:00Z"}}) {
                if (!contact.contains(key)) contact[key] = value;
            }
            items.push_back(std::move(contact));
        }
        return Reply::json(200, Json::object({{"items", std::move(items)}, {"total", all.size()}, {"offset", offset},
                                              {"limit", limit}}));
    });
    backend.on("POST", "/go-api/marketing/contacts", [store](const LoggedRequest& request) {
        Json contact = Json::parse(request.body);
        // The server's uid replaces one sent by the client. The number comes from the store, and
        // the "ct-new-" start keeps it apart from the seeded ids.
        contact["uid"] = "ct-new-" + std::to_string(store->nextNumber("contact"));
        // Stored as the service stores one: a stage, a status and its times.
        for (const auto& [key, value] : {std::pair{"stage", "LEAD"}, std::pair{"status", "NEW"}}) {
            if (!contact.contains(key)) contact[key] = value;
        }
        const std::string now = vondi::DateTime::now().toUtc().toIso8601String();
        // Both times are set whatever the request sent, unlike the stage and status above, which
        // only fill gaps.
        contact["createdAt"] = now;
        contact["updatedAt"] = now;
        store->put({.kind = "contact", .id = contact["uid"].get<std::string>(), .position = 1e6, .body = contact});
        return Reply::json(201, Json::object({{"contact", contact}}));
    });
    // Members of "extra" are written last, so they would win over the shared id, name or priority.
    // The lists below use it just to add the one field in which they differ.
    const auto list = [](const char* id, const char* name, Json extra) {
        Json out = Json::object({{"id", id}, {"name", name}, {"priority", 10}});
        for (const auto& [key, value] : extra.items()) out[key] = value;
        return out;
    };
    const Json residential = list("pl-res", "Residential 2026", Json::object({{"enforcement", "REQUIRED"}}));
    const Json legacy = list("pl-legacy", "Legacy rates 2024", Json::object({{"validTo", "2025-12-31"}}));
    const Json commercial = list("pl-com", "Commercial roofing", Json::object({{"priceBasis", "SELL"}}));
    const Json insurer = list("pl-ins", "Insurer panel rates", Json::object());
    // Copies the four lists into the handler, as the locals are gone by the time a request
    // arrives.
    backend.on("GET", "/go-api/price-lists", [=](const LoggedRequest& request) {
        const std::string customer = request.queryValue("customer").value_or("");
        // Without a customer all four lists are answered. The two known customers get their own
        // pair, ct-kauri with the insurer's list first, and any other customer, such as
        // ct-trade-5, gets an empty array with a 200.
        Json lists = Json::array({residential, legacy, commercial, insurer});
        if (customer == "ct-harbour") lists = Json::array({residential, legacy});
        if (customer == "ct-kauri") lists = Json::array({insurer, commercial});
        if (!customer.empty() && customer != "ct-harbour" && customer != "ct-kauri") lists = Json::array();
        return Reply::json(200, Json::object({{"priceLists", lists}}));
    });
}


// What the assessment dialog writes besides the assessment (the store keeps
// that): a new property gets an id, site visits attach, and the company has
// two members to share with.
void seedAssessmentDialog(FakeBackend& backend) {
    // Held by the handler through the pointer, so the count goes on between requests. It isn't
    // stored and starts again with each run, and the property lives only in the answer: the list
    // of properties doesn't gain it.
    auto created = std::make_shared<int>(0);
    backend.on("POST", "/go-api/properties", [created](const LoggedRequest& request) {
        Json property = Json::parse(request.body);
        property["id"] = "prop-new-" + std::to_string(++*created);
        // The answer is the caller's role with the property inside it, the same shape as an entry
        // of the property list. The first one has the property id "prop-new-1" and the role id
        // "role-prop-new-1".
        return Reply::json(200, Json::object({{"id", "role-" + property["id"].get<std::string>()}, {"role", "OWNER"},
                                              {"property", property}}));
    });
    backend.on("POST", "/go-api/assessments/:id/inspections/attach",
               Reply::json(200, Json::object({{"records", Json::array()}})));
    backend.on("POST", "/go-api/assessments/:id/user-roles", [](const LoggedRequest& request) {
        Json role = Json::parse(request.body);
        // The role's id follows from the user's, so sharing with u-tom twice gives
        // "role-share-u-tom" both times. The role is echoed and not added to any assessment here.
        role["id"] = "role-share-" + role["user"].value("id", std::string());
        return Reply::json(200, role);
    });
    // Ann herself (never offered to share with), one member without an e-mail
    // and forty more, so the list scrolls.
    static const Json members = [] {
        Json roles = Json::parse(R"([
            {"id":"cm-1","role":"ADMIN","user":{"id":"u-mere","email":"mere@example.test","firstName":"Mere"}},
            {"id":"cm-2","role":"USER","user":{"id":"u-tom","email":"tom@example.test","firstName":"Tom"}},
            {"id":"cm-ann","role":"OWNER","user":{"id":"u1","email":"ann@example.test","firstName":"Ann","lastName":"Lee"}},
            {"id":"cm-rua","role":"USER","user":{"id":"u-rua","firstName":"Rua","lastName":"Tane"}}])");
        const char* first[] = {"Aroha", "Ben", "Chloe", "Dev", "Emma", "Finn", "Grace", "Hemi", "Isla", "Jack"};
        const char* last[] = {"Ngata", "Walsh", "Park", "Singh"};
        // The first name changes with each step and the family name every ten, so the forty pairs
        // are all different, and so are the e-mails made from them: i = 0 is Aroha Ngata and i =
        // 10 is Aroha Walsh.
        for (int i = 0; i < 40; ++i) {
            const std::string given = first[i % 10];
            const std::string family = last[i / 10];
            std::string email = given + "." + family + "@example.test";
            for (char& c : email) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            roles.push_back(Json::object({{"id", "cm-more-" + std::to_string(i)}, {"role", "USER"},
                                          {"user", Json::object({{"id", "u-more-" + std::to_string(i)},
                                                                 {"email", email},
                                                                 {"firstName", given},
                                                                 {"lastName", family}})}}));
        }
        return Json::object({{"userRoles", roles}});
    }();
    // The company id in the path isn't looked at: every company gets the same 44 members.
    backend.on("GET", "/go-api/companies/:id/members", Reply::json(200, members));
}


// The properties of the assessment dialog's dropdown and the site-visit start:
// Ann's seven, one with an empty name, one without an address and two sharing
// an id; Bo's list fails, for its error box.
void seedAssessmentProperties(FakeBackend& backend, const FakeService& service) {
    static const Json annProperties = [] {
        const Json properties = Json::parse(R"([
            {"id":"prop-quay","name":"Quay Apartments","address":"12 Quay Street, Auckland Central, Auckland 1010",
             "country":"NZ","propertyType":"RESIDENTIAL","propertyOwner":"Harbour Property Group","squareMeter":120.5,
             "bedrooms":3,"bathrooms":2,"yearBuilt":1999,"roomHeight":2.7},
            {"id":"prop-mill","name":"The Old Mill","address":"3 Mill Lane, Fremantle WA 6160","country":"AU",
             "propertyType":"COMMERCIAL","propertyOwner":"Mill Lane Trust","squareMeter":640,"yearBuilt":1890,
             "roomHeight":3.5},
            {"id":"prop-lot7","name":"","address":"Lot 7 Station Road","country":"NZ","propertyType":"INDUSTRIAL"},
            {"id":"prop-boatshed","name":"Harbour boat shed","country":"NZ","propertyType":"COMMERCIAL"},
            {"id":"prop-riverside","name":"Riverside Tower","address":"500 River Road, Austin, TX 78701","country":"US",
             "propertyType":"COMMERCIAL","yearBuilt":2004,"roomHeight":2.4},
            {"id":"prop-harbour","name":"Harbour View Apartments","address":"1 Harbour View Road, Devonport, Auckland 0624",
             "country":"NZ","propertyType":"RESIDENTIAL","bedrooms":2,"bathrooms":1,"yearBuilt":1975},
            {"id":"prop-harbour","name":"Harbour View Apartments","address":"1 Harbour View Road, Devonport, Auckland 0624",
             "country":"NZ","propertyType":"RESIDENTIAL","bedrooms":2,"bathrooms":1,"yearBuilt":1975}])");
        Json roles = Json::array();
        int n = 0;
        // Each property is wrapped in an owner role numbered from 1. The two entries that share
        // the id "prop-harbour" thus get different role ids, "role-prop-6" and "role-prop-7", so a
        // list keyed by property id would meet a duplicate and one keyed by role id wouldn't.
        for (std::size_t i = 0; i < properties.size(); ++i) {
            const Json& property = properties.at(i);
            roles.push_back(Json::object({{"id", "role-prop-" + std::to_string(++n)}, {"role", "OWNER"},
                                          {"property", property}}));
        }
        return Json::object({{"userRoles", roles}});
    }();
    // The service is captured by reference, so it must live as long as this handler can run. Only
    // Bo's address gets the 403; Ann and a request with no known caller both get the full list.
    backend.on("GET", "/go-api/properties", [&service](const LoggedRequest& request) {
        if (service.callerEmail(request) == std::optional<std::string>(FakeService::boEmail)) {
            return Reply::json(403, Json::object({{"message", "Property list unavailable"}}));
        }
        return Reply::json(200, annProperties);
    });
}

// The export dialog's routes: the seven server-made files, a Fergus export
// queued as a run that ends on its third read, a Xero export answered at once,
// and asm-damage's link to the first Fergus account.
void seedExports(FakeBackend& backend) {
    // One route per file name, all with the same small body. The answer differs in its
    // Content-Disposition header alone, so an "xlsx" download also holds comma-separated text and
    // isn't a workbook that can be opened.
    for (const char* file : {"line-items-csv", "line-items-xlsx", "prime-xlsx", "material-list-csv", "material-list-xlsx",
                             "labour-summary-csv", "labour-summary-xlsx"}) {
        const std::string name = file;
        const std::string extension = name.ends_with("csv") ? "csv" : "xlsx";
        // The name and extension are copied into the handler because the loop's variables end with
        // each pass. For asm-damage and "prime-xlsx" the file name comes out as "asm-damage
        // prime-xlsx.xlsx".
        backend.on("GET", "/go-api/assessments/:id/" + name, [name, extension](const LoggedRequest& request) {
            Reply reply = Reply::text(200, "Level,Name,Total\n1,Strip out,420.00\n", "application/octet-stream");
            reply.withHeader("Content-Disposition",
                             "attachment; filename=\"" + request.params.at("id") + " " + name + "." + extension + "\"");
            return reply;
        });
    }
    backend.on("GET", "/go-api/integrations/export-links/:id", [](const LoggedRequest& request) {
        Json links = Json::array();
        // Only asm-damage has a link. Its "fergus-1" is the id of an account that seedIntegrations
        // lists, and the two have to stay the same for the link to lead to one. Other assessments
        // get an empty array, not a 404.
        if (request.params.at("id") == "asm-damage") {
            links.push_back(Json::object({{"integrationId", "fergus"}, {"instanceId", "fergus-1"}, {"recordId", "J-1042"}}));
        }
        return Reply::json(200, Json::object({{"links", links}}));
    });
    // Counts the reads of each run separately, so two exports under way at once each end on their
    // own third read.
    auto reads = std::make_shared<std::map<std::string, int>>();
    auto runs = std::make_shared<int>(0);
    backend.on("POST", "/go-api/integrations/fergus/instances/:instance/export/:id", [runs](const LoggedRequest&) {
        return Reply::json(202, Json::object({{"runId", "fergus-run-" + std::to_string(++*runs)}}));
    });
    backend.on("GET", "/go-api/integrations/fergus/export-runs/:run", [reads](const LoggedRequest& request) {
        const std::string run = request.params.at("run");
        // The count is raised before the test: reads 1 and 2 see 1 and 2 and answer RUNNING, and
        // read 3 and later ones answer COMPLETED. Run ids aren't checked against those handed out,
        // so an unknown one goes through the same steps.
        if (++(*reads)[run] < 3) return Reply::json(200, Json::object({{"id", run}, {"status", "RUNNING"}}));
        return Reply::json(200, Json::parse(R"({"id":"run","status":"COMPLETED","response":{"success":true,
            "message":"Job J-1042 updated with 14 line items","fergusJobId":"J-1042","fergusQuoteId":"Q-2210",
            "externalUrl":"https://fergus.example.test/jobs/J-1042"}})"));
    });
    backend.on("POST", "/go-api/integrations/xero/instances/:instance/export/:id", Reply::json(200, Json::parse(R"({
        "success":true,"message":"Quote QU-0031 created in Xero","xeroQuoteId":"9b1c-77","quoteNumber":"QU-0031",
        "externalUrl":"https://xero.example.test/quotes/9b1c-77","metadata":{"lineCount":14,"currency":"AUD"}})")));
}

// The job systems: Fergus (two accounts, the second the default) and Prime enabled,
// Dizaredezed disabled; Xero with a
// default "Head office" and a second account, QuickBooks with one, MYOB none.
// A state of "loading", "error" or "none" holds, fails or empties the list.
void seedIntegrations(FakeBackend& backend, const std::string& state) {
    if (state == "loading") {
        backend.on("GET", "/go-api/integrations", Reply::never());
    } else if (state == "error") {
        backend.on("GET", "/go-api/integrations",
                   Reply::json(500, Json::object({{"message", "Integrations are unavailable right now"}})));
    } else if (state == "none") {
        backend.on("GET", "/go-api/integrations", Reply::json(200, Json::parse(R"({"integrations":[]})")));
    } else {
        backend.on("GET", "/go-api/integrations", Reply::json(200, Json::parse(R"({"integrations":[
        {"integrationId":"fergus","displayName":"Fergus","isConfigured":true},
        {"integrationId":"xero","displayName":"Xero","isConfigured":true},
        {"integrationId":"quickbooks","displayName":"QuickBooks","isConfigured":true},
        {"integrationId":"primeeco","displayName":"Prime","isConfigured":true},
        {"integrationId":"dizaredezed","displayName":"Dizaredezed","isConfigured":true}]})")));
    }
    backend.on("GET", "/go-api/integrations/:id/instances", [](const LoggedRequest& request) {
        const std::string id = request.params.at("id");
        // Holds the id by reference, which is fine because the lambda is used only inside this
        // handler, while the id is alive.
        auto instance = [&id](std::string instanceId, std::string name, bool enabled, bool isDefault) {
            return Json::object({{"integrationId", id},
                                 {"instanceId", std::move(instanceId)},
                                 {"displayName", std::move(name)},
                                 {"isEnabled", enabled},
                                 {"isDefault", isDefault}});
        };
        Json instances = Json::array();
        if (id == "xero") {
            instances.push_back(instance("xero-1", "Head office", true, true));
            instances.push_back(instance("xero-2", "Second account", true, false));
        } else if (id == "fergus") {
            instances.push_back(instance("fergus-1", "fergus", true, false));
            instances.push_back(instance("fergus-2", "Site crew", true, true));
        } else if (id != "myob") {
            // Any id not named above gets a single default account called after itself, such as
            // "quickbooks-1". It is enabled except for "dizaredezed", and it applies to unknown
            // ids too. Only "myob" falls through all the branches to an empty list.
            instances.push_back(instance(id + "-1", id, id != "dizaredezed", true));
        }
        return Reply::json(200, Json::object({{"instances", instances}}));
    });
    seedExports(backend);
    // Account changes succeed; a created account answers 201 as the backend does.
    backend.on("POST", "/go-api/integrations/:id/instances", Reply::empty(201));
    backend.on("PUT", "/go-api/integrations/:id/instances/:instance", Reply::empty(200));
    backend.on("DELETE", "/go-api/integrations/:id/instances/:instance", Reply::empty(200));
    backend.on("POST", "/go-api/integrations/:id/instances/:instance/default", Reply::empty(200));
    backend.on("GET", "/go-api/integrations/:id/test", Reply::json(200, Json::object({{"success", true}})));
    // The company's ledger connections: one on a project, one on none.
    backend.on("GET", "/go-api/finance/ledger-connections", Reply::json(200, Json::parse(R"({"items":[
        {"id":"lc-1","provider":"XERO","status":"CONNECTED","tenantRef":"Harbour Builders Ltd",
         "projectName":"Harbour View fit-out"},
        {"id":"lc-2","provider":"MYOB","status":"PENDING"}]})")));
}


// The lists the import dialogs pick from (before the import runs, whose
// "<id>/import/<run>" would answer them): 120 Fergus jobs over three cursor
// pages with quotes, Dizaredezed opportunities with status options, 1,200
// Prime jobs with estimates, and the starts (Prime's answers that a run is
// active already). A picker state of loading, empty or failed holds, empties
// or fails every list.
void seedImportPickers(FakeBackend& backend, const std::string& state) {
    // Each list route builds its normal page and passes it through here, which holds, fails or
    // empties it as the state says. The quote and estimate routes don't use it and answer the same
    // in every state.
    auto listReply = [state](Json page) {
        if (state == "loading") return Reply::never();
        if (state == "failed") return Reply::json(400, Json::object({{"message", "The job system did not answer"}}));
        if (state == "empty") {
            // Only a key that the page has is emptied, so a page of jobs doesn't gain an
            // "opportunities" array. Fields such as the status options stay in the page.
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
        // The cursor decides the first job: none gives 0, "c1" 50 and "c2" 100. The pages hold 50,
        // 50 and 20 jobs, which makes the 120 of "matchingTotal". An unknown cursor starts again
        // from the first page.
        const int first = cursor == "c2" ? 100 : cursor == "c1" ? 50 : 0;
        const int count = first == 100 ? 20 : 50;
        static const char* const customers[] = {"Harbour Holdings", "Kauri Homes", "Tasman Rentals"};
        Json jobs = Json::array();
        // The remainders spread the variants over the list by job number, so a job looks the same
        // whenever its page is read. Job 4100 (i = 0) is on hold, has a quote of 1840.5 and is
        // marked as imported; job 4105 (i = 5) has no quote, as 5 % 6 is 5.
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
        // The last page has no cursor. The first page hands out "c1" and the second "c2", which
        // the start of this handler turns back into 50 and 100.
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
        // Pages hold 25 and the list ends at 40: offset 0 gives 25 items and more to come, offset
        // 25 gives the last 15, and an offset of 40 or more gives none.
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
        // A page is the 30 jobs from the offset on, each made from its index, so the same offset
        // gives the same jobs again. Odd jobs have a client reference and even ones an empty text.
        // The spaces around the description are part of the data that a reader of this list
        // receives.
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
}


// The update feed's "direct" channel, a version above the build's.
void seedUpdateFeed(FakeBackend& backend, const std::string& kind) {
    // Any other kind adds no route, and the default feed with no channels that start() registers
    // answers instead.
    if (kind != "optional" && kind != "required") return;
    Json channel = Json::object({{"latestVersion", "99.1.0"},
                                 {"minimumVersion", kind == "required" ? "99.0.0" : "0.1.0"},
                                 {"downloadUrl", "https://" + vondi::Config::trustedUpdateHosts()[0] + "/download"},
                                 {"message", "Faster sync and a clearer dashboard."},
                                 {"releaseNotes", "This version fixes a security issue; older versions can no longer sign in."}});
    backend.on("GET", "/go-api/update-metadata",
               Reply::json(200, Json::object({{"channels", Json::object({{"direct", channel}})}})));
}

// Import runs. A started Fergus or Dizaredezed import runs over the items
// chosen (all the matching ones when so chosen): each reading after the first
// finds half of them more, each made into an assessment of the user's, and the
// counts are those of the rows. Prime answers that a run is active already.
// Runs a dialog can be shown following (QUILLORY_FAKES_IMPORT): a Fergus run
// that advances from 0 to 40 over its readings, runs held in one state each, a
// completed Prime run on one assessment, a failed Dizaredezed run and a cancel
// that the next reading reports.
void seedImportRuns(FakeBackend& backend, const std::shared_ptr<FakeStore>& store,
                    const FakeService& service) {
    // One row per item, of the given outcomes in order.
    auto rows = [](const std::vector<std::pair<int, const char*>>& outcomes, bool oneAssessment) {
        Json list = Json::array();
        int i = 0;
        for (const auto& [count, outcome] : outcomes) {
            for (int n = 0; n < count; ++n, ++i) {
                list.push_back(Json::object({{"itemId", "job-" + std::to_string(i + 1)},
                                             {"itemLabel", "J" + std::to_string(1041 + i) + " \u00B7 12 Harbour Street"},
                                             {"assessmentId", oneAssessment ? "asm-tender" : "asm-" + std::to_string(i + 1)},
                                             {"outcome", outcome}}));
            }
        }
        return list;
    };
    // The handlers below share these by pointer: "readings" moves a run forward each time it is
    // read, and "cancelled" carries a cancel from its own route to the next reading.
    auto readings = std::make_shared<std::map<std::string, int>>();
    auto cancelled = std::make_shared<std::set<std::string>>();
    backend.on("GET", "/go-api/integrations/:id/import/:run", [=, &service](const LoggedRequest& request) {
        const std::string run = request.params.at("run");
        // The value before the increase is used, so the first reading of a run is number 0.
        const int reading = (*readings)[run]++;
        if (auto started = store->get("import-run", run)) {
            // A run the user started: advanced by this reading, its new items made into assessments.
            Json out = started->body;
            const auto owner = service.callerEmail(request);
            // Only the user who started a run can read it. Another user, or a request with no
            // known caller, gets the same 404 as for a run that doesn't exist.
            if (!owner || *owner != out.value("owner", std::string())) {
                return Reply::json(404, Json::object({{"message", "No such import run"}}));
            }
            const int total = out["total"].get<int>();
            // Each reading adds half of the items, rounded up and at least one, capped at the
            // total. With 3 items the step is 2: reading 0 gives 0, reading 1 gives 2 and reading
            // 2 gives min(3, 4) = 3. A single item is done at reading 1.
            const int done = std::min(total, std::max(0, reading) * std::max(1, (total + 1) / 2));
            Json results = out.value("results", Json::array());
            const Json items = out["items"];
            // Starts after the rows already kept, so an item is turned into an assessment once
            // however many times the run is read.
            for (int i = static_cast<int>(results.size()); i < done; ++i) {
                const std::string label = items[static_cast<std::size_t>(i)]["label"].get<std::string>();
                const std::string id = "asm-import-" + std::to_string(store->nextNumber("asm-import"));
                auto user = store->list("user");
                Json ownerJson = Json::object();
                std::string ownerId;
                // Looks up the caller's stored user by e-mail, for the id that owns the record and
                // the JSON that goes into the role. If there is no match both stay empty and the
                // assessment is still made.
                for (const FakeRecord& u : user) {
                    if (u.body.value("email", std::string()) == *owner) ownerJson = u.body, ownerId = u.id;
                }
                const std::string now = vondi::DateTime::nowUtc().toIso8601String();
                // The assessment goes into the same store that the assessment routes serve, with
                // its creator as active owner. Its position starts from 1e6, and the growing
                // number added to it keeps imported ones in the order they were made.
                store->put({.kind = "assessment", .id = id, .owner = ownerId, .position = 1e6 + store->nextNumber("position"),
                            .body = Json::object({{"id", id},
                                                  {"name", label},
                                                  {"category", out.value("category", std::string("DAMAGEASSESSMENT"))},
                                                  {"status", "NOT_STARTED"},
                                                  {"createdAt", now},
                                                  {"updatedAt", now},
                                                  {"userRoles", Json::array({Json::object({{"id", "ur-" + id},
                                                                                           {"role", "OWNER"},
                                                                                           {"status", "ACTIVE"},
                                                                                           {"user", ownerJson}})})}})});
                results.push_back(Json::object({{"itemId", items[static_cast<std::size_t>(i)]["id"]},
                                                {"itemLabel", label},
                                                {"assessmentId", id},
                                                {"outcome", "imported"}}));
            }
            out["results"] = results;
            out["done"] = done;
            out["imported"] = done;
            out["status"] = done >= total ? "COMPLETED" : "RUNNING";
            // A cancel takes effect only while items remain: if this reading has finished the last
            // one, the run stays COMPLETED. The items this reading brought in are kept either way.
            if (cancelled->count(run) && done < total) {
                out["cancelRequested"] = true;
                out["status"] = "CANCELLED";
            }
            // A copy of the record with the new body is written back, so the kind, id and other
            // fields of the run stay as they were.
            FakeRecord kept = *started;
            kept.body = out;
            store->put(kept);
            Json reply = out;
            // The stored run keeps the chosen items and the owner for its next reading; the answer
            // goes out without them.
            reply.erase("items");
            reply.erase("owner");
            return Reply::json(200, reply);
        }
        // A run that isn't in the store is looked up among the fixed names below. Each one starts
        // as RUNNING with 40 items, and its branch changes only the fields in which it differs.
        Json out = Json::object({{"id", run}, {"status", "RUNNING"}, {"total", 40}});
        if (run == "run-advancing") {
            // Reading 0 reports a total of 0, as if the items were still being counted; reading 1
            // gives 20 of 40, and reading 2 and later ones give 40 and COMPLETED.
            const int done = std::min(40, reading * 20);
            out["total"] = reading == 0 ? 0 : 40;
            out["done"] = done;
            out["imported"] = done;
            if (done == 40) out["status"] = "COMPLETED";
            out["results"] = rows({{done, "imported"}}, false);
        } else if (run == "run-finding") {
            out["total"] = 0;
        } else if (run == "run-quarter") {
            out["done"] = 10;
            out["imported"] = 7;
            out["updated"] = 2;
            out["failed"] = 1;
            out["results"] = rows({{7, "imported"}, {2, "updated"}}, false);
            // The counts fit the rows: 7 imported, 2 updated and 1 failed make the 10 done. The
            // failed one has no row of its own but is listed here as job-10, and its label J1050
            // continues the numbering, since the ninth row is J1049.
            out["failures"] = Json::array({Json::object({{"itemId", "job-10"}, {"itemLabel", "J1050 \u00B7 3 Quay Road"},
                                                         {"attachment", "site-plan.pdf"},
                                                         {"error", "The attachment could not be downloaded"}})});
        } else if (run == "run-cancelling") {
            out["imported"] = 10;
            out["done"] = 10;
            out["results"] = rows({{10, "imported"}}, false);
        } else if (run == "run-cancelled") {
            out["status"] = "CANCELLED";
            out["done"] = 12;
            out["imported"] = 12;
            out["results"] = rows({{12, "imported"}}, false);
        } else if (run == "run-prime") {
            out["status"] = "COMPLETED";
            out["total"] = 3;
            out["done"] = 3;
            out["imported"] = 1;
            out["updated"] = 1;
            out["skipped"] = 1;
            // One row of each outcome, all on the same assessment, so three results lead to a
            // single one to open.
            out["results"] = rows({{1, "imported"}, {1, "updated"}, {1, "skipped"}}, true);
        } else if (run == "run-dz") {
            out["status"] = "FAILED";
            out["total"] = 25;
            out["done"] = 8;
            out["imported"] = 8;
            out["lastError"] = "Dizaredezed refused the connection: the access token has expired";
            out["results"] = rows({{8, "imported"}}, false);
        } else {
            return Reply::json(500, Json::object({{"message", "The import service is unavailable"}}));
        }
        if (run == "run-cancelling" || cancelled->count(run)) out["cancelRequested"] = true;
        return Reply::json(200, out);
    });
    // Only notes the cancel and answers that the run is still going on; the run's state changes at
    // its next reading. An id that no run has is accepted too.
    backend.on("POST", "/go-api/integrations/:id/import/:run/cancel", [cancelled](const LoggedRequest& request) {
        cancelled->insert(request.params.at("run"));
        return Reply::json(200, Json::object({{"id", request.params.at("run")}, {"status", "RUNNING"},
                                              {"cancelRequested", true}}));
    });
    // The items a start chose: explicit ones, or all the matching ones but those left out.
    for (const char* integration : {"fergus", "dizaredezed"}) {
        const bool fergus = std::string(integration) == "fergus";
        backend.on("POST", std::string("/go-api/integrations/") + integration + "/import",
                   [store, &service, fergus](const LoggedRequest& request) {
                       const auto owner = service.callerEmail(request);
                       if (!owner) return Reply::json(401, Json::object({{"message", "not signed in"}}));
                       Json body;
                       try {
                           body = Json::parse(request.body);
                       } catch (const std::exception&) {
                           return Reply::json(400, Json::object({{"message", "The request is not JSON"}}));
                       }
                       const Json selection = body.value("selection", Json::object());
                       Json items = Json::array();
                       auto item = [&](const std::string& id) {
                           const std::string label = fergus ? "J-" + id + " \u00B7 Quay Street job" : "Opportunity " + id;
                           items.push_back(Json::object({{"id", id}, {"label", label}}));
                       };
                       // Ids can come as text or as numbers. A string is taken without its quotes
                       // and a number is written out, so 4100 and "4100" give the same id and an
                       // exclusion works in either form.
                       auto idText = [](const Json& value) {
                           return value.is_string() ? value.get<std::string>() : value.dump();
                       };
                       if (selection.value("all", false)) {
                           std::set<std::string> left;
                           for (const Json& id : selection.value(fergus ? "excludeJobIds" : "excludeOpportunityIds", Json::array())) {
                               left.insert(idText(id));
                           }
                           // The counts and ids must agree with the lists of seedImportPickers:
                           // 120 jobs from 4100 on, and 40 opportunities from "opp-0". Choosing
                           // all the jobs and leaving out 4100 and 4101 gives a run of 118.
                           const int matching = fergus ? 120 : 40;
                           for (int i = 0; i < matching; ++i) {
                               const std::string id = fergus ? std::to_string(4100 + i) : "opp-" + std::to_string(i);
                               if (!left.count(id)) item(id);
                           }
                       } else if (fergus) {
                           for (const Json& job : selection.value("jobs", Json::array())) item(idText(job.value("jobId", Json(""))));
                       } else {
                           for (const Json& id : selection.value("opportunityIds", Json::array())) item(idText(id));
                       }
                       // An empty choice, or all the items with each one left out, is refused
                       // here, so a stored run has at least one item.
                       if (items.empty()) return Reply::json(400, Json::object({{"message", "Nothing was chosen to import"}}));
                       const std::string run = "run-" + std::to_string(store->nextNumber("import-run"));
                       // Taken before the items are moved into the record below, as the moved-from
                       // array can't be relied on for its size.
                       const std::size_t total = items.size();
                       store->put({.kind = "import-run",
                                   .id = run,
                                   .body = Json::object({{"id", run},
                                                         {"owner", *owner},
                                                         {"category", body.value("category", Json("DAMAGEASSESSMENT"))},
                                                         {"status", "RUNNING"},
                                                         {"total", total},
                                                         {"done", 0},
                                                         {"imported", 0},
                                                         {"items", std::move(items)},
                                                         {"results", Json::array()}})});
                       return Reply::json(200, Json::object({{"runId", run}}));
                   });
    }
    // The conflict names "run-prime", a run that the reading route above answers as completed with
    // three rows, so a client that follows the id it is given finds a result.
    backend.on("POST", "/go-api/integrations/primeeco/import",
               Reply::json(409, Json::object({{"message", "An import is already running"}, {"runId", "run-prime"}})));
}

}  // namespace

// Adds sixty generated assessments, asm-1 to asm-60, to the seeded ones. The category repeats
// every 3 and the status every 10, so each pair of the two comes up exactly twice. The place
// repeats every 5, which ties two statuses to each place.
FakeEstate localServiceEstate() {
    FakeEstate estate = FakeEstate::seeded();
    static const char* const kinds[] = {"DAMAGEASSESSMENT", "BASICASSESSMENT", "TENDERASSESSMENT"};
    static const char* const statuses[] = {"NOT_STARTED", "DRAFT",     "QUEUED",    "IN_PROGRESS", "SUCCEEDED",
                                           "PUBLISHED",   "ERRORED",   "ARCHIVED",  "CANCELLED",   "INDEXING"};
    static const char* const places[] = {"Harbour View", "Elm Street", "Riverside", "Hillcrest", "Bay Road"};
    for (int i = 0; i < 60; ++i) {
        estate.assessments.push_back({.id = "asm-" + std::to_string(i + 1),
                                      .name = std::string(places[i % 5]) + " " + std::to_string(i + 1),
                                      .category = kinds[i % 3],
                                      .status = statuses[i % 10],
                                      .address = std::to_string(i + 1) + " " + places[i % 5] + ", Leeds LS6 2AB",
                                      .ageDays = 3 + (i * 89) / 60});
    }
    estate.bucket = FakeService::bucket;
    return estate;
}

namespace {

// The composer's server side: a command catalogue, a few replies, and
// completions for the phrases the demo types.
void seedAgentComposer(FakeAgentService& agent) {
    agent.setSlashCommands(Json::parse(R"([
      {"name":"clear","description":"Clear the conversation"},
      {"name":"compact","description":"Summarise older messages to free context"},
      {"name":"context","aliases":["ctx"],"description":"Show context usage"},
      {"name":"cost","description":"Show what this session has cost"},
      {"name":"status","description":"Show the session's status"},
      {"name":"loop","argument_hint":"<interval> <prompt>","description":"Run a prompt on a schedule",
       "subcommands":[{"name":"list","description":"List scheduled prompts"},
                      {"name":"stop","description":"Stop a scheduled prompt","value_hint":"<id>"}]},
      {"name":"model","argument_hint":"<name>","description":"Choose the model",
       "options":[{"name":"--session","description":"Only for this session"},
                  {"name":"--effort","value_hint":"<low|high>","description":"Reasoning effort","takes_value":true}]},
      {"name":"debug-dump","hidden":true,"description":"Internal"}
    ])"));
    // Gets the command word from the typed text: what follows the first slash, up to a space or
    // tab. "/ctx now" gives "ctx". Without a slash find() returns npos, which wraps to 0 when 1 is
    // added, so the text is read from its start.
    agent.setSlashReplies([](const std::string& input) -> Json {
        std::string word = input.substr(input.find('/') + 1);
        word = word.substr(0, word.find_first_of(" \t"));
        if (word == "context" || word == "ctx") {
            return Json::parse(R"({"success":true,"command":"context","message":"Context usage","data":{
              "model_name":"estimator-large","message_count":18,"last_input_tokens":48250,"context_limit":200000,
              "total_tokens":312480,"input_tokens":287900,"output_tokens":24580,"compaction_threshold":160000,
              "compaction_count":1,"cost_usd":1.2875}})");
        }
        if (word == "status") {
            return Json::parse(R"({"success":true,"command":"status","message":"Session status","data":{
              "status":"idle","agent_type":"build","model_name":"estimator-large","message_count":18,
              "worker_connected":true,"total_tokens":312480}})");
        }
        // Other commands, known or not, succeed with nothing but their own name in the answer.
        return Json::object({{"success", true}, {"command", word}});
    });
    agent.setCompletions([](const std::string& prefix, const std::string&) -> std::string {
        // The returned text is what follows the prefix, so the endings tested here get a
        // completion that starts with a space. An empty prefix gets a whole sentence, and an empty
        // result means there is nothing to suggest.
        if (prefix.empty()) return "Summarise the water damage found at the last site visit";
        if (prefix.ends_with("check the")) return " ceiling lining against the moisture readings";
        if (prefix.ends_with("Please")) return " list the line items still missing a rate";
        return "";
    });
}

}  // namespace

// Members are initialised in the order the class declares them, whatever the order here. The
// declarations must therefore keep options_ before store_, identity_ before pool_, pool_ before
// storage_ and backend_ before agent_, as each of these is passed to the next.
FakeService::FakeService(FakeServiceOptions options)
    : options_(std::move(options)),
      store_(openStore(options_)),
      pool_(identity_),
      storage_(pool_),
      agent_(backend_),
      estate_(localServiceEstate()) {
    if (options_.estate == "large") {
        addLargeEstate(estate_);
        // Before the agent service reads its sessions from the store.
        seedLargeChat(*store_);
    }
    // The services get the store before any user, bucket or reply is added. The test for an
    // existing user further down depends on this, as users kept by an earlier run come from the
    // store.
    identity_.keepStateIn(store_);
    pool_.keepIdentitiesIn(store_);
    storage_.keepObjectsIn(store_);
    agent_.keepSessionsIn(store_);
    agent_.setReuseSessionsOnCreate(true);
    agent_.setCannedReplies(options_.cannedReplies);
    seedAgentComposer(agent_);
    storage_.addBucket(bucket, "ap-southeast-2");
    auto user = [&](const char* email, std::vector<std::pair<std::string, std::string>> attributes,
                    std::vector<std::string> groups) {
        // A user who exists already is left alone, with the attributes and groups from when they
        // were added. The administrator option thus counts only when Ann is first created; with a
        // kept store it takes a reset to change it.
        if (identity_.hasUser(email)) return;
        identity_.addUser({.email = email, .password = password, .attributes = std::move(attributes),
                           .groups = std::move(groups)});
    };
    user(annEmail, {{"given_name", "Ann"}, {"family_name", "Lee"}},
         options_.annAdministrator ? std::vector<std::string>{"vondi_admin"} : std::vector<std::string>{});
    user(boEmail, {{"given_name", "Bo"}}, {});
    // Registered here, ahead of the default feed in start(), so that the requested version is the
    // one answered.
    if (!options_.update.empty()) seedUpdateFeed(backend_, options_.update);
    if (options_.notifications) seedNotifications(backend_);
}

FakeService::~FakeService() = default;

// Goes from the Authorization header to the token's subject and from there to the e-mail address.
// A missing header, or a token the identity service doesn't recognise, gives no caller. Routes
// decide for themselves what that means: starting an import answers 401, while the property list
// is still sent.
std::optional<std::string> FakeService::callerEmail(const LoggedRequest& request) const {
    const auto bearer = request.header("Authorization");
    if (!bearer) return std::nullopt;
    const auto subject = identity_.subjectOfBearer(*bearer);
    if (!subject) return std::nullopt;
    return identity_.emailOfSubject(*subject);
}

void FakeService::start() {
    // Sets the flag and reads its old value in one step, so a second call returns before it could
    // register the routes or seed the store again.
    if (std::exchange(started_, true)) return;
    FakeBackend& backend = backend_;
    seedAssessmentCreation(backend);
    seedClientPricing(backend, store_);
    seedAssessmentDialog(backend);
    seedAssessmentProperties(backend, *this);
    // The pickers go before the runs because a path such as "fergus/import/jobs" also fits the
    // reading route's pattern, with "jobs" as the run.
    seedImportPickers(backend, options_.pickerState);
    seedImportRuns(backend, store_, *this);
    seedIntegrations(backend, options_.integrations);
    // Calendar sign-in: Google answers a sign-in address on the identity's host, Microsoft none.
    backend.on("POST", "/go-api/email/sending-identities/oauth/:provider/start", [this](const LoggedRequest& request) {
        // For Microsoft, or any other provider, both the address and the state are empty texts
        // with a 200, so the caller has to check for an empty address instead of an error.
        const bool google = request.params.at("provider") == "google";
        const std::string address =
            google ? "https://" + identity_.hostedDomain() + "/oauth2/authorize?provider=google&state=fake-state" : "";
        return Reply::json(200, Json::object({{"authUrl", address}, {"state", google ? "fake-state" : ""}}));
    });
    backend.on("POST", "/go-api/account/activities", [](const LoggedRequest& request) {
        return Reply::json(201, Json::object({{"id", "act-1"}, {"action", Json::parse(request.body)["action"]}}));
    });
    backend.on("POST", "/go-api/logs/frontend", Reply::json(200, Json::object()));
    // The fake identity knows its users by e-mail address.
    backend.on("GET", "/go-api/public/auth/resolve-username", [](const LoggedRequest& request) {
        return Reply::json(200, Json::object({{"username", request.queryValue("email").value_or("")}}));
    });
    // No newer version unless asked for one (its route comes first).
    backend.on("GET", "/go-api/update-metadata", Reply::json(200, Json::object({{"channels", Json::object()}})));
    // The new tender has no summary yet (its guided pane shows).
    backend.on("GET", "/go-api/assessment/asm-tender-new/summary",
               Reply::json(404, Json::object({{"error", "no summary"}})));
    // One snapshot of the tender, taken a day ago.
    backend.on("GET", "/go-api/assessments/:id/snapshots", [this](const LoggedRequest& request) {
        Json snapshots = Json::array();
        // find() gives null for an unknown assessment, so the pointer is tested before its id.
        // Every assessment but asm-tender gets an empty list and a count of 0.
        if (const auto* tender = estate_.find(request.params.at("id")); tender && tender->id == "asm-tender") {
            // The snapshot is the assessment's current JSON under another id and name.
            Json snapshot = estate_.assessmentJson(*tender, false);
            snapshot["id"] = "snap-te-1";
            snapshot["name"] = "Riverside offices fit-out (issued for pricing)";
            snapshots.push_back(std::move(snapshot));
        }
        // Counted before the array is moved into the answer; its size can't be relied on
        // afterwards.
        const auto count = static_cast<double>(snapshots.size());
        return Reply::json(200, Json::object({{"snapshots", std::move(snapshots)}, {"totalCount", count}}));
    });
    // The ground-floor plan's take-off schedule: its walls and floor areas.
    backend.on("GET", "/go-api/assessments/asm-tender/files/te-dwg-gf/takeoff", [](const LoggedRequest&) {
        auto mark = [](const char* id, int page, const char* name, const char* quantity, const char* takeoff) {
            return Json::object({{"id", id}, {"page", page}, {"name", name}, {"quantity", quantity}, {"takeoff", takeoff}});
        };
        // The kitchen disagrees with the drawing, whose own outline leaves out the pantry.
        auto kitchen = [](Json mark) {
            mark["disputed"] = true;
            mark["disputeReason"] = "The drawing encloses a smaller room";
            // The ring is the outline read from the drawing and the holes are areas cut out of it.
            // All the points lie between 0 and 1, and the hole, from 0.30 to 0.38 across and 0.34
            // to 0.44 down, lies inside the ring.
            mark["drawingRing"] = Json::array({Json::array({0.12, 0.18}), Json::array({0.42, 0.18}), Json::array({0.42, 0.46}),
                                               Json::array({0.12, 0.46})});
            mark["drawingHoles"] = Json::array({Json::array({Json::array({0.30, 0.34}), Json::array({0.38, 0.34}),
                                                             Json::array({0.38, 0.44}), Json::array({0.30, 0.44})})});
            mark["drawingAreaM2"] = 12.5;
            mark["lineItemIds"] = Json::array({"li-te-floor"});
            return mark;
        };
        auto layer = [](const char* name, const char* colour, Json marks, double value, const char* unit) {
            // The total is passed in and not added up from the marks, whose quantities are texts.
            // It has to be kept in step by hand: 18.4 and 26.1 make the 44.5 of the floor layer.
            return Json::object({{"name", name}, {"colour", colour}, {"marks", std::move(marks)},
                                 {"totals", Json::array({Json::object({{"value", value}, {"unit", unit}})})}});
        };
        // Partition A carries its component, so the model's properties window has one to set.
        Json partition = mark("te-mk-wall", 2, "Partition A", "7.9 m", "Partition");
        // The section has three layers of 12.5, 70 and 12.5 mm, which makes a partition of 95 mm.
        // Each is marked as assumed, like the section as a whole.
        partition["component"] = Json::object(
            {{"kind", "wall"},
             {"mark", "P1"},
             {"section", Json::object({{"basis", "assumed"},
                                       {"layers", Json::array({Json::object({{"material", "plasterboard"}, {"thickness_mm", 12.5},
                                                                             {"basis", "assumed"}}),
                                                               Json::object({{"material", "metal stud"}, {"thickness_mm", 70},
                                                                             {"basis", "assumed"}}),
                                                               Json::object({{"material", "plasterboard"}, {"thickness_mm", 12.5},
                                                                             {"basis", "assumed"}})})}})}});
        Json layers = Json::array(
            {layer("Floor areas", "#1e88e5",
                   Json::array({kitchen(mark("te-mk-kitchen", 1, "Kitchen", "18.4 m2", "Floor finish")),
                                mark("te-mk-living", 1, "Living room", "26.1 m2", "Floor finish")}),
                   44.5, "m2"),
             layer("Walls", "#e53935", Json::array({partition}), 7.9,
                   "m")});
        // "marks" counts those of both layers, two floors and one wall, and "pages" lists the
        // pages they are on. Both are fixed values that must follow a change to the layers above.
        return Reply::json(200, Json::object({{"layers", std::move(layers)}, {"pages", Json::array({1, 2})}, {"marks", 3}}));
    });
    // Updating the tender's take-off: three line items move, four stay, one new mark goes to Oxa.
    backend.on("POST", "/go-api/assessments/asm-tender/takeoff/update", [](const LoggedRequest&) {
        auto change = [](const char* id, const char* name, const char* unit, double before, double after, double costBefore,
                         double costAfter, const char* reason) {
            Json out = Json::object({{"lineItemId", id}, {"name", name}, {"unit", unit}, {"before", before}, {"after", after},
                                     {"costBefore", costBefore}, {"costAfter", costAfter}, {"markIds", Json::array()}});
            // An empty reason leaves the field out, as for the skirting, so a reader must allow
            // for a change without one.
            if (*reason) out["reason"] = reason;
            return out;
        };
        return Reply::json(200, Json::object(
            {{"changes", Json::array({change("li-te-walls", "Wall framing", "m", 12, 12.5, 1080, 1125, "Partition A redrawn longer"),
                                      change("li-te-floor", "Floor finish", "m2", 44.5, 38.6, 2447.5, 2123, "Kitchen follows the drawing"),
                                      change("li-te-skirting", "Skirting", "m", 30, 32, 360, 384, "")})},
             {"unchanged", 4},
             {"sentToOxa", Json::object({{"markIds", Json::array({"te-mk-living"})}, {"sessionId", "ses-te-1"}})}}));
    });
    // A mark of the ground-floor plan that no line item counts yet.
    backend.on("GET", "/go-api/assessments/asm-tender/uncounted-marks", [](const LoggedRequest&) {
        // This is the living room mark of the take-off above, the one the update says it sent on.
        // The id, label and page have to match there for a client to find it on the plan.
        return Reply::json(200, Json::object({{"marks", Json::array({Json::object(
            {{"annotationId", "te-mk-living"}, {"label", "Living room"}, {"fileName", "Ground floor plan.pdf"}, {"page", 1},
             {"reason", "linked_to_nothing"}})})}}));
    });
    // The summary's other forms: a whole HTML document, markdown, and none yet.
    backend.on("GET", "/go-api/assessment/asm-rapid/summary", [](const LoggedRequest&) {
        return Reply::json(200, Json::object({{"summary",
            "<!DOCTYPE html><html><head><style>body{font-family:sans-serif;margin:24px}h1{font-size:20px}"
            "td,th{border:1px solid #ccc;padding:4px 8px}</style></head><body><h1>Rear fence</h1>"
            "<p>Six panels are down after the storm; the posts are sound.</p><table><tr><th>Item</th><th>Qty</th></tr>"
            "<tr><td>Fence panel 1.8 m</td><td>6</td></tr><tr><td>Gravel board</td><td>6</td></tr></table></body></html>"}}));
    });
    backend.on("GET", "/go-api/assessment/asm-damage-empty/summary", [](const LoggedRequest&) {
        // The markdown starts with blank lines and carries its format in a field of its own. The
        // HTML answer above has no such field, so a client has to tell that form from the text
        // itself.
        return Reply::json(200, Json::object({{"summary",
            "\n\n## Storm damage\n\nThe **roof** lost several tiles and the bedroom ceiling is stained.\n\n"
            "- Replace 12 slipped tiles\n- Treat and repaint the ceiling\n- Clear the gutter\n"},
            {"contentFormat", "markdown"}}));
    });
    backend.on("GET", "/go-api/assessment/asm-rapid-empty/summary", Reply::json(404, Json::object({{"error", "no summary"}})));
    // Every assessment's summary with a compiled document in our own format.
    backend.on("GET", "/go-api/assessment/:id/summary", [](const LoggedRequest&) {
        const auto document = testing_support::compileRemoteUiDocument(
            testing_support::structuredSummaryDocument(), {.surface = "assessment.summary", .events = {"openItem"}});
        return Reply::json(200, Json::object({{"summary", "Plasterboard lining and paint, north wing."},
                                              {"contentFormat", "REMOTE_UI"},
                                              {"document", document.toJson()}}));
    });
    // The files go into storage only while the store has no "seeded" value. The test has to stand
    // before seedStore, so that it sees the store as the last run left it.
    if (options_.estate == "large" && !store_->value("seeded")) putLargeEstateBytes(estate_, storage_);
    seedStore(estate_, *store_, &storage_);
    // The skirting items carry an authored details document in our own format.
    for (const char* id : {"li-dm-det-skirting", "li-te-det-skirting"}) {
        // The items are read from the store, so this has to follow the seeding. One that isn't
        // there, as when it was deleted from a kept store, is skipped and not made again.
        auto item = store_->get("line-item", id);
        if (!item) continue;
        const char* const library = R"({"imports": ["quillory"], "components": {"root": {"$": "widget",
            "name": "Column", "args": {"children": [
              {"$": "widget", "name": "Text", "args": {"text": {"$": "data", "path": ["lineItem", "identity", "name"]}}},
              {"$": "widget", "name": "Text", "args": {"text": "Timber skirting, 90 mm, pencil-round, fixed with adhesive and brads."}},
              {"$": "widget", "name": "Divider"},
              {"$": "widget", "name": "Text", "args": {"text": "Measured along the new wall runs, less door openings."}}]}}}})";
        const auto document = testing_support::compileRemoteUiDocument(
            library, {.surface = "lineItem.details", .events = {"openItem", "openCitation", "focusMeasurement", "openCompliance"}});
        item->body["details"] = document.toJson();
        // Written back at every start, so a kept item gets its details document afresh while its
        // other fields stay as stored.
        store_->put(*item);
    }
    // Before the store's routes, so it answers in their place.
    if (const std::string labour = options_.labour; !labour.empty()) {
        backend.on("GET", "/go-api/assessments/asm-damage/resource-schedule", [labour](const LoggedRequest&) {
            // "loading" never answers, "failed" gives a 422, and any other text that isn't empty
            // gives a schedule without groups. With the option empty the route isn't added at all
            // and asm-damage gets its usual answer.
            if (labour == "loading") return Reply::never();
            if (labour == "failed") {
                return Reply::json(422, Json::object({{"message", "The resource schedule could not be computed"}}));
            }
            return Reply::json(200, Json::object({{"groups", Json::array()}, {"labourCost", 0},
                                                  {"nonProductiveCostShare", 0}}));
        });
    }
    if (const std::string quotes = options_.quotes; !quotes.empty()) {
        const std::pair<const char*, const char*> lists[] = {{"quote-requests", "quoteRequests"},
                                                             {"contractor-quotes", "contractorQuotes"}};
        for (const auto& [list, key] : lists) {
            const std::string path = std::string("/go-api/assessments/asm-damage/") + list;
            // The handler makes its own string of the key. The key also names the array in the
            // answer, so the two lists share one handler and differ just in path and name.
            backend.on("GET", path, [quotes, key = std::string(key)](const LoggedRequest&) {
                if (quotes == "failed") {
                    return Reply::json(500, Json::object({{"message", "The quote service is unavailable"}}));
                }
                return Reply::json(200, Json::object({{key, Json::array()}}));
            });
        }
    }
    addProjectTaskRoutes(backend, estate_, options_.tasks == "many");
    addProjectRoutes(backend, estate_);
    // The options are copied into locals so that the handlers below hold their own values instead
    // of reaching back into the service.
    const std::string held = options_.dashboard;
    const bool reportSaves = options_.reportUnseeded;
    serveStore(store_, backend,
               {.callerEmail = [this](const LoggedRequest& request) { return callerEmail(request); },
                .ownListReply = [held](const std::string& email) -> std::optional<Reply> {
                    // Holds back or fails only Ann's list, and only when the option is set; for Bo
                    // there is no override. "loading" never answers and any other text gives a
                    // 503.
                    if (email != annEmail || held.empty()) return std::nullopt;
                    if (held == "loading") return Reply::never();
                    return Reply::json(503, Json::object({{"message", "The assessments service is down"}}));
                },
                .missingAssessmentIds = estate_.missingAssessmentIds,
                .failingAssessmentIds = estate_.failingAssessmentIds,
                .reportMarkSave = [reportSaves](const std::string& line) {
                    if (!reportSaves) return;
                    std::printf("[run-fakes] marks saved: %s\n", line.c_str());
                    // Output to a pipe or a file is buffered, so without the flush a line could
                    // appear long after the save it reports.
                    std::fflush(stdout);
                }});
    const bool report = options_.reportUnseeded;
    // Catches the reads that no earlier route took, so it must stay after them. The answer is an
    // empty array with a 200, also for a path where an object would be usual; the report line
    // names the path, so such an answer can be traced.
    backend.on("GET", "/go-api/*", [report](const LoggedRequest& request) {
        if (report) {
            std::printf("[run-fakes] unseeded GET %s (answered [])\n", request.path.c_str());
            std::fflush(stdout);
        }
        return Reply::json(200, Json::array());
    });
    // Writes that no route took are refused with a 404, unlike reads, so a client can't take an
    // unseeded write as done.
    for (const char* method : {"POST", "PUT", "PATCH", "DELETE"}) {
        backend.on(method, "/go-api/*", [report](const LoggedRequest& request) {
            if (report) {
                std::printf("[run-fakes] unseeded %s %s (answered 404)\n", request.method.c_str(), request.path.c_str());
                std::fflush(stdout);
            }
            return Reply::json(404, Json::object({{"error", "not seeded"}}));
        });
    }
}

// Collects what a client needs to connect: the address of each service and the ids of the user
// pool, app client, identity pool and bucket. The region is written out again here and must equal
// the one the constructor gives to addBucket.
Json FakeService::description(const std::string& environment) const {
    return Json::object({{"name", name},
                         {"environment", environment},
                         {"restUrl", backend_.baseUrl()},
                         {"identityUrl", identity_.serviceUrl()},
                         {"hostedDomain", identity_.hostedDomain()},
                         {"identityPoolUrl", pool_.serviceUrl()},
                         {"storageUrl", storage_.endpoint()},
                         {"userPoolId", FakeIdentity::userPoolId},
                         {"appClientId", FakeIdentity::appClientId},
                         {"identityPoolId", FakeIdentityPool::identityPoolId},
                         {"bucket", bucket},
                         {"storageRegion", "ap-southeast-2"},
                         // The demo's own users, public as the README names them.
                         {"signIn", std::string("Sign in as ") + annEmail + " / " + password + " (or " + boEmail +
                                        ", same password)"}});
}

// The search itself is local to this file; this function makes the same search available to other
// code, so both give the same matches for a query.
vondi::Json fakeAddressesMatching(std::string_view query) { return addressesMatching(query); }

}  // namespace testing_support
