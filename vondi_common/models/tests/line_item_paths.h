#pragma once

// A list reply read by both line readers: the value reader (each element built
// as a value, then read) and the tape reader the clients use. Both must give
// the same lines, or fail with the same kind of error and the same message.

#include "vondi_common/api/http_response.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/json_tape.h"

#include <exception>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace vondi::testing_paths {

struct ListOutcome {
    std::vector<std::string> lines;
    std::string failure;  // the exception's type and message; empty when the read succeeded
    bool operator==(const ListOutcome&) const = default;
};

// What a test can compare of a line: its wire text and what the text leaves out.
inline std::string described(const LineItem& item) {
    std::string out = item.toJsonText();
    out += " location=" + item.location.value_or("-");
    if (auto cost = item.cost()) out += " cost=" + std::to_string(*cost);
    return out;
}

template <typename Read>
ListOutcome outcomeOf(Read read) {
    ListOutcome outcome;
    std::vector<LineItemPtr> items;
    try {
        items = read();
    } catch (const std::exception& e) {
        outcome.failure = std::string(typeid(e).name()) + ": " + e.what();
        return outcome;
    }
    for (const LineItemPtr& item : items) outcome.lines.push_back(described(*item));
    return outcome;
}

inline ListOutcome readByValue(std::string_view list) {
    return outcomeOf([&] {
        std::vector<LineItemPtr> items;
        HttpResponse::forEachJsonElement(list, [&](Json& element) { items.push_back(LineItem::fromJson(element)); });
        return items;
    });
}

inline ListOutcome readByTape(std::string_view list) {
    return outcomeOf([&] {
        RecordListSink<LineItemPtr, LineItemReader> items{LineItemReader{}};
        HttpResponse::forEachJsonElementTape(list, items);
        return std::move(items.records);
    });
}

}  // namespace vondi::testing_paths
