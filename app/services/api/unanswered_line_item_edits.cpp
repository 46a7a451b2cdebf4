/*
 * Keeps batches of line-item edits in a JSON file until they are answered, and settles what an
 * earlier run left there. Adding or clearing an entry changes the list in memory and then rewrites
 * the file; constructing the record from that file loads the entries and marks their ids as left
 * over. The start-up check fetches the items of those entries, clears an entry when nothing is in
 * doubt, leaves it when a fetch fails, and otherwise returns a doubt that supplies the title and
 * message. Sending a doubt again goes through the ordinary batch edit, and the old entry is
 * cleared only once that succeeds.
 */
#include "app/services/api/unanswered_line_item_edits.h"

#include "app/services/api/api_reply.h"
#include "app/services/api/line_item_edit_service.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/atomic_file.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/utils/sha256.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <system_error>
#include <utility>

namespace quillory {

namespace fs = std::filesystem;

namespace {

// The static sits inside the function, so it is built on first use and does not depend on the
// order in which other globals are initialised. The reference returned lets the setter replace the
// pointer.
std::shared_ptr<UnansweredLineItemEdits>& currentEdits() {
    static std::shared_ptr<UnansweredLineItemEdits> edits;
    return edits;
}

// No value means that the file could not be opened, while an empty file gives an empty string. The
// constructor treats both as having no record.
std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's name for logs: never the folder, which names the home folder's owner.
std::string shownName(const fs::path& file) { return file.filename().string(); }

bool numbersMatch(double sent, double held) {
    if (sent == held) return true;
    // The allowance grows with the value but never falls below 1e-9: for 30 it is 3e-8, for 0.5 it
    // is 1e-9. Infinities match only through the equality test above, and NaN matches nothing.
    return std::isfinite(sent) && std::isfinite(held) && std::fabs(sent - held) <= 1e-9 * std::max(1.0, std::fabs(sent));
}

// The comparison runs one way: whatever was sent must be found in what is held, and extra held
// members are ignored. A null pointer stands for a member that the service did not return.
bool holds(const Json* held, const Json& sent) {
    // Must come before the test for a missing member, because clearing a field is fulfilled when
    // the service leaves it out.
    if (sent.is_null()) return !held || held->is_null();
    if (!held) return false;
    // Both sides are compared as doubles, so an integer 30 matches a held 30.0.
    if (sent.is_number()) return held->is_number() && numbersMatch(sent.get<double>(), held->get<double>());
    if (sent.is_object()) {
        if (!held->is_object()) return false;
        for (const auto& [key, value] : sent.items()) {
            if (!holds(held->findMember(key), value)) return false;
        }
        return true;
    }
    if (sent.is_array()) {
        // Lists are compared by length and position, so a list that was shortened or reordered
        // does not count as saved.
        if (!held->is_array() || held->size() != sent.size()) return false;
        for (std::size_t i = 0; i < sent.size(); ++i) {
            if (!holds(&(*held)[i], sent[i])) return false;
        }
        return true;
    }
    return *held == sent;
}

// An empty result covers an item that is no object, has no uid, or has one that is not a string.
std::string uidOf(const Json& item) {
    const Json* uid = item.is_object() ? item.findMember("uid") : nullptr;
    return uid && uid->is_string() ? uid->get<std::string>() : std::string();
}

std::string nameOf(const Json& lineItem) {
    for (const char* key : {"name", "description"}) {
        const Json* text = lineItem.findMember(key);
        if (text && text->is_string() && !text->get<std::string>().empty()) return text->get<std::string>();
    }
    return std::string();
}

// "quantity 30", "name "Front"", or the field alone for a relation or list.
std::string typedValue(const std::string& key, const Json& value) {
    if (value.is_null()) return key + " cleared";
    if (value.is_string()) return key + " \"" + value.get<std::string>() + "\"";
    if (value.is_number_float()) {
        // As typed: a whole quantity reads "30", not the wire's "30.0".
        const double number = value.get<double>();
        // Below 1e15 a double holds whole numbers exactly and the cast stays in range. 4.5 fails
        // the whole-number test and is printed by dump below.
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
            return key + " " + std::to_string(static_cast<long long>(number));
        }
    }
    if (value.is_number() || value.is_boolean()) return key + " " + value.dump();
    return key;
}

std::string typedFields(const Json& item) {
    std::string out;
    std::size_t shown = 0;
    for (const auto& [key, value] : item.items()) {
        if (key == "uid") continue;
        // Three fields are written out and a fourth turns into an ellipsis, as in "quantity 30,
        // name "Front", unitPrice 4.5, …". The uid is skipped before the count, so it does not use
        // up a place.
        if (shown == 3) {
            out += ", …";
            break;
        }
        if (shown++) out += ", ";
        out += typedValue(key, value);
    }
    return out;
}

std::string quotedName(const std::string& name) { return name.empty() ? std::string("a line item") : "\"" + name + "\""; }

// Rethrowing is how the type behind an exception_ptr is reached. Any failure other than an
// ApiError with the 404 code gives false, so a refusal is not taken for a deletion.
bool isNotFound(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const vondi::ApiError& error) {
        return error.code() == std::optional<std::string>("HTTP_404");
    } catch (...) {
        return false;
    }
}

}  // namespace

fs::path UnansweredLineItemEdits::fileFor(const fs::path& folder, std::string_view environment,
                                          std::string_view userId) {
    std::string key(environment);
    // The separator keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would
    // hash to the same name. Changing this key would leave existing records under names that are
    // no longer looked up.
    key += '\n';
    key += userId;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    return folder / (vondi::sha256Hex(std::span<const std::uint8_t>(bytes, key.size())) + ".json");
}

UnansweredLineItemEdits::UnansweredLineItemEdits(fs::path file) : file_(std::move(file)) {
    const std::optional<std::string> text = readWhole(file_);
    if (!text || text->empty()) return;
    try {
        const Json kept = Json::parse(*text);
        for (const Json& entry : kept.at("edits")) {
            UnansweredLineItemEdit edit;
            // A missing member or a wrong type throws here, so one malformed entry sets the whole
            // file aside.
            edit.id = entry.at("id").get<std::uint64_t>();
            for (const Json& item : entry.at("items")) {
                // Without a uid the item could not be fetched for comparison, so it is dropped on
                // loading.
                if (!uidOf(item).empty()) edit.items.push_back(item);
            }
            // Runs before the skip below, so even an entry with no usable items holds its id back.
            // With ids 4 and 7 on file, the next one is at least 8.
            nextId_ = std::max(nextId_, edit.id + 1);
            if (edit.items.empty()) continue;
            leftOver_.push_back(edit.id);
            entries_.push_back(std::move(edit));
        }
    } catch (const std::exception& error) {
        // Entries read before the fault are dropped too, so the record never starts out half
        // loaded.
        entries_.clear();
        leftOver_.clear();
        std::error_code ignored;
        fs::rename(file_, fs::path(file_) += ".damaged", ignored);
        vondi::logWarning("[LineItemEdits] Set aside a damaged record " + shownName(file_) + ": " + error.what());
    }
}

// The file is written before the id is returned, so a caller that adds first and sends afterwards
// has the edit on disk during the request. The id is what clear needs later.
std::uint64_t UnansweredLineItemEdits::add(std::vector<Json> items) {
    const std::uint64_t id = nextId_++;
    entries_.push_back({id, std::move(items)});
    write();
    return id;
}

void UnansweredLineItemEdits::clear(std::uint64_t id) {
    const auto before = entries_.size();
    std::erase_if(entries_, [id](const UnansweredLineItemEdit& entry) { return entry.id == id; });
    std::erase(leftOver_, id);
    // An unknown or already cleared id removes nothing and so causes no disk write.
    if (entries_.size() != before) write();
}

void UnansweredLineItemEdits::write() const {
    try {
        // An empty record is stored as no file at all, which the constructor reads as nothing left
        // over.
        if (entries_.empty()) {
            std::error_code ignored;
            fs::remove(file_, ignored);
            return;
        }
        Json edits = Json::array();
        for (const UnansweredLineItemEdit& entry : entries_) {
            edits.push_back(Json::object({{"id", entry.id}, {"items", Json(Json::array_t(entry.items.begin(), entry.items.end()))}}));
        }
        const std::string text = Json::object({{"version", 1}, {"edits", std::move(edits)}}).dump();
        fs::create_directories(file_.parent_path());
        // The atomic write keeps a crash in the middle from leaving a cut-off record in place of
        // the previous one.
        vondi::writeFileAtomically(file_, std::as_bytes(std::span<const char>(text.data(), text.size())), {.mode = 0600});
    } catch (const std::exception& error) {
        // A failure is logged and not thrown, so add still returns its id and the entry stays in
        // memory; what is lost is its survival across a restart.
        vondi::logWarning("[LineItemEdits] Could not keep the record of unanswered edits " + shownName(file_) + ": " +
                          error.what());
    }
}

void setCurrentUnansweredLineItemEdits(std::shared_ptr<UnansweredLineItemEdits> edits) {
    currentEdits() = std::move(edits);
}

std::shared_ptr<UnansweredLineItemEdits> currentUnansweredLineItemEdits() { return currentEdits(); }

bool lineItemHoldsEdit(const Json& lineItem, const Json& edit) {
    if (!lineItem.is_object() || !edit.is_object()) return false;
    for (const auto& [key, value] : edit.items()) {
        // The uid says which item is meant and the service returns it as "id", so comparing it as
        // a field would fail every edit.
        if (key == "uid") continue;
        // The cost code is written by id and taken off by a flag; the item shows it as a relation.
        const Json* costCode = lineItem.findMember("costCode");
        if (key == "costCodeId") {
            const Json* id = costCode && costCode->is_object() ? costCode->findMember("id") : nullptr;
            // Sending "cc-9" matches a held costCode whose id is "cc-9". With no cost code the
            // pointer is null, which matches only a null that was sent.
            if (!holds(id, value)) return false;
        } else if (key == "removeCostCode") {
            // A false flag asks for no change and so sets no condition.
            if (value == Json(true) && costCode && !costCode->is_null()) return false;
        } else if (!holds(lineItem.findMember(key), value)) {
            return false;
        }
    }
    return true;
}

// The shared pointers are taken by value, so the record and the client stay alive in the coroutine
// while it waits for replies.
engine::Future<std::vector<LineItemEditInDoubt>> checkLeftOverLineItemEdits(
    std::shared_ptr<UnansweredLineItemEdits> edits, std::shared_ptr<vondi::HttpClientWrapper> http) {
    std::vector<LineItemEditInDoubt> doubts;
    // Works on a copy of the ids, because clearing an entry inside the loop erases from the
    // record's own list.
    const std::vector<std::uint64_t> leftOver = edits->leftOver();
    for (const std::uint64_t id : leftOver) {
        std::vector<Json> items;
        for (const UnansweredLineItemEdit& entry : edits->entries()) {
            // The items are copied since the record may change while a fetch is awaited. An id
            // that has disappeared gives no items, and clearing it then does nothing.
            if (entry.id == id) items = entry.items;
        }
        LineItemEditInDoubt doubt{.entryId = id};
        bool checked = true;
        for (const Json& item : items) {
            const std::string uid = uidOf(item);
            std::exception_ptr failure;
            try {
                auto reply = co_await http->get(vondi::apiUrl({"line-items", uid}), {.operationName = "getLineItem"});
                const Json held = replyObject(reply);
                if (!lineItemHoldsEdit(held, item)) {
                    doubt.items.push_back(item);
                    doubt.names.push_back(nameOf(held));
                }
            } catch (...) {
                failure = std::current_exception();
            }
            if (!failure) continue;
            // An item that no longer exists leaves nothing to send again, so it adds no doubt and
            // does not keep the entry alive.
            if (isNotFound(failure)) {
                vondi::logInfo("[LineItemEdits] An unanswered edit's line item is gone from the service");
                continue;
            }
            vondi::logWarning("[LineItemEdits] Could not check an unanswered edit; kept for the next start: " +
                              vondi::errorText(failure));
            // One unreadable item stops the check of its whole batch. Doubts already found in that
            // batch are dropped with it, and the entry stays on file for the next start.
            checked = false;
            break;
        }
        if (!checked) continue;
        if (doubt.items.empty()) {
            edits->clear(id);
        } else {
            // The entry stays on disk with its full batch, while the doubt holds just the items
            // that differ.
            doubts.push_back(std::move(doubt));
        }
    }
    co_return doubts;
}

std::string inDoubtTitle(const LineItemEditInDoubt& doubt) {
    return doubt.items.size() == 1 ? "A change may not have been saved" : "Some changes may not have been saved";
}

std::string inDoubtMessage(const LineItemEditInDoubt& doubt) {
    std::string out = "Quillory closed before the service confirmed ";
    out += doubt.items.size() == 1 ? "your change to " : "your changes to ";
    for (std::size_t i = 0; i < doubt.items.size(); ++i) {
        // Three items are named and the rest counted: five give "A, B, C and 2 more", while two
        // give "A and B".
        if (i == 3) {
            out += " and " + std::to_string(doubt.items.size() - 3) + " more";
            break;
        }
        if (i) out += i + 1 == doubt.items.size() ? " and " : ", ";
        out += quotedName(i < doubt.names.size() ? doubt.names[i] : std::string());
        if (const std::string fields = typedFields(doubt.items[i]); !fields.empty()) out += " (" + fields + ")";
    }
    out += doubt.items.size() == 1 ? ". Send it again, or discard it to keep what the service has."
                                   : ". Send them again, or discard them to keep what the service has.";
    return out;
}

// Sends only the items in doubt. If the batch edit throws, the line that clears the entry is not
// reached, so the typed values remain on file and are checked again at the next start.
engine::Future<std::vector<Json>> sendInDoubtAgain(std::shared_ptr<UnansweredLineItemEdits> edits,
                                                   std::shared_ptr<vondi::HttpClientWrapper> http,
                                                   LineItemEditInDoubt doubt) {
    std::vector<Json> returned = co_await LineItemEditService(std::move(http)).batchEditLineItems(doubt.items);
    edits->clear(doubt.entryId);
    co_return returned;
}

}  // namespace quillory
