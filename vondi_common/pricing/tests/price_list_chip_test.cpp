// The price-list chip under a display: its label, badges and buttons.
#include "vondi_common/pricing/price_list_chip.h"

#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vondi;

namespace {

bool struckThrough(Gtk::Label& label) {
    PangoAttrList* attributes = gtk_label_get_attributes(label.gobj());
    if (!attributes) return false;
    PangoAttrIterator* it = pango_attr_list_get_iterator(attributes);
    bool struck = false;
    do {
        if (auto* attribute = reinterpret_cast<PangoAttrInt*>(pango_attr_iterator_get(it, PANGO_ATTR_STRIKETHROUGH))) {
            struck = struck || attribute->value != 0;
        }
    } while (pango_attr_iterator_next(it));
    pango_attr_iterator_destroy(it);
    return struck;
}

bool hasRole(Gtk::Widget& widget, ThemeRole role) {
    return widget.get_style_context()->has_class(themeRoleClass(role));
}

std::vector<std::string> badgeTexts(Gtk::Widget& chip) {
    std::vector<std::string> out;
    for (Gtk::Widget* badge : testing_support::findAllByName(chip, "price-list-badge")) {
        out.push_back(dynamic_cast<Gtk::Label&>(*badge).get_text());
    }
    return out;
}

TEST(PriceListChip, ShowsNameBadgesAndStateAsOfTheGivenDay) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    const DateTime asOf = DateTime::local(2025, 3, 15, 12);
    const auto list = [](auto change) {
        PriceList l("pl1");
        l.name = "Trade rates";
        l.priority = 7;
        change(l);
        return l;
    };
    const struct {
        const char* what;
        PriceList priceList;
        bool withRemove;
        std::vector<std::string> badges;
        bool struck;
        bool muted;
    } cases[] = {
        {"sell and required", list([](PriceList& l) {
             l.priceBasis = PriceBasis::sell;
             l.enforcement = PriceEnforcement::required;
         }),
         true, {"SELL", "REQUIRED"}, false, false},
        {"deleted and expired", list([](PriceList& l) {
             l.deleted = true;
             l.validTo = DateTime::local(2025, 3, 1);
         }),
         false, {"Deleted"}, true, true},
        {"starts tomorrow", list([](PriceList& l) { l.validFrom = DateTime::local(2025, 3, 16); }), false,
         {"Not yet valid"}, false, false},
        {"ended yesterday", list([](PriceList& l) { l.validTo = DateTime::local(2025, 3, 14); }), true,
         {"Expired"}, false, true},
        {"ends today", list([](PriceList& l) { l.validTo = DateTime::local(2025, 3, 15); }), false, {}, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int removed = 0;
        int tapped = 0;
        Gtk::Window window;
        PriceListChip chip(c.priceList, asOf, c.withRemove ? std::function<void()>([&] { ++removed; }) : nullptr,
                           [&] { ++tapped; });
        window.add(chip);
        window.show_all();
        testing_support::pumpUntilIdle();

        auto& name = dynamic_cast<Gtk::Label&>(*testing_support::findByName(chip, "price-list-chip-name"));
        EXPECT_EQ(name.get_text(), "Trade rates");
        EXPECT_EQ(name.get_ellipsize(), Pango::ELLIPSIZE_END);
        EXPECT_EQ(struckThrough(name), c.struck);
        EXPECT_EQ(hasRole(name, ThemeRole::onSurfaceVariant), c.muted);
        auto& priority = dynamic_cast<Gtk::Label&>(*testing_support::findByName(chip, "price-list-chip-priority"));
        EXPECT_EQ(priority.get_text(), "#7");
        EXPECT_TRUE(hasRole(priority, ThemeRole::onSurfaceVariant));

        EXPECT_EQ(badgeTexts(chip), c.badges);
        for (Gtk::Widget* badge : testing_support::findAllByName(chip, "price-list-badge")) {
            auto context = badge->get_style_context();
            int radius = -1;
            gtk_style_context_get(context->gobj(), gtk_style_context_get_state(context->gobj()), "border-radius",
                                  &radius, nullptr);
            EXPECT_EQ(radius, static_cast<int>(AppShape::smBorder.topLeft));
            const std::string text = dynamic_cast<Gtk::Label&>(*badge).get_text();
            const ThemeRole role = text == "SELL"       ? ThemeRole::tertiaryContainer
                                   : text == "REQUIRED" ? ThemeRole::primaryContainer
                                   : text == "Not yet valid" ? ThemeRole::secondaryContainer
                                                             : ThemeRole::errorContainer;
            EXPECT_TRUE(hasRole(*badge, role)) << text;
        }

        testing_support::click(chip, "price-list-chip-body");
        EXPECT_EQ(tapped, 1);
        Gtk::Widget* remove = testing_support::findByName(chip, "price-list-chip-remove");
        ASSERT_EQ(remove != nullptr, c.withRemove);
        if (remove) {
            EXPECT_EQ(remove->get_tooltip_text(), "Remove Trade rates");
            testing_support::click(chip, "price-list-chip-remove");
            EXPECT_EQ(removed, 1);
        }
    }
}

// Owners rebuild their chips when a list is removed or picked, so a callback
// may delete the chip that runs it; what it captured must live to its end.
TEST(PriceListChip, ACallbackMayDeleteItsChip) {
    if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
    for (const char* button : {"price-list-chip-remove", "price-list-chip-body"}) {
        SCOPED_TRACE(button);
        // Static, so the callback reaches them without captures of its own.
        static Gtk::Window* window;
        static std::unique_ptr<PriceListChip> chip;
        static std::weak_ptr<int> watch;
        static bool capturesAlive;
        Gtk::Window shown;
        window = &shown;
        capturesAlive = false;
        auto probe = std::make_shared<int>(0);
        watch = probe;
        std::function<void()> onRemove;
        std::function<void()> onTap;
        (std::string(button) == "price-list-chip-remove" ? onRemove : onTap) = [probe] {
            window->remove();
            chip.reset();
            capturesAlive = !watch.expired();
        };
        probe.reset();
        chip = std::make_unique<PriceListChip>(PriceList("pl1"), std::nullopt, std::move(onRemove), std::move(onTap));
        shown.add(*chip);
        shown.show_all();
        testing_support::pumpUntilIdle();

        testing_support::click(*chip, button);
        EXPECT_EQ(chip, nullptr);
        EXPECT_TRUE(capturesAlive);
        testing_support::pumpUntilIdle();
    }
}

}  // namespace
