/*
 * Maps processing states to and from their texts through one table whose row number is the enum
 * value. Reading tries the text as it came, then upper-cased, then three aliases, and settles on
 * notStarted when nothing fits.
 */
#include "vondi_common/models/processing_status.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/utils/text.h"

#include <glib.h>

namespace vondi {

namespace {

// Row order must follow the enum declaration exactly, since lookups index by value and reads turn
// the row number back into a value. A new state needs a row at the same position and a larger size
// here and in values().
constexpr std::array<WireName, 21> kProcessingStatusNames = {{
    {"NOT_STARTED", "notStarted"},
    {"ITEM_EXISTED", "itemExisted"},
    {"QUEUED", "queued"},
    {"IN_PREPROCESSING", "inPreProcessing"},
    {"IN_PROGRESS", "inProgress"},
    {"INDEXING", "indexing"},
    {"PREPROCESSED", "preprocessed"},
    {"SUCCEEDED", "succeeded"},
    {"ERRORED", "errored"},
    {"CANCELLED", "cancelled"},
    {"EXPIRED", "expired"},
    {"DRAFT", "draft"},
    {"ARCHIVED", "archived"},
    {"PUBLISHED", "published"},
    {"SUBMITTED", "submitted"},
    {"APPROVED", "approved"},
    {"UNDER_REVIEW", "underReview"},
    {"REJECTED", "rejected"},
    {"TODAY_ACTIVE", "todayActive"},
    {"BACKLOG", "backlog"},
    {"BLOCKED", "blocked"},
}};

}  // namespace

std::string_view ProcessingStatus::wireText() const { return kProcessingStatusNames[v_].wire; }

std::string_view ProcessingStatus::name() const { return kProcessingStatusNames[v_].name; }

std::string ProcessingStatus::toString() const { return "ProcessingStatus." + std::string(name()); }

const std::array<ProcessingStatus, 21>& ProcessingStatus::values() {
    static const std::array<ProcessingStatus, 21> all = [] {
        // The class has no default constructor, so each element needs a starting value; the loop
        // then overwrites them with 0 to 20.
        std::array<ProcessingStatus, 21> a{notStarted, notStarted, notStarted, notStarted, notStarted, notStarted,
                                           notStarted, notStarted, notStarted, notStarted, notStarted, notStarted,
                                           notStarted, notStarted, notStarted, notStarted, notStarted, notStarted,
                                           notStarted, notStarted, notStarted};
        for (std::size_t i = 0; i < a.size(); ++i) a[i] = ProcessingStatus(static_cast<Value>(i));
        return a;
    }();
    return all;
}

ProcessingStatus ProcessingStatus::fromString(const std::optional<std::string>& text) {
    if (!text) return notStarted;
    // The backend sends the names as they stand: matched before case mapping
    // (the names are upper case, so the answer is the same).
    for (std::size_t i = 0; i < kProcessingStatusNames.size(); ++i) {
        if (kProcessingStatusNames[i].wire == *text) return ProcessingStatus(static_cast<Value>(i));
    }
    // Reached by texts such as "queued", which miss the first pass and match as "QUEUED".
    const std::string upper = upperCaseForMatching(*text);
    for (std::size_t i = 0; i < kProcessingStatusNames.size(); ++i) {
        if (kProcessingStatusNames[i].wire == upper) return ProcessingStatus(static_cast<Value>(i));
    }
    // The aliases work one way: "PENDING" reads as queued and is written back as "QUEUED".
    if (upper == "PENDING") return queued;
    if (upper == "PROCESSING") return inProgress;
    if (upper == "FAILED") return errored;
    return notStarted;
}

}  // namespace vondi
