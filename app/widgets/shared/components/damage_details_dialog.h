#pragma once

// The details of one damage item: its title, type, severity, the confidence,
// its description and the line items related to it, each with its position,
// description and cost in the currency of the screen that opened it.

#include "engine/async/future.h"

#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

class DamageDetailsDialog {
public:
    struct Row {
        int position = 0;
        std::string description;
        double cost = 0;
    };
    struct Options {
        std::string title;
        std::string type;
        std::string severity;
        double confidence = 0.85;
        std::string description;
        std::vector<Row> rows;
    };

    // The dialog's content; its costs show the currency found above it.
    static Gtk::Widget* build(Options options, std::function<void()> close);
    // Opens it over context (in context's currency), dismissible by a tap outside; completes when it has closed.
    static engine::Future<void> show(Gtk::Widget& context, Options options);
};

}  // namespace quillory
