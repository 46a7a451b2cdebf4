#include "vondi_common/models/customer_quote.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

constexpr std::array<WireName, 2> kQuoteKindNames = {{{"ESTIMATE", "estimate"}, {"QUOTE", "quote"}}};
constexpr std::array<std::string_view, 2> kKindLabels = {"Estimate", "Quote"};

constexpr std::array<WireName, 6> kCustomerQuoteStatusNames = {{
    {"DRAFT", "draft"},
    {"SENT", "sent"},
    {"ACCEPTED", "accepted"},
    {"DECLINED", "declined"},
    {"SUPERSEDED", "superseded"},
    {"CANCELLED", "cancelled"},
}};

}  // namespace

// QuoteKind

std::string_view QuoteKind::wireText() const { return kQuoteKindNames[v_].wire; }
std::string_view QuoteKind::name() const { return kQuoteKindNames[v_].name; }
std::string_view QuoteKind::label() const { return kKindLabels[v_]; }
std::string QuoteKind::toString() const { return "QuoteKind." + std::string(name()); }

QuoteKind QuoteKind::fromString(const std::optional<std::string>& text) {
    if (text && upperCaseForMatching(*text) == "ESTIMATE") return estimate;
    return quote;
}

const std::array<QuoteKind, 2>& QuoteKind::values() {
    static const std::array<QuoteKind, 2> all = {estimate, quote};
    return all;
}

// CustomerQuoteStatus

std::string_view CustomerQuoteStatus::wireText() const { return kCustomerQuoteStatusNames[v_].wire; }
std::string_view CustomerQuoteStatus::name() const { return kCustomerQuoteStatusNames[v_].name; }
std::string CustomerQuoteStatus::toString() const { return "CustomerQuoteStatus." + std::string(name()); }

CustomerQuoteStatus CustomerQuoteStatus::fromString(const std::optional<std::string>& text) {
    if (!text) return draft;
    const std::string upper = upperCaseForMatching(*text);
    for (CustomerQuoteStatus status : values()) {
        if (status.wireText() == upper) return status;
    }
    return draft;
}

const std::array<CustomerQuoteStatus, 6>& CustomerQuoteStatus::values() {
    static const std::array<CustomerQuoteStatus, 6> all = {draft, sent, accepted, declined, superseded, cancelled};
    return all;
}

// CustomerQuoteInvoice

CustomerQuoteInvoice CustomerQuoteInvoice::fromJson(const Json& json) {
    requireObject(json);
    CustomerQuoteInvoice invoice(preferredText(json, "id", "uid"));
    invoice.invoiceNumber = optionalText(json, "invoiceNumber").value_or(std::string{});
    invoice.status = optionalText(json, "status").value_or(std::string{});
    invoice.total = optionalTruncatedInt(json, "total").value_or(0);
    return invoice;
}

AnyMap CustomerQuoteInvoice::toMap() const {
    return AnyMap{{"id", id}, {"invoiceNumber", invoiceNumber}, {"status", status}, {"total", total}};
}

// CustomerQuote

CustomerQuote CustomerQuote::fromJson(const Json& json) {
    ReadDepthGuard guard;
    requireObject(json);
    CustomerQuote quote(preferredText(json, "uid", "id"));
    quote.title = optionalText(json, "title").value_or(std::string{});
    quote.customerName = optionalText(json, "customerName").value_or(std::string{});
    quote.notes = optionalText(json, "notes");
    quote.customerEmail = optionalText(json, "customerEmail");
    quote.currency = optionalText(json, "currency");
    quote.contactId = optionalText(json, "contactId");
    quote.declineReason = optionalText(json, "declineReason");
    quote.link = optionalText(json, "link");
    quote.status = CustomerQuoteStatus::fromString(optionalText(json, "status"));
    quote.kind = QuoteKind::fromString(optionalText(json, "kind"));
    quote.revision = optionalTruncatedInt(json, "revision").value_or(1);
    quote.subtotal = optionalTruncatedInt(json, "subtotal").value_or(0);
    quote.gstAmount = optionalTruncatedInt(json, "gstAmount").value_or(0);
    quote.total = optionalTruncatedInt(json, "total").value_or(0);
    quote.totalAmount = optionalDouble(json, "totalAmount");
    quote.taxRate = optionalDouble(json, "taxRate");
    // Anything but an object is no invoice, not a failure.
    quote.convertedInvoice = readIfObject(json, "convertedInvoice",
                                          [](const Json& invoice) { return CustomerQuoteInvoice::fromJson(invoice); });
    quote.createdAt = optionalDateTime(json, "createdAt").value_or(DateTime::now());
    quote.sentAt = optionalDateTime(json, "sentAt");
    quote.respondedAt = optionalDateTime(json, "respondedAt");
    quote.lineItems = readObjectList(json, "lineItems", [](const Json& item) { return LineItem::fromJson(item); });
    quote.files = readObjectList(json, "files", [](const Json& file) { return AssessmentFile::fromJson(file); });
    quote.images = readObjectList(json, "images", [](const Json& image) { return AssessmentImage::fromJson(image); });
    return quote;
}

Json CustomerQuote::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["title"] = title;
    putIfSet(json, "notes", notes);
    json["status"] = status.toJson();
    json["kind"] = kind.toJson();
    json["customerName"] = customerName;
    putIfSet(json, "customerEmail", customerEmail);
    json["revision"] = revision;
    if (totalAmount) json["totalAmount"] = *totalAmount;
    json["subtotal"] = subtotal;
    json["gstAmount"] = gstAmount;
    json["total"] = total;
    putIfSet(json, "currency", currency);
    if (taxRate) json["taxRate"] = *taxRate;
    putIfSet(json, "contactId", contactId);
    if (convertedInvoice) {
        Json invoice = Json::object();
        invoice["id"] = convertedInvoice->id;
        invoice["invoiceNumber"] = convertedInvoice->invoiceNumber;
        invoice["status"] = convertedInvoice->status;
        invoice["total"] = convertedInvoice->total;
        json["convertedInvoice"] = std::move(invoice);
    }
    json["createdAt"] = *formatDateTime(createdAt);
    putFormattedTime(json, "sentAt", sentAt);
    putFormattedTime(json, "respondedAt", respondedAt);
    putIfSet(json, "declineReason", declineReason);
    putIfSet(json, "link", link);
    if (!lineItems.empty()) json["lineItems"] = toJsonList(lineItems);
    if (!files.empty()) json["files"] = toJsonList(files);
    if (!images.empty()) json["images"] = toJsonList(images);
    return json;
}

AnyMap CustomerQuote::toMap() const {
    return AnyMap{
        {"id", id},
        {"title", title},
        {"notes", notes},
        {"status", status},
        {"customerName", customerName},
        {"customerEmail", customerEmail},
        {"revision", revision},
        {"totalAmount", totalAmount},
        {"subtotal", subtotal},
        {"gstAmount", gstAmount},
        {"total", total},
        {"currency", currency},
        {"taxRate", taxRate},
        {"contactId", contactId},
        {"convertedInvoice", convertedInvoice ? AnyValue(convertedInvoice->toMap()) : AnyValue()},
        {"createdAt", createdAt},
        {"sentAt", sentAt},
        {"respondedAt", respondedAt},
        {"declineReason", declineReason},
        {"link", link},
        {"lineItems", lineItems},
        {"files", files},
        {"images", images},
    };
}

}  // namespace vondi
