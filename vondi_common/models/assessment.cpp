/*
 * Reads an assessment from the service's JSON, writes it back as JSON or as an in-memory map, and
 * answers who administers it. Reading checks the id first, then fills the fields group by group
 * and recurses into snapshots, which are assessments themselves. The damage value is worked out
 * from the raw photo data during the read and is left out of both output forms. The role queries
 * walk the user roles in their stored order, and duplication sends one request built from the
 * record's id. The list state at the end is changed by making a new copy.
 */
#include "vondi_common/models/assessment.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/event.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/plain_request.h"
#include "vondi_common/models/property.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/errors.h"

#include <array>
#include <stdexcept>

namespace vondi {

namespace {

// A number as a real, or a text that parses as one; anything else is no value.
std::optional<double> lenientReal(const Json& map, const std::string& key) {
    // Checking the type first means a boolean, list or object gives no value instead of an error.
    const Json* value = presentMember(map, key);
    if (!value || !(value->is_number() || value->is_string())) return std::nullopt;
    try {
        return optionalDoubleOrText(map, key);
    } catch (const FormatException&) {
        // A text such as "n/a" lands here and counts as no value, so one badly typed rate doesn't
        // fail the whole record.
        return std::nullopt;
    }
}

// The priced total of the line items on the photos when positive, else the
// "damageValue" key. Every photo, and every line item of a photo, must be an object.
std::optional<double> readDamageValue(const Json& json) {
    // Works on the raw JSON, not on parsed photos. An "images" member that isn't an array adds
    // nothing to the sum.
    double sum = 0;
    const Json* images = presentMember(json, "images");
    if (images && images->is_array()) {
        for (const Json& image : *images) {
            if (!image.is_object()) throwWrongType(image, "Map<String, dynamic>", "images");
            const Json* items = presentMember(image, "lineItems");
            // A photo without line items is fine and adds nothing, but "lineItems" of another type
            // is an error.
            if (!items) continue;
            if (!items->is_array()) throwWrongType(*items, "List<dynamic>?", "lineItems");
            for (const Json& item : *items) {
                if (!item.is_object()) throwWrongType(item, "Map<String, dynamic>", "lineItems");
                std::optional<double> cost = lenientReal(item, "cost");
                // A usable "cost" wins over the calculation. Without one, both price and quantity
                // must be present, or the item is left out of the sum.
                if (!cost && presentMember(item, "unitPrice") && presentMember(item, "quantity")) {
                    // A price or quantity that is present but can't be read as a number counts as
                    // 0, which makes the item's cost 0.
                    const double unitPrice = lenientReal(item, "unitPrice").value_or(0);
                    const double quantity = lenientReal(item, "quantity").value_or(0);
                    const double margin = lenientReal(item, "margin").value_or(0);
                    const double discount = lenientReal(item, "discount").value_or(0);
                    // Margin is a share of the selling price, so the discounted cost is divided by
                    // what remains: price 100, quantity 2, discount 0.1 and margin 0.2 give 100 *
                    // 2 * 0.9 / 0.8 = 225. A margin of 1 or more would divide by zero or turn the
                    // sign, so it gives 0.
                    cost = 1 - margin > 0 ? unitPrice * quantity * (1 - discount) / (1 - margin) : 0.0;
                }
                if (cost) sum += *cost;
            }
        }
    }
    // A sum of zero or less is treated as unpriced, and the service's own figure is used if it has
    // one.
    if (sum > 0) return sum;
    return lenientReal(json, "damageValue");
}

// The counts the list replies carry are not kept, but without a photo list
// they must still be numbers.
void checkAggregateCounts(const Json& json) {
    const Json* images = presentMember(json, "images");
    // With a photo list at hand the counts aren't looked at, so a wrongly typed count passes in
    // that case.
    if (images && images->is_array()) return;
    for (const char* key : {"totalImageCounts", "totalLineItemCounts"}) {
        const Json* value = presentMember(json, key);
        if (value && !value->is_number()) throwWrongType(*value, "int?", key);
    }
}

template <typename T>
void putList(Json& json, const char* key, const std::vector<T>& records) {
    // Leaving the key out means the output doesn't tell an empty list from one that was never
    // received.
    if (!records.empty()) json[key] = toJsonList(records);
}

}  // namespace

AssessmentPtr Assessment::fromJson(const Json& json) {
    // Lives until the function returns, so it spans the nested reads, including the snapshots that
    // call this function again.
    ReadDepthGuard guard;
    requireObject(json);
    // The id goes to the constructor, so a missing or wrongly typed one ends the read before any
    // other field is touched.
    auto a = std::make_shared<Assessment>(requiredText(json, "id"));

    // Without a revision, the "updatedAt" text as received (not as the base would write it).
    a->revision = optionalText(json, presentMember(json, "revision") ? "revision" : "updatedAt");
    a->slug = optionalText(json, "slug");
    a->name = optionalText(json, "name");
    a->description = optionalText(json, "description");

    const Json* summary = presentMember(json, "summary");
    // A summary that isn't text stays unset here instead of raising an error, because the member
    // may hold a structured document, handled next.
    if (summary && summary->is_string()) a->summary = summary->get<std::string>();

    const Json* document = presentMember(json, "summaryDocument");
    // An explicit "summaryDocument" comes first. Without it, the summary itself is taken as the
    // document when the format is "REMOTE_UI": an object there leaves the summary text unset and
    // is parsed as the document.
    if (!document) {
        const Json* format = presentMember(json, "summaryContentFormat");
        // The type is tested before get_ref, which throws when the value isn't a string.
        if (format && format->is_string() && format->get_ref<const std::string&>() == kStructuredSummaryFormat) {
            document = summary;
        }
    }
    // Still null when there is no document member and the format is another one, or when the
    // summary is absent too.
    if (document) a->summaryDocument = tryParseRemoteUiDocument(*document);

    a->summaryContentFormat = optionalText(json, "summaryContentFormat");
    a->category = optionalText(json, "category");
    a->dateInspected = optionalDateTime(json, "dateInspected");
    a->weather = optionalText(json, "weather");
    a->tags = optionalText(json, "tags");

    // The rates accept numbers and numeric text alike, so 85 and "85" both give 85.0. Text that
    // can't be parsed leaves the rate unset.
    a->labourRate = lenientReal(json, "labourRate");
    a->materialRate = lenientReal(json, "materialRate");
    a->marginRate = lenientReal(json, "marginRate");
    a->taxRate = lenientReal(json, "taxRate");
    a->taxName = optionalText(json, "taxName");
    a->currency = optionalText(json, "currency");
    a->currencySymbol = optionalText(json, "currencySymbol");
    a->country = optionalText(json, "country");
    a->unitSystem = optionalText(json, "unitSystem");

    a->commencementDate = optionalDateTime(json, "commencementDate");
    a->contractCompletionDate = optionalDateTime(json, "contractCompletionDate");
    a->forecastCompletionDate = optionalDateTime(json, "forecastCompletionDate");
    a->actualCompletionDate = optionalDateTime(json, "actualCompletionDate");
    a->contractSumCents = optionalTruncatedInt(json, "contractSumCents");
    a->projectCode = optionalText(json, "projectCode");
    a->operatingType = optionalText(json, "operatingType");

    // Runs before the photos are parsed further down, so a photo that isn't an object already
    // raises its error here.
    a->damageValue = readDamageValue(json);

    if (const Json* event = presentMember(json, "event")) {
        // Event and property are strict: a member of the wrong type fails the read. The client
        // below is skipped instead.
        requireObject(*event, "event");
        a->event = Event::fromJson(*event);
    }
    if (const Json* property = presentMember(json, "property")) {
        requireObject(*property, "property");
        a->property = Property::fromJson(*property);
    }

    if (const Json* client = presentMember(json, "client"); client && client->is_object()) {
        // The service names the contact's display name "name".
        Json copy = *client;
        const Json* name = presentMember(*client, "name");
        // Work is done on a copy because the input is const. A "displayName" sent by the service
        // is overwritten, with null when there is no "name", so "name" is the one source.
        copy["displayName"] = name ? *name : Json();
        a->client = Contact::fromJson(copy);
    }

    if (const Json* lists = presentMember(json, "priceLists"); lists && lists->is_array()) {
        for (const Json& element : *lists) {
            // Elements that aren't objects are dropped without an error, so the result can be
            // shorter than the received list.
            if (element.is_object()) a->priceLists.push_back(PriceList::fromJson(element));
        }
    }

    a->metadata = optionalText(json, "metadata");

    // A single "report" takes precedence, and "reports" is then not read at all. Both forms end up
    // in the same list, which toJson writes under "reports".
    if (const Json* report = presentMember(json, "report")) {
        requireObject(*report, "report");
        a->reports.push_back(Report::fromJson(*report));
    } else {
        a->reports = readObjectList(json, "reports", Report::fromJson);
    }

    a->lineItems = readObjectList(json, "lineItems", LineItem::fromJson);
    a->images = readObjectList(json, "images", AssessmentImage::fromJson);
    a->files = readObjectList(json, "files", AssessmentFile::fromJson);
    a->usages = readObjectList(json, "usages", Usage::fromJson);
    a->userRoles = readObjectList(json, "userRoles", UserRole::fromJson);
    // Each snapshot is a full assessment read by this same function, with the same checks, so an
    // error inside one fails the outer read too.
    a->snapshots = readObjectList(json, "snapshots", Assessment::fromJson);
    a->quoteRequests = readObjectList(json, "quoteRequests", QuoteRequestSummary::fromJson);
    a->customFieldDefinitions = readObjectList(json, "customFieldDefinitions", CustomFieldDefinition::fromJson);

    // Assigned when the key holds a text; otherwise the status stays as the constructor left it.
    if (auto status = optionalText(json, "status")) a->status = ProcessingStatus::fromString(status);
    a->errorMessage = optionalText(json, "errorMessage");
    a->warningMessage = optionalText(json, "warningMessage");
    a->batchJobId = optionalText(json, "batchJobId");

    a->submittedAt = optionalDateTime(json, "submittedAt");
    a->reviewedAt = optionalDateTime(json, "reviewedAt");
    a->starredAt = optionalDateTime(json, "starredAt");
    a->createdAt = optionalDateTime(json, "createdAt");
    a->updatedAt = optionalDateTime(json, "updatedAt");
    a->deletedAt = optionalDateTime(json, "deletedAt");
    a->archivedAt = optionalDateTime(json, "archivedAt");
    a->starred = optionalBool(json, "starred");

    // A failed check here discards the record built so far, although the counts themselves are not
    // stored.
    checkAggregateCounts(json);
    return a;
}

Json Assessment::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    putIfSet(json, "name", name);
    putIfSet(json, "description", description);
    putIfSet(json, "summary", summary);
    // A document that came in through "summary" is written under its own key, so reading this
    // output again finds it without the format test.
    if (summaryDocument) json["summaryDocument"] = summaryDocument->toJson();
    putIfSet(json, "summaryContentFormat", summaryContentFormat);
    putIfSet(json, "category", category);
    putFormattedTime(json, "dateInspected", dateInspected);
    putIfSet(json, "weather", weather);
    putIfSet(json, "tags", tags);
    putIfSet(json, "labourRate", labourRate);
    putIfSet(json, "materialRate", materialRate);
    putIfSet(json, "marginRate", marginRate);
    putIfSet(json, "taxRate", taxRate);
    putIfSet(json, "taxName", taxName);
    putIfSet(json, "currency", currency);
    putIfSet(json, "currencySymbol", currencySymbol);
    putIfSet(json, "country", country);
    putIfSet(json, "unitSystem", unitSystem);
    putFormattedTime(json, "commencementDate", commencementDate);
    putFormattedTime(json, "contractCompletionDate", contractCompletionDate);
    putFormattedTime(json, "forecastCompletionDate", forecastCompletionDate);
    putFormattedTime(json, "actualCompletionDate", actualCompletionDate);
    if (contractSumCents) json["contractSumCents"] = *contractSumCents;
    putIfSet(json, "projectCode", projectCode);
    putIfSet(json, "operatingType", operatingType);
    putList(json, "images", images);
    putList(json, "files", files);
    if (event) json["event"] = event->toJson();
    if (property) json["property"] = property->toJson();
    if (client) {
        Json contact = Json::object();
        // The client is cut down to two keys in the service's naming: the uid goes out as "id" and
        // the display name as "name", the key fromJson takes it from. Other contact fields are not
        // written.
        contact["id"] = client->uid;
        contact["name"] = client->displayName;
        json["client"] = std::move(contact);
    }
    putList(json, "priceLists", priceLists);
    putIfSet(json, "metadata", metadata);
    putList(json, "reports", reports);
    putList(json, "lineItems", lineItems);
    putList(json, "usages", usages);
    putList(json, "userRoles", userRoles);
    putList(json, "snapshots", snapshots);
    putList(json, "quoteRequests", quoteRequests);
    putList(json, "customFieldDefinitions", customFieldDefinitions);
    putFormattedTime(json, "submittedAt", submittedAt);
    putFormattedTime(json, "reviewedAt", reviewedAt);
    putFormattedTime(json, "archivedAt", archivedAt);
    putIfSet(json, "warningMessage", warningMessage);
    putIfSet(json, "batchJobId", batchJobId);
    if (starred) json["starred"] = *starred;
    putFormattedTime(json, "starredAt", starredAt);
    return json;
}

AnyMap Assessment::toMap() const {
    // The base entries go in first, and set replaces in place, so a key shared with the base keeps
    // its earlier position but takes the value set here.
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("name", name);
    map.set("description", description);
    map.set("summary", summary);
    // Both branches must have the type AnyValue, hence the explicit wrapping; without a document
    // the entry is null.
    map.set("summaryDocument", summaryDocument ? AnyValue(summaryDocument->toMap()) : AnyValue());
    map.set("summaryContentFormat", summaryContentFormat);
    map.set("category", category);
    // Children held by shared pointer are shared with the map, not copied, so a later change to a
    // photo shows through the map too.
    map.set("images", images);
    map.set("files", files);
    map.set("dateInspected", dateInspected);
    map.set("weather", weather);
    map.set("tags", tags);
    // A null pointer becomes a null value, so the key is there even without an event.
    map.set("event", event);
    map.set("property", property);
    if (client) {
        // The uid is put in first so that it leads the entry; the contact's JSON fields follow in
        // their own order.
        AnyMap contact{{"uid", client->uid}};
        // Kept in a named variable because asMap returns a reference into it; looping over a
        // temporary would leave that reference dangling.
        const AnyValue fields = AnyValue::fromJson(client->toJson());
        for (const auto& [key, value] : fields.asMap()) contact.set(key, value);
        map.set("client", std::move(contact));
    } else {
        map.set("client", AnyValue());
    }
    map.set("priceLists", plainList(priceLists));
    map.set("metadata", metadata);
    map.set("reports", reports);
    map.set("lineItems", lineItems);
    map.set("labourRate", labourRate);
    map.set("materialRate", materialRate);
    map.set("marginRate", marginRate);
    map.set("taxRate", taxRate);
    map.set("taxName", taxName);
    map.set("currency", currency);
    map.set("currencySymbol", currencySymbol);
    map.set("country", country);
    map.set("unitSystem", unitSystem);
    map.set("commencementDate", commencementDate);
    map.set("contractCompletionDate", contractCompletionDate);
    map.set("forecastCompletionDate", forecastCompletionDate);
    map.set("actualCompletionDate", actualCompletionDate);
    map.set("contractSumCents", contractSumCents);
    map.set("projectCode", projectCode);
    map.set("operatingType", operatingType);
    // Usages are held by value, so each one is copied into a new shared record, unlike the photos
    // and reports.
    map.set("usages", usages);
    map.set("userRoles", userRoles);
    map.set("snapshots", snapshots);
    map.set("quoteRequests", plainList(quoteRequests));
    map.set("customFieldDefinitions", customFieldDefinitions);
    map.set("submittedAt", submittedAt);
    map.set("reviewedAt", reviewedAt);
    map.set("archivedAt", archivedAt);
    map.set("warningMessage", warningMessage);
    map.set("batchJobId", batchJobId);
    map.set("starred", starred);
    map.set("starredAt", starredAt);
    return map;
}

std::vector<UserPtr> Assessment::adminUsers() const {
    std::vector<UserPtr> out;
    for (const UserRolePtr& role : userRoles) {
        // Roles are listed, not distinct people: someone who is both owner and admin appears
        // twice. Roles without a set kind are skipped.
        if (role && role->role && (*role->role == Role::owner || *role->role == Role::admin)) out.push_back(role->user);
    }
    return out;
}

bool Assessment::isAdmin(const User& user) const {
    for (const UserPtr& admin : adminUsers()) {
        // Users are matched by id, so a separately loaded copy of the same user counts. The null
        // check is needed because a role may have no user.
        if (admin && admin->id == user.id) return true;
    }
    return false;
}

UserPtr Assessment::ownerUser() const {
    // Returns the role, not its user, so the caller can tell a missing role from a role without a
    // user. The pointer refers to an object owned by userRoles and is used only within this call.
    auto firstWith = [this](Role::Value wanted) -> const UserRole* {
        for (const UserRolePtr& role : userRoles) {
            if (role && role->role && *role->role == wanted) return role.get();
        }
        return nullptr;
    };
    // Only the first owner role counts, even when it has no user.
    if (const UserRole* owner = firstWith(Role::owner); owner && owner->user) return owner->user;
    // For example, with owner A without a user, owner B with one and admin C, the result is C's
    // user: A is the first owner found, and B is never tried. If the first admin has no user
    // either, the result is null.
    if (const UserRole* admin = firstWith(Role::admin)) return admin->user;
    return nullptr;
}

engine::Future<Json> Assessment::duplicateAssessment(std::string accessToken, bool copyLineItems,
                                                     std::string targetUserId) const {
    // Everything of this record is taken before the first suspension.
    std::string url = apiUrl({"dgraph", "duplicate-assessment", targetUserId, id});
    std::string method = "POST";
    std::optional<Json> body = Json::object();
    (*body)["copyLineItems"] = copyLineItems;
    // After this await the code reads the reply and no member, so the assessment may be gone by
    // the time it resumes. Anything else needed from the record must be copied above.
    http_io::Reply reply = co_await sendWithBearer(std::move(method), std::move(url), std::move(accessToken),
                                                   std::move(body));
    // Exactly 200 is accepted; other success codes such as 201 or 204 end in the error below.
    if (reply.status == 200) {
        co_return HttpResponse::fromHttpResponse(reply.status, reply.headers, reply.body).json();
    }
    // The body's bytes are put into the message unchanged, so an empty body leaves nothing after
    // the colon.
    throw std::runtime_error("Failed to duplicate assessment: " + std::string(reply.body.begin(), reply.body.end()));
}

AssessmentState AssessmentState::copyWith(std::optional<std::vector<AssessmentPtr>> recentAssessments,
                                          std::optional<std::vector<AssessmentPtr>> upcomingAssessments,
                                          std::optional<std::vector<ReportPtr>> recentReports) const {
    // An empty list differs from one not given: passing an empty vector clears the list, while
    // nullopt copies the current one. The parameters hide the members of the same name, so the
    // members need "this->".
    return AssessmentState(recentAssessments ? std::move(*recentAssessments) : this->recentAssessments,
                           upcomingAssessments ? std::move(*upcomingAssessments) : this->upcomingAssessments,
                           recentReports ? std::move(*recentReports) : this->recentReports, false);
}

}  // namespace vondi
