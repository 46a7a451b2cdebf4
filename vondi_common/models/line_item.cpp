#include "vondi_common/models/line_item.h"

#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item_fields.h"
#include "vondi_common/models/message.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/record_members.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/calendar_date.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json_text_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vondi {

namespace line_item_fields {

namespace {

const std::array<std::string, static_cast<std::size_t>(Key::count)>& names() {
    static const std::array<std::string, static_cast<std::size_t>(Key::count)> table = {
#define VONDI_LINE_ITEM_KEY_NAME(k) #k,
        VONDI_LINE_ITEM_KEYS(VONDI_LINE_ITEM_KEY_NAME)
#undef VONDI_LINE_ITEM_KEY_NAME
    };
    return table;
}

constexpr std::string_view kKeyNames[] = {
#define VONDI_LINE_ITEM_KEY_VIEW(k) #k,
    VONDI_LINE_ITEM_KEYS(VONDI_LINE_ITEM_KEY_VIEW)
#undef VONDI_LINE_ITEM_KEY_VIEW
};
constexpr auto kKeyTable = memberKeys(kKeyNames);

// Integers above the signed range stay unsigned in the parser; the shared
// readers refuse them, and the fast paths here hand them over.
bool fitsSigned(const Json& value) {
    return !value.is_number_unsigned() ||
           value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

}  // namespace

const std::string& keyName(Key key) { return names()[static_cast<std::size_t>(key)]; }

Members::Members(const Json& json) {
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    for (const auto& [name, value] : json.get_ref<const Json::object_t&>()) {
        const std::size_t position = kKeyTable.find(name);
        if (position == kKeyTable.size) continue;
        const Json*& slot = slots_[position];
        if (!slot) slot = &value;
    }
}

void wrongType(const Json& value, const char* expected, Key key) { throwWrongType(value, expected, keyName(key)); }

const Json* nonNull(const Json* value) { return value && !value->is_null() ? value : nullptr; }

std::optional<std::string> text(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return value->get_ref<const std::string&>();
}

std::optional<bool> boolean(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_boolean()) wrongType(*value, "bool?", key);
    return value->get<bool>();
}

std::optional<double> number(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_number()) wrongType(*value, "num?", key);
    return value->get<double>();
}

std::optional<std::int64_t> wholeNumber(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_number_integer()) wrongType(*value, "int?", key);
    if (!fitsSigned(*value)) return optionalInt(MemberRef{value, keyName(key)});
    return value->get<std::int64_t>();
}

std::optional<double> numberOrText(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    return optionalDoubleOrText(MemberRef{value, keyName(key)});
}

std::optional<std::int64_t> truncated(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (value->is_number_integer() && fitsSigned(*value)) return value->get<std::int64_t>();
    return optionalTruncatedInt(MemberRef{value, keyName(key)});
}

std::optional<DateTime> dateTime(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return SkeletonModel::parseDateTimeText(value->get_ref<const std::string&>());
}

std::optional<DateTime> calendarDate(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    if (!value->is_string()) wrongType(*value, "String?", key);
    return parseCalendarDate(value->get_ref<const std::string&>());
}

std::optional<std::vector<double>> numberList(const Json* value, Key key) {
    if (!(value = nonNull(value))) return std::nullopt;
    return optionalDoubleList(MemberRef{value, keyName(key)});
}

const Json& list(const Json& value, Key key) {
    if (!value.is_array()) wrongType(value, "List<dynamic>?", key);
    return value;
}

const Json& objectElement(const Json& element, Key key) {
    if (!element.is_object()) wrongType(element, "Map<String, dynamic>", key);
    return element;
}

}  // namespace line_item_fields

using namespace line_item_fields;

namespace {

// Rule I: null, or an object whose "id" is null or absent, gives none; any
// other non-object raises TypeError.
template <typename F>
auto readIfId(const Json* value, Key key, F read) -> decltype(read(*value)) {
    if (!(value = nonNull(value))) return {};
    if (!value->is_object()) wrongType(*value, "Map<String, dynamic>?", key);
    if (!presentMember(*value, "id")) return {};
    return read(*value);
}

// Rule O: an object is read, anything else gives none.
template <typename F>
auto readObject(const Json* value, F read) -> std::optional<std::decay_t<decltype(read(*value))>> {
    if (!value || !value->is_object()) return std::nullopt;
    return read(*value);
}

// Rule L: null gives an empty list; every element must be an object.
template <typename T, typename F>
std::vector<T> readList(const Json* value, Key key, F read) {
    std::vector<T> out;
    if (!(value = nonNull(value))) return out;
    const Json& elements = list(*value, key);
    out.reserve(objectCount(elements));
    for (const Json& element : elements) out.push_back(read(objectElement(element, key)));
    return out;
}

// As readList, skipping elements that are not objects.
template <typename T, typename F>
std::vector<T> readListSkipping(const Json* value, Key key, F read) {
    std::vector<T> out;
    if (!(value = nonNull(value))) return out;
    const Json& elements = list(*value, key);
    out.reserve(objectCount(elements));
    for (const Json& element : elements) {
        if (element.is_object()) out.push_back(read(element));
    }
    return out;
}

std::vector<InspectionEntryReference> readRecordEntries(const Json* value) {
    std::vector<InspectionEntryReference> out;
    if (!(value = nonNull(value))) return out;
    for (const Json& element : list(*value, Key::recordEntries)) {
        if (auto entry = InspectionEntryReference::tryFromJson(objectElement(element, Key::recordEntries))) {
            out.push_back(std::move(*entry));
        }
    }
    return out;
}

std::optional<std::vector<CodeCompliance>> readCodeCompliances(const Json* value) {
    if (!(value = nonNull(value))) return std::nullopt;
    return readList<CodeCompliance>(value, Key::codeCompliances, [](const Json& j) { return CodeCompliance::fromJson(j); });
}

const Json& nullJson() {
    static const Json null;
    return null;
}

// The wire names, looked at once for characters that need escaping.
JsonName memberName(Key key) {
    static const auto table = [] {
        std::array<JsonName, static_cast<std::size_t>(Key::count)> names;
        for (std::size_t i = 0; i < names.size(); ++i) names[i] = JsonName::checked(keyName(static_cast<Key>(i)));
        return names;
    }();
    return table[static_cast<std::size_t>(key)];
}

// A line's own members in their wire order, for the value tree and for the
// direct text alike, so the two cannot drift apart.
template <typename W>
void putLineMembers(const LineItem& item, W& w) {
    w.putIfSet(memberName(Key::workflowStatusId), item.workflowStatusId);
    w.put(memberName(Key::isChecked), item.isChecked);
    w.put(memberName(Key::isSelected), item.isSelected);
    w.putIfSet(memberName(Key::name), item.name);
    w.putIfSet(memberName(Key::lineItemType), item.lineItemType);
    if (item.costType) w.put(memberName(Key::costType), item.costType->value());
    if (item.costCode) w.putRecord(memberName(Key::costCode), *item.costCode);
    if (item.supplier) w.putRecord(memberName(Key::supplier), *item.supplier);
    w.putIfSet(memberName(Key::ledgerCategoryRef), item.ledgerCategoryRef);
    w.putIfSet(memberName(Key::isLocked), item.isLocked);
    w.putIfSet(memberName(Key::unitPrice), item.unitPrice);
    w.putIfSet(memberName(Key::quantity), item.quantity);
    w.putIfSet(memberName(Key::unit), item.unit);
    w.putIfSet(memberName(Key::pricingMode), item.pricingMode);
    w.putIfSet(memberName(Key::margin), item.margin);
    w.putIfSet(memberName(Key::discount), item.discount);
    w.putIfSet(memberName(Key::cost), item.cost());
    w.putIfSet(memberName(Key::costBeforeMargin), item.costBeforeMargin);
    if (item.codeCompliances && !item.codeCompliances->empty()) {
        w.putTrees(memberName(Key::codeCompliances), *item.codeCompliances);
    }
    w.putIfSet(memberName(Key::explanation), item.explanation);
    w.putIfSet(memberName(Key::inclusions), item.inclusions);
    w.putIfSet(memberName(Key::exclusions), item.exclusions);
    w.putIfSet(memberName(Key::costExplanation), item.costExplanation);
    w.putIfSet(memberName(Key::detailsHtml), item.detailsHtml);
    if (item.details) w.put(memberName(Key::details), item.details->toJson());
    w.putIfSet(memberName(Key::detailsBodySHA256), item.detailsBodySha256);
    w.putUtcTime(memberName(Key::detailsUpdatedAt), item.detailsUpdatedAt);
    w.putIfSet(memberName(Key::qtyGrounding), item.qtyGrounding);
    w.putIfSet(memberName(Key::costGrounding), item.costGrounding);
    w.putIfSet(memberName(Key::costSource), item.costSource);
    w.putIfSet(memberName(Key::qtySource), item.qtySource);
    w.putIfSet(memberName(Key::sourceRef), item.sourceRef);
    w.putIfSet(memberName(Key::locationRef), item.locationRef);
    w.putIfSet(memberName(Key::groupCost), item.groupCost);
    w.putIfSet(memberName(Key::description), item.description);
    w.putIfSet(memberName(Key::confidenceScore), item.confidenceScore);
    w.putIfSet(memberName(Key::materialName), item.materialName);
    w.putIfSet(memberName(Key::brand), item.brand);
    w.putIfSet(memberName(Key::sourceUrl), item.sourceUrl);
    w.putIfSet(memberName(Key::sourceName), item.sourceName);
    if (item.damageItem) w.put(memberName(Key::damageItem), item.damageItem->toJson());
    if (!item.recordEntries.empty()) w.putTrees(memberName(Key::recordEntries), item.recordEntries);
    if (item.assessmentImage) w.put(memberName(Key::assessmentImage), item.assessmentImage->toJson());
    if (item.assessmentFile) w.put(memberName(Key::assessmentFile), item.assessmentFile->toJson());
    w.putIfSet(memberName(Key::pdfPageId), item.pdfPageId);
    if (item.pdfPage) w.put(memberName(Key::pdfPage), item.pdfPage->toJson());
    w.putIfSet(memberName(Key::extractedFromPdfPage), item.extractedFromPdfPage);
    w.putIfSet(memberName(Key::pdfPageNumber), item.pdfPageNumber);
    if (item.pdfBoundingBox) w.putValues(memberName(Key::pdfBoundingBox), *item.pdfBoundingBox);
    w.putIfSet(memberName(Key::pdfExtractionConfidence), item.pdfExtractionConfidence);
    if (item.parentLineItem) w.putRecord(memberName(Key::parentLineItem), *item.parentLineItem);
    if (!item.childLineItems.empty()) w.putRecords(memberName(Key::childLineItems), item.childLineItems);
    if (!item.dependencyLineItems.empty()) {
        w.putRecords(memberName(Key::dependencyLineItems), item.dependencyLineItems);
    }
    w.putIfSet(memberName(Key::tags), item.tags);
    w.putIfSet(memberName(Key::priority), item.priority);
    w.putIfSet(memberName(Key::customFieldValues), item.customFieldValues);
    w.putNullable(memberName(Key::orderKey), item.orderKey);
    w.putCalendarDate(memberName(Key::timeStart), item.timeStart);
    w.putCalendarDate(memberName(Key::timeEnd), item.timeEnd);
    w.putIfSet(memberName(Key::durationDays), item.durationDays);
    w.putIfSet(memberName(Key::warningMessage), item.warningMessage);
    w.putIfSet(memberName(Key::reviewStatus), item.reviewStatus);
    w.putIfSet(memberName(Key::timeSpent), item.timeSpent);
    w.putIfSet(memberName(Key::timeEstimated), item.timeEstimated);
    w.putIfSet(memberName(Key::isTimerRunning), item.isTimerRunning);
    if (!item.assignedUser.empty()) w.putRecords(memberName(Key::assignedUser), item.assignedUser);
    if (!item.messages.empty()) w.putTrees(memberName(Key::messages), item.messages);
    if (!item.attachments.empty()) w.putTrees(memberName(Key::attachments), item.attachments);
    if (!item.approvedBy.empty()) w.putRecords(memberName(Key::approvedBy), item.approvedBy);
    if (!item.modifiedBy.empty()) w.putRecords(memberName(Key::modifiedBy), item.modifiedBy);
    if (!item.citations.empty()) w.putRecords(memberName(Key::citations), item.citations);
    if (!item.measurements.empty()) w.putRecords(memberName(Key::measurements), item.measurements);
    if (item.lastChange) w.putRecord(memberName(Key::lastChange), *item.lastChange);
    if (item.editState) w.put(memberName(Key::editState), item.editState->toJson());
    if (!item.findings.empty()) w.putTrees(memberName(Key::findings), item.findings);
}

// Plain records hold no base; the map form keeps their wire form.
template <typename T>
AnyValue plainValue(const std::optional<T>& value) {
    return value ? AnyValue::fromJson(value->toJson()) : AnyValue();
}

}  // namespace

LineItemPtr LineItem::fromJson(const Json& json) {
    ReadDepthGuard guard;
    const Members m(json);
    auto item = std::make_shared<LineItem>(text(m[Key::id], Key::id).value_or(std::string()));
    if (auto status = text(m[Key::status], Key::status)) item->status = ProcessingStatus::fromString(status);
    item->errorMessage = text(m[Key::errorMessage], Key::errorMessage);
    item->createdAt = dateTime(m[Key::createdAt], Key::createdAt);
    item->updatedAt = dateTime(m[Key::updatedAt], Key::updatedAt);
    item->deletedAt = dateTime(m[Key::deletedAt], Key::deletedAt);

    item->workflowStatusId = text(m[Key::workflowStatusId], Key::workflowStatusId);
    item->isChecked = boolean(m[Key::isChecked], Key::isChecked).value_or(true);
    item->isSelected = boolean(m[Key::isSelected], Key::isSelected).value_or(false);
    item->name = text(m[Key::name], Key::name);
    item->lineItemType = text(m[Key::lineItemType], Key::lineItemType);
    item->costType = CostType::maybeFromJson(m[Key::costType] ? *m[Key::costType] : nullJson());
    item->costCode = readObject(m[Key::costCode], [](const Json& j) { return CostCode::fromJson(j); });
    item->supplier = readObject(m[Key::supplier], [](const Json& j) { return LineItemSupplier::fromJson(j); });
    item->ledgerCategoryRef = text(m[Key::ledgerCategoryRef], Key::ledgerCategoryRef);
    item->isLocked = boolean(m[Key::isLocked], Key::isLocked);
    item->unitPrice = number(m[Key::unitPrice], Key::unitPrice);
    item->quantity = number(m[Key::quantity], Key::quantity);
    item->unit = text(m[Key::unit], Key::unit);
    item->pricingMode = text(m[Key::pricingMode], Key::pricingMode);
    item->margin = number(m[Key::margin], Key::margin);
    item->discount = number(m[Key::discount], Key::discount);
    item->codeCompliances = readCodeCompliances(m[Key::codeCompliances]);
    if (const Json* damage = nonNull(m[Key::damageItem])) {
        if (!damage->is_object()) wrongType(*damage, "Map<String, dynamic>?", Key::damageItem);
        item->damageItem = DamageItem::fromJson(*damage);
    }
    item->recordEntries = readRecordEntries(m[Key::recordEntries]);
    item->description = text(m[Key::description], Key::description);
    item->explanation = text(m[Key::explanation], Key::explanation);
    item->inclusions = text(m[Key::inclusions], Key::inclusions);
    item->exclusions = text(m[Key::exclusions], Key::exclusions);
    item->costExplanation = text(m[Key::costExplanation], Key::costExplanation);
    item->detailsHtml = text(m[Key::detailsHtml], Key::detailsHtml);
    if (m[Key::details]) item->details = tryParseRemoteUiDocument(*m[Key::details]);
    item->detailsBodySha256 = text(m[Key::detailsBodySHA256], Key::detailsBodySHA256);
    item->detailsUpdatedAt = dateTime(m[Key::detailsUpdatedAt], Key::detailsUpdatedAt);
    if (m[Key::facts]) item->facts = LineItemFacts::tryFromJson(*m[Key::facts]);
    item->qtyGrounding = text(m[Key::qtyGrounding], Key::qtyGrounding);
    item->costGrounding = text(m[Key::costGrounding], Key::costGrounding);
    item->costSource = text(m[Key::costSource], Key::costSource);
    item->qtySource = text(m[Key::qtySource], Key::qtySource);
    item->sourceRef = text(m[Key::sourceRef], Key::sourceRef);
    item->locationRef = text(m[Key::locationRef], Key::locationRef);
    item->groupCost = number(m[Key::groupCost], Key::groupCost);
    // The photo's location is kept even when the photo itself has no id.
    if (const Json* image = nonNull(m[Key::assessmentImage]); image && image->is_object()) {
        auto found = image->find("location");
        if (found != image->end()) item->location = text(&*found, Key::assessmentImage);
    }
    item->confidenceScore = numberOrText(m[Key::confidenceScore], Key::confidenceScore);
    item->materialName = text(m[Key::materialName], Key::materialName);
    item->brand = text(m[Key::brand], Key::brand);
    item->sourceUrl = text(m[Key::sourceUrl], Key::sourceUrl);
    item->sourceName = text(m[Key::sourceName], Key::sourceName);
    item->storedCost = number(m[Key::cost], Key::cost);
    item->costBeforeMargin = number(m[Key::costBeforeMargin], Key::costBeforeMargin);
    item->assessmentImage =
        readIfId(m[Key::assessmentImage], Key::assessmentImage, [](const Json& j) { return AssessmentImage::fromJson(j); });
    item->assessmentFile =
        readIfId(m[Key::assessmentFile], Key::assessmentFile, [](const Json& j) { return AssessmentFile::fromJson(j); });
    if (const Json* pageId = nonNull(m[Key::pdfPageId])) {
        item->pdfPageId = text(pageId, Key::pdfPageId);
    } else if (const Json* page = nonNull(m[Key::pdfPage]); page && page->is_object()) {
        auto found = page->find("id");
        if (found != page->end()) item->pdfPageId = text(&*found, Key::pdfPageId);
    }
    item->pdfPage = readIfId(m[Key::pdfPage], Key::pdfPage, [](const Json& j) { return PDFPage::fromJson(j); });
    item->extractedFromPdfPage = boolean(m[Key::extractedFromPdfPage], Key::extractedFromPdfPage);
    item->pdfPageNumber = wholeNumber(m[Key::pdfPageNumber], Key::pdfPageNumber);
    item->pdfBoundingBox = numberList(m[Key::pdfBoundingBox], Key::pdfBoundingBox);
    item->pdfExtractionConfidence = numberOrText(m[Key::pdfExtractionConfidence], Key::pdfExtractionConfidence);
    item->parentLineItem = readIfId(m[Key::parentLineItem], Key::parentLineItem, &LineItem::fromJson);
    item->childLineItems = readList<LineItemPtr>(m[Key::childLineItems], Key::childLineItems, &LineItem::fromJson);
    item->dependencyLineItems =
        readList<LineItemPtr>(m[Key::dependencyLineItems], Key::dependencyLineItems, &LineItem::fromJson);
    item->tags = text(m[Key::tags], Key::tags);
    item->priority = text(m[Key::priority], Key::priority);
    item->customFieldValues = text(m[Key::customFieldValues], Key::customFieldValues);
    item->orderKey = wholeNumber(m[Key::orderKey], Key::orderKey);
    item->timeStart = calendarDate(m[Key::timeStart], Key::timeStart);
    item->timeEnd = calendarDate(m[Key::timeEnd], Key::timeEnd);
    item->durationDays = truncated(m[Key::durationDays], Key::durationDays);
    item->warningMessage = text(m[Key::warningMessage], Key::warningMessage);
    item->reviewStatus = text(m[Key::reviewStatus], Key::reviewStatus);
    item->timeSpent = number(m[Key::timeSpent], Key::timeSpent);
    item->timeEstimated = number(m[Key::timeEstimated], Key::timeEstimated);
    item->isTimerRunning = boolean(m[Key::isTimerRunning], Key::isTimerRunning);
    if (const Json* users = nonNull(m[Key::assignedUser])) {
        item->assignedUser.reserve(objectCount(list(*users, Key::assignedUser)));
        for (const Json& user : *users) {
            if (user.is_object() && presentMember(user, "id")) item->assignedUser.push_back(User::fromJson(user));
        }
    }
    item->createdBy = readIfId(m[Key::createdBy], Key::createdBy, [](const Json& j) { return User::fromJson(j); });
    item->relatedAssessment =
        readIfId(m[Key::relatedAssessment], Key::relatedAssessment, [](const Json& j) { return Assessment::fromJson(j); });
    item->messages = readList<MessagePtr>(m[Key::messages], Key::messages, [](const Json& j) { return Message::fromJson(j); });
    item->attachments = readList<AssessmentFilePtr>(m[Key::attachments], Key::attachments,
                                                    [](const Json& j) { return AssessmentFile::fromJson(j); });
    item->approvedBy =
        readList<EditLogPtr>(m[Key::approvedBy], Key::approvedBy, [](const Json& j) { return EditLog::fromJson(j); });
    item->modifiedBy =
        readList<EditLogPtr>(m[Key::modifiedBy], Key::modifiedBy, [](const Json& j) { return EditLog::fromJson(j); });
    item->citations = readList<LineItemCitation>(m[Key::citations], Key::citations,
                                                 [](const Json& j) { return LineItemCitation::fromJson(j); });
    item->measurements = readListSkipping<AssessmentMeasurement>(
        m[Key::measurements], Key::measurements, [](const Json& j) { return AssessmentMeasurement::fromJson(j); });
    item->lastChange = readObject(m[Key::lastChange], [](const Json& j) { return LineItemLastChange::fromJson(j); });
    item->editState = readObject(m[Key::editState], [](const Json& j) { return LineItemEditState::fromJson(j); });
    item->findings = readListSkipping<LineItemFinding>(m[Key::findings], Key::findings,
                                                       [](const Json& j) { return LineItemFinding::fromJson(j); });
    return item;
}

Json LineItem::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    TreeMembers w(json);
    putLineMembers(*this, w);
    return json;
}

void LineItem::writeJson(JsonTextWriter& writer) const {
    writer.beginObject();
    // BaseModelWithStatus::toJson's members.
    TextMembers w(writer);
    writer.member("id", id);
    if (status) writer.member("status", status->wireText());
    writer.memberIfSet("errorMessage", errorMessage);
    w.putUtcTime(memberName(Key::createdAt), createdAt);
    w.putUtcTime(memberName(Key::updatedAt), updatedAt);
    w.putUtcTime(memberName(Key::deletedAt), deletedAt);
    putLineMembers(*this, w);
    writer.endObject();
}

std::string LineItem::toJsonText() const {
    std::string out;
    JsonTextWriter writer(out);
    writeJson(writer);
    return out;
}

std::string LineItem::toJsonText(const std::vector<LineItemPtr>& items) {
    std::string out;
    JsonTextWriter writer(out);
    writer.beginArray();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i]) {
            items[i]->writeJson(writer);
        } else {
            writer.null();
        }
        // The lines of one list are much alike: once a few are written, grow
        // the text to the size they project instead of doubling it, so a long
        // list is copied once or twice, not at every doubling.
        constexpr std::size_t kSample = 16;
        if (i + 1 < kSample) continue;
        const std::size_t average = out.size() / (i + 1);
        if (out.capacity() - out.size() < 2 * average) {
            out.reserve(std::max(average * items.size() / 16 * 17, out.capacity() / 2 * 3));
        }
    }
    writer.endArray();
    return out;
}

AnyMap LineItem::toMap() const {
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("isChecked", isChecked);
    map.set("isSelected", isSelected);
    map.set("name", name);
    map.set("lineItemType", lineItemType);
    map.set("costType", costType);
    map.set("costCode", plainValue(costCode));
    map.set("ledgerCategoryRef", ledgerCategoryRef);
    map.set("isLocked", isLocked);
    map.set("unitPrice", unitPrice);
    map.set("quantity", quantity);
    map.set("unit", unit);
    map.set("pricingMode", pricingMode);
    map.set("margin", margin);
    map.set("discount", discount);
    map.set("cost", cost());
    map.set("costBeforeMargin", costBeforeMargin);
    map.set("codeCompliances", codeCompliances);
    map.set("recordEntries", plainList(recordEntries));
    map.set("explanation", explanation);
    map.set("inclusions", inclusions);
    map.set("exclusions", exclusions);
    map.set("costExplanation", costExplanation);
    map.set("detailsHtml", detailsHtml);
    map.set("details", details ? AnyValue(details->toMap()) : AnyValue());
    map.set("detailsBodySha256", detailsBodySha256);
    map.set("detailsUpdatedAt", detailsUpdatedAt);
    map.set("qtyGrounding", qtyGrounding);
    map.set("costGrounding", costGrounding);
    map.set("description", description);
    map.set("materialName", materialName);
    map.set("brand", brand);
    map.set("sourceUrl", sourceUrl);
    map.set("sourceName", sourceName);
    map.set("confidenceScore", confidenceScore);
    map.set("assessmentImage", assessmentImage);
    map.set("assessmentFile", assessmentFile);
    map.set("damageItem", damageItem);
    map.set("pdfPageId", pdfPageId);
    map.set("pdfPage", pdfPage);
    map.set("extractedFromPdfPage", extractedFromPdfPage);
    map.set("pdfPageNumber", pdfPageNumber);
    map.set("pdfBoundingBox", pdfBoundingBox);
    map.set("pdfExtractionConfidence", pdfExtractionConfidence);
    map.set("parentLineItem", parentLineItem);
    map.set("childLineItems", childLineItems);
    map.set("dependencyLineItems", dependencyLineItems);
    map.set("tags", tags);
    map.set("priority", priority);
    map.set("customFieldValues", customFieldValues);
    map.set("orderKey", orderKey);
    map.set("timeStart", timeStart);
    map.set("timeEnd", timeEnd);
    map.set("durationDays", durationDays);
    map.set("warningMessage", warningMessage);
    map.set("reviewStatus", reviewStatus);
    map.set("timeSpent", timeSpent);
    map.set("timeEstimated", timeEstimated);
    map.set("isTimerRunning", isTimerRunning);
    map.set("assignedUser", assignedUser);
    map.set("messages", messages);
    map.set("attachments", attachments);
    map.set("approvedBy", approvedBy);
    map.set("modifiedBy", modifiedBy);
    map.set("citations", plainList(citations));
    return map;
}

std::optional<double> LineItem::cost() const {
    if (!childLineItems.empty()) {
        double sum = 0;
        bool contributed = false;
        for (const LineItemPtr& child : childLineItems) {
            if (!child || child->lineItemType == "PRODUCT") continue;
            if (auto childCost = child->cost()) {
                sum += *childCost;
                contributed = true;
            }
        }
        if (contributed) return sum;
    }
    if (storedCost) return storedCost;
    if (!unitPrice || !quantity) return std::nullopt;
    const double m = margin.value_or(0.0);
    // A margin of 100 % or more has no sell price.
    if (!(1 - m > 0)) return 0.0;
    const double d = discount.value_or(0.0);
    return *unitPrice * *quantity * (1 - d) / (1 - m);
}

}  // namespace vondi
