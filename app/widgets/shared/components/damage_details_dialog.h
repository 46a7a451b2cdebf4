#pragma once

// The details of one damage item: its title, type, severity and confidence,
// its description as formatted text, and the line items related to it with
// their costs in the currency of the screen that opened it. Read only.

#include "engine/async/future.h"

#include <functional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace quillory {

class DamageDetailsDialog {
public:
    struct Row {
        std::string description;
        double cost = 0;
    };
    struct Options {
        std::string title;
        std::string type;
        std::string severity;
        // A fraction, 0..1.
        double confidence = 0.85;
        // Markdown; nothing is shown for an empty one.
        std::string description;
        std::vector<Row> rows;
    };

    // The dialog's content in context's theme, for a window windowHeight
    // high; its costs show the currency found above it.
    static Gtk::Widget* build(const Gtk::Widget& context, Options options, std::function<void()> close,
                              int windowHeight = 800);
    // Opens it over context (in context's currency), dismissible by a tap outside; completes when it has closed.
    static engine::Future<void> show(Gtk::Widget& context, Options options);
};

}  // namespace quillory
