/*
 * Builds the contact requests, sends them and turns the replies into records. Each public call
 * follows the same path: check and shape the input, await the HTTP call, then hand the body text
 * to a static read function that checks it before building a record. The create and update calls
 * give the reader the body they sent, so the reply is compared with what really went out. Input
 * errors arise before the request, while contract errors arise after it, when the service may
 * already have acted; callers depend on that difference.
 */
#include "vondi_common/crm/contacts_api.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/crm/contact_contract.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace cc = contact_contract;

namespace {

constexpr const char* kMarketing = "marketing";
constexpr const char* kContacts = "contacts";

Json decoded(std::string_view body) { return HttpResponse::parseJson(body); }

// The reply as an object for the reads the contract does not check: TypeError otherwise.
Json plainObject(std::string_view body, const char* what) {
    // Text that is not JSON fails in the parse, and JSON of another kind fails in the object
    // check, with the given name to tell which reply it was.
    Json reply = decoded(body);
    requireObject(reply, what);
    return reply;
}

// Gives null and the empty text the same blank form, so a null name fails the required check just
// as a missing one does. A value that cannot be written out gets a non-blank mark instead, so it
// is not mistaken for a missing one.
std::string textForm(const Json& value) {
    if (value.is_null()) return {};
    try {
        return contactTextForm(value);
    } catch (const FormatException&) {
        return "\x01";  // too deep to write out: never blank
    }
}

}  // namespace

ContactsApi::ContactsApi(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

std::string ContactsApi::requiredRouteId(const std::string& id, const char* name) {
    const std::string_view trimmed = trimWhitespace(id);
    // The error carries the id as it was given, spaces included, while the route gets the trimmed
    // copy: " c42 " becomes "c42".
    if (trimmed.empty()) throw ArgumentError(std::string(name) + " is required", name, id);
    return std::string(trimmed);
}

Json ContactsApi::createBody(const Json& fields) {
    const Json* name = fields.findMember("displayName");
    // The trimmed text only serves the check; the fields passed on below are the caller's own. The
    // value need not be a string, as long as its text form is not blank.
    if (!name || trimWhitespace(textForm(*name)).empty()) {
        throw ArgumentError("displayName is required", "displayName", name ? textForm(*name) : std::string());
    }
    return cc::normalizeContactEnums(fields);
}

Json ContactsApi::followUpBody(bool clearFollowUp, const std::optional<DateTime>& nextFollowUpAt,
                               const std::optional<std::string>& note) {
    // Checked first because the branches below would otherwise let the flag win and drop the date
    // without notice.
    if (clearFollowUp && nextFollowUpAt) throw ArgumentError("Cannot set both nextFollowUpAt and clearFollowUp=true");
    Json body = Json::object();
    // Only an empty note is left out; one made of spaces is sent as it is.
    if (note && !note->empty()) body["note"] = *note;
    if (clearFollowUp) {
        body["clearFollowUp"] = true;
    } else if (nextFollowUpAt) {
        // Converted to UTC before formatting, so the text names the same moment whatever zone the
        // caller's value was in. When neither the flag nor a date is given, the body has no
        // follow-up key at all.
        body["nextFollowUpAt"] = nextFollowUpAt->toUtc().toIso8601String();
    }
    return body;
}

ContactPage ContactsApi::readListContacts(std::string_view body) {
    const Json reply = decoded(body);
    return ContactPage::fromJson(cc::requireContactPage(reply));
}

Contact ContactsApi::readGetContact(std::string_view body, const std::string& id) {
    const Json reply = decoded(body);
    // The requested id goes into the check, so a well-formed reply about another contact is not
    // accepted as the answer.
    return Contact::fromJson(cc::requireContactEnvelope(reply, "getContact", id));
}

ContactFunnel ContactsApi::readContactFunnel(std::string_view body) {
    const Json reply = decoded(body);
    return ContactFunnel::fromJson(cc::requireContactFunnel(reply));
}

OwnerContactTags ContactsApi::readOwnerContactTags(std::string_view body) {
    return OwnerContactTags::fromJson(plainObject(body, "getOwnerContactTags reply"));
}

Contact ContactsApi::readCreateContact(std::string_view body, const Json& submitted) {
    // The decoded reply stays in a local for the whole function because contact below is a
    // reference that may point into it.
    const Json reply = decoded(body);
    // No id is passed, unlike in the update: the caller has none to compare before the contact
    // exists.
    const Json& contact = cc::requireContactEnvelope(reply, "createContact");
    // Runs before the record is built, so a contact that does not confirm the submitted fields is
    // not returned as a success.
    cc::requireContactConfirmation(contact, submitted, "createContact");
    return Contact::fromJson(contact);
}

Contact ContactsApi::readUpdateContact(std::string_view body, const std::string& id, const Json& submitted) {
    const Json reply = decoded(body);
    const Json& contact = cc::requireContactEnvelope(reply, "updateContact", id);
    cc::requireContactConfirmation(contact, submitted, "updateContact");
    return Contact::fromJson(contact);
}

void ContactsApi::readDeleteContact(std::string_view body, const std::string& id) {
    const Json reply = decoded(body);
    cc::requireObject(reply, "deleteContact");
    const Json* deleted = reply.findMember("deleted");
    const Json* contactId = reply.findMember("contactId");
    // Confirmation takes both parts: a boolean true, so 1 or "true" does not count, and the
    // matching id. The id is compared as trimmed text against an already trimmed route id, so "
    // c42 " in the reply matches "c42".
    const bool confirmed = deleted && deleted->is_boolean() && deleted->get<bool>() && contactId &&
                           std::string(trimWhitespace(textForm(*contactId))) == id;
    if (!confirmed) throw FormatException("deleteContact response missing matching delete confirmation");
}

Contact ContactsApi::readLogFollowUp(std::string_view body, const std::string& id, bool clearFollowUp,
                                     const std::optional<DateTime>& nextFollowUpAt) {
    const Json reply = decoded(body);
    const Json& contact = cc::requireContactEnvelope(reply, "logContactFollowUp", id);
    const Json* stored = presentMember(contact, "nextFollowUpAt");
    // Stays true when the request neither cleared nor set a date, since there is then no follow-up
    // value to hold the reply to.
    bool matches = true;
    if (clearFollowUp) {
        // A cleared date may come back as no value or as a blank text; any other value means it
        // was not cleared.
        matches = !stored || (stored->is_string() && trimWhitespace(stored->get_ref<const std::string&>()).empty());
    } else if (nextFollowUpAt) {
        std::optional<DateTime> held;
        if (stored && stored->is_string()) {
            const std::string_view text = trimWhitespace(stored->get_ref<const std::string&>());
            if (!text.empty()) held = DateTime::tryParse(text);
        }
        // Compares moments, not texts: 12:00+02:00 confirms 10:00Z. A missing, blank or unreadable
        // value leaves held empty and so counts as a mismatch.
        matches = held && held->isAtSameMomentAs(*nextFollowUpAt);
    }
    if (!matches) throw FormatException("logContactFollowUp response missing matching follow-up fields");
    return Contact::fromJson(contact);
}

ContactRatesResult ContactsApi::readContactRates(std::string_view body) {
    const Json reply = plainObject(body, "getContactRates reply");
    ContactRatesResult out;
    out.rates = readObjectListSkipping(reply, "products", &Product::fromJson);
    const auto total = optionalInt(reply, "total");
    // Without a total, the number of rates read stands in. It is taken after skipping: three
    // products of which one is a bare text give 2.
    out.total = total ? *total : static_cast<std::int64_t>(out.rates.size());
    return out;
}

std::vector<ContactQuoteHistoryEntry> ContactsApi::readContractorQuotes(std::string_view body) {
    const Json reply = plainObject(body, "getContactContractorQuotes reply");
    // Strict, unlike the rates above: a quote that is not an object fails the whole history.
    return readObjectList(reply, "quotes", &ContactQuoteHistoryEntry::fromJson);
}

engine::Future<ContactPage> ContactsApi::listContacts(ContactsFilters filters) {
    // The local copy keeps the HTTP wrapper alive while the request is pending. After this line
    // the coroutine needs no member, so the client object may go away in the meantime; the other
    // calls do the same.
    auto http = http_;
    const std::string url = apiUrl({kMarketing, kContacts}, filters.toQueryParams());
    HttpResponse reply = co_await http->get(url, {.operationName = "listContacts"});
    co_return readListContacts(reply.body);
}

engine::Future<Contact> ContactsApi::getContact(std::string id) {
    auto http = http_;
    // The trimmed id serves both the URL and the check of the reply. Using the raw id for the
    // check could reject a correct answer over its spaces.
    const std::string routeId = requiredRouteId(id, "id");
    HttpResponse reply = co_await http->get(apiUrl({kMarketing, kContacts, routeId}), {.operationName = "getContact"});
    co_return readGetContact(reply.body, routeId);
}

engine::Future<ContactFunnel> ContactsApi::getContactFunnel() {
    auto http = http_;
    HttpResponse reply =
        co_await http->get(apiUrl({kMarketing, kContacts, "funnel"}), {.operationName = "getContactFunnel"});
    co_return readContactFunnel(reply.body);
}

engine::Future<OwnerContactTags> ContactsApi::getOwnerContactTags() {
    auto http = http_;
    HttpResponse reply =
        co_await http->get(apiUrl({kMarketing, "contact-tags"}), {.operationName = "getOwnerContactTags"});
    co_return readOwnerContactTags(reply.body);
}

engine::Future<Contact> ContactsApi::createContact(Json fields) {
    auto http = http_;
    Json body = createBody(fields);
    const std::string url = apiUrl({kMarketing, kContacts});
    // The body is copied into the request, not moved, because the reader needs it afterwards to
    // confirm the stored contact.
    HttpResponse reply = co_await http->post(url, {.body = body, .operationName = "createContact"});
    co_return readCreateContact(reply.body, body);
}

engine::Future<Contact> ContactsApi::updateContact(std::string id, Json fields) {
    auto http = http_;
    const std::string routeId = requiredRouteId(id, "id");
    // There is no displayName check as in createContact, so an update may leave the name out. The
    // normalised body is both sent and compared; comparing the caller's raw fields could miss a
    // match that normalising had changed.
    Json body = cc::normalizeContactEnums(fields);
    const std::string url = apiUrl({kMarketing, kContacts, routeId});
    HttpResponse reply = co_await http->patch(url, body, {.operationName = "updateContact"});
    co_return readUpdateContact(reply.body, routeId, body);
}

engine::Future<void> ContactsApi::deleteContact(std::string id) {
    auto http = http_;
    const std::string routeId = requiredRouteId(id, "id");
    HttpResponse reply =
        co_await http->del(apiUrl({kMarketing, kContacts, routeId}), {.operationName = "deleteContact"});
    // There is nothing to return: the future completes normally only when the reply confirms the
    // deletion of this id.
    readDeleteContact(reply.body, routeId);
}

engine::Future<Contact> ContactsApi::logContactFollowUp(std::string id, bool clearFollowUp,
                                                        std::optional<DateTime> nextFollowUpAt,
                                                        std::optional<std::string> note) {
    auto http = http_;
    const std::string routeId = requiredRouteId(id, "id");
    Json body = followUpBody(clearFollowUp, nextFollowUpAt, note);
    const std::string url = apiUrl({kMarketing, kContacts, routeId, "log-followup"});
    // The body can be moved here, as the reader checks the reply against the flag and the date
    // instead.
    HttpResponse reply = co_await http->post(url, {.body = std::move(body), .operationName = "logContactFollowUp"});
    co_return readLogFollowUp(reply.body, routeId, clearFollowUp, nextFollowUpAt);
}

engine::Future<ContactRatesResult> ContactsApi::getContactRates(std::string contactId, std::int64_t offset,
                                                                std::optional<std::string> search, bool ascending,
                                                                std::string sortBy) {
    auto http = http_;
    const std::string routeId = requiredRouteId(contactId, "contactId");
    // The offset counts rates, not pages: with the fixed limit of 50, an offset of 100 asks for
    // the third page.
    QueryParameters query{{"offset", std::to_string(offset)},
                          {"limit", "50"},
                          {"sort_by", sortBy},
                          {"sort_dir", ascending ? "asc" : "desc"}};
    if (search) {
        const std::string_view q = trimWhitespace(*search);
        // A blank search sends no "q" at all, which asks for the plain list; " pump " is sent as
        // "pump".
        if (!q.empty()) query.emplace_back("q", std::string(q));
    }
    const std::string url = apiUrl({kMarketing, kContacts, routeId, "rates"}, query);
    HttpResponse reply = co_await http->get(url, {.operationName = "getContactRates"});
    co_return readContactRates(reply.body);
}

engine::Future<std::vector<ContactQuoteHistoryEntry>> ContactsApi::getContactContractorQuotes(std::string contactId) {
    auto http = http_;
    const std::string routeId = requiredRouteId(contactId, "contactId");
    const std::string url = apiUrl({kMarketing, kContacts, routeId, "contractor-quotes"});
    HttpResponse reply = co_await http->get(url, {.operationName = "getContactContractorQuotes"});
    co_return readContractorQuotes(reply.body);
}

}  // namespace vondi
