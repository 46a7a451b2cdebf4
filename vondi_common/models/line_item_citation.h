#pragma once

// The small records that hang off a line item: a cited source, the last
// change of its quantity or cost, its edit lock, its supplier and a cited
// site-visit entry. Plain value records, not derived from the record bases.

#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/optional_box.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class JsonTextWriter;

// One source cited for a line: a document page, a building-model page, a
// photo, a drawing mark, a web page or another line item.
struct LineItemCitation {
    std::string id;
    std::optional<std::string> type;
    std::optional<std::string> label;
    OptionalBox<std::string> excerpt;
    std::optional<std::string> sourceUrl;
    std::optional<std::string> fileId;
    std::optional<std::string> fileName;
    OptionalBox<std::string> pageId;
    std::optional<std::int64_t> pageNumber;
    OptionalBox<std::string> bimPageId;
    OptionalBox<std::string> bimView;
    OptionalBox<std::string> imageId;
    OptionalBox<std::string> annotationId;
    OptionalBox<std::string> lineItemId;
    std::optional<std::int64_t> chunkNumber;
    std::optional<double> confidence;
    OptionalBox<SourceAnchor> sourceAnchor;

    LineItemCitation() = default;
    explicit LineItemCitation(std::string id) : id(std::move(id)) {}

    static LineItemCitation fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static LineItemCitation fromTape(const JsonTapeValue& json);
    // "id" only when not empty, then every set field; an empty text is set.
    Json toJson() const;
    // The same text as toJson, written straight out.
    void writeJson(JsonTextWriter& writer) const;

    // A citation from an in-text link such as "citation:doc?file=F1&page=3".
    // Only the query is read; parameters are percent-decoded ("+" is a
    // blank). None when the scheme is not "citation" or the link does not
    // parse. `label` is kept untrimmed unless it is blank.
    static std::optional<LineItemCitation> fromDeepLink(std::string_view link,
                                                        const std::optional<std::string>& label = std::nullopt);

    // Each holds when its id is set and not blank.
    bool hasDocumentTarget() const;
    bool hasBimPageTarget() const;
    bool hasImageTarget() const;
    bool hasAnnotationTarget() const;
    bool hasLineItemTarget() const;
    // An http or https address with a host, after trimming.
    bool hasExternalTarget() const;
    // Any of the targets above.
    bool isJumpable() const;

    bool operator==(const LineItemCitation&) const = default;
};

// The most recent change of a line's quantity or cost and who made it.
struct LineItemLastChange {
    std::optional<double> before;
    std::optional<double> after;
    std::optional<double> costBefore;
    std::optional<double> costAfter;
    std::vector<std::string> markIds;
    // "link_rows_undo" marks the undoing of a measurement link.
    std::optional<std::string> source;
    std::optional<DateTime> at;
    bool seen = false;
    std::optional<LineItemLink> link;
    std::optional<std::string> changedByName;
    // "person", "agent" or "system".
    std::optional<std::string> changedByKind;
    std::optional<std::string> changedByUserId;

    static LineItemLastChange fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static LineItemLastChange fromTape(const JsonTapeValue& json);
    // Link and author first; "seen" always.
    Json toJson() const;
    void writeJson(JsonTextWriter& writer) const;

    bool operator==(const LineItemLastChange&) const = default;
};

// A line's edit lock.
struct LineItemEditState {
    bool locked = false;
    std::optional<std::string> source;
    std::optional<std::string> byName;
    std::optional<std::string> byUserId;
    std::optional<DateTime> at;

    static LineItemEditState fromJson(const Json& json);
    // All five keys, unset ones as null.
    Json toJson() const;

    bool operator==(const LineItemEditState&) const = default;
};

// The supplier of a line.
struct LineItemSupplier {
    std::string id;
    std::string name;

    LineItemSupplier() = default;
    LineItemSupplier(std::string id, std::string name) : id(std::move(id)), name(std::move(name)) {}

    static LineItemSupplier fromJson(const Json& json);
    // fromJson from the parser's tape: the same record and errors.
    static LineItemSupplier fromTape(const JsonTapeValue& json);
    Json toJson() const;
    void writeJson(JsonTextWriter& writer) const;

    bool operator==(const LineItemSupplier&) const = default;
};

// One entry of a site-visit record that a line cites as evidence.
struct InspectionEntryReference {
    std::string id;  // never empty
    std::optional<std::string> recordId;
    std::optional<std::string> sectionTitle;

    explicit InspectionEntryReference(std::string id) : id(std::move(id)) {}

    // None when "id" is not a non-empty text (the line drops the entry);
    // a malformed "record" or "section" raises TypeError.
    static std::optional<InspectionEntryReference> tryFromJson(const Json& json);
    // Only "id": the record and section are not written back.
    Json toJson() const;

    bool operator==(const InspectionEntryReference&) const = default;
};

}  // namespace vondi
