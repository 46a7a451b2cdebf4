// Arbitrary JSON through the line-item and mark readers, then through their
// writers. A reader may reject its input only with the failure kinds of the
// records (TypeError, FormatException, ArgumentError, StateError); any other
// exception, a crash or a sanitizer report is a finding.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>
#include <vector>

namespace {

using vondi::Json;

using fuzzing::guarded;
using fuzzing::written;

void lineItem(const Json& json) {
    vondi::LineItemPtr item;
    guarded("LineItem::fromJson", [&] { item = vondi::LineItem::fromJson(json); });
    if (!item) return;
    const Json again = written("LineItem", *item);
    // What a line item writes, it can read back (or reject cleanly).
    guarded("LineItem::fromJson(toJson)", [&] { vondi::LineItem::fromJson(again); });
}

void annotation(const Json& json) {
    vondi::AnnotationPtr mark;
    guarded("Annotation::fromJson", [&] { mark = vondi::Annotation::fromJson(json); });
    if (!mark) return;
    const Json again = written("Annotation", *mark);
    guarded("Annotation::fromJson(toJson)", [&] { vondi::Annotation::fromJson(again); });
}

void storedAnnotations(const Json& json) {
    std::vector<vondi::AnnotationPtr> marks;
    guarded("Annotation::listFromStoredJson", [&] { marks = vondi::Annotation::listFromStoredJson(json); });
    for (const auto& mark : marks) {
        if (mark) written("stored Annotation", *mark);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Json json;
    try {
        json = Json::parse(data, data + size);
    } catch (const Json::exception&) {
        return 0;  // not JSON: nothing for the readers
    }
    lineItem(json);
    annotation(json);
    storedAnnotations(json);
    // A list of records as the backend sends them: each element on its own too.
    if (json.is_array()) {
        for (const Json& element : json) {
            lineItem(element);
            annotation(element);
        }
    }
    return 0;
}
