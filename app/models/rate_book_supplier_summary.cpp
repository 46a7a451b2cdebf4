#include "app/models/rate_book_supplier_summary.h"

#include "app/models/record_read.h"
#include "vondi_common/models/json_read.h"

namespace quillory {

using vondi::Json;

namespace {

// A value as text the way the service's own clients print it: a text as it
// stands, anything else as its JSON.
std::string textForm(const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); }

}  // namespace

SupplierRateCoverage SupplierRateCoverage::fromJson(const Json& json) {
    vondi::requireObject(json);
    SupplierRateCoverage out;
    out.supplierId = vondi::optionalText(json, "supplierId").value_or("");
    out.supplierName = vondi::optionalText(json, "supplierName").value_or("");
    out.count = wholeOrZero(json, "count");
    out.contactExists = vondi::optionalBool(json, "contactExists").value_or(true);
    out.preferred = vondi::optionalBool(json, "preferred").value_or(false);
    out.preferenceRank = vondi::optionalTruncatedInt(json, "preferenceRank");
    if (const Json* scope = vondi::presentMember(json, "preferenceScope")) {
        if (!scope->is_array()) vondi::throwWrongType(*scope, "List<dynamic>?", "preferenceScope");
        for (const Json& element : *scope) out.preferenceScope.push_back(textForm(element));
    }
    if (const Json* seen = vondi::presentMember(json, "lastObservedAt")) {
        out.lastObservedAt = vondi::DateTime::tryParse(textForm(*seen));
    }
    return out;
}

RateSourceCount RateSourceCount::fromJson(const Json& json) {
    vondi::requireObject(json);
    return {vondi::optionalText(json, "source").value_or(""), wholeOrZero(json, "count")};
}

RateBookSupplierSummary RateBookSupplierSummary::fromJson(const Json& json) {
    vondi::requireObject(json);
    RateBookSupplierSummary out;
    out.total = wholeOrZero(json, "total");
    out.unattributed = wholeOrZero(json, "unattributed");
    out.suppliers = vondi::readObjectListSkipping(json, "suppliers", SupplierRateCoverage::fromJson);
    out.sources = vondi::readObjectListSkipping(json, "sources", RateSourceCount::fromJson);
    return out;
}

}  // namespace quillory
