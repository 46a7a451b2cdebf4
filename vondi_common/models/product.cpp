/*
 * Reads, writes and patches products. A full read goes member by member with strict types, whereas
 * a patch walks a table that names each key, its reading rule and, for texts, the field to fill.
 * The identifier and the record times are not in that table, as the base class handles its own
 * part of a patch. A new member has to be added to the table, the key list, the full read and both
 * output forms.
 */
#include "vondi_common/models/product.h"

#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <array>
#include <string_view>

namespace vondi {

namespace {

// Picks the reading rule in updateFromJson. The two text kinds differ on bad input: text raises on
// a wrong type, nonEmptyText turns it into none.
enum class FieldKind { text, price, stock, time, nonEmptyText };

// One row of the patch table. The member pointer stays null for price, stock and time, whose
// fields have other types, so the switch must name those fields directly and use the pointer for
// the two text kinds alone.
struct ProductField {
    std::string_view key;
    FieldKind kind;
    std::optional<std::string> Product::*text = nullptr;
};

// Every own member, in wire order (the order updates apply them in).
constexpr std::array<ProductField, 27> kProductFields = {{
    {"sourceId", FieldKind::text, &Product::sourceId},
    {"sourceSite", FieldKind::text, &Product::sourceSite},
    {"country", FieldKind::text, &Product::country},
    {"name", FieldKind::text, &Product::name},
    {"brand", FieldKind::text, &Product::brand},
    {"category", FieldKind::text, &Product::category},
    {"price", FieldKind::price},
    {"stock", FieldKind::stock},
    {"listType", FieldKind::text, &Product::listType},
    {"url", FieldKind::text, &Product::url},
    {"description", FieldKind::text, &Product::description},
    {"specifications", FieldKind::text, &Product::specifications},
    {"citation", FieldKind::text, &Product::citation},
    {"reason", FieldKind::text, &Product::reason},
    {"imageUrl", FieldKind::text, &Product::imageUrl},
    {"unit", FieldKind::text, &Product::unit},
    {"company_id", FieldKind::text, &Product::companyId},
    {"supplierId", FieldKind::text, &Product::supplierId},
    {"supplierName", FieldKind::text, &Product::supplierName},
    {"source", FieldKind::text, &Product::source},
    {"sourceRef", FieldKind::text, &Product::sourceRef},
    {"observedAt", FieldKind::time},
    {"priceListId", FieldKind::text, &Product::priceListId},
    {"priceListName", FieldKind::text, &Product::priceListName},
    {"itemCode", FieldKind::text, &Product::itemCode},
    {"costCodeId", FieldKind::nonEmptyText, &Product::costCodeId},
    {"costCodeName", FieldKind::nonEmptyText, &Product::costCodeName},
}};

// The names fromJson looks up through RecordMembers. Besides the keys of kProductFields it holds
// "id" and the three record times, and the company key is spelled "company_id" here as well.
constexpr auto kProductKeys = memberKeys({
    "id", "sourceId", "sourceSite", "country", "name", "brand", "category", "price", "stock", "listType", "url",
    "description", "specifications", "citation", "reason", "imageUrl", "unit", "company_id", "supplierId",
    "supplierName", "source", "sourceRef", "observedAt", "priceListId", "priceListName", "itemCode", "costCodeId",
    "costCodeName", "createdAt", "updatedAt", "deletedAt"
});

// updateFromJson's stock: a text parsed as a whole number, a number truncated.
std::optional<std::int64_t> lenientStock(const Json& json) {
    const Json* value = presentMember(json, "stock");
    if (!value) return std::nullopt;
    // Text and numbers part ways here: "12" is parsed, while 12.7 goes on to the truncating read
    // and gives 12.
    if (value->is_string()) return parseWholeNumber(value->get_ref<const std::string&>());
    return optionalTruncatedInt(json, "stock");
}

}  // namespace

std::optional<std::string> Product::nonEmpty(const Json* value) {
    // The pointer is tested first because a missing member may arrive as null; the type is tested
    // before the text is taken by reference.
    if (!value || !value->is_string()) return std::nullopt;
    const std::string& text = value->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    return text;
}

Product Product::fromJson(const Json& json) {
    requireObject(json);
    const RecordMembers<kProductKeys> in(json);
    Product product(requiredText(in["id"]));
    // Members are read in wire order so the first wrongly typed one is the one reported.
    product.sourceId = optionalText(in["sourceId"]);
    product.sourceSite = optionalText(in["sourceSite"]);
    product.country = optionalText(in["country"]);
    product.name = optionalText(in["name"]);
    product.brand = optionalText(in["brand"]);
    product.category = optionalText(in["category"]);
    // Stricter than a patch: a price sent as the text "9.50" raises here, but updateFromJson
    // accepts it.
    product.price = optionalDouble(in["price"]);
    product.stock = optionalInt(in["stock"]);
    product.listType = optionalText(in["listType"]);
    product.url = optionalText(in["url"]);
    product.description = optionalText(in["description"]);
    product.specifications = optionalText(in["specifications"]);
    product.citation = optionalText(in["citation"]);
    product.reason = optionalText(in["reason"]);
    product.imageUrl = optionalText(in["imageUrl"]);
    product.unit = optionalText(in["unit"]);
    product.companyId = optionalText(in["company_id"]);
    product.supplierId = optionalText(in["supplierId"]);
    product.supplierName = optionalText(in["supplierName"]);
    product.source = optionalText(in["source"]);
    product.sourceRef = optionalText(in["sourceRef"]);
    product.observedAt = optionalDateTime(in["observedAt"]);
    product.priceListId = optionalText(in["priceListId"]);
    product.priceListName = optionalText(in["priceListName"]);
    product.itemCode = optionalText(in["itemCode"]);
    // Takes the raw value instead of optionalText, so a costCodeId of 5 reads as none, where a
    // supplierId of 5 raises TypeError.
    product.costCodeId = nonEmpty(in["costCodeId"].value);
    product.costCodeName = nonEmpty(in["costCodeName"].value);
    product.createdAt = optionalDateTime(in["createdAt"]);
    product.updatedAt = optionalDateTime(in["updatedAt"]);
    product.deletedAt = optionalDateTime(in["deletedAt"]);
    return product;
}

Json Product::toJson() const {
    Json json = Json::object();
    // Unset members are left out below. Feeding this output to another product's updateFromJson
    // therefore clears nothing there, because a patch skips absent keys.
    json["id"] = id;
    putIfSet(json, "sourceId", sourceId);
    putIfSet(json, "sourceSite", sourceSite);
    putIfSet(json, "country", country);
    putIfSet(json, "name", name);
    putIfSet(json, "brand", brand);
    putIfSet(json, "category", category);
    putIfSet(json, "price", price);
    putIfSet(json, "stock", stock);
    putIfSet(json, "listType", listType);
    putIfSet(json, "url", url);
    putIfSet(json, "description", description);
    putIfSet(json, "specifications", specifications);
    putIfSet(json, "citation", citation);
    putIfSet(json, "reason", reason);
    putIfSet(json, "imageUrl", imageUrl);
    putIfSet(json, "unit", unit);
    putIfSet(json, "company_id", companyId);
    putIfSet(json, "supplierId", supplierId);
    putIfSet(json, "supplierName", supplierName);
    putIfSet(json, "source", source);
    putIfSet(json, "sourceRef", sourceRef);
    // Times need formatting into text first, so they go through putFormattedTime instead of
    // putIfSet.
    putFormattedTime(json, "observedAt", observedAt);
    putIfSet(json, "priceListId", priceListId);
    putIfSet(json, "priceListName", priceListName);
    putIfSet(json, "itemCode", itemCode);
    putIfSet(json, "costCodeId", costCodeId);
    putIfSet(json, "costCodeName", costCodeName);
    putFormattedTime(json, "createdAt", createdAt);
    putFormattedTime(json, "updatedAt", updatedAt);
    putFormattedTime(json, "deletedAt", deletedAt);
    return json;
}

AnyMap Product::toMap() const {
    // Unlike toJson, unset members keep their keys here, and times stay time values rather than
    // text.
    return AnyMap{
        {"id", id},
        {"sourceId", sourceId},
        {"sourceSite", sourceSite},
        {"country", country},
        {"name", name},
        {"brand", brand},
        {"category", category},
        {"price", price},
        {"stock", stock},
        {"listType", listType},
        {"url", url},
        {"description", description},
        {"specifications", specifications},
        {"citation", citation},
        {"reason", reason},
        {"imageUrl", imageUrl},
        {"unit", unit},
        {"company_id", companyId},
        {"supplierId", supplierId},
        {"supplierName", supplierName},
        {"source", source},
        {"sourceRef", sourceRef},
        {"observedAt", observedAt},
        {"priceListId", priceListId},
        {"priceListName", priceListName},
        {"itemCode", itemCode},
        {"costCodeId", costCodeId},
        {"costCodeName", costCodeName},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"deletedAt", deletedAt},
    };
}

void Product::updateFromJson(const Json& json) {
    // Runs before the own fields and also before the object check below, so the base class sees
    // whatever value was passed in.
    BaseModel::updateFromJson(json);
    if (!json.is_object()) return;
    for (const ProductField& field : kProductFields) {
        // Looks for the key itself, not for a usable value: an absent key leaves the field alone,
        // while a key holding null goes on to the switch and clears it.
        const Json* value = json.findMember(field.key);
        if (!value) continue;
        // Fields are assigned one at a time in table order. Given "name": "A" and "category": 5,
        // the name has already changed when the category raises TypeError, and it stays changed.
        switch (field.kind) {
            case FieldKind::text: this->*field.text = optionalText(json, field.key); break;
            // An empty text or a value of another type clears the field instead of raising.
            case FieldKind::nonEmptyText: this->*field.text = nonEmpty(value); break;
            case FieldKind::price: price = lenientDouble(json, field.key); break;
            case FieldKind::stock: stock = lenientStock(json); break;
            case FieldKind::time: observedAt = optionalDateTime(json, field.key); break;
        }
    }
}

}  // namespace vondi
