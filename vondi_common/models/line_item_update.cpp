// The partial update of a line item: only the keys present in the map are
// applied, in a fixed order; absent keys never change anything.

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_fields.h"
#include "vondi_common/models/message.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/user.h"

#include <unordered_set>

namespace vondi {

using namespace line_item_fields;

namespace {

// A present key with its value (which may be JSON null).
class Present {
public:
    explicit Present(const Json& json) : members_(json) {}
    const Json* operator[](Key key) const { return members_[key]; }

    // Rule T, D, FT, … : a present key replaces the field with the reader's result.
    template <typename T, typename R>
    void apply(T& field, Key key, R read) const {
        if (const Json* value = members_[key]) field = read(value, key);
    }

private:
    Members members_;
};

// Rule N: null, or an object whose "id" is null, changes nothing; a read
// that fails clears the field instead of raising.
template <typename P, typename F>
void updateIfId(P& field, const Json* value, Key key, F read) {
    if (!(value = nonNull(value))) return;
    if (!value->is_object()) wrongType(*value, "Map<String, dynamic>?", key);
    if (!presentMember(*value, "id")) return;
    try {
        field = read(*value);
    } catch (const std::exception&) {
        field = nullptr;
    }
}

// Rule O: an object is read (its errors reach the caller), anything else clears.
template <typename Field, typename F>
void updateObject(Field& field, const Json* value, F read) {
    if (!value) return;
    if (value->is_object()) {
        field = read(*value);
    } else {
        field.reset();
    }
}

// Rule L: null gives an empty list; every element must be an object.
template <typename T, typename F>
void updateList(std::vector<T>& field, const Json* value, Key key, F read) {
    if (!value) return;
    std::vector<T> out;
    if (!value->is_null()) {
        const Json& elements = list(*value, key);
        for (const Json& element : elements) out.push_back(read(objectElement(element, key)));
    }
    field = std::move(out);
}

bool isUserObject(const Json& value) { return value.is_object() && presentMember(value, "id"); }

// Assignees are only ever added: current ones keep their order, new ids follow once each.
void mergeAssignees(std::vector<UserPtr>& assignees, const Json& value) {
    std::vector<UserPtr> incoming;
    if (value.is_array()) {
        for (const Json& element : value) {
            if (isUserObject(element)) incoming.push_back(User::fromJson(element));
        }
    } else if (isUserObject(value)) {
        incoming.push_back(User::fromJson(value));
    }
    std::unordered_set<std::string> ids;
    std::vector<UserPtr> merged;
    merged.reserve(assignees.size() + incoming.size());
    for (const UserPtr& user : assignees) {
        if (user) ids.insert(user->id);
        merged.push_back(user);
    }
    for (UserPtr& user : incoming) {
        if (ids.insert(user->id).second) merged.push_back(std::move(user));
    }
    assignees = std::move(merged);
}

}  // namespace

void LineItem::updateFromJson(const Json& json) {
    const Present p(json);
    p.apply(workflowStatusId, Key::workflowStatusId, text);
    BaseModelWithStatus::updateFromJson(json);
    if (const Json* value = p[Key::isChecked]) isChecked = boolean(value, Key::isChecked).value_or(true);
    if (const Json* value = p[Key::recordEntries]) {
        std::vector<InspectionEntryReference> entries;
        if (!value->is_null()) {
            for (const Json& element : list(*value, Key::recordEntries)) {
                auto entry = InspectionEntryReference::tryFromJson(objectElement(element, Key::recordEntries));
                if (entry) entries.push_back(std::move(*entry));
            }
        }
        recordEntries = std::move(entries);
    }
    if (const Json* value = p[Key::isSelected]) isSelected = boolean(value, Key::isSelected).value_or(false);
    p.apply(name, Key::name, text);
    if (const Json* value = p[Key::codeCompliances]) {
        codeCompliances.reset();
        if (value->is_array()) {
            // Any element that does not read drops the whole list, without an error.
            try {
                std::vector<CodeCompliance> read;
                for (const Json& element : *value) read.push_back(CodeCompliance::fromJson(element));
                codeCompliances = std::move(read);
            } catch (const std::exception&) {
            }
        }
    }
    // The photo's location first; the photo itself follows further down.
    if (const Json* value = p[Key::assessmentImage]) {
        if (value->is_null()) {
            location.reset();
        } else {
            if (!value->is_object()) wrongType(*value, "Map<String, dynamic>?", Key::assessmentImage);
            auto found = value->find("location");
            location = found == value->end() ? std::nullopt : text(&*found, Key::assessmentImage);
        }
    }
    p.apply(quantity, Key::quantity, numberOrText);
    p.apply(unit, Key::unit, text);
    p.apply(pricingMode, Key::pricingMode, text);
    p.apply(lineItemType, Key::lineItemType, text);
    if (const Json* value = p[Key::costType]) costType = CostType::maybeFromJson(*value);
    updateObject(costCode, p[Key::costCode], [](const Json& j) { return CostCode::fromJson(j); });
    updateObject(supplier, p[Key::supplier], [](const Json& j) { return LineItemSupplier::fromJson(j); });
    p.apply(ledgerCategoryRef, Key::ledgerCategoryRef, text);
    p.apply(isLocked, Key::isLocked, boolean);
    p.apply(unitPrice, Key::unitPrice, numberOrText);
    p.apply(margin, Key::margin, numberOrText);
    p.apply(discount, Key::discount, numberOrText);
    p.apply(storedCost, Key::cost, numberOrText);
    p.apply(costBeforeMargin, Key::costBeforeMargin, numberOrText);
    p.apply(explanation, Key::explanation, text);
    p.apply(inclusions, Key::inclusions, text);
    p.apply(exclusions, Key::exclusions, text);
    p.apply(detailsHtml, Key::detailsHtml, text);
    if (const Json* value = p[Key::details]) details = tryParseRemoteUiDocument(*value);
    p.apply(detailsBodySha256, Key::detailsBodySHA256, text);
    p.apply(detailsUpdatedAt, Key::detailsUpdatedAt, dateTime);
    p.apply(qtyGrounding, Key::qtyGrounding, text);
    p.apply(costGrounding, Key::costGrounding, text);
    p.apply(costExplanation, Key::costExplanation, text);
    p.apply(description, Key::description, text);
    p.apply(sourceName, Key::sourceName, text);
    p.apply(confidenceScore, Key::confidenceScore, numberOrText);
    if (const Json* value = p[Key::damageItem]) {
        if (value->is_object()) {
            damageItem = DamageItem::fromJson(*value);
        } else if (value->is_null()) {
            damageItem = nullptr;
        } else {
            wrongType(*value, "Map<String, dynamic>?", Key::damageItem);
        }
    }
    updateIfId(assessmentImage, p[Key::assessmentImage], Key::assessmentImage,
               [](const Json& j) { return AssessmentImage::fromJson(j); });
    updateIfId(assessmentFile, p[Key::assessmentFile], Key::assessmentFile,
               [](const Json& j) { return AssessmentFile::fromJson(j); });
    p.apply(pdfPageId, Key::pdfPageId, text);
    updateIfId(pdfPage, p[Key::pdfPage], Key::pdfPage, [](const Json& j) { return PDFPage::fromJson(j); });
    p.apply(extractedFromPdfPage, Key::extractedFromPdfPage, boolean);
    p.apply(pdfPageNumber, Key::pdfPageNumber, wholeNumber);
    p.apply(pdfBoundingBox, Key::pdfBoundingBox, numberList);
    p.apply(pdfExtractionConfidence, Key::pdfExtractionConfidence, numberOrText);
    updateIfId(parentLineItem, p[Key::parentLineItem], Key::parentLineItem, &LineItem::fromJson);
    updateList(childLineItems, p[Key::childLineItems], Key::childLineItems, &LineItem::fromJson);
    updateList(dependencyLineItems, p[Key::dependencyLineItems], Key::dependencyLineItems, &LineItem::fromJson);
    p.apply(tags, Key::tags, text);
    p.apply(priority, Key::priority, text);
    p.apply(customFieldValues, Key::customFieldValues, text);
    p.apply(orderKey, Key::orderKey, wholeNumber);
    p.apply(timeStart, Key::timeStart, calendarDate);
    p.apply(timeEnd, Key::timeEnd, calendarDate);
    p.apply(durationDays, Key::durationDays, truncated);
    p.apply(warningMessage, Key::warningMessage, text);
    p.apply(reviewStatus, Key::reviewStatus, text);
    p.apply(timeSpent, Key::timeSpent, numberOrText);
    p.apply(timeEstimated, Key::timeEstimated, numberOrText);
    p.apply(isTimerRunning, Key::isTimerRunning, boolean);
    if (const Json* value = p[Key::assignedUser]) mergeAssignees(assignedUser, *value);
    updateList(messages, p[Key::messages], Key::messages, [](const Json& j) { return Message::fromJson(j); });
    updateList(attachments, p[Key::attachments], Key::attachments,
               [](const Json& j) { return AssessmentFile::fromJson(j); });
    updateList(approvedBy, p[Key::approvedBy], Key::approvedBy, [](const Json& j) { return EditLog::fromJson(j); });
    updateList(modifiedBy, p[Key::modifiedBy], Key::modifiedBy, [](const Json& j) { return EditLog::fromJson(j); });
    updateList(citations, p[Key::citations], Key::citations,
               [](const Json& j) { return LineItemCitation::fromJson(j); });
    updateObject(lastChange, p[Key::lastChange], [](const Json& j) { return LineItemLastChange::fromJson(j); });
    updateObject(editState, p[Key::editState], [](const Json& j) { return LineItemEditState::fromJson(j); });
    if (const Json* value = p[Key::findings]) {
        std::vector<LineItemFinding> read;
        if (!value->is_null()) {
            for (const Json& element : list(*value, Key::findings)) {
                if (element.is_object()) read.push_back(LineItemFinding::fromJson(element));
            }
        }
        findings = std::move(read);
    }
}

}  // namespace vondi
