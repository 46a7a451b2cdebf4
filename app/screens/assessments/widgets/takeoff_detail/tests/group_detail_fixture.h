#pragma once

// The explain and messages sections, the scope chips and the group detail
// view in a signed-in window over a loopback backend, on the virtual clock.

#include "app/screens/assessments/widgets/line_items/tests/dialogs/dialog_fixture.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace quillory::group_detail_testing {

using dialog_testing::Json;
using dialog_testing::LineItem;
using dialog_testing::LineItemPtr;
using testing_support::findAllByName;
using testing_support::findByName;
using vondi::session_testing::LoggedRequest;
using vondi::session_testing::Reply;
using namespace std::chrono_literals;

// A line item with a name and children.
inline LineItemPtr lineItem(const std::string& id, std::optional<std::string> name = std::nullopt,
                            std::vector<LineItemPtr> children = {}) {
    auto out = std::make_shared<LineItem>(id);
    out->name = std::move(name);
    out->childLineItems = std::move(children);
    return out;
}

// The mapped, non-empty label texts under root, in tree order.
inline std::vector<std::string> labels(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        auto* label = dynamic_cast<Gtk::Label*>(widget);
        // Bullet marks are drawn beside the text they mark.
        if (label && label->get_mapped() && !label->get_text().empty() && label->get_text() != "•") {
            out.push_back(label->get_text());
        }
    }
    return out;
}
// The mapped widgets under root whose names start with prefix, by name, in tree order.
inline std::vector<std::string> namesStarting(Gtk::Widget& root, const std::string& prefix) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        const std::string name = widget->get_name();
        if (widget->get_mapped() && name.rfind(prefix, 0) == 0) out.push_back(name);
    }
    return out;
}
// The mapped widgets under root given less height than they need at the width
// they were given, each as "type name given < needed".
inline std::vector<std::string> cutWidgets(Gtk::Widget& root) {
    std::vector<std::string> out;
    for (Gtk::Widget* widget : testing_support::widgetTree(root)) {
        // A viewport scrolls what it does not hold.
        if (!widget->get_mapped() || widget->get_request_mode() != Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH ||
            dynamic_cast<Gtk::Viewport*>(widget)) {
            continue;
        }
        // Asked and given with the margins.
        int minimum = 0, natural = 0;
        widget->get_preferred_height_for_width(
            widget->get_allocated_width() + widget->get_margin_start() + widget->get_margin_end(), minimum, natural);
        if (widget->get_allocated_height() + widget->get_margin_top() + widget->get_margin_bottom() < minimum) {
            out.push_back(std::string(G_OBJECT_TYPE_NAME(widget->gobj())) + " " + widget->get_name() + " " +
                          std::to_string(widget->get_allocated_height()) + " < " + std::to_string(minimum));
        }
    }
    return out;
}
// The text colour a label's attributes give, without its alpha; 0 with none.
inline vondi::Argb inkOf(Gtk::Label& label) {
    PangoAttrList* attributes = gtk_label_get_attributes(label.gobj());
    if (!attributes) return 0;
    PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
    vondi::Argb out = 0;
    do {
        if (auto* ink = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
            out = 0xFF000000u | (ink->color.red >> 8) << 16 | (ink->color.green >> 8) << 8 | (ink->color.blue >> 8);
            break;
        }
    } while (pango_attr_iterator_next(it));
    pango_attr_iterator_destroy(it);
    return out;
}

class GroupDetailTest : public dialog_testing::DialogTest {
protected:
    void SetUp() override {
        static const bool fonts = vondi::registerIconFonts(GROUP_DETAIL_TEST_FONTS_DIR);
        (void)fonts;
        Gtk::Settings::get_default()->property_gtk_enable_animations() = false;
        DialogTest::SetUp();
        if (IsSkipped()) return;
        openWindow("$");
    }
    // Shows widget (managed) in the window and lets it mount.
    template <typename W>
    W& place(W* widget) {
        Gtk::manage(widget);
        content->pack_start(*widget, Gtk::PACK_SHRINK);
        widget->show_all();
        settle();
        return *widget;
    }
    // Runs the loop until every request that is answered has been, without moving virtual time.
    void settle() {
        std::size_t seen = 0;
        do {
            seen = backend.requests().size();
            for (int i = 0; i < 5; ++i) testing_support::pumpUntil([] { return false; }, std::chrono::milliseconds(5));
        } while (seen != backend.requests().size());
    }
    void advance(engine::Duration by) {
        clock->advance(by);
        settle();
    }
    // Shown now: in the tree, mapped.
    bool shows(const std::string& name) {
        for (Gtk::Widget* widget : findAllByName(*window, name)) {
            if (widget->get_mapped()) return true;
        }
        return false;
    }
    std::size_t count(const std::string& method, const std::string& path) const {
        return backend.requestsTo(method, path).size();
    }
};

}  // namespace quillory::group_detail_testing
