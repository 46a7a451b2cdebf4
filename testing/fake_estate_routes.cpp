// The service's routes over the estate's store: every read is assembled from
// the records, every write goes into them, and each request is answered for
// the user its token names (their own records and their team's).

#include "testing/drawing_sheets.h"
#include "testing/fake_backend.h"
#include "testing/fake_estate.h"
#include "testing/fake_store.h"
#include "vondi_common/utils/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

namespace {

using vondi::Json;

// A request the service turns down: the store keeps nothing of it.
struct Refusal {
    // Thrown rather than returned, so that it leaves the handler and the transaction in route() at
    // once, from however deep a helper. route() turns the status and message into the reply.
    int status;
    std::string message;
};

// One instance is shared by the handlers of all store routes through a shared pointer, so the
// store and the options live as long as any registered handler does.
struct Service {
    std::shared_ptr<FakeStore> store;
    EstateServeOptions options;
};
using ServicePtr = std::shared_ptr<Service>;


// "YYYY-MM" of this month and of the month before (UTC).
std::pair<std::string, std::string> theseMonths() {
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Eight characters hold "YYYY-MM" and the terminator, with no room to spare.
    char now[8], before[8];
    std::snprintf(now, sizeof now, "%04d-%02d", tm.tm_year + 1900, tm.tm_mon + 1);
    // tm_year counts from 1900 and tm_mon from 0, so tm_mon is already last month's one-based
    // number: in March it is 2. January has no month before it in the same year, so it takes
    // December of the year before: "2026-01" goes with "2025-12".
    const int year = tm.tm_mon == 0 ? tm.tm_year + 1899 : tm.tm_year + 1900;
    const int month = tm.tm_mon == 0 ? 12 : tm.tm_mon;
    std::snprintf(before, sizeof before, "%04d-%02d", year, month);
    return {now, before};
}

// A lenient reader: a body that is no object, a missing key and a value of another type all give
// an empty text. Callers can therefore test for empty alone, but cannot tell a missing field from
// an empty one.
std::string text(const Json& body, std::string_view key) {
    const Json* value = body.is_object() ? body.findMember(key) : nullptr;
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

// The id of a reference given as "<key>": "id" or "<key>": {"id": "id"}, or "<key>Id": "id".
std::string referenceId(const Json& body, const std::string& key) {
    // {"assessment": "a1"}, {"assessment": {"id": "a1"}} and {"assessmentId": "a1"} all give "a1".
    // A null or a number under the plain key falls through to the "Id" form, while an object
    // without an id ends the search with an empty text.
    if (!body.is_object()) return {};
    if (const Json* value = body.findMember(key)) {
        if (value->is_string()) return value->get<std::string>();
        if (value->is_object()) return text(*value, "id");
    }
    return text(body, key + "Id");
}

// An empty body counts as an empty object, so routes whose fields are all optional can be called
// without one. Arrays and plain values are refused, because the handlers look up keys in what they
// get.
Json parsedBody(const LoggedRequest& request) {
    if (request.body.empty()) return Json::object();
    try {
        Json body = Json::parse(request.body);
        if (!body.is_object()) throw Refusal{400, "the body is not a JSON object"};
        return body;
    } catch (const Refusal&) {
        throw;
    } catch (const std::exception& error) {
        // A parse failure has to become a Refusal here, since that is the one exception route()
        // turns into a reply.
        throw Refusal{400, std::string("the body is not JSON: ") + error.what()};
    }
}

// The text is sent under both names, for readers of either key.
Reply refusal(int status, const std::string& message) {
    return Reply::json(status, Json::object({{"error", message}, {"message", message}}));
}

// Returned, not thrown: the transaction ends normally, unlike with a Refusal. The handlers that
// use it have changed nothing themselves by then, though a user just added by callerOf stays.
Reply notFound(const std::string& what) { return refusal(404, what + " not found"); }

// ---- users and access ----

std::optional<FakeRecord> userByEmail(const FakeStore& store, const std::string& email) {
    // Compares the address exactly, upper and lower case included, and takes the first match in
    // the store's order.
    for (FakeRecord& user : store.list("user")) {
        if (text(user.body, "email") == email) return std::move(user);
    }
    return std::nullopt;
}

// The user the request comes from. A signed-in identity whose e-mail the
// service has not seen yet becomes a user of no company, as a first sign-in does.
std::optional<FakeRecord> callerOf(Service& service, const LoggedRequest& request) {
    // With a callerEmail hook the request has to name somebody, and no address leads to the 401 in
    // route(). Without the hook, the address is the one the store holds under "estate-user-email",
    // whatever the request carries.
    std::string email;
    if (service.options.callerEmail) {
        auto named = service.options.callerEmail(request);
        if (!named || named->empty()) return std::nullopt;
        email = *named;
    } else {
        email = service.store->value("estate-user-email").value_or("");
    }
    if (auto user = userByEmail(*service.store, email)) return user;
    // The record owns itself and its parent, which is where a user's company is kept, stays empty,
    // so mayRead gives it nothing but its own assessments. It is written inside the request's
    // transaction: if the handler then refuses, the user goes too and the next request makes it
    // again.
    FakeRecord user{.kind = "user", .id = "u-" + std::to_string(service.store->nextNumber("user")), .owner = {}};
    user.owner = user.id;
    user.body = Json::object({{"id", user.id}, {"email", email}, {"createdAt", isoNow()}});
    service.store->put(user);
    return user;
}

// Reading is open to the owner and to users with the same company, which a user record keeps as
// its parent. The check for an empty parent has to come first, or two users of no company would
// count as colleagues because both parents are empty.
bool mayRead(const FakeStore& store, const FakeRecord& caller, const FakeRecord& assessment) {
    if (assessment.owner == caller.id) return true;
    if (caller.parent.empty()) return false;
    auto owner = store.get("user", assessment.owner);
    return owner && owner->parent == caller.parent;
}

// ---- assembling replies ----

double number(const Json& body, std::string_view key, double fallback = 0) {
    // Only JSON numbers count; a number written as text gives the fallback.
    const Json* value = body.is_object() ? body.findMember(key) : nullptr;
    return value && value->is_number() ? value->get<double>() : fallback;
}

// Children and roots are indexes into items, not pointers, so the tree can be moved or returned
// without breaking them. Their order is that of the store's list.
struct LineItemTree {
    std::vector<FakeRecord> items;
    std::map<std::string, std::vector<std::size_t>> childrenOf;  // parent line item id → indexes
    std::vector<std::size_t> roots;
};

// Links the flat records of one assessment into a tree. All ids are gathered before the links are
// read, because a child may come before its parent in the list.
LineItemTree lineItemTree(const FakeStore& store, const std::string& assessmentId) {
    LineItemTree tree;
    tree.items = store.list("line-item", assessmentId);
    std::set<std::string> ids;
    for (const FakeRecord& item : tree.items) ids.insert(item.id);
    for (std::size_t i = 0; i < tree.items.size(); ++i) {
        const std::string parent = referenceId(tree.items[i].body, "parentLineItem");
        // An item whose parent is not in this assessment, or is the item itself, becomes a root
        // and so still shows in the list. This is also where children end up if their parent alone
        // is removed.
        if (!parent.empty() && ids.count(parent) && parent != tree.items[i].id) tree.childrenOf[parent].push_back(i);
        else tree.roots.push_back(i);
    }
    return tree;
}

// An item marked GROUP stays one with no children left, and any item becomes one as soon as
// something names it as its parent.
bool isGroup(const LineItemTree& tree, const FakeRecord& item) {
    return text(item.body, "lineItemType") == "GROUP" || tree.childrenOf.count(item.id) > 0;
}

// A leaf costs its quantity times its unit price (the estate has no margin), or its stored cost unpriced.
double leafCost(const Json& body) {
    // Quantity 3 at 12.5 costs 37.5, whatever "cost" is stored. Having both keys is enough to
    // count as priced: a null in either reads as 0, so the item then costs 0.
    const bool priced = body.contains("unitPrice") && body.contains("quantity");
    return priced ? number(body, "quantity") * number(body, "unitPrice") : number(body, "cost");
}

// A group costs what its children do.
Json lineItemJson(const LineItemTree& tree, std::size_t index, int depth = 0) {
    // Works from the leaves up: each child is built first and its computed cost is added to the
    // group's. The copy starts from the stored body, so fields this code does not know are passed
    // on as they are.
    const FakeRecord& item = tree.items[index];
    Json json = item.body;
    json["id"] = item.id;
    double cost = 0;
    if (isGroup(tree, item)) {
        Json children = Json::array();
        // The depth limit ends the recursion for items that are each other's parent. No root leads
        // to such a pair, but lineItemReply can start from any item. A group at depth 64 is sent
        // with no children and a cost of 0.
        if (auto found = tree.childrenOf.find(item.id); found != tree.childrenOf.end() && depth < 64) {
            for (std::size_t child : found->second) {
                Json childJson = lineItemJson(tree, child, depth + 1);
                cost += number(childJson, "cost");
                children.push_back(std::move(childJson));
            }
        }
        // Overwrites the stored type, so an item that has gained children is sent as a group.
        json["lineItemType"] = "GROUP";
        json["childLineItems"] = std::move(children);
    } else {
        cost = leafCost(json);
    }
    // Replaces any stored cost; what the client sent for it does not survive into the reply.
    json["cost"] = cost;
    json["costBeforeMargin"] = cost;
    return json;
}

std::size_t subtreeCount(const LineItemTree& tree, std::size_t index, int depth = 0) {
    // Counts the item itself and everything under it, so a group of 20 gives 21. It has the same
    // depth limit as lineItemJson, so that the count agrees with what is sent.
    std::size_t count = 1;
    if (auto found = tree.childrenOf.find(tree.items[index].id); found != tree.childrenOf.end() && depth < 64) {
        for (std::size_t child : found->second) count += subtreeCount(tree, child, depth + 1);
    }
    return count;
}

// What lineItemJson's "cost" comes to, without building the item's reply.
double lineItemCost(const LineItemTree& tree, std::size_t index, int depth = 0) {
    // Has to follow the same rules as lineItemJson, group test and depth limit included; otherwise
    // the value in an assessment list would differ from the total on its line items page. It
    // exists because the lists need the sum alone for each assessment.
    const FakeRecord& item = tree.items[index];
    if (!isGroup(tree, item)) return leafCost(item.body);
    double cost = 0;
    if (auto found = tree.childrenOf.find(item.id); found != tree.childrenOf.end() && depth < 64) {
        for (std::size_t child : found->second) cost += lineItemCost(tree, child, depth + 1);
    }
    return cost;
}

// The "totalCost" of lineItemsTreeJson.
double lineItemsTotalCost(const FakeStore& store, const std::string& assessmentId) {
    // Roots are enough, since each one's cost takes in its whole subtree.
    const LineItemTree tree = lineItemTree(store, assessmentId);
    double cost = 0;
    for (std::size_t root : tree.roots) cost += lineItemCost(tree, root);
    return cost;
}

// "allItems" has an entry per root with the rest nested inside it, while "totalCount" counts every
// nested item as well: one group of 20 gives one entry and a count of 21.
Json lineItemsTreeJson(const FakeStore& store, const std::string& assessmentId) {
    const LineItemTree tree = lineItemTree(store, assessmentId);
    Json items = Json::array();
    double cost = 0;
    std::size_t count = 0;
    for (std::size_t root : tree.roots) {
        Json item = lineItemJson(tree, root);
        cost += number(item, "cost");
        count += subtreeCount(tree, root);
        items.push_back(std::move(item));
    }
    Json out = Json::object({{"allItems", std::move(items)},
                             {"totalCount", count},
                             {"totalCost", cost},
                             {"totalCostBeforeMargin", cost}});
    // Where each item's quantity comes from, for the items seeded with one.
    Json sources = Json::object();
    for (const FakeRecord& item : tree.items) {
        const Json* source = item.body.findMember("quantitySource");
        if (source && source->is_string()) sources[item.id] = *source;
    }
    // The key is left out when no item has a source, so a client must allow for its absence.
    if (!sources.empty()) out["quantitySources"] = std::move(sources);
    return out;
}

// One line item as the service sends it back: with its cost, its children and its "uid".
Json lineItemReply(const FakeStore& store, const FakeRecord& item) {
    // Builds the whole assessment's tree for one item, because a group's cost depends on
    // everything below it. The tree is read from the store, so a new or changed item has to be put
    // there before this is called.
    const LineItemTree tree = lineItemTree(store, item.parent);
    for (std::size_t i = 0; i < tree.items.size(); ++i) {
        if (tree.items[i].id != item.id) continue;
        Json json = lineItemJson(tree, i);
        json["uid"] = item.id;
        return json;
    }
    // Reached when the store does not list the item under its parent. The body goes out as it
    // stands, with no cost worked out and no children.
    Json json = item.body;
    json["uid"] = item.id;
    json["id"] = item.id;
    return json;
}

// Measurement results are records of their own under the page and are joined in on reading, so a
// saved mark never means rewriting the page record.
Json pageJson(const FakeStore& store, const FakeRecord& page) {
    Json json = page.body;
    json["id"] = page.id;
    Json results = Json::array();
    for (const FakeRecord& result : store.list("measurement-result", page.id)) results.push_back(result.body);
    json["imageMeasurementResults"] = std::move(results);
    return json;
}

// The page records are the truth: a "pages" list in the stored body is replaced by them on every
// read.
Json fileJson(const FakeStore& store, const FakeRecord& file) {
    Json json = file.body;
    json["id"] = file.id;
    std::vector<FakeRecord> pages = store.list("page", file.id);
    // A body with a "pages" key but no page records is sent with an empty list and a total of 0. A
    // plain file, with neither, gets no page fields at all.
    if (!pages.empty() || json.contains("pages")) {
        Json list = Json::array();
        for (const FakeRecord& page : pages) list.push_back(pageJson(store, page));
        json["pages"] = std::move(list);
        json["totalPages"] = pages.size();
    }
    return json;
}

// Images go out as stored, files through fileJson, which adds their pages and marks.
Json filesJson(const FakeStore& store, const std::string& assessmentId) {
    Json images = Json::array();
    for (const FakeRecord& image : store.list("image", assessmentId)) images.push_back(image.body);
    Json files = Json::array();
    for (const FakeRecord& file : store.list("file", assessmentId)) files.push_back(fileJson(store, file));
    return Json::object({{"images", std::move(images)}, {"files", std::move(files)}});
}

// The list form and the whole form share everything but the images and files. The damage value is
// worked out on every read, over any stored one, so no write to a line item has to update the
// assessment.
Json assessmentJson(const FakeStore& store, const FakeRecord& assessment, bool whole) {
    Json json = assessment.body;
    json["id"] = assessment.id;
    // What its line items cost now, as the list shows it.
    json["damageValue"] = lineItemsTotalCost(store, assessment.id);
    if (whole) {
        Json files = filesJson(store, assessment.id);
        json["images"] = std::move(files["images"]);
        json["files"] = std::move(files["files"]);
    }
    return json;
}

// The times are ISO texts in UTC of one width, so comparing them as text compares them in time. A
// record without a time sorts last, and the stable sort leaves equal times in the store's order.
std::vector<FakeRecord> newestFirst(std::vector<FakeRecord> records) {
    std::stable_sort(records.begin(), records.end(), [](const FakeRecord& a, const FakeRecord& b) {
        return text(a.body, "createdAt") > text(b.body, "createdAt");
    });
    return records;
}

// The totals and type counts cover all to-dos, including finished ones that the filter leaves out
// of the list. A client can thus show "3 of 8 done" while asking for open ones only.
Json todosJson(const FakeStore& store, const std::string& assessmentId, bool includeCompleted) {
    Json todos = Json::array();
    std::map<std::string, std::pair<int, int>> byType;  // open, done
    int all = 0, done = 0, needsInput = 0;
    for (const FakeRecord& todo : store.list("todo", assessmentId)) {
        const bool isDone = text(todo.body, "status") == "DONE";
        ++all;
        done += isDone;
        needsInput += text(todo.body, "status") == "NEEDS_INPUT";
        // The pair holds open and done counts; a to-do that needs input counts as open.
        auto& count = byType[text(todo.body, "todoType")];
        (isDone ? count.second : count.first) += 1;
        if (isDone && !includeCompleted) continue;
        todos.push_back(todo.body);
    }
    Json typeCounts = Json::object();
    for (const auto& [type, count] : byType) {
        typeCounts[type] = Json::object({{"open", count.first}, {"done", count.second}});
    }
    return Json::object({{"todos", std::move(todos)},
                         {"allTotal", all},
                         {"completedTotal", done},
                         {"remainingTotal", all - done},
                         {"needsInputTotal", needsInput},
                         {"hasMore", false},
                         {"page", 1},
                         {"pageSize", 50},
                         {"total", all},
                         {"includeCompleted", includeCompleted},
                         {"typeCounts", std::move(typeCounts)}});
}

// One object per mark of the assessment's drawings: its first measurement.
Json measurementsJson(const FakeStore& store, const std::string& assessmentId) {
    // Goes through files, pages, results and marks in that order, so the list follows the
    // drawings. Two sources feed it: the saved marks, and records that hold no more than a number
    // of measurements to make up for a page.
    Json objects = Json::array();
    for (const FakeRecord& file : store.list("file", assessmentId)) {
        for (const FakeRecord& page : store.list("page", file.id)) {
            const auto pageNumber = static_cast<std::int64_t>(number(page.body, "pageNumber", 1));
            for (const FakeRecord& result : store.list("measurement-result", page.id)) {
                const Json* marks = result.body.findMember("annotations");
                if (!marks || !marks->is_array()) continue;
                for (const Json& mark : *marks) {
                    const Json* measured = mark.findMember("measurements");
                    // A mark with several measurements is listed by its first, and one without any
                    // with value 0 and an empty unit.
                    const Json first = measured && measured->is_array() && !measured->empty() ? measured->front()
                                                                                              : Json::object();
                    const Json* paint = mark.findMember("paint");
                    // The paint colour is an ARGB number, and a double holds 32 bits exactly. The
                    // mask below drops the alpha byte: 0xFF1E88E5 becomes "#1e88e5".
                    const auto colour = static_cast<std::uint32_t>(
                        paint && paint->is_object() ? number(*paint, "color", 0xFF1E88E5) : 0xFF1E88E5);
                    // The list gives a mark's colour as "#rrggbb".
                    char colourText[10];
                    std::snprintf(colourText, sizeof colourText, "#%06x", colour & 0xFFFFFFu);
                    // The mark's layer and links, as the measurements panel lists them.
                    const Json* metadata = mark.findMember("metadata");
                    const std::string layer = metadata && metadata->is_object() ? text(*metadata, "layer") : "";
                    const Json* links = mark.findMember("lineItemIds");
                    // The "ms-" prefix is repeated in takeoffScheduleJson, whose "measurementIds"
                    // point at these objects. Change both together.
                    Json object = Json::object({{"id", "ms-" + text(mark, "id")},
                                                {"label", text(mark, "label")},
                                                {"value", number(first, "value")},
                                                {"unit", text(first, "unit")},
                                                {"sourceFileUID", file.id},
                                                {"sourcePage", pageNumber},
                                                {"method", "manual"},
                                                {"layer", layer},
                                                {"annotationId", text(mark, "id")},
                                                {"origin", "person"},
                                                {"colour", std::string(colourText)},
                                                {"lineItemIds", links && links->is_array() ? *links : Json::array()}});
                    // A mark on no layer has no "layer" key, rather than an empty one.
                    if (layer.empty()) object.erase("layer");
                    objects.push_back(std::move(object));
                }
            }
            // Generated on request, so that seeding stays quick: three layers and
            // none, one in ten backing a line item of the assessment's tree.
            static const char* const layers[] = {"Walls", "Floors", "Ceilings", ""};
            static const char* const colours[] = {"#e53935", "#1e88e5", "#43a047", "#fb8c00"};
            for (const FakeRecord& listed : store.list("listed-measurements", page.id)) {
                const auto count = static_cast<int>(number(listed.body, "count", 0));
                for (int k = 0; k < count; ++k) {
                    // Numbers the made-up measurements on across pages. With 50 a page, the fourth
                    // on page 2 is n = 53: layer "Floors", value 1 + 7 * 0.5 = 4.5. The ids use
                    // the page id and k instead, so they stay unique when pages have different
                    // counts.
                    const int n = static_cast<int>(pageNumber - 1) * count + k;
                    Json object = Json::object({{"id", "ms-" + page.id + "-" + std::to_string(k + 1)},
                                                {"label", "Zone " + std::to_string(pageNumber) + "." + std::to_string(k + 1)},
                                                {"value", 1.0 + (n % 23) * 0.5},
                                                {"unit", "m2"},
                                                {"sourceFileUID", file.id},
                                                {"sourcePage", pageNumber},
                                                {"method", "manual"},
                                                {"layer", layers[n % 4]},
                                                {"origin", "person"},
                                                {"colour", colours[n % 4]},
                                                {"lineItemIds", Json::array()}});
                    // n = 50 gives "li-tl-5"; the ids wrap after 2,000 items. Only an estate with
                    // items of that name has something for these links to open.
                    if (n % 10 == 0) object["lineItemIds"].push_back("li-tl-" + std::to_string((n / 10) % 2000));
                    // Every fourth measurement took the empty name from the list above, and is
                    // sent without the key, like a saved mark on no layer.
                    if (n % 4 == 3) object.erase("layer");
                    objects.push_back(std::move(object));
                }
            }
        }
    }
    return Json::object({{"objects", std::move(objects)}});
}

// A drawing's take-off, derived from its saved marks: a layer per mark layer,
// a mark's take-off its layer on its page, totals per unit.
Json takeoffScheduleJson(const FakeStore& store, const FakeRecord& file, std::optional<std::int64_t> onlyPage) {
    // Layers are gathered in a vector, not a map, so the reply lists them in the order their first
    // marks appear on the drawing.
    struct Layer {
        std::string colour;
        Json marks = Json::array();
        // One sum per unit, since areas and lengths on the same layer cannot be added together.
        std::vector<std::pair<std::string, double>> totals;
    };
    std::vector<std::pair<std::string, Layer>> layers;
    Json pages = Json::array();
    std::int64_t count = 0;
    for (const FakeRecord& page : store.list("page", file.id)) {
        const auto pageNumber = static_cast<std::int64_t>(number(page.body, "pageNumber", 1));
        // With a page asked for, the layers, totals and mark count all cover that page alone.
        if (onlyPage && *onlyPage != pageNumber) continue;
        bool marked = false;
        for (const FakeRecord& result : store.list("measurement-result", page.id)) {
            const Json* marks = result.body.findMember("annotations");
            if (!marks || !marks->is_array()) continue;
            for (const Json& mark : *marks) {
                const Json* measured = mark.findMember("measurements");
                // A mark without a measurement has no quantity to schedule and is passed over,
                // although measurementsJson lists it with a value of 0.
                if (!measured || !measured->is_array() || measured->empty()) continue;
                const Json& first = measured->front();
                const Json* metadata = mark.findMember("metadata");
                std::string layerName = metadata && metadata->is_object() ? text(*metadata, "layer") : "";
                if (layerName.empty()) layerName = "Unlayered";
                auto at = std::find_if(layers.begin(), layers.end(), [&](const auto& l) { return l.first == layerName; });
                if (at == layers.end()) {
                    // The layer takes the colour of its first mark; marks added later do not
                    // change it.
                    const Json* paint = mark.findMember("paint");
                    const auto colour = static_cast<std::uint32_t>(
                        paint && paint->is_object() ? number(*paint, "color", 0xFF1E88E5) : 0xFF1E88E5);
                    char colourText[10];
                    std::snprintf(colourText, sizeof colourText, "#%06x", colour & 0xFFFFFFu);
                    layers.emplace_back(layerName, Layer{.colour = colourText});
                    // Adding an element may move the vector's storage, so the iterator is taken
                    // afresh before it is used below.
                    at = std::prev(layers.end());
                }
                const double value = number(first, "value");
                const std::string unit = text(first, "unit");
                char quantity[64];
                std::snprintf(quantity, sizeof quantity, "%.2f %s", value, unit.c_str());
                // The quantity is a text for showing, "12.50 m2" for 12.5, and the plain value and
                // unit are sent beside it for sums. "measurementIds" names the same mark in the
                // measurements list.
                Json entry = Json::object({{"id", text(mark, "id")},
                                           {"page", pageNumber},
                                           {"name", text(mark, "label")},
                                           {"quantity", std::string(quantity)},
                                           {"value", value},
                                           {"unit", unit},
                                           {"takeoff", layerName},
                                           {"measurementIds", Json::array({"ms-" + text(mark, "id")})}});
                if (const Json* links = mark.findMember("lineItemIds"); links && links->is_array())
                    entry["lineItemIds"] = *links;
                at->second.marks.push_back(std::move(entry));
                auto total = std::find_if(at->second.totals.begin(), at->second.totals.end(),
                                          [&](const auto& t) { return t.first == unit; });
                // The first mark with a unit opens its total, and later ones add to it: 12.5 and
                // 7.5 in m2 make one total of 20.
                if (total == at->second.totals.end()) at->second.totals.emplace_back(unit, value);
                else total->second += value;
                marked = true;
                ++count;
            }
        }
        // Only pages that put a mark into the schedule are named, so a page with no measured marks
        // is missing from the list.
        if (marked) pages.push_back(pageNumber);
    }
    Json out = Json::array();
    for (auto& [name, layer] : layers) {
        Json totals = Json::array();
        for (const auto& [unit, value] : layer.totals) totals.push_back(Json::object({{"unit", unit}, {"value", value}}));
        out.push_back(Json::object({{"name", name},
                                    {"colour", layer.colour},
                                    {"marks", std::move(layer.marks)},
                                    {"totals", std::move(totals)}}));
    }
    return Json::object({{"layers", std::move(out)}, {"pages", std::move(pages)}, {"marks", count}});
}

// ---- routing ----

using Handler = std::function<Reply(Service&, const FakeRecord& caller, const LoggedRequest&)>;

// Answers for the caller, inside one transaction: a refusal keeps nothing.
void route(FakeBackend& backend, const ServicePtr& service, const std::string& method, const std::string& pattern,
           Handler handler) {
    // The handler keeps its own share of the service, so the routes go on working after serveStore
    // has returned.
    backend.on(method, pattern, [service, handler](const LoggedRequest& request) {
        Reply reply;
        try {
            service->store->transaction([&] {
                // The caller is looked up inside the transaction because the lookup may add a
                // user. A handler therefore always gets a user record that the store holds.
                auto caller = callerOf(*service, request);
                if (!caller) throw Refusal{401, "not signed in"};
                reply = handler(*service, *caller, request);
            });
        } catch (const Refusal& refused) {
            // The throw has passed through the store's transaction by now, which is what drops the
            // writes made before it. Exceptions of other types are not turned into replies here.
            return refusal(refused.status, refused.message);
        }
        return reply;
    });
}

// Used both for the record and just for its refusal. Reading and changing share this one check, so
// a colleague may edit what they can see; a route that allows the owner alone, such as the
// deletion, has to test that itself.
FakeRecord readableAssessment(Service& service, const FakeRecord& caller, const std::string& id) {
    auto assessment = service.store->get("assessment", id);
    // Another user's assessment is none of the caller's business: it is not there.
    if (!assessment || !mayRead(*service.store, caller, *assessment)) throw Refusal{404, "assessment not found"};
    return *assessment;
}

using AssessmentHandler =
    std::function<Reply(Service&, const FakeRecord& caller, const FakeRecord& assessment, const LoggedRequest&)>;

void onAssessment(FakeBackend& backend, const ServicePtr& service, const std::string& method,
                  const std::string& suffix, AssessmentHandler handler) {
    route(backend, service, method, "/go-api/assessments/:id" + suffix,
          [handler](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              return handler(s, caller, readableAssessment(s, caller, request.params.at("id")), request);
          });
}

// The record of kind named by ":id", when the caller may read the assessment it belongs to.
FakeRecord readableRecord(Service& service, const FakeRecord& caller, const std::string& kind, const std::string& id,
                          const std::string& what) {
    // Reading by id alone says nothing about whose record it is, so each route that takes a bare
    // id goes through here before it shows or changes anything.
    auto record = service.store->get(kind, id);
    if (!record) throw Refusal{404, what + " not found"};
    // Walk up to the assessment: a page belongs to a file, a mark result to a page or an image.
    std::string assessmentId = record->parent;
    // Pages and measurement results sit below another record. For the other kinds the parent is
    // the assessment itself, and the loop does not run.
    std::string parentKind = kind == "page" ? "file" : kind == "measurement-result" ? "page" : "";
    // A result on a drawing takes two hops, page and then file. One on a photo finds no page,
    // falls back to the image, and stops there, since an image's parent is the assessment. A
    // missing link on the way reads as a missing record.
    for (int hop = 0; hop < 3 && !parentKind.empty(); ++hop) {
        auto parent = service.store->get(parentKind, assessmentId);
        if (!parent && parentKind == "page") parent = service.store->get("image", assessmentId);
        if (!parent) throw Refusal{404, what + " not found"};
        assessmentId = parent->parent;
        parentKind = parent->kind == "page" ? "file" : "";
    }
    try {
        readableAssessment(service, caller, assessmentId);
    } catch (const Refusal&) {
        // Worded for the record that was asked for, so the reply is the same whether the record is
        // missing or belongs to somebody else.
        throw Refusal{404, what + " not found"};
    }
    return *record;
}

// Applies a map of changes to a body; "remove" lists keys to drop.
void merge(Json& body, const Json& changes, std::initializer_list<std::string_view> ignored = {}) {
    // Each sent value replaces the old one whole: a nested object is not combined with the one it
    // replaces, and a null is stored as null. Keys in ignored are passed over, which is how routes
    // keep ids and creation times from being changed by a client.
    for (const auto& [key, value] : changes.items()) {
        if (std::find(ignored.begin(), ignored.end(), key) != ignored.end()) continue;
        body[key] = value;
    }
}

// Every prefix has its own counter in the store, so ids read "li-1", "li-2", "img-1" in the order
// of creation.
std::string newId(Service& service, const std::string& prefix) {
    return prefix + "-" + std::to_string(service.store->nextNumber(prefix));
}

// After every seeded record and every one made before.
double nextPosition(Service& service) { return 1e6 + static_cast<double>(service.store->nextNumber("position")); }

// The assessment a new line item belongs to: named, or that of the photo or
// the parent line item it goes under.
std::string lineItemAssessment(Service& service, const FakeRecord& caller, const Json& fields) {
    // The first reference that is present decides: the assessment, then the photo, then the parent
    // item. With a photo or a parent the assessment is that record's own parent, so the client
    // need not send it.
    std::string assessmentId = referenceId(fields, "assessment");
    if (assessmentId.empty()) {
        if (const std::string image = referenceId(fields, "assessmentImage"); !image.empty()) {
            assessmentId = readableRecord(service, caller, "image", image, "image").parent;
        } else if (const std::string parent = referenceId(fields, "parentLineItem"); !parent.empty()) {
            assessmentId = readableRecord(service, caller, "line-item", parent, "line item").parent;
        }
    }
    // Runs for all three ways, and refuses fields that name no assessment the caller may read.
    readableAssessment(service, caller, assessmentId);
    return assessmentId;
}

// A line item's body from what the client sent.
FakeRecord newLineItem(Service& service, const Json& fields, const std::string& assessmentId) {
    // Only builds the record; the caller stores it. The parent is what places the item in its
    // assessment, and the reference in the body is for the client.
    FakeRecord item{.kind = "line-item", .id = newId(service, "li"), .parent = assessmentId};
    item.body = fields;
    item.body.erase("id");
    item.body.erase("uid");
    item.body["id"] = item.id;
    // Whichever way the client named the assessment, or if it named only a photo or a parent, the
    // stored body has the one form {"id": ...}.
    item.body["assessment"] = Json::object({{"id", assessmentId}});
    if (!item.body.contains("status")) item.body["status"] = "SUCCEEDED";
    if (!item.body.contains("isChecked")) item.body["isChecked"] = true;
    if (!item.body.contains("lineItemType")) {
        // Only LABOUR has a type of its own here; materials, plant, subcontracts and items without
        // a cost type all become MATERIAL.
        item.body["lineItemType"] = text(fields, "costType") == "LABOUR" ? "LABOUR" : "MATERIAL";
    }
    item.body["updatedAt"] = isoNow();
    item.body["createdAt"] = isoNow();
    // The order key the client chose becomes the position in lists; without one the item goes to
    // the end. The next position is drawn in either case, so the numbers may skip, which does no
    // harm as only their order counts.
    item.position = number(fields, "orderKey", nextPosition(service));
    return item;
}

// Applies one batch-edit entry ({"uid", fields...}) to a line item.
void editLineItem(FakeRecord& item, const Json& entry) {
    // Works on the caller's copy and may throw halfway through the entry. That leaves the stored
    // item untouched, as long as the caller stores the copy only after this has returned.
    for (const auto& [key, value] : entry.items()) {
        if (key == "uid" || key == "id") continue;
        if (key == "approved") {
            // Approval is sent as a yes or no but kept as a list of approvals, so it is translated
            // here and never stored under its own name.
            if (!value.is_boolean()) throw Refusal{400, "bad batch edit: \"approved\" is not a boolean"};
            if (value.get<bool>()) {
                // The id is derived from the item's, so approving twice leaves one approval with a
                // newer time, not two.
                item.body["approvedBy"] =
                    Json::array({Json::object({{"id", "approval-" + item.id}, {"createdAt", isoNow()}})});
            } else {
                item.body.erase("approvedBy");
            }
            continue;
        }
        if (key == "parentLineItem") {
            // The parent may come as an id or as an object with one. Null, an empty id or any
            // other type takes the item out of its group and back to the top level. The id is not
            // looked up here: an unknown one makes the item a root in lineItemTree.
            const std::string parent = value.is_string() ? value.get<std::string>()
                                       : value.is_object() ? text(value, "id")
                                                           : std::string();
            if (parent.empty()) item.body.erase("parentLineItem");
            else item.body["parentLineItem"] = Json::object({{"id", parent}});
            continue;
        }
        // Null passes, so a figure can be cleared. It is then stored as null, and leafCost reads
        // it as 0.
        if ((key == "quantity" || key == "unitPrice" || key == "orderKey") && !value.is_number() && !value.is_null()) {
            throw Refusal{400, "bad batch edit: \"" + std::string(key) + "\" is not a number"};
        }
        // The position orders the lists and the body is what the client reads back, so the key is
        // kept in both. A null key leaves the item where it was.
        if (key == "orderKey" && value.is_number()) item.position = value.get<double>();
        item.body[key] = value;
    }
    item.body["updatedAt"] = isoNow();
}

// The ids of an item and everything under it.
void subtreeIds(const FakeStore& store, const FakeRecord& item, std::vector<std::string>& out) {
    // Walks the tree with a list of ids still to visit instead of recursion. The item itself comes
    // out first.
    const LineItemTree tree = lineItemTree(store, item.parent);
    std::vector<std::string> pending{item.id};
    // The second condition ends the walk when items are each other's parents, where the list of
    // pending ids would never run empty.
    while (!pending.empty() && out.size() < tree.items.size() + 1) {
        const std::string id = pending.back();
        pending.pop_back();
        out.push_back(id);
        if (auto found = tree.childrenOf.find(id); found != tree.childrenOf.end()) {
            for (std::size_t child : found->second) pending.push_back(tree.items[child].id);
        }
    }
}

// A stored mark without a server id gets one; every mark keeps the rest of what was sent.
// Marks as the service keeps them: a server id ("0x…") for each new one, and
// a measurement with its own id for each figure sent.
Json numberedMarks(Service& service, const Json& marks) {
    // Anything but a list gives an empty one, and entries that are no objects are left out, so
    // that later code can look up keys in every stored mark.
    Json out = Json::array();
    if (!marks.is_array()) return out;
    for (Json mark : marks) {
        if (!mark.is_object()) continue;
        const std::string id = text(mark, "id");
        // An id that starts with "ann-" or "0x" is taken as one the store already holds. Others,
        // such as a client's temporary "tmp-4", are replaced with a new one like "0xann-7", which
        // is how a sent mark counts as new in the update route.
        if (id.empty() || (id.rfind("ann-", 0) != 0 && id.rfind("0x", 0) != 0)) mark["id"] = "0x" + newId(service, "ann");
        // Figures are turned into measurements only when the mark brings none, so a mark sent back
        // with its measurements keeps their ids.
        if (const Json* figures = mark.findMember("figures"); figures && figures->is_array() && !mark.contains("measurements")) {
            Json measurements = Json::array();
            for (const Json& figure : *figures) {
                if (!figure.is_object()) continue;
                measurements.push_back(Json::object({{"id", "0x" + newId(service, "msr")},
                                                     {"label", text(figure, "label")},
                                                     {"value", figure.value("value", 0.0)},
                                                     {"unit", text(figure, "unit")}}));
            }
            mark["measurements"] = std::move(measurements);
        }
        out.push_back(std::move(mark));
    }
    return out;
}

// Does nothing without a listener. With marks in the reply the line ends in a count, for example
// "(3 marks held)"; a deletion passes an empty object and logs the method and path alone.
void reportMarkSave(const Service& service, const LoggedRequest& request, const Json& reply) {
    if (!service.options.reportMarkSave) return;
    std::string line = request.method + " " + request.path;
    if (const Json* marks = reply.findMember("annotations"); marks && marks->is_array())
        line += " (" + std::to_string(marks->size()) + " marks held)";
    service.options.reportMarkSave(line);
}

// The first save on the damage job's roof photo in a run reads the drawing
// differently, so the warning can be seen; the shape stays as drawn.
Json withRoofDisagreement(Service& service, const FakeRecord& result, Json reply) {
    // The counter is asked only for the roof photo, because && stops before it for other results,
    // so saves elsewhere do not use up the first turn. The warning goes into a copy of the reply
    // and is not stored with the marks.
    if (result.parent == "ph-dm-roof" && service.store->nextNumber("roof-disagreement") == 1) {
        reply["drawingDisagreements"] = Json::array({Json::object(
            {{"message", "The photo reads this slope as about 4.2 m wide. Your shape is saved."}, {"kept", false}})});
    }
    return reply;
}

// Marks are no records of their own, so finding one by id means looking through every stored
// result, whoever owns it. Callers therefore check access to the result they get before they use
// it.
std::optional<FakeRecord> resultHolding(const FakeStore& store, const std::string& annotationId) {
    for (FakeRecord& result : store.list("measurement-result")) {
        const Json* marks = result.body.findMember("annotations");
        if (!marks || !marks->is_array()) continue;
        for (const Json& mark : *marks) {
            if (text(mark, "id") == annotationId) return std::move(result);
        }
    }
    return std::nullopt;
}

// Any signed-in caller may look a user up by e-mail, but both writing routes work on the caller's
// own record only.
void addUserRoutes(FakeBackend& backend, const ServicePtr& service) {
    route(backend, service, "GET", "/go-api/users/by-email", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const std::string email = r.queryValue("email").value_or("");
        if (email == text(caller.body, "email")) return Reply::json(200, caller.body);
        auto user = userByEmail(*s.store, email);
        return user ? Reply::json(200, user->body) : notFound("user");
    });
    // A profile change: the fields sent, and "remove" naming fields to clear. Only one's own.
    route(backend, service, "PATCH", "/go-api/users/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        if (r.params.at("id") != caller.id) throw Refusal{403, "a profile can only be changed by its user"};
        const Json changes = parsedBody(r);
        FakeRecord user = caller;
        // The address is how callerOf finds a user again, and the id is what their records name as
        // owner; changing either would part the user from their records. "remove" is an
        // instruction and must not end up as a profile field.
        merge(user.body, changes, {"remove", "id", "email"});
        // Runs after the merge, so a field that is both sent and named for removal ends up
        // removed.
        if (const Json* removed = changes.findMember("remove"); removed && removed->is_array()) {
            for (const Json& key : *removed) {
                if (key.is_string() && key != "id" && key != "email") user.body.erase(key.get<std::string>());
            }
        }
        user.body["updatedAt"] = isoNow();
        s.store->put(user);
        return Reply::json(200, user.body);
    });
    // Creates nothing itself: callerOf has found or added the caller's record already, and this
    // fills in the profile fields sent with it.
    route(backend, service, "POST", "/go-api/users", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        FakeRecord user = caller;
        merge(user.body, parsedBody(r), {"id", "email"});
        s.store->put(user);
        return Reply::json(200, user.body);
    });
    route(backend, service, "GET", "/go-api/tickets", [](Service& s, const FakeRecord& caller, const LoggedRequest&) {
        Json list = Json::array();
        // The last argument limits the list to records the caller owns, whichever assessment they
        // hang on.
        for (const FakeRecord& ticket : s.store->list("ticket", {}, caller.id)) list.push_back(ticket.body);
        return Reply::json(200, Json::object({{"tickets", std::move(list)}}));
    });
}

void addAssessmentRoutes(FakeBackend& backend, const ServicePtr& service) {
    // The caller's own, newest first, a page at a time.
    route(backend, service, "POST", "/go-api/assessments", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        // Comes before the body is read, so a held or failed list is given whatever the request
        // asks for. A hook that returns nothing leaves the list to the store.
        if (s.options.ownListReply) {
            if (auto held = s.options.ownListReply(text(caller.body, "email"))) return *held;
        }
        const Json body = parsedBody(r);
        // Negative figures are raised to 0 while still doubles, because converting a negative
        // double to an unsigned type is undefined. An offset of 200 with the default page of 200
        // gives the 201st to 400th newest.
        const auto offset = static_cast<std::size_t>(std::max(0.0, number(body, "offset", 0)));
        const auto first = static_cast<std::size_t>(std::max(0.0, number(body, "first", 200)));
        Json page = Json::array();
        const auto own = newestFirst(s.store->list("assessment", {}, caller.id));
        for (std::size_t i = offset; i < own.size() && i < offset + first; ++i) {
            page.push_back(assessmentJson(*s.store, own[i], false));
        }
        return Reply::json(200, page);
    });
    // Those of the caller's colleagues.
    route(backend, service, "POST", "/go-api/assessments/team", [](Service& s, const FakeRecord& caller, const LoggedRequest&) {
        Json list = Json::array();
        if (caller.parent.empty()) return Reply::json(200, list);
        // Looks at every assessment in the store and keeps those that mayRead allows and the
        // caller does not own, so the own list and the team list share no entry.
        for (const FakeRecord& assessment : newestFirst(s.store->list("assessment"))) {
            if (assessment.owner != caller.id && mayRead(*s.store, caller, assessment)) {
                list.push_back(assessmentJson(*s.store, assessment, false));
            }
        }
        return Reply::json(200, list);
    });
    // The client's fields are kept as sent, and the id, the times and the role are then set over
    // them. Status and category get a default only when absent.
    route(backend, service, "POST", "/go-api/assessments/create", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json fields = parsedBody(r);
        FakeRecord assessment{.kind = "assessment", .id = newId(s, "asm-new"), .owner = caller.id};
        assessment.position = nextPosition(s);
        assessment.body = fields;
        assessment.body["id"] = assessment.id;
        if (!assessment.body.contains("status")) assessment.body["status"] = "NOT_STARTED";
        if (!assessment.body.contains("category")) assessment.body["category"] = "DAMAGEASSESSMENT";
        assessment.body["updatedAt"] = isoNow();
        assessment.body["createdAt"] = isoNow();
        // The role embeds a copy of the creator's profile as it is now; later profile changes do
        // not reach it.
        assessment.body["userRoles"] = Json::array({Json::object(
            {{"id", "ur-" + assessment.id}, {"role", "OWNER"}, {"status", "ACTIVE"}, {"user", caller.body}})});
        s.store->put(assessment);
        // The reply is the creator's role with the assessment inside it, not the assessment
        // itself.
        return Reply::json(200, Json::object({{"id", "role-" + assessment.id},
                                              {"role", "OWNER"},
                                              {"assessment", assessmentJson(*s.store, assessment, true)}}));
    });
    // These paths are registered with a fixed reply, without route(), so they need no signed-in
    // caller and no record in the store.
    for (const std::string& id : service->options.missingAssessmentIds) {
        backend.on("GET", "/go-api/assessments/" + id, Reply::empty(200));
    }
    for (const std::string& id : service->options.failingAssessmentIds) {
        backend.on("GET", "/go-api/assessments/" + id,
                   Reply::json(500, Json::object({{"error", "assessment store unavailable"}})));
    }
    onAssessment(backend, service, "GET", "", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
        return Reply::json(200, assessmentJson(*s.store, a, true));
    });
    onAssessment(backend, service, "PATCH", "", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
        FakeRecord updated = a;
        // The creation time is protected because it orders the lists and decides which month the
        // dashboard counts the assessment in.
        merge(updated.body, parsedBody(r), {"id", "userRoles", "createdAt"});
        updated.body["updatedAt"] = isoNow();
        s.store->put(updated);
        // Answers in the list form, without images and files, unlike the read of the same path.
        return Reply::json(200, assessmentJson(*s.store, updated, false));
    });
    onAssessment(backend, service, "DELETE", "", [](Service& s, const FakeRecord& caller, const FakeRecord& a, const LoggedRequest&) {
        // The access check before this lets colleagues through as well, so ownership is tested
        // separately. The refusal is a 403 and not a 404, as the caller can already see the
        // assessment.
        if (a.owner != caller.id) throw Refusal{403, "only its owner can delete an assessment"};
        s.store->remove("assessment", a.id);
        return Reply::json(200, Json::object({{"id", a.id}}));
    });
    onAssessment(backend, service, "GET", "/line-items-tree", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
        return Reply::json(200, lineItemsTreeJson(*s.store, a.id));
    });
    onAssessment(backend, service, "GET", "/line-items-fingerprint", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
        // Taken from the same function as the full list, so the two cannot disagree. Only the
        // count and the total cost are compared: a changed price shows, a changed name does not.
        const Json tree = lineItemsTreeJson(*s.store, a.id);
        return Reply::json(200, Json::object({{"count", tree["totalCount"]}, {"totalCost", tree["totalCost"]}}));
    });
    onAssessment(backend, service, "GET", "/files", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
        return Reply::json(200, filesJson(*s.store, a.id));
    });
    onAssessment(backend, service, "GET", "/objects/measurements", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
        return Reply::json(200, measurementsJson(*s.store, a.id));
    });
    onAssessment(backend, service, "GET", "/files/:file/takeoff", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
        const auto file = s.store->get("file", r.params.at("file"));
        // The file is fetched by its id alone, so it has to be matched against the assessment in
        // the path, the only one whose access has been checked.
        if (!file || file->parent != a.id) throw Refusal{404, "file not found"};
        std::optional<std::int64_t> page;
        if (const auto asked = r.queryValue("page")) {
            try {
                // stoll throws both for text that does not start with a number and for one too
                // large, and either becomes a 400. Without the parameter the take-off covers all
                // pages.
                page = std::stoll(*asked);
            } catch (const std::exception&) {
                throw Refusal{400, "page must be a number"};
            }
        }
        return Reply::json(200, takeoffScheduleJson(*s.store, *file, page));
    });
}

void addLineItemRoutes(FakeBackend& backend, const ServicePtr& service) {
    route(backend, service, "GET", "/go-api/line-items/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        return Reply::json(200, lineItemReply(*s.store, readableRecord(s, caller, "line-item", r.params.at("id"), "line item")));
    });
    route(backend, service, "POST", "/go-api/line-items", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json fields = parsedBody(r);
        FakeRecord item = newLineItem(s, fields, lineItemAssessment(s, caller, fields));
        // Has to come before the reply, since lineItemReply finds the item and its cost in the
        // store.
        s.store->put(item);
        return Reply::json(200, lineItemReply(*s.store, item));
    });
    route(backend, service, "POST", "/go-api/line-items/batch-create", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json body = parsedBody(r);
        const Json* items = body.findMember("items");
        if (!items || !items->is_array()) throw Refusal{400, "\"items\" is not a list"};
        std::vector<FakeRecord> created;
        for (const Json& fields : *items) {
            // Each item is checked and stored in turn. If a later one is refused, the transaction
            // drops the earlier ones, so a batch is created whole or not at all.
            created.push_back(newLineItem(s, fields, lineItemAssessment(s, caller, fields)));
            s.store->put(created.back());
        }
        Json out = Json::array();
        // The replies are made once all items are stored, so a group shows the cost of children
        // from the same batch.
        for (const FakeRecord& item : created) out.push_back(lineItemReply(*s.store, item));
        return Reply::json(200, Json::object({{"items", std::move(out)}}));
    });
    // Read the whole batch before applying any of it: a refused batch changes nothing.
    route(backend, service, "PUT", "/go-api/line-items/batch-edit", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        Json body;
        try {
            // Caught and thrown again with the prefix that the route's other errors carry, so a
            // bad body reads like any other bad batch.
            body = parsedBody(r);
        } catch (const Refusal& refused) {
            throw Refusal{400, "bad batch edit: " + refused.message};
        }
        const Json* entries = body.findMember("items");
        if (!entries || !entries->is_array()) throw Refusal{400, "bad batch edit: \"items\" is not a list"};
        std::vector<FakeRecord> edited;
        for (const Json& entry : *entries) {
            const std::string uid = text(entry, "uid");
            if (uid.empty()) throw Refusal{400, "bad batch edit: an item without \"uid\""};
            FakeRecord item = readableRecord(s, caller, "line-item", uid, "line item " + uid);
            // Changes the copy only. Nothing is stored until the loop has got through every entry.
            editLineItem(item, entry);
            edited.push_back(std::move(item));
        }
        for (const FakeRecord& item : edited) s.store->put(item);
        Json out = Json::array();
        // Replies come after the last write, because one edit can change another item's cost, for
        // example when an item moves from one group to the next.
        for (const FakeRecord& item : edited) out.push_back(lineItemReply(*s.store, *s.store->get("line-item", item.id)));
        return Reply::json(200, Json::object({{"items", std::move(out)}}));
    });
    // The last change of a line item: undo its link, or mark it seen. Either way the notice goes.
    for (const std::string action : {"undo", "seen"}) {
        onAssessment(backend, service, "POST", "/line-items/:item/last-change/" + action,
                     [action](Service& s, const FakeRecord& caller, const FakeRecord&, const LoggedRequest& r) {
                         FakeRecord item = readableRecord(s, caller, "line-item", r.params.at("item"), "line item");
                         // Undo takes the link off the notice and also marks it as seen; "seen"
                         // leaves the link. An item with no last change is sent back with nothing
                         // but a new update time.
                         if (Json* change = item.body.findMember("lastChange"); change && change->is_object()) {
                             (*change)["seen"] = true;
                             if (action == "undo") change->erase("link");
                         }
                         item.body["updatedAt"] = isoNow();
                         s.store->put(item);
                         return Reply::json(200, lineItemReply(*s.store, item));
                     });
    }
    // A group summed up: its children's shares, the sheets its marks are on and its children's assumptions.
    onAssessment(backend, service, "GET", "/line-items/:item/summary",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
                     // The tree is needed because shares depend on the children's computed costs,
                     // which are not stored.
                     const LineItemTree tree = lineItemTree(*s.store, a.id);
                     for (std::size_t i = 0; i < tree.items.size(); ++i) {
                         if (tree.items[i].id != r.params.at("item")) continue;
                         const Json group = lineItemJson(tree, i);
                         const double total = number(group, "cost");
                         Json children = Json::array();
                         Json assumptions = Json::array();
                         // The map finds a sheet by its file and page, but sorts by them; this
                         // list remembers the order in which the sheets first turned up, and the
                         // reply follows it.
                         std::vector<std::pair<std::string, std::int64_t>> sheetOrder;
                         std::map<std::pair<std::string, std::int64_t>, Json> sheets;
                         for (const Json& child : group["childLineItems"]) {
                             // A child costing 30 in a group of 120 has a share of 0.25. A group
                             // with no cost gives each child 0 instead of dividing by zero.
                             const double cost = number(child, "cost");
                             children.push_back(Json::object({{"id", text(child, "id")},
                                                              {"name", text(child, "name")},
                                                              {"quantity", number(child, "quantity")},
                                                              {"unit", text(child, "unit")},
                                                              {"total", cost},
                                                              {"share", total > 0 ? cost / total : 0.0}}));
                             if (const Json* facts = child.findMember("facts"); facts && facts->contains("assumptions")) {
                                 for (const Json& line : (*facts)["assumptions"]) {
                                     // One entry per assumption and child: the same text on two
                                     // children is listed twice, each time with its own line item.
                                     assumptions.push_back(Json::object(
                                         {{"text", line}, {"lineItemIds", Json::array({text(child, "id")})}}));
                                 }
                             }
                             const Json* measurements = child.findMember("measurements");
                             if (!measurements || !measurements->is_array()) continue;
                             for (const Json& measurement : *measurements) {
                                 const Json* anchors = measurement.findMember("sourceAnchors");
                                 if (!anchors || !anchors->is_array()) continue;
                                 for (const Json& anchor : *anchors) {
                                     const auto key = std::make_pair(text(anchor, "fileId"),
                                                                     static_cast<std::int64_t>(number(anchor, "pageNumber")));
                                     // emplace adds a sheet only the first time its key is seen,
                                     // and gives back the held one after that. The count starts at
                                     // 0 and rises by one per anchor, so three anchors on one page
                                     // make one sheet with a count of 3.
                                     auto [it, added] = sheets.emplace(
                                         key, Json::object({{"fileId", key.first},
                                                            {"page", key.second},
                                                            {"label", text(anchor, "fileName") + " p." + std::to_string(key.second)},
                                                            {"markCount", 0}}));
                                     if (added) sheetOrder.push_back(key);
                                     it->second["markCount"] = static_cast<std::int64_t>(number(it->second, "markCount")) + 1;
                                 }
                             }
                         }
                         Json sheetList = Json::array();
                         for (const auto& key : sheetOrder) sheetList.push_back(sheets.at(key));
                         return Reply::json(200, Json::object({{"children", std::move(children)},
                                                               {"evidence", Json::object({{"sheets", std::move(sheetList)}})},
                                                               {"assumptions", std::move(assumptions)}}));
                     }
                     return notFound("line item");
                 });
    route(backend, service, "DELETE", "/go-api/line-items/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const FakeRecord item = readableRecord(s, caller, "line-item", r.params.at("id"), "line item");
        // A group goes with everything in it. Removing the group alone would leave its children
        // with an unknown parent, and lineItemTree would then show them as top-level items.
        std::vector<std::string> ids;
        subtreeIds(*s.store, item, ids);
        for (const std::string& id : ids) s.store->remove("line-item", id);
        return Reply::json(200, Json::object({{"id", item.id}}));
    });
}

void addPhotoAndFileRoutes(FakeBackend& backend, const ServicePtr& service) {
    // Stored objects: what the client uploaded, by the hash of its bytes.
    route(backend, service, "GET", "/go-api/s3-objects/by-hash/:hash", [](Service& s, const FakeRecord&, const LoggedRequest& r) {
        // Searches the objects of all users, so the same bytes are found whoever uploaded them.
        // The hash is the one the client sent with the object; none is worked out here.
        for (const FakeRecord& object : s.store->list("s3-object")) {
            if (text(object.body, "fileHash") == r.params.at("hash")) return Reply::json(200, object.body);
        }
        return notFound("object");
    });
    route(backend, service, "POST", "/go-api/s3-objects", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json fields = parsedBody(r);
        // The key is what leads from the record to the stored bytes, so a record without one would
        // be of no use.
        if (text(fields, "key").empty()) throw Refusal{400, "an object needs a key"};
        FakeRecord object{.kind = "s3-object", .id = newId(s, "obj"), .owner = caller.id};
        object.position = nextPosition(s);
        object.body = fields;
        object.body["id"] = object.id;
        object.body["createdAt"] = isoNow();
        s.store->put(object);
        return Reply::json(200, object.body);
    });
    route(backend, service, "POST", "/go-api/assessment-images", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json fields = parsedBody(r);
        const std::string assessmentId = referenceId(fields, "assessment");
        // Called for its refusal: a photo can be added only to an assessment the caller may read.
        readableAssessment(s, caller, assessmentId);
        FakeRecord image{.kind = "image", .id = newId(s, "img"), .owner = caller.id, .parent = assessmentId};
        image.position = nextPosition(s);
        image.body = fields;
        // The record's parent says where the photo belongs, so the reference is not kept in the
        // body as well.
        image.body.erase("assessment");
        image.body["id"] = image.id;
        const std::string objectId = referenceId(fields, "image");
        // The body gets a copy of the stored object's record in place of the reference, so reading
        // a photo needs no second lookup. When the store has no such object, what the client sent
        // stays as it is.
        if (auto object = s.store->get("s3-object", objectId)) image.body["image"] = object->body;
        image.body["updatedAt"] = isoNow();
        image.body["createdAt"] = isoNow();
        s.store->put(image);
        return Reply::json(200, image.body);
    });
    route(backend, service, "GET", "/go-api/assessment-images/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        return Reply::json(200, readableRecord(s, caller, "image", r.params.at("id"), "image").body);
    });
    route(backend, service, "PATCH", "/go-api/assessment-images/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        FakeRecord image = readableRecord(s, caller, "image", r.params.at("id"), "image");
        // The picture and the assessment are fixed once the photo exists; only its details can be
        // changed.
        merge(image.body, parsedBody(r), {"id", "image", "assessment"});
        image.body["updatedAt"] = isoNow();
        s.store->put(image);
        return Reply::json(200, image.body);
    });
    route(backend, service, "DELETE", "/go-api/assessment-images/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const FakeRecord image = readableRecord(s, caller, "image", r.params.at("id"), "image");
        // A record of its own kind under the photo's id marks a deletion that is meant to fail. It
        // is looked up before anything is removed, so the photo is still there after the 500.
        if (s.store->get("image-delete-failure", image.id)) {
            return Reply::json(500, Json::object({{"message", "The photo could not be deleted"}}));
        }
        s.store->remove("image", image.id);
        return Reply::json(200, Json::object({{"id", image.id}}));
    });
    // The analysis finds nothing to add: the photo reads as analysed.
    for (const char* action : {"analyze", "analyze-measurement"}) {
        route(backend, service, "POST", std::string("/go-api/assessment-images/:id/") + action,
              [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
                  FakeRecord image = readableRecord(s, caller, "image", r.params.at("id"), "image");
                  for (const char* key : {"status", "metadataAnalysisStatus", "measurementAnalysisStatus"}) {
                      // All three stages are set at once, as there is no later step here that
                      // would finish them.
                      image.body[key] = "SUCCEEDED";
                  }
                  s.store->put(image);
                  return Reply::json(200, Json::object({{"id", image.id}, {"status", "SUCCEEDED"}}));
              });
    }
    route(backend, service, "GET", "/go-api/assessment-images/:id/image-measurement-results",
          [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
              const FakeRecord image = readableRecord(s, caller, "image", r.params.at("id"), "image");
              Json list = Json::array();
              for (const FakeRecord& result : s.store->list("measurement-result", image.id)) list.push_back(result.body);
              // The reply is the bare list, not an object around it.
              return Reply::json(200, list);
          });
    route(backend, service, "GET", "/go-api/assessment-files/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        return Reply::json(200, fileJson(*s.store, readableRecord(s, caller, "file", r.params.at("id"), "file")));
    });
    route(backend, service, "GET", "/go-api/assessment-pages/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const FakeRecord page = readableRecord(s, caller, "page", r.params.at("id"), "page");
        // Starts from the same page form that the files carry, then adds what this endpoint alone
        // sends: the kind, and the id and name of the page's file.
        Json json = pageJson(*s.store, page);
        json["kind"] = "PDF_PAGE";
        if (auto file = s.store->get("file", page.parent)) {
            json["assessmentFile"] = Json::object({{"id", file->id}, {"name", text(file->body, "name")}});
        }
        return Reply::json(200, json);
    });
    onAssessment(backend, service, "POST", "/files", [](Service& s, const FakeRecord& caller, const FakeRecord& a, const LoggedRequest& r) {
        FakeRecord file{.kind = "file", .id = newId(s, "fl"), .owner = caller.id, .parent = a.id};
        file.position = nextPosition(s);
        file.body = parsedBody(r);
        file.body["id"] = file.id;
        file.body["assessmentId"] = a.id;
        // Copied at the time of upload; renaming the assessment later does not change it.
        file.body["assessmentName"] = text(a.body, "name");
        // As with photos, the reference is swapped for the stored object's record when there is
        // one.
        if (auto object = s.store->get("s3-object", referenceId(file.body, "file"))) file.body["file"] = object->body;
        file.body["updatedAt"] = isoNow();
        file.body["createdAt"] = isoNow();
        s.store->put(file);
        return Reply::json(200, fileJson(*s.store, file));
    });
}

void addMarkRoutes(FakeBackend& backend, const ServicePtr& service) {
    // A drawing page's record, when the client makes one for its marks.
    route(backend, service, "POST", "/go-api/pdf-pages", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json fields = parsedBody(r);
        // The page hangs on the file, and through it on the assessment, so access to the file is
        // what allows the page to be made.
        const FakeRecord file = readableRecord(s, caller, "file", referenceId(fields, "assessmentFile"), "file");
        FakeRecord page{.kind = "page", .id = newId(s, "pg"), .owner = caller.id, .parent = file.id};
        page.body = fields;
        page.body["id"] = page.id;
        // Placed by its page number and not by its creation, so pages added out of order are still
        // listed as in the drawing.
        page.position = number(fields, "pageNumber", 1);
        s.store->put(page);
        return Reply::json(200, pageJson(*s.store, page));
    });
    route(backend, service, "GET", "/go-api/pdf-pages/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        return Reply::json(200, pageJson(*s.store, readableRecord(s, caller, "page", r.params.at("id"), "page")));
    });
    route(backend, service, "POST", "/go-api/image-measurement-results", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json fields = parsedBody(r);
        // Marks belong to a drawing page or to a photo; a page wins when both are named. The calls
        // below serve only to refuse a parent that is missing or not the caller's, and whichever
        // it is becomes the result's parent.
        std::string parent = referenceId(fields, "pdfPage");
        if (!parent.empty()) readableRecord(s, caller, "page", parent, "page");
        else {
            parent = referenceId(fields, "assessmentImage");
            readableRecord(s, caller, "image", parent, "image");
        }
        FakeRecord result{.kind = "measurement-result", .id = newId(s, "imr"), .owner = caller.id, .parent = parent};
        result.position = nextPosition(s);
        result.body = fields;
        result.body["id"] = result.id;
        // Marks get their ids before the record is stored, and the reply carries them, so the
        // client can name the marks in later updates.
        result.body["annotations"] = numberedMarks(s, fields.value("annotations", Json::array()));
        result.body["status"] = "SUCCEEDED";
        s.store->put(result);
        reportMarkSave(s, r, result.body);
        return Reply::json(200, withRoofDisagreement(s, result, result.body));
    });
    route(backend, service, "PATCH", "/go-api/image-measurement-results/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        FakeRecord result = readableRecord(s, caller, "measurement-result", r.params.at("id"), "measurement result");
        const Json fields = parsedBody(r);
        // The marks are held back from the plain merge, which would replace the whole list with
        // the few that were sent.
        merge(result.body, fields, {"id", "annotations"});
        if (const Json* marks = fields.findMember("annotations")) {
            // The marks sent are upserted: one with a held id replaces it, one without is new; the rest stay.
            Json kept = result.body.value("annotations", Json::array());
            if (!kept.is_array()) kept = Json::array();
            // Held marks a and b, with b and a new one sent, become a, the new b, and the new mark
            // at the end. Order is kept, and a mark that was not sent is never removed by this
            // route. Only the sent marks are numbered; the held ones have their ids already.
            for (Json& mark : numberedMarks(s, *marks)) {
                bool replaced = false;
                for (Json& old : kept) {
                    if (text(old, "id") == text(mark, "id")) {
                        old = mark;
                        replaced = true;
                    }
                }
                if (!replaced) kept.push_back(std::move(mark));
            }
            result.body["annotations"] = std::move(kept);
        }
        s.store->put(result);
        reportMarkSave(s, r, result.body);
        return Reply::json(200, withRoofDisagreement(s, result, result.body));
    });
    route(backend, service, "PATCH", "/go-api/annotations/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        auto result = resultHolding(*s.store, r.params.at("id"));
        if (!result) throw Refusal{404, "annotation not found"};
        // resultHolding does not look at who is asking, so this check has to follow it. Both
        // failures use the same words.
        readableRecord(s, caller, "measurement-result", result->id, "annotation");
        const Json fields = parsedBody(r);
        for (Json& mark : result->body["annotations"]) {
            // The fields sent replace the mark's own whole; a new list of measurements, for
            // instance, takes the place of the old one.
            if (text(mark, "id") == r.params.at("id")) merge(mark, fields, {"id"});
        }
        s.store->put(*result);
        return Reply::json(200, Json::object({{"id", r.params.at("id")}}));
    });
    route(backend, service, "DELETE", "/go-api/annotations/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        auto result = resultHolding(*s.store, r.params.at("id"));
        if (!result) throw Refusal{404, "annotation not found"};
        readableRecord(s, caller, "measurement-result", result->id, "annotation");
        // The list is built again without the mark. The result record stays, even when its last
        // mark has gone.
        Json kept = Json::array();
        for (const Json& mark : result->body["annotations"]) {
            if (text(mark, "id") != r.params.at("id")) kept.push_back(mark);
        }
        result->body["annotations"] = std::move(kept);
        s.store->put(*result);
        reportMarkSave(s, r, Json::object());
        return Reply::json(200, Json::object({{"id", r.params.at("id")}}));
    });
}

void addDamageItemAndTodoRoutes(FakeBackend& backend, const ServicePtr& service) {
    onAssessment(backend, service, "GET", "/damage-items", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
        const auto image = r.queryValue("imageId");
        Json items = Json::array();
        for (const FakeRecord& item : s.store->list("damage-item", a.id)) {
            // Without the parameter all damage items are listed. With it, an item that names no
            // photo is left out as well.
            if (image && referenceId(item.body, "assessmentImage") != *image) continue;
            items.push_back(item.body);
        }
        return Reply::json(200, Json::object({{"damageItems", std::move(items)}}));
    });
    route(backend, service, "POST", "/go-api/damage-items", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json fields = parsedBody(r);
        const std::string assessmentId = referenceId(fields, "assessment");
        readableAssessment(s, caller, assessmentId);
        FakeRecord item{.kind = "damage-item", .id = newId(s, "dmg"), .owner = caller.id, .parent = assessmentId};
        item.position = nextPosition(s);
        item.body = fields;
        item.body["id"] = item.id;
        item.body["updatedAt"] = isoNow();
        item.body["createdAt"] = isoNow();
        s.store->put(item);
        return Reply::json(200, item.body);
    });
    route(backend, service, "PATCH", "/go-api/damage-items/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        FakeRecord item = readableRecord(s, caller, "damage-item", r.params.at("id"), "damage item");
        // The body can be changed freely except for its id, but the record's parent is not
        // touched, so the item stays in the assessment it was made in.
        merge(item.body, parsedBody(r), {"id"});
        item.body["updatedAt"] = isoNow();
        s.store->put(item);
        return Reply::json(200, item.body);
    });
    route(backend, service, "DELETE", "/go-api/damage-items/:id", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const FakeRecord item = readableRecord(s, caller, "damage-item", r.params.at("id"), "damage item");
        s.store->remove("damage-item", item.id);
        return Reply::json(200, Json::object({{"id", item.id}}));
    });

    onAssessment(backend, service, "GET", "/todos", [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
        // Only the exact text "false" leaves finished to-dos out; a missing parameter or any other
        // value includes them.
        return Reply::json(200, todosJson(*s.store, a.id, r.queryValue("includeCompleted") != std::optional<std::string>("false")));
    });
    const auto todoOf = [](Service& s, const FakeRecord& a, const LoggedRequest& r) {
        auto todo = s.store->get("todo", r.params.at("todo"));
        if (!todo || todo->parent != a.id) throw Refusal{404, "to-do not found"};
        return *todo;
    };
    // The agent's checks run again: nothing in the estate changes.
    onAssessment(backend, service, "POST", "/todos/checks/refresh", [](Service&, const FakeRecord&, const FakeRecord&, const LoggedRequest&) {
        return Reply::json(200, Json::object());
    });
    route(backend, service, "GET", "/go-api/assessment/:id/clarifications", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        // These two paths say "assessment" in the singular, so onAssessment does not fit them and
        // the access check is made by hand.
        const FakeRecord assessment = readableAssessment(s, caller, r.params.at("id"));
        Json list = Json::array();
        for (const FakeRecord& clarification : s.store->list("clarification", assessment.id)) list.push_back(clarification.body);
        return Reply::json(200, Json::object({{"clarifications", list}}));
    });
    // An answer to a to-do's question: the to-do takes it as a message and waits no longer.
    route(backend, service, "POST", "/go-api/assessment/:id/clarifications/:question/answer", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        // The question id may name a clarification record or a message inside a to-do.
        // Clarifications are tried first; the to-dos are searched only when none of this
        // assessment has that id.
        const FakeRecord assessment = readableAssessment(s, caller, r.params.at("id"));
        const std::string question = r.params.at("question");
        // An agent's clarification keeps the answer and is listed as answered from now on.
        if (auto clarification = s.store->get("clarification", question); clarification && clarification->parent == assessment.id) {
            const Json body = parsedBody(r);
            // A list of answers goes before a single one and is kept as one text: "Yes" and
            // "Kitchen" become "Yes, Kitchen".
            if (const Json* answers = body.findMember("answers"); answers && answers->is_array()) {
                std::string joined;
                for (const Json& part : *answers) joined += (joined.empty() ? "" : ", ") + part.get<std::string>();
                clarification->body["answer"] = joined;
            } else {
                clarification->body["answer"] = text(body, "answer");
            }
            clarification->body["status"] = "answered";
            clarification->body["updatedAt"] = isoNow();
            s.store->put(*clarification);
            return Reply::json(200, Json::object({{"clarification", clarification->body}}));
        }
        const std::string answer = text(parsedBody(r), "answer");
        for (FakeRecord todo : s.store->list("todo", assessment.id)) {
            Json messages = todo.body.value("messages", Json::array());
            bool asked = false;
            // Questions are messages of a to-do and have no record of their own, so each to-do's
            // messages are searched until one has the id.
            for (const Json& message : messages) asked = asked || text(message, "id") == question;
            if (!asked) continue;
            // The answer is one more message that names the question it belongs to; the question
            // itself is left unchanged.
            messages.push_back(Json::object({{"id", newId(s, "tdm")},
                                             {"content", answer},
                                             {"answersQuestionId", question},
                                             {"user", caller.body},
                                             {"createdAt", isoNow()}}));
            todo.body["messages"] = std::move(messages);
            // Only a to-do that was waiting goes back to open. One settled in the meantime stays
            // done, with the answer added.
            if (text(todo.body, "status") == "NEEDS_INPUT") todo.body["status"] = "OPEN";
            s.store->put(todo);
            return Reply::json(200, Json::object({{"clarification", Json::object({{"id", question},
                                                                                  {"kind", "question"},
                                                                                  {"status", "ANSWERED"},
                                                                                  {"title", text(todo.body, "name")},
                                                                                  {"answer", answer},
                                                                                  {"createdAt", isoNow()},
                                                                                  {"updatedAt", isoNow()}})}}));
        }
        throw Refusal{404, "question not found"};
    });
    onAssessment(backend, service, "GET", "/todos/:todo", [todoOf](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
        return Reply::json(200, todoOf(s, a, r).body);
    });
    onAssessment(backend, service, "POST", "/todos/:todo/resolve", [todoOf](Service& s, const FakeRecord& caller, const FakeRecord& a, const LoggedRequest& r) {
        FakeRecord todo = todoOf(s, a, r);
        const Json fields = parsedBody(r);
        todo.body["status"] = "DONE";
        // Without a resolution the to-do counts as "done". A note is written only when it says
        // something, so an empty one does not wipe an earlier note.
        todo.body["resolution"] = fields.value("resolution", Json("done"));
        if (const std::string note = text(fields, "note"); !note.empty()) todo.body["resolutionNote"] = note;
        todo.body["resolvedBy"] = "person";
        // A copy of the caller's profile as it is at this moment.
        todo.body["resolvedByUser"] = caller.body;
        todo.body["resolvedAt"] = isoNow();
        s.store->put(todo);
        return Reply::json(200, todo.body);
    });
    onAssessment(backend, service, "PUT", "/todos/:todo/status", [todoOf](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
        FakeRecord todo = todoOf(s, a, r);
        const std::string status = text(parsedBody(r), "status");
        if (status.empty()) throw Refusal{400, "a status is required"};
        // Any text is taken as a status. The fields set by resolving are left alone, so a reopened
        // to-do still carries them.
        todo.body["status"] = status;
        s.store->put(todo);
        return Reply::json(200, todo.body);
    });
    onAssessment(backend, service, "POST", "/todos/:todo/messages", [todoOf](Service& s, const FakeRecord& caller, const FakeRecord& a, const LoggedRequest& r) {
        FakeRecord todo = todoOf(s, a, r);
        Json messages = todo.body.value("messages", Json::array());
        messages.push_back(Json::object({{"id", newId(s, "tdm")},
                                         {"content", text(parsedBody(r), "content")},
                                         {"user", caller.body},
                                         {"createdAt", isoNow()}}));
        // A plain message leaves the status as it is, even on a to-do that waits for an answer;
        // the answer route is what moves it on.
        todo.body["messages"] = std::move(messages);
        s.store->put(todo);
        return Reply::json(200, todo.body);
    });
}

// This month's and last month's counts of what the caller's assessments hold.
void addDashboardRoutes(FakeBackend& backend, const ServicePtr& service) {
    // Each pair has this month at index 0 and last month at 1, which are the values the month
    // helper below gives.
    struct Figures {
        int assessments[2] = {0, 0};
        int lineItems[2] = {0, 0};
        int filesImages[2] = {0, 0};
    };
    const auto figuresOf = [](const FakeStore& store, const FakeRecord& caller) {
        // Both months are fixed once per request, so all the counts refer to the same pair even if
        // the month turns while they are made.
        const auto [now, before] = theseMonths();
        Figures figures;
        auto month = [&](const Json& body) {
            // The first seven characters of an ISO time are its month: a time on 14 March 2026
            // gives "2026-03". A record without a time gives an empty text, matches neither month
            // and is not counted.
            const std::string at = text(body, "createdAt").substr(0, 7);
            return at == now ? 0 : at == before ? 1 : -1;
        };
        // Only assessments the caller owns count, not the team's. Their records are looked at
        // whatever the assessment's own age, so a new photo in an old assessment still counts for
        // this month.
        for (const FakeRecord& assessment : store.list("assessment", {}, caller.id)) {
            if (int m = month(assessment.body); m >= 0) ++figures.assessments[m];
            for (const FakeRecord& item : store.list("line-item", assessment.id)) {
                if (int m = month(item.body); m >= 0) ++figures.lineItems[m];
            }
            for (const char* kind : {"image", "file"}) {
                for (const FakeRecord& record : store.list(kind, assessment.id)) {
                    if (int m = month(record.body); m >= 0) ++figures.filesImages[m];
                }
            }
        }
        return figures;
    };
    route(backend, service, "GET", "/go-api/dashboard/stats", [figuresOf](Service& s, const FakeRecord& caller, const LoggedRequest&) {
        const Figures f = figuresOf(*s.store, caller);
        return Reply::json(200, Json::object({{"assessmentsThisMonth", f.assessments[0]},
                                              {"assessmentsLastMonth", f.assessments[1]},
                                              {"lineItemsThisMonth", f.lineItems[0]},
                                              {"lineItemsLastMonth", f.lineItems[1]},
                                              {"filesImagesThisMonth", f.filesImages[0]},
                                              {"filesImagesLastMonth", f.filesImages[1]}}));
    });
    // The time the agent's work saved: six minutes per line item, three per file or photo.
    route(backend, service, "GET", "/go-api/dashboard/working-hours", [figuresOf](Service& s, const FakeRecord& caller, const LoggedRequest&) {
        const Figures f = figuresOf(*s.store, caller);
        // 25 items and 7 files give 2.5 + 0.35 = 2.85 hours. Scaling by 100 around the rounding
        // keeps two decimals.
        auto hours = [&](int m) { return std::round((f.lineItems[m] * 0.1 + f.filesImages[m] * 0.05) * 100) / 100; };
        return Reply::json(200, Json::object({{"workingHoursThisMonth", hours(0)}, {"workingHoursLastMonth", hours(1)}}));
    });
}


// Site visits: records of entries (observations) with their photos. A capture
// files a new entry or adds its photo to one; photos arrive as user files.
void addSiteVisitRoutes(FakeBackend& backend, const ServicePtr& service) {
    // The short form for lists: counts instead of the entries themselves, with defaults for a
    // visit that has no title or status. Both list routes use it.
    const auto summary = [](const FakeRecord& record) {
        Json entries = record.body.value("entries", Json::array());
        std::size_t photos = 0;
        for (const Json& entry : entries) photos += entry.value("images", Json::array()).size();
        Json row = Json::object({{"id", record.id},
                                 {"title", record.body.value("title", Json(""))},
                                 {"status", record.body.value("status", Json("IN_PROGRESS"))},
                                 {"entryCount", entries.size()},
                                 {"photoCount", photos}});
        if (const Json* assessments = record.body.findMember("assessments")) row["assessments"] = *assessments;
        return row;
    };
    // A visit is open to its owner, and one without an owner to everybody. Unlike most records
    // here it is not checked through an assessment.
    const auto readable = [](Service& s, const FakeRecord& caller, const std::string& id) {
        auto record = s.store->get("site-visit", id);
        if (!record || (record->owner != caller.id && !record->owner.empty())) throw Refusal{404, "site visit not found"};
        return *record;
    };
    // The caller's, and those on no assessment yet (the attach dialog's).
    route(backend, service, "GET", "/go-api/inspections", [summary](Service& s, const FakeRecord& caller, const LoggedRequest&) {
        Json records = Json::array();
        for (const FakeRecord& record : s.store->list("site-visit")) {
            if (record.owner == caller.id || record.owner.empty()) records.push_back(summary(record));
        }
        return Reply::json(200, Json::object({{"records", std::move(records)}}));
    });
    onAssessment(backend, service, "GET", "/inspections", [summary](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
        Json records = Json::array();
        // Takes the visits whose parent is this assessment, whoever owns them, since access to the
        // assessment has been checked already.
        for (const FakeRecord& record : s.store->list("site-visit", a.id)) records.push_back(summary(record));
        return Reply::json(200, Json::object({{"records", std::move(records)}}));
    });
    route(backend, service, "GET", "/go-api/inspections/:id", [readable](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        return Reply::json(200, readable(s, caller, r.params.at("id")).body);
    });
    route(backend, service, "POST", "/go-api/inspections/:id/actions", [readable](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        FakeRecord record = readable(s, caller, r.params.at("id"));
        const Json body = parsedBody(r);
        const std::string action = text(body, "action");
        // A copy to work on: it is put back into the record at the end, and both refusals below
        // come before that.
        Json entries = record.body.value("entries", Json::array());
        // A photo named by its uploaded file becomes an image of the entry.
        auto imagesOf = [&](const Json& given, Json images) {
            for (const Json& photo : given.value("newPhotos", Json::array())) {
                images.push_back(Json::object({{"id", newId(s, "img")},
                                               {"name", photo.value("name", Json(""))},
                                               {"fileId", photo.value("fileId", Json(""))},
                                               {"createdAt", isoNow()}}));
            }
            for (const Json& image : given.value("images", Json::array())) images.push_back(image);
            return images;
        };
        if (action == "file_entry") {
            Json fields = body.value("entry", Json::object());
            Json entry = fields;
            // The upload list is an instruction; its photos reach the entry as images two lines
            // below.
            entry.erase("newPhotos");
            entry["id"] = newId(s, "ent");
            entry["images"] = imagesOf(fields, Json::array());
            if (!entry.contains("status")) entry["status"] = "DONE";
            entry["updatedAt"] = isoNow();
            entry["createdAt"] = isoNow();
            entries.push_back(std::move(entry));
        } else if (action == "update_entry") {
            const std::string entryId = text(body, "entryId");
            bool found = false;
            for (Json& entry : entries) {
                if (text(entry, "id") != entryId) continue;
                found = true;
                const Json changes = body.value("entry", Json::object());
                for (const auto& [key, value] : changes.items()) {
                    // Both photo lists are left to imagesOf. Copied as a plain field, "images"
                    // would replace the pictures the entry already has; this way an update can
                    // only add some.
                    if (key != "newPhotos" && key != "images") entry[key] = value;
                }
                entry["images"] = imagesOf(changes, entry.value("images", Json::array()));
                entry["updatedAt"] = isoNow();
            }
            if (!found) throw Refusal{404, "entry not found"};
        } else {
            throw Refusal{400, "the fake knows no site-visit action \"" + action + "\""};
        }
        record.body["entries"] = std::move(entries);
        record.body["updatedAt"] = isoNow();
        s.store->put(record);
        return Reply::json(200, record.body);
    });
    // The user's files: a photo of a capture is one before it joins an entry.
    route(backend, service, "POST", "/go-api/user/files", [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
        const Json fields = parsedBody(r);
        // The storage key is all that ties this record to the uploaded bytes.
        if (text(fields, "s3_key").empty()) throw Refusal{400, "a user file needs s3_key"};
        FakeRecord file{.kind = "user-file", .id = newId(s, "uf"), .owner = caller.id};
        file.position = nextPosition(s);
        file.body = fields;
        file.body["id"] = file.id;
        file.body["createdAt"] = isoNow();
        s.store->put(file);
        return Reply::json(201, Json::object({{"assessment_file_uid", file.id}}));
    });
    // The caller's library: the seeded files and those registered since (by their key alone).
    route(backend, service, "GET", "/go-api/user/files", [](Service& s, const FakeRecord& caller, const LoggedRequest&) {
        Json files = Json::array();
        for (const FakeRecord& record : s.store->list("user-file", {}, caller.id)) {
            Json file = record.body;
            // A file registered with nothing but its key gets the nested object that the seeded
            // files have. It is made for the reply alone; the stored record keeps its short form.
            if (!file.contains("file") && !text(file, "s3_key").empty()) {
                file["file"] = Json::object({{"id", record.id + "-object"}, {"key", text(file, "s3_key")}});
            }
            files.push_back(std::move(file));
        }
        return Reply::json(200, Json::object({{"files", std::move(files)}, {"images", Json::array()}}));
    });
    // Every file of the caller's assessments, and the caller's voice records.
    route(backend, service, "GET", "/go-api/user/assessment-files",
          [](Service& s, const FakeRecord& caller, const LoggedRequest&) {
              Json files = Json::array();
              for (const FakeRecord& record : s.store->list("user-assessment-file", {}, caller.id))
                  files.push_back(record.body);
              return Reply::json(200, Json::object({{"files", std::move(files)}}));
          });
    route(backend, service, "GET", "/go-api/user/records", [](Service& s, const FakeRecord& caller, const LoggedRequest&) {
        Json records = Json::array();
        for (const FakeRecord& record : s.store->list("user-record", {}, caller.id)) records.push_back(record.body);
        return Reply::json(200, Json::object({{"records", std::move(records)}}));
    });
    route(backend, service, "POST", "/go-api/files/:id/index", [](Service&, const FakeRecord&, const LoggedRequest& r) {
        // Says the work is queued and records nothing, so the file's status does not change
        // afterwards.
        return Reply::json(200, Json::object({{"id", r.params.at("id")}, {"status", "QUEUED"}}));
    });
    // An assessment's upload asks for its file's index last: held, so the upload's
    // progress dialog stays on screen for a screenshot.
    // A supplier invoice's document is indexed at once, so its sheet goes on to filing it.
    route(backend, service, "POST", "/go-api/assessment/:id/file/:file/index",
          [](Service& s, const FakeRecord&, const LoggedRequest& r) {
              auto file = s.store->get("file", r.params.at("file"));
              // An unknown file has an empty name here, and so is held like any upload that is not
              // an invoice.
              const std::string name = file ? vondi::lowerAscii(text(file->body, "name")) : "";
              if (name.find("invoice") != std::string::npos)
                  return Reply::json(200, Json::object({{"id", r.params.at("file")}, {"status", "QUEUED"}}));
              return Reply::never();
          });
}

// ---- drawing pages' scales ----

// The page of a drawing file by its number, when the caller may read the file.
FakeRecord pageByNumber(Service& service, const FakeRecord& caller, const LoggedRequest& r, const char* fileKey,
                        const char* pageKey) {
    // Access is checked on the file; its pages are then searched without a check of their own.
    const FakeRecord file = readableRecord(service, caller, "file", r.params.at(fileKey), "file");
    const std::string& wanted = r.params.at(pageKey);
    for (FakeRecord& page : service.store->list("page", file.id)) {
        // Compared as text, so "2" finds page 2 but "02" does not. A page whose body has no number
        // goes by its position, which is the page number for pages made by the client.
        if (std::to_string(static_cast<long long>(number(page.body, "pageNumber", page.position))) == wanted) {
            return std::move(page);
        }
    }
    throw Refusal{404, "page not found"};
}

// What the page states about its scale, read off the drawing's own bytes.
std::optional<StatedScale> statedScaleOf(Service& service, const FakeRecord& page) {
    // No value means that the drawing's bytes could not be got at. A drawing that was read but
    // states no scale does give a value, one whose found() is false, and the routes answer the two
    // cases differently.
    const auto file = service.store->get("file", page.parent);
    if (!file) return std::nullopt;
    const Json* object = file->body.findMember("file");
    if (!object || !object->is_object()) return std::nullopt;
    const std::string bucket = text(*object, "bucket"), key = text(*object, "key");
    std::optional<FakeStoredObject> stored = service.store->object(bucket, key);
    // With no bucket named in the file, the direct lookup may miss, so the objects are searched by
    // key alone. If several buckets hold the key, the last one listed is used.
    if (!stored && bucket.empty()) {
        for (FakeStoredObject& candidate : service.store->objects()) {
            if (candidate.key == key) stored = std::move(candidate);
        }
    }
    if (!stored) return std::nullopt;
    return readStatedScale(stored->bytes, static_cast<int>(number(page.body, "pageNumber", page.position)));
}

void addScaleRoutes(FakeBackend& backend, const ServicePtr& service) {
    // The page's record with the scale saved on it.
    route(backend, service, "GET", "/go-api/assessment/:id/file/:file/page/:page",
          [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
              readableAssessment(s, caller, r.params.at("id"));
              const FakeRecord page = pageByNumber(s, caller, r, "file", "page");
              // The keys carry a "PDFPage." prefix in this reply. Scale and paper format are left
              // out until they have been saved, so their absence means that the page has not been
              // calibrated.
              Json summary = Json::object({{"uid", page.id}});
              if (const Json* denominator = page.body.findMember("scaleDenominator")) {
                  summary["PDFPage.scaleDenominator"] = *denominator;
              }
              if (const Json* format = page.body.findMember("paperFormat")) summary["PDFPage.paperFormat"] = *format;
              Json results = Json::array();
              for (const FakeRecord& result : s.store->list("measurement-result", page.id)) results.push_back(result.body);
              summary["PDFPage.imageMeasurementResults"] = std::move(results);
              return Reply::json(200, Json::object({{"page", std::move(summary)}}));
          });
    route(backend, service, "PUT", "/go-api/assessment/:id/file/:file/page/:page/scale",
          [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
              readableAssessment(s, caller, r.params.at("id"));
              FakeRecord page = pageByNumber(s, caller, r, "file", "page");
              const Json fields = parsedBody(r);
              const double denominator = number(fields, "scale_denominator");
              // A missing or non-numeric scale reads as 0 and is refused here too. The comparison
              // is written so that a value that is not a number would fail it as well.
              if (!(denominator > 0)) throw Refusal{400, "scale_denominator must be a number above 0"};
              // Saved on the page record itself, so the page keeps it for every later reader. A
              // paper format that is not sent is stored as an empty text.
              page.body["scaleDenominator"] = denominator;
              page.body["paperFormat"] = text(fields, "paper_format");
              s.store->put(page);
              return Reply::json(200, Json::object({{"success", true}, {"calibrationCommitted", true}}));
          });
    // The scale the sheet states, as the scale reader finds it.
    route(backend, service, "GET", "/go-api/assessments/:id/files/:file/pages/:page/scale",
          [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
              readableAssessment(s, caller, r.params.at("id"));
              const FakeRecord page = pageByNumber(s, caller, r, "file", "page");
              const std::optional<StatedScale> stated = statedScaleOf(s, page);
              if (!stated) throw Refusal{404, "drawing not found"};
              // The sheet's size is sent whether or not a scale was found.
              Json reply = Json::object({{"found", stated->found()},
                                         {"pageWidth", stated->widthMM},
                                         {"pageHeight", stated->heightMM},
                                         {"regions", Json::array()}});
              if (stated->found()) {
                  reply["scaleDenominator"] = stated->denominator;
                  reply["paperFormat"] = stated->paperFormat;
                  reply["scaleConfidence"] = 0.95;
                  reply["verdict"] = "stated";
                  reply["explanation"] = "Read \"" + stated->text + "\" on the sheet";
              } else {
                  // Two different reasons for finding nothing: several scales that compete, or
                  // none. Only the first adds regions, one empty entry for each, so that a client
                  // can count them.
                  reply["message"] = stated->regions > 1 ? "The sheet states more than one scale"
                                                         : "The sheet states no scale";
                  for (int i = 0; i < stated->regions && stated->regions > 1; ++i) {
                      reply["regions"].push_back(Json::object({{"region", Json::array()}}));
                  }
              }
              return Reply::json(200, std::move(reply));
          });
    // Detection: the same reading, in the shape the detector answers.
    route(backend, service, "POST", "/go-api/assessment/:id/file/:file/page/:page/extract-scale",
          [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
              readableAssessment(s, caller, r.params.at("id"));
              const FakeRecord page = pageByNumber(s, caller, r, "file", "page");
              const std::optional<StatedScale> stated = statedScaleOf(s, page);
              if (!stated) throw Refusal{404, "drawing not found"};
              if (!stated->found()) {
                  // Finding no scale is a normal outcome here, a 200 with "success" false. The 404
                  // above is kept for a drawing that could not be read at all.
                  return Reply::json(200, Json::object({{"success", false},
                                                        {"error", "No scale could be read on this page"}}));
              }
              return Reply::json(
                  200, Json::object({{"success", true},
                                     {"scale_denominator", stated->denominator},
                                     {"paper_format", stated->paperFormat},
                                     {"description", "Read \"" + stated->text + "\" on the sheet"},
                                     {"scale_string", stated->text},
                                     {"confidence", 0.95},
                                     {"page_size_mm", Json::object({{"width", stated->widthMM},
                                                                    {"height", stated->heightMM}})}}));
          });
}

// Contractor quote requests: the request with its scope and quotes, the
// assessment's lists, and the apply that marks one quote applied. The roof's
// Summit Builders apply is held, never answered; "qr-failing" fails to read.
// Closing, deleting and the shared files (kept as ids, read as the records).
void addQuoteRoutes(FakeBackend& backend, const ServicePtr& service) {
    // Fetches a request and checks it through its assessment. Both failures give the same words,
    // so the reply does not tell a request of somebody else from one that does not exist.
    auto readableRequest = [](Service& s, const FakeRecord& caller, const std::string& id) {
        auto request = s.store->get("quote-request", id);
        if (!request) throw Refusal{404, "quote request not found"};
        try {
            readableAssessment(s, caller, request->parent);
        } catch (const Refusal&) {
            throw Refusal{404, "quote request not found"};
        }
        return *request;
    };
    route(backend, service, "GET", "/go-api/quote-requests/:id",
          [readableRequest](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              const std::string id = request.params.at("id");
              // Tested before the lookup, so this id fails whether or not the store has such a
              // request.
              if (id == "qr-failing") return Reply::json(500, Json::object({{"message", "quote request store unavailable"}}));
              const FakeRecord record = readableRequest(s, caller, id);
              // "qr-slow" answers its first read and holds every later one (a refresh in flight).
              if (id == "qr-slow" && s.store->nextNumber("qr-slow-read") > 1) return Reply::never();
              Json body = record.body;
              // The shared files as the assessment holds them now.
              Json images = Json::array(), files = Json::array();
              // The request keeps ids only, and each read fetches the records afresh, so a renamed
              // file shows its new name. A shared file deleted since then drops out of the list
              // without an error.
              for (const Json& uid : body.value("assessmentImageUIDs", Json::array())) {
                  if (auto image = s.store->get("image", uid.get<std::string>())) images.push_back(image->body);
              }
              for (const Json& uid : body.value("assessmentFileUIDs", Json::array())) {
                  if (auto file = s.store->get("file", uid.get<std::string>())) files.push_back(fileJson(*s.store, *file));
              }
              body["images"] = std::move(images);
              body["files"] = std::move(files);
              return Reply::json(200, std::move(body));
          });
    route(backend, service, "POST", "/go-api/quote-requests/:id/close",
          [readableRequest](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              FakeRecord record = readableRequest(s, caller, request.params.at("id"));
              record.body["status"] = "CLOSED";
              s.store->put(record);
              return Reply::json(200, Json::object({{"success", true}}));
          });
    route(backend, service, "DELETE", "/go-api/quote-requests/:id",
          [readableRequest](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              const FakeRecord record = readableRequest(s, caller, request.params.at("id"));
              s.store->remove("quote-request", record.id);
              return Reply::json(200, Json::object({{"success", true}}));
          });
    route(backend, service, "PUT", "/go-api/quote-requests/:id/attachments",
          [readableRequest](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              FakeRecord record = readableRequest(s, caller, request.params.at("id"));
              const Json body = Json::parse(request.body);
              // Both lists are replaced by what is sent, and one that is missing becomes empty. A
              // client that changes one list has to send the other along with it.
              record.body["assessmentFileUIDs"] = body.value("assessmentFileUIDs", Json::array());
              record.body["assessmentImageUIDs"] = body.value("assessmentImageUIDs", Json::array());
              s.store->put(record);
              return Reply::json(200, Json::object({{"success", true}}));
          });
    // A new request for quotes on chosen line items, open and without contractors.
    onAssessment(backend, service, "POST", "/quote-requests",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& request) {
                     const Json body = Json::parse(request.body.empty() ? std::string("{}") : request.body);
                     const std::string id = "qr-new-" + std::to_string(1 + s.store->nextNumber("quote-request-new"));
                     FakeRecord record{.kind = "quote-request", .id = id, .parent = a.id};
                     record.body = body;
                     Json scope = Json::array();
                     // The name is copied as it is now, so a line item renamed later keeps its old
                     // name in the request. An id that the store does not know is still listed,
                     // without a name; entries that are not texts are skipped.
                     for (const Json& uid : body.value("lineItemUIDs", Json::array())) {
                         if (!uid.is_string()) continue;
                         const auto item = s.store->get("line-item", uid.get<std::string>());
                         Json entry = Json::object({{"id", uid}});
                         if (item && item->body.contains("name")) entry["name"] = item->body["name"];
                         scope.push_back(std::move(entry));
                     }
                     record.body["uid"] = id;
                     // Set after the client's fields were taken over, so a request starts open and
                     // with no quotes, whatever was sent.
                     record.body["status"] = "OPEN";
                     record.body["createdAt"] = isoNow();
                     record.body["scopeLineItems"] = std::move(scope);
                     record.body["contractorQuotes"] = Json::array();
                     s.store->put(record);
                     return Reply::json(201, Json::object({{"uid", id}}));
                 });
    onAssessment(backend, service, "GET", "/quote-requests",
                 [](Service& s, const FakeRecord&, const FakeRecord& assessment, const LoggedRequest&) {
                     Json list = Json::array();
                     for (const FakeRecord& record : s.store->list("quote-request", assessment.id)) {
                         const Json& body = record.body;
                         std::int64_t contractors = 0, submitted = 0;
                         Json applied;
                         for (const Json& quote : body["contractorQuotes"]) {
                             ++contractors;
                             const std::string status = quote["status"].get<std::string>();
                             // Everything past OPEN counts as submitted, an applied quote
                             // included.
                             if (status != "OPEN") ++submitted;
                             if (status == "APPLIED") applied = quote["uid"];
                         }
                         Json summary = Json::object({{"uid", record.id}, {"title", body["title"]}, {"status", body["status"]},
                                                      {"createdAt", isoNow()}, {"contractorCount", contractors},
                                                      {"submittedCount", submitted}});
                         // The key is there only when a quote has been applied.
                         if (!applied.is_null()) summary["appliedContractorQuoteUID"] = applied;
                         list.push_back(summary);
                     }
                     return Reply::json(200, Json::object({{"quoteRequests", list}}));
                 });
    onAssessment(backend, service, "GET", "/contractor-quotes",
                 [](Service& s, const FakeRecord&, const FakeRecord& assessment, const LoggedRequest&) {
                     Json list = Json::array();
                     for (const FakeRecord& record : s.store->list("quote-request", assessment.id)) {
                         // Flattens the quotes of all the assessment's requests into one list;
                         // each entry carries a short form of its request, since the nesting is
                         // lost.
                         for (const Json& quote : record.body["contractorQuotes"]) {
                             Json entry = Json::object({{"id", quote["uid"]}, {"status", quote["status"]},
                                                        {"contractorName", quote["contractorName"]},
                                                        {"quoteRequest", Json::object({{"id", record.id},
                                                                                       {"title", record.body["title"]},
                                                                                       {"status", record.body["status"]}})}});
                             for (const char* key : {"totalAmount", "submittedAt", "contractorEmail"}) {
                                 // A quote that has not come in yet lacks some of these, and the
                                 // keys are then left out instead of being sent empty.
                                 if (quote.contains(key)) entry[key] = quote[key];
                             }
                             list.push_back(entry);
                         }
                     }
                     return Reply::json(200, Json::object({{"contractorQuotes", list}}));
                 });
    route(backend, service, "POST", "/go-api/contractor-quotes/:id/apply",
          [readableRequest](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              const std::string id = request.params.at("id");
              if (id == "cq-summit") return Reply::never();
              for (const FakeRecord& found : s.store->list("quote-request")) {
                  FakeRecord record = readableRequest(s, caller, found.id);
                  bool holds = false;
                  // Looks before it changes anything, so requests that do not hold the quote are
                  // neither altered nor stored again.
                  for (const Json& quote : record.body["contractorQuotes"]) holds = holds || quote["uid"] == Json(id);
                  if (!holds) continue;
                  for (Json& quote : record.body["contractorQuotes"]) {
                      if (quote["uid"] == Json(id)) {
                          quote["status"] = "APPLIED";
                      } else if (quote["status"] == Json("APPLIED")) {
                          // At most one quote of a request is applied. Applying another puts the
                          // earlier one back to SUBMITTED, and quotes with other statuses stay as
                          // they are.
                          quote["status"] = "SUBMITTED";
                      }
                  }
                  s.store->put(record);
                  return Reply::json(200, Json::object({{"success", true}}));
              }
              throw Refusal{404, "contractor quote not found"};
          });
    // A contractor's invite: its link, the message to send it with, and a re-send. Stack & Flue's
    // re-send meets the missing mailbox; the others go through.
    auto findQuote = [readableRequest](Service& s, const FakeRecord& caller, const std::string& id) {
        // Gives a copy of the request together with the quote's place in it. The place holds for
        // that copy alone, so a caller that changes the quote has to change and store the same
        // copy.
        for (const FakeRecord& found : s.store->list("quote-request")) {
            FakeRecord record = readableRequest(s, caller, found.id);
            for (std::size_t i = 0; i < record.body["contractorQuotes"].size(); ++i) {
                if (record.body["contractorQuotes"][i]["uid"] == Json(id)) return std::make_pair(record, i);
            }
        }
        throw Refusal{404, "contractor quote not found"};
    };
    route(backend, service, "DELETE", "/go-api/contractor-quotes/:id",
          [findQuote](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              auto [record, index] = findQuote(s, caller, request.params.at("id"));
              // Built again without the one at the index that was found; the other quotes keep
              // their order.
              Json kept = Json::array();
              for (std::size_t i = 0; i < record.body["contractorQuotes"].size(); ++i) {
                  if (i != index) kept.push_back(record.body["contractorQuotes"][i]);
              }
              record.body["contractorQuotes"] = std::move(kept);
              s.store->put(record);
              return Reply::json(200, Json::object({{"success", true}}));
          });
    route(backend, service, "GET", "/go-api/contractor-quotes/:id/invite-link",
          [findQuote](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              const std::string id = request.params.at("id");
              // Called just for its refusal when there is no such quote; the link is made from the
              // id.
              findQuote(s, caller, id);
              return Reply::json(200, Json::object({{"contractorQuoteUID", id},
                                                    {"link", "https://quotes.example/submit/" + id + "-7f3k9q"}}));
          });
    route(backend, service, "GET", "/go-api/contractor-quotes/:id/invite-message",
          [findQuote](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              const std::string id = request.params.at("id");
              auto [record, index] = findQuote(s, caller, id);
              const Json& quote = record.body["contractorQuotes"][index];
              const std::string name = quote.value("contractorName", "");
              const std::string title = record.body.value("title", "");
              // The untitled request's message has no subject of its own.
              const std::string subject = title.empty() ? "" : "Please price: " + title;
              return Reply::json(
                  200, Json::object({{"subject", subject},
                                     {"body", "Hi " + name + ",\n\nWe would like your price for \"" + title +
                                                  "\". Submit it here: https://quotes.example/submit/" + id +
                                                  "-7f3k9q\n\nThanks"}}));
          });
    route(backend, service, "POST", "/go-api/contractor-quotes/:id/resend-invite",
          [findQuote](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              const std::string id = request.params.at("id");
              findQuote(s, caller, id);
              if (id == "cq-closed-0") {
                  return Reply::json(422, Json::object({{"code", "no_send_from_address"},
                                                        {"message", "Set up a mailbox to send invitations from."}}));
              }
              return Reply::json(200, Json::object({{"contractorQuoteUID", id},
                                                    {"link", "https://quotes.example/submit/" + id + "-7f3k9q"}}));
          });
    // Invitations: a picked contact, or one typed in (it joins the contacts). A
    // contact already on the request is refused; this company has no mailbox,
    // so an invitation to an e-mail address is not sent.
    route(backend, service, "POST", "/go-api/quote-requests/:id/contractors/batch",
          [readableRequest](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              FakeRecord record = readableRequest(s, caller, request.params.at("id"));
              // Each contractor gets a result of its own, and one that fails does not stop the
              // others. The request is stored once, after the last.
              const Json body = Json::parse(request.body);
              const bool sendEmail = body.value("sendEmail", false);
              Json results = Json::array();
              std::int64_t index = 0;
              for (const Json& entry : body.value("contractors", Json::array())) {
                  // The index counts every entry sent, including those that fail, so the client
                  // can match results to what it asked for.
                  Json result = Json::object({{"index", index++}});
                  std::string contactId = entry.value("contactUID", "");
                  std::string name = entry.value("name", "");
                  std::string email = entry.value("email", "");
                  if (!contactId.empty()) {
                      auto contact = s.store->get("contact", contactId);
                      if (!contact) {
                          result["contactUID"] = contactId;
                          result["error"] = "Contact not found";
                          results.push_back(result);
                          continue;
                      }
                      // For a known contact the stored name and address are used, and any sent
                      // along with the id are ignored.
                      name = contact->body.value("displayName", "");
                      email = contact->body.value("email", "");
                  } else {
                      // A typed-in contractor becomes a contact first, so that the check below and
                      // later invitations can go by a contact id in both cases.
                      contactId = "ct-new-" + std::to_string(s.store->nextNumber("contact"));
                      Json contact = Json::object({{"uid", contactId}, {"displayName", name}});
                      if (!email.empty()) contact["email"] = email;
                      s.store->put({.kind = "contact", .id = contactId, .position = 1e6, .body = contact});
                  }
                  result["contactUID"] = contactId;
                  // Goes through the quotes of the working copy, which already holds those added
                  // earlier in this batch. The same contact sent twice at once is thus invited the
                  // first time and refused the second.
                  bool invited = false;
                  for (const Json& quote : record.body["contractorQuotes"]) {
                      invited = invited || quote.value("contactUID", "") == contactId;
                  }
                  if (invited) {
                      result["error"] = name + " is already invited to this request";
                      results.push_back(result);
                      continue;
                  }
                  const std::string quoteId = "cq-new-" + std::to_string(s.store->nextNumber("contractor-quote"));
                  Json quote = Json::object({{"uid", quoteId}, {"contractorName", name}, {"status", "OPEN"},
                                             {"quoteLines", Json::array()}, {"contactUID", contactId}});
                  if (!email.empty()) quote["contractorEmail"] = email;
                  record.body["contractorQuotes"].push_back(quote);
                  result["contractorQuoteUID"] = quoteId;
                  // The quote is created all the same; the reply only adds that the mail did not
                  // go out. Without an address, or if no mail was asked for, there is no such
                  // remark.
                  if (sendEmail && !email.empty()) {
                      result["emailError"] = "Set up a mailbox to send invitations from.";
                      result["emailErrorCode"] = "no_send_from_address";
                  }
                  results.push_back(result);
              }
              s.store->put(record);
              return Reply::json(200, Json::object({{"results", results}}));
          });
    route(backend, service, "PUT", "/go-api/contractor-quotes/:id/contractor",
          [readableRequest](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              const std::string id = request.params.at("id");
              const Json body = Json::parse(request.body);
              for (const FakeRecord& found : s.store->list("quote-request")) {
                  FakeRecord record = readableRequest(s, caller, found.id);
                  for (Json& quote : record.body["contractorQuotes"]) {
                      if (quote["uid"] != Json(id)) continue;
                      const std::string name = body.value("name", "");
                      if (name.empty()) throw Refusal{400, "A contractor needs a name"};
                      // Changes the name on this quote; the contact record it came from keeps its
                      // own.
                      quote["contractorName"] = name;
                      if (body.contains("email")) quote["contractorEmail"] = body["email"];
                      // Comes after the new address is set, so clearing wins when both are sent.
                      if (body.value("clearEmail", false)) quote.erase("contractorEmail");
                      s.store->put(record);
                      Json reply = Json::object({{"success", true}});
                      if (quote.contains("contactUID")) reply["contactUID"] = quote["contactUID"];
                      return Reply::json(200, reply);
                  }
              }
              throw Refusal{404, "contractor quote not found"};
          });
}

}  // namespace

// The seeded material and labour schedules of an assessment; empty ones for the others.
// Every mark of an assessment's drawings through edit, which says whether it changed the mark;
// the results holding a changed mark are stored again. Gives the number of marks changed.
int editMarks(FakeStore& store, const std::string& assessmentId, const std::function<bool(Json& mark)>& edit) {
    // The callback gets a copy of each mark and may change it; what it returns decides whether
    // that counts. It reaches marks on drawing pages only, not those on photos.
    int changed = 0;
    for (const FakeRecord& file : store.list("file", assessmentId)) {
        for (const FakeRecord& page : store.list("page", file.id)) {
            for (FakeRecord result : store.list("measurement-result", page.id)) {
                const Json* marks = result.body.findMember("annotations");
                if (!marks || !marks->is_array()) continue;
                // The marks are collected in a new list and not changed in place, because the loop
                // is still reading the stored one. Assigning it after the loop is what makes that
                // possible.
                Json next = Json::array();
                bool any = false;
                for (Json mark : *marks) {
                    if (edit(mark)) {
                        any = true;
                        ++changed;
                    }
                    next.push_back(std::move(mark));
                }
                // A result in which nothing changed is not written again. A callback that always
                // returns false thus makes this a plain walk over the marks, which the state route
                // below relies on.
                if (!any) continue;
                result.body["annotations"] = std::move(next);
                store.put(result);
            }
        }
    }
    return changed;
}

// The mark's page: its file and 1-based page number; none for an unknown mark.
std::optional<std::pair<std::string, std::int64_t>> markPage(const FakeStore& store, const std::string& assessmentId,
                                                              const std::string& markId) {
    // Only results on drawing pages are searched, so a mark on a photo has no page here and counts
    // as unknown.
    for (const FakeRecord& file : store.list("file", assessmentId)) {
        for (const FakeRecord& page : store.list("page", file.id)) {
            for (const FakeRecord& result : store.list("measurement-result", page.id)) {
                const Json* marks = result.body.findMember("annotations");
                if (!marks || !marks->is_array()) continue;
                for (const Json& mark : *marks)
                    if (text(mark, "id") == markId)
                        return std::make_pair(file.id, static_cast<std::int64_t>(number(page.body, "pageNumber", 1)));
            }
        }
    }
    return std::nullopt;
}

// The measurements panel's update run (a mark's state, staged link changes and their approval)
// and its layer edits.
void addMeasurementPanelRoutes(FakeBackend& backend, const ServicePtr& service) {
    onAssessment(backend, service, "GET", "/measurement-overlays/:o/state",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
                     const std::string markId = r.params.at("o");
                     const auto page = markPage(*s.store, a.id, markId);
                     if (!page) return notFound("mark");
                     // Starts with the state of a mark that has never been changed through an
                     // approval: revision "r1" and no links. The walk below fills in what the mark
                     // holds.
                     Json state = Json::object({{"id", markId}, {"revision", "r1"}, {"fileId", page->first},
                                                {"pageNumber", page->second}, {"lineItemIds", Json::array()}});
                     editMarks(*s.store, a.id, [&](Json& mark) {
                         if (text(mark, "id") != markId) return false;
                         if (const Json* ids = mark.findMember("lineItemIds"); ids && ids->is_array()) state["lineItemIds"] = *ids;
                         if (const Json* revision = mark.findMember("revision"); revision && revision->is_string())
                             state["revision"] = *revision;
                         // False for the mark that was found too: this is reading, and nothing may
                         // be stored.
                         return false;
                     });
                     return Reply::json(200, state);
                 });
    onAssessment(backend, service, "POST", "/measurement-changes",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
                     const Json body = parsedBody(r);
                     const Json* changes = body.findMember("changes");
                     if (!changes || !changes->is_array()) throw Refusal{400, "\"changes\" is not a list"};
                     Json proposals = Json::array();
                     for (const Json& change : *changes) {
                         // Staging only keeps the change as sent; no mark is touched until its
                         // proposal is approved through the decisions route, and the id given back
                         // here is what names it there.
                         FakeRecord proposal{.kind = "measurement-proposal", .id = newId(s, "mp"), .parent = a.id,
                                             .body = change};
                         s.store->put(proposal);
                         proposals.push_back(Json::object({{"id", proposal.id}}));
                     }
                     return Reply::json(200, Json::object({{"proposals", std::move(proposals)}}));
                 });
    route(backend, service, "POST", "/go-api/pm/projects/:p/proposals/decisions",
          [](Service& s, const FakeRecord& caller, const LoggedRequest& r) {
              // The path's project id is used as an assessment id, so the usual access check
              // applies.
              const FakeRecord assessment = readableAssessment(s, caller, r.params.at("p"));
              const Json body = parsedBody(r);
              const Json* decisions = body.findMember("decisions");
              std::int64_t applied = 0;
              for (const Json& decision : decisions && decisions->is_array() ? *decisions : Json::array()) {
                  auto proposal = s.store->get("measurement-proposal", text(decision, "proposalId"));
                  // Any other decision leaves the mark as it was, and so does one for an unknown
                  // proposal; neither adds to the count.
                  if (!proposal || text(decision, "gesture") != "APPROVE") continue;
                  const std::string markId = text(proposal->body, "subjectOverlayId");
                  const Json* after = proposal->body.findMember("afterValue");
                  editMarks(*s.store, assessment.id, [&](Json& mark) {
                      if (text(mark, "id") != markId || !after) return false;
                      mark["lineItemIds"] = *after;
                      // The count rises once for each mark changed, and the revision follows it:
                      // the first change in a request gives "r2", the second "r3". A mark's new
                      // revision thus differs from the "r1" of an untouched one.
                      mark["revision"] = "r" + std::to_string(++applied + 1);
                      return true;
                  });
              }
              return Reply::json(200, Json::object({{"appliedCount", applied}, {"results", Json::array()}}));
          });
    onAssessment(backend, service, "PATCH", "/annotation-layers",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
                     const Json body = parsedBody(r);
                     const std::string op = text(body, "op");
                     const std::string layer = text(body, "layer");
                     // Needed for moving alone; the other operations choose their marks by the
                     // layer they are on.
                     std::set<std::string> moved;
                     if (const Json* ids = body.findMember("annotationIds"); ids && ids->is_array())
                         for (const Json& id : *ids)
                             if (id.is_string()) moved.insert(id.stringRef());
                     const auto layerOf = [](const Json& mark) {
                         const Json* metadata = mark.findMember("metadata");
                         return metadata && metadata->is_object() ? text(*metadata, "layer") : std::string();
                     };
                     const auto setLayer = [](Json& mark, const std::string& name) {
                         // A mark that has no metadata, or something other than an object there,
                         // gets a fresh object. Other metadata stays beside the layer.
                         Json metadata = mark.contains("metadata") ? mark["metadata"] : Json::object();
                         if (!metadata.is_object()) metadata = Json::object();
                         metadata["layer"] = name;
                         mark["metadata"] = std::move(metadata);
                     };
                     // "move" goes by the ids sent, whichever layer the marks are on. "rename" and
                     // "recolour" take every mark whose layer matches, and an empty layer name
                     // matches the marks on none. An unknown operation changes nothing and reports
                     // 0.
                     const int updated = editMarks(*s.store, a.id, [&](Json& mark) {
                         if (op == "move") {
                             if (!moved.count(text(mark, "id"))) return false;
                             setLayer(mark, layer);
                             return true;
                         }
                         if (layerOf(mark) != layer) return false;
                         if (op == "rename") {
                             setLayer(mark, text(body, "newName"));
                             return true;
                         }
                         if (op == "recolour") {
                             const std::string colour = text(body, "colour");
                             // Expects "#" and eight hex digits with the alpha first: "#FF43A047"
                             // is stored as 4282622023. That is more than a signed 32-bit number
                             // holds, hence the wider type. Other lengths leave the mark
                             // unchanged.
                             if (colour.size() != 9 || colour[0] != '#') return false;
                             Json paint = mark.contains("paint") ? mark["paint"] : Json::object();
                             paint["color"] = static_cast<std::int64_t>(std::stoul(colour.substr(1), nullptr, 16));
                             mark["paint"] = std::move(paint);
                             return true;
                         }
                         return false;
                     });
                     return Reply::json(200, Json::object({{"updated", updated}}));
                 });
}

// The actions on a customer quote. "cq-held" never hears back; "cq-slow" and
// "cq-slow-smtp" hear back after 1.5 s; the revision of "cq-no-mailbox" is sent
// with the company's mailbox missing, that of "cq-slow-smtp" with the mail relay down.
void addCustomerQuoteActionRoutes(FakeBackend& backend, const ServicePtr& service) {
    using Change = std::function<Reply(Service&, FakeRecord&, const LoggedRequest&)>;
    // Registers one action and puts the shared steps in front of it: the held id, the lookup and
    // the access check. The change gets a copy of the record, which it may alter and has to store
    // itself.
    const auto action = [&](const std::string& name, Change change) {
        route(backend, service, "POST", "/go-api/customer-quotes/:id/" + name,
              [change](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
                  const std::string id = request.params.at("id");
                  if (id == "cq-held") return Reply::never();
                  auto record = s.store->get("customer-quote", id);
                  if (!record) throw Refusal{404, "customer quote not found"};
                  try {
                      readableAssessment(s, caller, record->parent);
                  } catch (const Refusal&) {
                      throw Refusal{404, "customer quote not found"};
                  }
                  // The change is made before any delay, which applies to the answer alone. The
                  // delay goes by the start of the id, so a revision such as "cq-slow-r2" is
                  // answered late as well.
                  Reply reply = change(s, *record, request);
                  // Answered late, so what follows the answer is still on screen when it settles.
                  if (id.rfind("cq-slow", 0) == 0) reply.after(std::chrono::milliseconds(1500));
                  return reply;
              });
    };
    const auto linkOf = [](const FakeRecord& quote) { return "https://quotes.quillory.test/q/" + quote.id; };
    action("convert-to-invoice", [](Service& s, FakeRecord& quote, const LoggedRequest&) {
        // Two conflicts are told apart, each a 409: the customer has not accepted, or the quote
        // was converted before. The invoice kept on the quote below is what the second test finds.
        if (text(quote.body, "status") != "ACCEPTED") throw Refusal{409, "only an accepted quote becomes an invoice"};
        if (quote.body.contains("convertedInvoice")) throw Refusal{409, "the quote has an invoice already"};
        // The counter starts at 1, so the first invoice of a store is number 42, padded below to
        // "INV-0042". Numbers of four digits and more are left as they are.
        const std::int64_t number = 41 + s.store->nextNumber("customer-invoice");
        std::string digits = std::to_string(number);
        if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
        Json invoice = Json::object({{"id", "inv-" + quote.id}, {"invoiceNumber", "INV-" + digits},
                                     {"status", "DRAFT"}, {"total", quote.body.value("total", std::int64_t{0})}});
        quote.body["convertedInvoice"] = invoice;
        s.store->put(quote);
        return Reply::json(200, invoice);
    });
    action("resend", [linkOf](Service& s, FakeRecord& quote, const LoggedRequest&) {
        // A link that is there already is kept, so the one the customer has goes on being the
        // right one; only the time of its extension changes.
        if (!quote.body.contains("link")) quote.body["link"] = linkOf(quote);
        quote.body["linkExtendedAt"] = isoNow();
        s.store->put(quote);
        return Reply::json(200, Json::object({{"link", quote.body["link"]}}));
    });
    action("revise", [](Service& s, FakeRecord& quote, const LoggedRequest&) {
        // A quote without a revision counts as the first, so its revision is the second: "cq-a"
        // leads to "cq-a-r2".
        const std::int64_t revision = quote.body.value("revision", std::int64_t{1}) + 1;
        FakeRecord next = quote;
        next.id = quote.id + "-r" + std::to_string(revision);
        // Half a step puts the revision right behind the quote it replaces and in front of the
        // next one, as long as positions are whole numbers.
        next.position = quote.position + 0.5;
        next.body["uid"] = next.id;
        next.body["status"] = "DRAFT";
        next.body["revision"] = revision;
        next.body["createdAt"] = isoNow();
        next.body["revisedFrom"] = quote.id;
        // The copy starts as an unsent draft, so all that tells of the old one being sent,
        // answered or invoiced has to go.
        for (const char* key : {"link", "sentAt", "respondedAt", "declineReason", "convertedInvoice"}) next.body.erase(key);
        s.store->put(next);
        // The copy was taken before this, so only the old quote is marked as replaced.
        quote.body["status"] = "SUPERSEDED";
        s.store->put(quote);
        return Reply::json(200, Json::object({{"uid", next.id}}));
    });
    action("send", [linkOf](Service& s, FakeRecord& quote, const LoggedRequest&) {
        // QUILLORY_FAKES_CUSTOMER_QUOTE=fail-send: the first send of the run fails;
        // hold-send: no send is answered (the dialog stays submitting).
        static bool failedOnce = false;
        // Read at every send and not once at the start. The note of the failure already shown is a
        // static, so it lasts for the process and is shared by all stores in it.
        const char* staging = std::getenv("QUILLORY_FAKES_CUSTOMER_QUOTE");
        if (staging && std::string(staging) == "hold-send") return Reply::never();
        if (staging && std::string(staging) == "fail-send" && !failedOnce) {
            failedOnce = true;
            return Reply::json(500, Json::object({{"message", "Exception: the quote could not be sent"}}));
        }
        quote.body["status"] = "SENT";
        quote.body["sentAt"] = isoNow();
        quote.body["link"] = linkOf(quote);
        s.store->put(quote);
        Json reply = Json::object({{"link", quote.body["link"]}});
        // The quote counts as sent and has its link even when the mail fails; the reply adds the
        // error so that the link can be passed on by hand. The case is chosen by the quote that
        // was revised, because the revision has a new id.
        if (text(quote.body, "revisedFrom") == "cq-no-mailbox") {
            reply["emailError"] = "Your company has no mailbox to send quotes from yet.";
            reply["emailErrorCode"] = "no_send_from_address";
        } else if (text(quote.body, "revisedFrom") == "cq-slow-smtp") {
            reply["emailError"] = "SMTP down";
            reply["emailErrorCode"] = "smtp_unavailable";
        }
        return Reply::json(200, reply);
    });
    action("cancel", [](Service& s, FakeRecord& quote, const LoggedRequest&) {
        quote.body["status"] = "CANCELLED";
        s.store->put(quote);
        return Reply::json(200, Json::object());
    });
}

// Customer quotes (list rows without scope and files) and the assessment's
// linked project, created on the first POST.
void addCustomerQuoteRoutes(FakeBackend& backend, const ServicePtr& service) {
    onAssessment(backend, service, "GET", "/customer-quotes",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
                     Json list = Json::array();
                     for (const FakeRecord& record : s.store->list("customer-quote", a.id)) {
                         // A copy, so the three heavy fields are dropped from the row alone; the
                         // read of a single quote still has them.
                         Json row = record.body;
                         row.erase("lineItems");
                         row.erase("files");
                         row.erase("images");
                         list.push_back(std::move(row));
                     }
                     return Reply::json(200, Json::object({{"customerQuotes", list}}));
                 });
    // A new quote from chosen line items, as a draft until it is sent.
    onAssessment(backend, service, "POST", "/customer-quotes",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& request) {
                     const Json body = Json::parse(request.body.empty() ? std::string("{}") : request.body);
                     const std::string id = "cq-new-" + std::to_string(1 + s.store->nextNumber("customer-quote-new"));
                     FakeRecord quote{.kind = "customer-quote", .id = id, .parent = a.id};
                     quote.body = body;
                     quote.body["uid"] = id;
                     // Set over what the client sent, so a new quote is a draft until the send
                     // action changes it.
                     quote.body["status"] = "DRAFT";
                     quote.body["createdAt"] = isoNow();
                     s.store->put(quote);
                     return Reply::json(201, Json::object({{"uid", id}}));
                 });
    route(backend, service, "GET", "/go-api/customer-quotes/:id",
          [](Service& s, const FakeRecord& caller, const LoggedRequest& request) {
              const std::string id = request.params.at("id");
              // Answered before the lookup, so the failure needs no record in the store.
              if (id == "cq-failing") return Reply::json(500, Json::object({{"message", "customer quote store unavailable"}}));
              auto record = s.store->get("customer-quote", id);
              if (!record) throw Refusal{404, "customer quote not found"};
              try {
                  readableAssessment(s, caller, record->parent);
              } catch (const Refusal&) {
                  throw Refusal{404, "customer quote not found"};
              }
              return Reply::json(200, record->body);
          });
    addCustomerQuoteActionRoutes(backend, service);
    onAssessment(backend, service, "GET", "/project",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
                     // The project is stored under the assessment's own id, so an assessment can
                     // have at most one. Having none is a null in a 200, not a 404.
                     auto project = s.store->get("linked-project", a.id);
                     return Reply::json(200, Json::object({{"project", project ? project->body : Json(nullptr)}}));
                 });
    onAssessment(backend, service, "POST", "/project",
                 [](Service& s, const FakeRecord& caller, const FakeRecord& a, const LoggedRequest&) {
                     if (auto project = s.store->get("linked-project", a.id)) {
                         // A second POST changes nothing and names the project that is there, so
                         // the client can open it instead.
                         return Reply::json(409, Json::object({{"message", "Assessment already has a project"},
                                                               {"existingProjectId", project->body["id"]}}));
                     }
                     const std::string now = isoNow();
                     // The project takes the assessment's name as it is now and starts in
                     // planning.
                     Json body = Json::object({{"id", "prj-" + a.id}, {"name", a.body.value("name", std::string("Project"))},
                                               {"status", "PLANNING"}, {"createdAt", now}, {"updatedAt", now}});
                     s.store->put({.kind = "linked-project", .id = a.id, .owner = caller.id, .parent = a.id, .body = body});
                     return Reply::json(201, body);
                 });
}

void addResourceScheduleRoutes(FakeBackend& backend, const ServicePtr& service) {
    onAssessment(backend, service, "GET", "/resource-schedule",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
                     // Only "material" gives the material schedule; a missing kind, or any other,
                     // is answered as labour. Both are stored under the assessment's id.
                     if (r.queryValue("kind") == std::optional<std::string>("material")) {
                         if (auto schedule = s.store->get("material-schedule", a.id))
                             return Reply::json(200, schedule->body);
                         return Reply::json(200, Json::object({{"groups", Json::array()}}));
                     }
                     // With no labour schedule seeded the service has nothing priced with labour.
                     const auto labour = s.store->get("labour-schedule", a.id);
                     if (!labour) return Reply::json(200, Json::object({{"groups", Json::array()}, {"labourCost", 0}}));
                     // A labour record may hold a failure text in place of a schedule. It is sent
                     // as the message of a 422, which keeps it apart from the empty schedule
                     // above.
                     if (const Json* failure = labour->body.findMember("failure")) {
                         return Reply::json(422, Json::object({{"message", *failure}}));
                     }
                     return Reply::json(200, labour->body);
                 });
}

// ---- commercial register ----

// asm-tender's register holds every kind and the statuses each kind goes
// through; asm-tender-files holds 5,000 documents. Invoices filed here join
// the register. A number already filed on the job is refused, so the upload
// sheet's failure can be shown ("INV-1001" is seeded).
Json commercialDocument(const std::string& id, const char* type, const std::string& title, const char* status,
                        Json extra = Json::object()) {
    Json d = Json::object({{"id", id}, {"documentType", type}, {"title", title}, {"status", status},
                           {"createdAt", "2026-03-02T09:30:00Z"}});
    // Applied last, so an extra field can replace one of the fixed ones above, the creation time
    // for instance.
    for (const auto& [key, value] : extra.items()) d[key] = value;
    return d;
}

// Made anew on every call and not kept in the store, so nothing a client does can change these
// entries. Filed invoices and corrections are records of their own, which the callers lay over
// this list.
Json seededCommercialDocuments(const std::string& assessmentId) {
    Json docs = Json::array();
    if (assessmentId == "asm-tender") {
        const auto j = [](const char* text) { return Json::parse(text); };
        docs.push_back(commercialDocument("qr-roof", "QUOTE_REQUEST", "Roofing and flashings", "OPEN",
                                          j(R"({"contactName":"Harbour Roofing","invitedCount":4,"bidCount":3,"lowestBidCents":1845000})")));
        docs.push_back(commercialDocument("qr-gib", "QUOTE_REQUEST", "Gib stopping", "OPEN",
                                          j(R"({"invitedCount":2,"bidCount":1,"lowestBidCents":620000})")));
        docs.push_back(commercialDocument("qr-scaffold", "QUOTE_REQUEST", "Scaffold hire", "CLOSED",
                                          j(R"({"contactName":"Up High Ltd","invitedCount":3,"bidCount":2,"lowestBidCents":410000})")));
        docs.push_back(commercialDocument("cq-main", "CUSTOMER_QUOTE", "", "SENT",
                                          j(R"({"reference":"Q-2026-014","contactName":"Ann Client","totalCents":24850000,"revision":2})")));
        docs.push_back(commercialDocument("cq-first", "CUSTOMER_QUOTE", "Main works estimate", "DRAFT",
                                          j(R"({"contactName":"Ann Client","totalCents":23900000,"revision":1,"superseded":true})")));
        docs.push_back(commercialDocument("cq-extras", "CUSTOMER_QUOTE", "Deck extension", "ACCEPTED",
                                          j(R"({"contactName":"Ann Client","totalCents":1250000})")));
        // The figures agree with one another: 486530 less the matched 470000 is the variance of
        // 16530, all in cents. supplierInvoiceDetail gives this invoice a subtotal and tax that
        // add up to the same total.
        docs.push_back(commercialDocument("inv-timber", "INVOICE", "INV-1001", "SUBMITTED",
                                          j(R"({"reference":"INV-1001","contactName":"Carters Timber","totalCents":486530,
                                               "extractionStatus":"NEEDS_REVIEW","purchaseOrderReference":"PO-118",
                                               "dueDate":"2026-04-20T00:00:00Z","matchedAmountCents":470000,"varianceAmountCents":16530})")));
        docs.push_back(commercialDocument("inv-blurry", "INVOICE", "INV-1002", "SUBMITTED",
                                          j(R"({"contactName":"Plumb Right","extractionStatus":"FAILED",
                                               "extractionError":"The scan is too blurry to read"})")));
        docs.push_back(commercialDocument("inv-paint", "INVOICE", "INV-0990", "APPROVED",
                                          j(R"({"contactName":"Resene","totalCents":129900,"extractionStatus":"READY"})")));
        docs.push_back(commercialDocument("inv-new", "INVOICE", "INV-1003", "SUBMITTED",
                                          j(R"({"contactName":"Mitre 10","extractionStatus":"QUEUED"})")));
        // Typed in by hand: a status the reader never gives; its re-read never answers (the review's busy state).
        docs.push_back(commercialDocument("inv-hand", "INVOICE", "INV-0987", "SUBMITTED",
                                          j(R"({"reference":"INV-0987","contactName":"Bunnings","totalCents":35990,
                                               "extractionStatus":"MANUAL"})")));
        docs.push_back(commercialDocument("po-1", "PURCHASE_ORDER", "Purchase order 118", "DRAFT"));
    } else if (assessmentId == "asm-tender-files") {
        const char* types[] = {"QUOTE_REQUEST", "CUSTOMER_QUOTE", "INVOICE"};
        const char* statuses[] = {"OPEN", "SENT", "SUBMITTED", "APPROVED", "CLOSED"};
        // Type and status turn in steps of 3 and 5, so all fifteen pairs occur, also ones a real
        // document would not have. Number 5 is an OPEN invoice of 10185 cents that needs review,
        // and so is every fifteenth after it.
        for (int i = 0; i < 5000; ++i) {
            Json extra = Json::object({{"contactName", "Supplier " + std::to_string(i % 97)},
                                       {"totalCents", 10000 + i * 37}});
            if (i % 3 == 0) extra["bidCount"] = i % 4;
            if (i % 3 == 2 && i % 5 == 0) extra["extractionStatus"] = "NEEDS_REVIEW";
            docs.push_back(commercialDocument("doc-" + std::to_string(i), types[i % 3], "Document " + std::to_string(i),
                                              statuses[i % 5], std::move(extra)));
        }
    }
    return docs;
}

// One invoice as the review page reads it: the register's entry with the
// corrections saved against it.
Json supplierInvoiceDetail(Service& s, const std::string& assessmentId, const std::string& invoiceId) {
    // Looked up in the seeded list first and then among the filed invoices. Only entries of type
    // INVOICE count, so the id of a quote is refused as unknown.
    std::optional<Json> entry;
    for (const Json& d : seededCommercialDocuments(assessmentId)) {
        if (text(d, "id") == invoiceId && text(d, "documentType") == "INVOICE") entry = d;
    }
    for (const FakeRecord& filed : s.store->list("supplier-invoice", assessmentId)) {
        if (filed.id == invoiceId) entry = filed.body;
    }
    if (!entry) throw Refusal{404, "Invoice not found"};
    // The detail uses other names than the register: "reference" becomes "invoiceNumber" and
    // "totalCents" becomes "total". The fields below are left out when the register has none, and
    // are not sent as zero.
    Json invoice = Json::object({{"id", invoiceId},
                                 {"invoiceNumber", text(*entry, "reference")},
                                 {"extractionStatus", text(*entry, "extractionStatus")}});
    if (entry->contains("totalCents")) invoice["total"] = (*entry)["totalCents"];
    for (const char* key : {"dueDate", "extractionError"}) {
        if (entry->contains(key)) invoice[key] = (*entry)[key];
    }
    if (entry->contains("contactName")) {
        invoice["supplier"] = Json::object({{"id", "sup-" + invoiceId}, {"name", (*entry)["contactName"]}});
    }
    // The seeded documents: one shown, one gone from the job, one never attached.
    static const std::map<std::string, std::string> attached = {
        {"inv-timber", "fl-te-survey"}, {"inv-blurry", "fl-te-gone"}, {"inv-new", "fl-te-scope"}};
    if (auto it = attached.find(invoiceId); it != attached.end()) {
        invoice["attachments"] = Json::array({Json::object({{"id", it->second}, {"name", "Invoice scan"}})});
    }
    // These stand for what was read off the scan; for the seeded invoice 423070 + 63460 = 486530,
    // its total. The test sees the register's own status, before the corrections are laid over it,
    // so the figures stay once the reading has been accepted.
    if (text(invoice, "extractionStatus") == "NEEDS_REVIEW") {
        invoice["extractionConfidence"] = 0.876;
        invoice["issueDate"] = "2026-03-20T00:00:00Z";
        invoice["subtotal"] = 423070;
        invoice["gstAmount"] = 63460;
    }
    // Comes last, so a saved correction replaces whatever was read or seeded under that name.
    if (auto edit = s.store->get("supplier-invoice-edit", invoiceId)) {
        for (const auto& [key, value] : edit->body.items()) invoice[key] = value;
    }
    return invoice;
}

void addCommercialRoutes(FakeBackend& backend, const ServicePtr& service) {
    onAssessment(backend, service, "GET", "/commercial-documents",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest&) {
                     Json docs = seededCommercialDocuments(a.id);
                     for (const FakeRecord& filed : s.store->list("supplier-invoice", a.id)) docs.push_back(filed.body);
                     // The summary is counted from the same list that is sent, filed invoices
                     // included. The seeded tender alone gives 2 open requests, 6 bids, 26100000
                     // cents quoted and 4 invoices to review.
                     std::int64_t open = 0, bids = 0, quoted = 0, review = 0;
                     for (const Json& d : docs) {
                         const std::string type = text(d, "documentType");
                         if (type == "QUOTE_REQUEST") {
                             if (text(d, "status") == "OPEN") ++open;
                             // Bids on closed requests count too; only the number of open requests
                             // looks at the status.
                             bids += static_cast<std::int64_t>(number(d, "bidCount", 0));
                         } else if (type == "CUSTOMER_QUOTE" && !d.value("superseded", false)) {
                             // A quote replaced by a later revision is left out, so the same work
                             // is not added twice.
                             quoted += static_cast<std::int64_t>(number(d, "totalCents", 0));
                         } else if (type == "INVOICE" && text(d, "extractionStatus") != "READY") {
                             // Every invoice not yet READY needs a look, whether it is queued,
                             // failed, unclear or typed in by hand.
                             ++review;
                         }
                     }
                     return Reply::json(200, Json::object({{"documents", std::move(docs)},
                                                           {"summary", Json::object({{"openRequestCount", open},
                                                                                     {"bidCount", bids},
                                                                                     {"customerQuotedCents", quoted},
                                                                                     {"invoiceToReviewCount", review}})}}));
                 });
    onAssessment(backend, service, "POST", "/supplier-invoices",
                 [](Service& s, const FakeRecord& caller, const FakeRecord& a, const LoggedRequest& r) {
                     const Json fields = parsedBody(r);
                     const std::string number = text(fields, "invoiceNumber");
                     bool taken = false;
                     // Seeded invoices have their number as the title. Filed ones are compared by
                     // reference, because one filed without a number has a general title instead.
                     for (const Json& d : seededCommercialDocuments(a.id)) taken = taken || text(d, "title") == number;
                     for (const FakeRecord& filed : s.store->list("supplier-invoice", a.id))
                         taken = taken || text(filed.body, "reference") == number;
                     // Invoices without a number are never refused, so several of them can be
                     // filed on one job.
                     if (!number.empty() && taken) throw Refusal{409, "Invoice " + number + " is already filed on this job"};
                     FakeRecord invoice{.kind = "supplier-invoice", .id = newId(s, "sinv"), .owner = caller.id, .parent = a.id};
                     invoice.position = nextPosition(s);
                     // Starts as queued for reading, and nothing here moves it on by itself;
                     // accepting it through the PUT does.
                     invoice.body = commercialDocument(invoice.id, "INVOICE", number.empty() ? "Supplier invoice" : number,
                                                       "SUBMITTED", Json::object({{"extractionStatus", "QUEUED"}}));
                     invoice.body["reference"] = number;
                     invoice.body["createdAt"] = isoNow();
                     s.store->put(invoice);
                     return Reply::json(200, Json::object({{"invoice", Json::object({{"id", invoice.id}})}}));
                 });
    onAssessment(backend, service, "GET", "/supplier-invoices/:invoiceId",
                 [](Service& s, const FakeRecord&, const FakeRecord& a, const LoggedRequest& r) {
                     return Reply::json(200, Json::object({{"invoice", supplierInvoiceDetail(s, a.id, r.params.at("invoiceId"))}}));
                 });
    onAssessment(backend, service, "PUT", "/supplier-invoices/:invoiceId",
                 [](Service& s, const FakeRecord& caller, const FakeRecord& a, const LoggedRequest& r) {
                     const std::string id = r.params.at("invoiceId");
                     supplierInvoiceDetail(s, a.id, id);  // An unknown invoice is refused.
                     const Json fields = parsedBody(r);
                     FakeRecord edit{.kind = "supplier-invoice-edit", .id = id, .owner = caller.id, .parent = a.id};
                     // Earlier corrections are the starting point, so a save with only the due
                     // date keeps the number corrected before. Without any, the body is made an
                     // object so that keys can be set on it.
                     if (auto earlier = s.store->get("supplier-invoice-edit", id)) edit.body = earlier->body;
                     if (!edit.body.is_object()) edit.body = Json::object();
                     // Pairs the names a client sends with those the detail reads back, as the
                     // amounts carry "Cents" in the request only. A field that is not listed here
                     // is ignored, unless it is handled below.
                     const std::pair<const char*, const char*> renamed[] = {
                         {"invoiceNumber", "invoiceNumber"}, {"issueDate", "issueDate"}, {"dueDate", "dueDate"},
                         {"subtotalCents", "subtotal"}, {"gstAmountCents", "gstAmount"}, {"totalCents", "total"},
                         {"notes", "notes"}};
                     for (const auto& [from, to] : renamed) {
                         if (fields.contains(from)) edit.body[to] = fields[from];
                     }
                     if (fields.contains("supplierId")) {
                         // There are no supplier records to look a name up in, so the id serves as
                         // the name too.
                         edit.body["supplier"] = Json::object({{"id", fields["supplierId"]}, {"name", fields["supplierId"]}});
                     }
                     // Accepting is kept as one more correction, which overrides the status from
                     // the register whenever the detail is read.
                     if (fields.value("acceptExtraction", false)) edit.body["extractionStatus"] = "READY";
                     s.store->put(edit);
                     // Built again after the save, so the reply shows the corrections in place.
                     return Reply::json(200, Json::object({{"invoice", supplierInvoiceDetail(s, a.id, id)}}));
                 });
    route(backend, service, "POST", "/go-api/pm/invoices/:id/recapture-ocr",
          [](Service&, const FakeRecord&, const LoggedRequest& r) {
              if (r.params.at("id") == "inv-hand") return Reply::never();
              return Reply::json(200, Json::object());
          });
}

void serveStore(std::shared_ptr<FakeStore> store, FakeBackend& backend, EstateServeOptions options) {
    // The options are moved in before any route is added, because addAssessmentRoutes reads the
    // missing and failing ids from here while it registers.
    auto service = std::make_shared<Service>(Service{std::move(store), std::move(options)});
    addUserRoutes(backend, service);
    addAssessmentRoutes(backend, service);
    addLineItemRoutes(backend, service);
    addPhotoAndFileRoutes(backend, service);
    addMarkRoutes(backend, service);
    addScaleRoutes(backend, service);
    addDamageItemAndTodoRoutes(backend, service);
    addDashboardRoutes(backend, service);
    addSiteVisitRoutes(backend, service);
    addQuoteRoutes(backend, service);
    addCustomerQuoteRoutes(backend, service);
    addCommercialRoutes(backend, service);
    addResourceScheduleRoutes(backend, service);
    addMeasurementPanelRoutes(backend, service);
    // This group takes the backend alone and not the service, so its replies do not come from the
    // records in this store.
    addTenderReviewRoutes(backend);
    addReportRoutes(backend);
    addDrawingToolRoutes(backend);
    addFileViewerRoutes(backend);
    addTenderTwinRoutes(backend);

    // Registered without route(), so the notification paths answer without a signed-in caller and
    // never open a transaction.
    backend.on("GET", "/go-api/notifications/active", [](const LoggedRequest&) {
        return Reply::json(200, Json::object({{"serverTime", isoNow()}, {"notifications", Json::array()}}));
    });
    // With no events to send, the stream is left open, so a client stays connected instead of
    // seeing the stream end.
    backend.on("GET", "/go-api/notifications/me/stream", Reply::eventStream({}, /*closeAtEnd=*/false));
    backend.on("GET", "/go-api/notifications/me", Reply::json(200, Json::object({{"notifications", Json::array()}})));
}

}  // namespace testing_support
