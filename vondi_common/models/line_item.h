#pragma once

#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/base_model.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/line_item_custom_values.h"
#include "vondi_common/models/line_item_type.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/models/optional_box.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondi {

class JsonTapeValue;
class JsonTextWriter;

// One row of an estimate and one task of project management. Line items form
// trees: a group holds children and a line may carry a copy of its parent.
// Every field is public and may be replaced; list fields are never "null".
class LineItem : public BaseModelWithStatus {
public:
    std::optional<std::string> workflowStatusId;
    bool isChecked = true;
    bool isSelected = false;
    std::optional<std::string> name;
    // Upper-case type name; "GROUP" marks a group line, "PRODUCT" a product line.
    std::optional<std::string> lineItemType;
    std::optional<CostType> costType;
    OptionalBox<CostCode> costCode;
    OptionalBox<LineItemSupplier> supplier;
    OptionalBox<std::string> ledgerCategoryRef;
    std::optional<bool> isLocked;
    std::optional<double> unitPrice;
    std::optional<double> quantity;
    std::optional<std::string> unit;
    // "rateBased" or "aggregate" for group lines.
    std::optional<std::string> pricingMode;
    // Fraction of the sell price (0.2 is 20 %).
    std::optional<double> margin;
    std::optional<double> discount;
    // None and empty differ.
    OptionalBox<std::vector<CodeCompliance>> codeCompliances;
    DamageItemPtr damageItem;
    std::vector<InspectionEntryReference> recordEntries;
    std::optional<std::string> description;
    std::optional<std::string> explanation;
    OptionalBox<std::string> inclusions;
    OptionalBox<std::string> exclusions;
    OptionalBox<std::string> costExplanation;
    OptionalBox<std::string> detailsHtml;
    OptionalBox<RemoteUiDocument> details;
    OptionalBox<std::string> detailsBodySha256;
    std::optional<DateTime> detailsUpdatedAt;
    OptionalBox<LineItemFacts> facts;
    std::optional<std::string> qtyGrounding;
    std::optional<std::string> costGrounding;
    OptionalBox<std::string> costSource;
    OptionalBox<std::string> qtySource;
    OptionalBox<std::string> sourceRef;
    OptionalBox<std::string> locationRef;
    std::optional<double> groupCost;
    // The "location" of the line's photo object, read even when the photo has no id.
    OptionalBox<std::string> location;
    std::optional<double> confidenceScore;
    OptionalBox<std::string> materialName;
    OptionalBox<std::string> brand;
    OptionalBox<std::string> sourceUrl;
    OptionalBox<std::string> sourceName;
    // The server's "cost"; the effective value is cost().
    std::optional<double> storedCost;
    std::optional<double> costBeforeMargin;
    AssessmentImagePtr assessmentImage;
    AssessmentFilePtr assessmentFile;
    std::optional<std::string> pdfPageId;
    PDFPagePtr pdfPage;
    std::optional<bool> extractedFromPdfPage;
    std::optional<std::int64_t> pdfPageNumber;
    std::optional<std::vector<double>> pdfBoundingBox;
    std::optional<double> pdfExtractionConfidence;
    // Copies as the server sent them, not links into a tree.
    LineItemPtr parentLineItem;
    std::vector<LineItemPtr> childLineItems;
    std::vector<LineItemPtr> dependencyLineItems;
    std::optional<std::string> tags;
    std::optional<std::string> priority;
    // The custom-values document as JSON text (see line_item_custom_values.h).
    std::optional<std::string> customFieldValues;
    std::optional<std::int64_t> orderKey;
    // Calendar dates (local midnight).
    std::optional<DateTime> timeStart;
    std::optional<DateTime> timeEnd;
    std::optional<std::int64_t> durationDays;
    OptionalBox<std::string> warningMessage;
    OptionalBox<std::string> reviewStatus;
    std::optional<double> timeSpent;
    std::optional<double> timeEstimated;
    std::optional<bool> isTimerRunning;
    std::vector<UserPtr> assignedUser;
    UserPtr createdBy;
    AssessmentPtr relatedAssessment;
    std::vector<MessagePtr> messages;
    std::vector<AssessmentFilePtr> attachments;
    std::vector<EditLogPtr> approvedBy;
    // The last entry is the most recent edit.
    std::vector<EditLogPtr> modifiedBy;
    std::vector<LineItemCitation> citations;
    std::vector<AssessmentMeasurement> measurements;
    OptionalBox<LineItemLastChange> lastChange;
    OptionalBox<LineItemEditState> editState;
    std::vector<LineItemFinding> findings;

    LineItem() noexcept;
    explicit LineItem(std::string id);
    LineItem(const LineItem&);
    LineItem(LineItem&&) noexcept;
    LineItem& operator=(const LineItem&);
    LineItem& operator=(LineItem&&) noexcept;
    // Frees the items only it holds without recursing, so a tree of any depth can go.
    ~LineItem();

    // Reads the backend's JSON; a value of the wrong type raises TypeError,
    // a malformed date-time or numeric text FormatException.
    static LineItemPtr fromJson(const Json& json);
    // fromJson straight from the parser's tape, without a value tree: the
    // same record, defaults and errors.
    static LineItemPtr fromTape(const JsonTapeValue& json);

    // Partial update in place: only present keys change fields; assignees
    // are merged, never removed. Not atomic: keys before a failing one stay applied.
    void updateFromJson(const Json& json) override;
    AnyMap toMap() const override;
    Json toJson() const override;
    // The text of toJson() written straight out, without a value tree: the
    // path for writing many lines. Invalid UTF-8 is replaced, as in Json::writeTo.
    void writeJson(JsonTextWriter& writer) const;
    std::string toJsonText() const;
    // The lines as one JSON array; a null entry is written as null.
    static std::string toJsonText(const std::vector<LineItemPtr>& items);

    // The effective cost: the sum of the non-product children's costs when
    // any has one, else the stored cost, else price × quantity × (1 − discount) ÷ (1 − margin).
    std::optional<double> cost() const;

    // --- Custom values (the document in customFieldValues) ---
    // The custom fields by field id; empty when the document is missing or unreadable.
    Json customFieldValuesMap() const;
    // New document texts with one field set or removed; this line is not changed.
    std::string setCustomFieldValue(const std::string& fieldId, const Json& value) const;
    std::string removeCustomFieldValue(const std::string& fieldId) const;
    std::optional<std::string> labourKind() const;
    std::optional<std::string> purchaseSupplier() const;
    std::optional<std::string> purchaseProductId() const;
    std::optional<double> purchaseUnitPrice() const;
    MaterialSpec materialSpec() const;

    // --- Derived values ---
    // The first finding of type "LUMP_SUM_NOT_SPLIT".
    std::optional<LineItemFinding> lumpSumNotSplit() const;
    bool isGroupItem() const;
    // The user of the last modifiedBy entry (may be null).
    UserPtr lastModifiedByUser() const;
    // One reference per source anchor of the measurements and those they derive from.
    std::vector<MeasurementRef> sourceMeasurementRefs() const;
    // Margin of a set of lines from their totals; none when it cannot be told or is zero.
    static std::optional<double> aggregateMargin(std::optional<double> costBeforeMargin, double total);

private:
    // Each measurement and everything it derives from, once per non-empty id.
    std::vector<AssessmentMeasurement> anchoredMeasurements() const;
};

// Reads a line from either source a list reader hands over (RecordListSink).
struct LineItemReader {
    LineItemPtr operator()(const Json& json) const { return LineItem::fromJson(json); }
    LineItemPtr operator()(const JsonTapeValue& json) const { return LineItem::fromTape(json); }
};

}  // namespace vondi
