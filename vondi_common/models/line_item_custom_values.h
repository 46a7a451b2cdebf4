#pragma once

#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vondi {

// The material's properties: name to text, in document order.
using MaterialSpec = std::vector<std::pair<std::string, std::string>>;

// The custom-values document of a line item, decoded once. The document is a
// JSON object: "v" (format version), "fields" (custom field values by field
// id) and reserved purchasing and labour values ("labour_kind",
// "price_per_unit", "supplier", "product_id", "material_spec", "pack_size");
// other top-level keys are kept when a changed document is produced.
// Reading never fails: an unreadable text counts as an empty document.
// Callers reading several values in one pass decode once with this.
class LineItemCustomValues {
public:
    explicit LineItemCustomValues(const std::optional<std::string>& text);

    // The decoded top-level object (empty when missing or unreadable).
    const Json& document() const { return document_; }
    // "fields" when it is an object, else an empty object.
    Json fields() const;
    // A non-blank text, trimmed.
    std::optional<std::string> reservedString(const std::string& key) const;
    // A number, or a trimmed text holding one.
    std::optional<double> reservedDouble(const std::string& key) const;
    // The text entries of "material_spec".
    MaterialSpec materialSpec() const;

    // New compact document texts with one field set or removed; "v" becomes
    // 1 when missing. A value that cannot be encoded raises ArgumentError.
    std::string withField(const std::string& fieldId, const Json& value) const;
    std::string withoutField(const std::string& fieldId) const;

private:
    std::string encodeWithFields(Json fields) const;

    Json document_;
};

}  // namespace vondi
