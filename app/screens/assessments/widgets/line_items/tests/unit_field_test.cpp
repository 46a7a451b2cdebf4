#include "app/screens/assessments/widgets/line_items/line_item_unit_autocomplete_field.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "engine/state/container.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/widgets/currency_scope.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillory::LineItemUnitAutocompleteField;
using quillory::LineItemUnitFieldOptions;
using testing_support::findAllByName;
using testing_support::findByName;

class UnitFieldTest : public ::testing::Test {
protected:
    std::shared_ptr<engine::ProviderContainer> container;
    std::unique_ptr<engine::ListenerScope> scope;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* column = nullptr;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        container = std::make_shared<engine::ProviderContainer>();
        scope = std::make_unique<engine::ListenerScope>(*container);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(400, 500);
        column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12));
        column->set_border_width(16);
        window->add(*column);
    }

    void TearDown() override {
        if (!window) return;
        window->hide();
        window.reset();
        testing_support::pumpUntilIdle();
        scope.reset();
        container->dispose();
        testing_support::pumpUntilIdle();
    }

    LineItemUnitAutocompleteField& addField(Glib::RefPtr<Gtk::EntryBuffer> buffer,
                                            std::optional<std::string> unitSystem = std::nullopt) {
        LineItemUnitFieldOptions options;
        options.unitSystem = std::move(unitSystem);
        auto* field = Gtk::manage(new LineItemUnitAutocompleteField(scope->ref(), std::move(buffer), options));
        column->pack_start(*field, false, false);
        window->show_all();
        testing_support::pumpUntilIdle();
        return *field;
    }

    static Gtk::Entry& entryOf(LineItemUnitAutocompleteField& field) {
        return *dynamic_cast<Gtk::Entry*>(findByName(field, "line_item_unit_entry"));
    }

    // The suggestions shown under the field; none while they are closed.
    std::vector<std::string> offered(LineItemUnitAutocompleteField& field) {
        testing_support::pumpUntilIdle();
        auto* popover = findByName(field, "line_item_unit_suggestions");
        if (!popover || !popover->get_visible()) return {};
        std::vector<std::string> texts;
        for (Gtk::Widget* row : findAllByName(*popover, "line_item_unit_option")) {
            texts.push_back(dynamic_cast<Gtk::Label*>(dynamic_cast<Gtk::Bin*>(row)->get_child())->get_text());
        }
        return texts;
    }
};

using Units = std::vector<std::string>;

TEST_F(UnitFieldTest, OffersTheUnitSystemsOptionsThatContainTheText) {
    const Units metric = {"each", "m", "m2", "lm", "m3", "kg", "L", "hours", "section", "sum", "%", "no"};
    const Units imperial = {"each", "ft", "sqft", "in", "yd", "cuft", "lb", "gal", "hours", "section", "sum", "%", "no"};
    auto metricText = Gtk::EntryBuffer::create();
    auto imperialText = Gtk::EntryBuffer::create();
    LineItemUnitAutocompleteField& metricField = addField(metricText, "metric");
    LineItemUnitAutocompleteField& imperialField = addField(imperialText, "Imperial");
    EXPECT_EQ(metricField.options(), metric);
    EXPECT_EQ(imperialField.options(), imperial);

    auto* label = dynamic_cast<Gtk::Label*>(findByName(metricField, "line_item_unit_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "Unit");
    EXPECT_EQ(entryOf(metricField).get_placeholder_text(), "Type or select unit");

    // Focus with nothing typed offers everything, in order.
    entryOf(metricField).grab_focus();
    EXPECT_EQ(offered(metricField), metric);

    testing_support::typeInto(entryOf(metricField), "m");
    EXPECT_EQ(offered(metricField), (Units{"m", "m2", "lm", "m3", "sum"}));

    testing_support::typeInto(entryOf(imperialField), "SQ");
    EXPECT_EQ(offered(imperialField), (Units{"sqft"}));
    EXPECT_EQ(offered(metricField), Units{}) << "focus left the metric field";

    testing_support::typeInto(entryOf(metricField), "SQ");
    EXPECT_EQ(metricText->get_text(), "mSQ");
    EXPECT_EQ(offered(metricField), Units{});
    metricText->set_text("");
    testing_support::typeInto(entryOf(metricField), " SQ");
    EXPECT_EQ(offered(metricField), Units{}) << "nothing metric contains sq";
}

TEST_F(UnitFieldTest, KeepsFreeTextAndAcceptsTheHighlightedSuggestion) {
    auto text = Gtk::EntryBuffer::create();
    LineItemUnitAutocompleteField& field = addField(text);
    auto driver = testing_support::InputDriver::of(field);

    testing_support::typeInto(entryOf(field), "pallet");
    EXPECT_EQ(offered(field), Units{});
    driver.key(GDK_KEY_Return);
    EXPECT_EQ(text->get_text(), "pallet") << "free text stays as typed";

    text->set_text("");
    testing_support::typeInto(entryOf(field), "m");
    driver.key(GDK_KEY_Return);
    EXPECT_EQ(text->get_text(), "m") << "the first suggestion is highlighted";
    EXPECT_EQ(offered(field), Units{}) << "accepting closes the suggestions";

    text->set_text("");
    testing_support::typeInto(entryOf(field), "M");
    // m, m2, lm, m3, sum: down to m2, lm, up to m2, down to lm.
    for (unsigned key : {GDK_KEY_Down, GDK_KEY_Down, GDK_KEY_Up, GDK_KEY_Down}) driver.key(key);
    driver.key(GDK_KEY_Return);
    EXPECT_EQ(text->get_text(), "lm");

    text->set_text("");
    testing_support::typeInto(entryOf(field), "ho");
    ASSERT_EQ(offered(field), (Units{"hours"}));
    driver.key(GDK_KEY_Escape);
    EXPECT_EQ(offered(field), Units{});
    driver.key(GDK_KEY_Return);
    EXPECT_EQ(text->get_text(), "ho") << "closed suggestions take nothing";

    // A tap on a suggestion takes it too.
    text->set_text("");
    testing_support::typeInto(entryOf(field), "e");
    ASSERT_EQ(offered(field), (Units{"each", "section"}));
    auto* popover = findByName(field, "line_item_unit_suggestions");
    testing_support::tap(*findAllByName(*popover, "line_item_unit_option").at(1));
    EXPECT_EQ(text->get_text(), "section");
}

TEST_F(UnitFieldTest, MoneyTextsTakeTheNearestCurrencyScope) {
    auto* plain = Gtk::manage(new Gtk::Label("plain"));
    auto* scoped = Gtk::manage(new Gtk::Box());
    auto* inside = Gtk::manage(new Gtk::Label("inside"));
    scoped->pack_start(*inside);
    column->pack_start(*plain);
    column->pack_start(*scoped);
    vondi::CurrencyScope::provide(*scoped, vondi::CurrencyFormat{"NZD", "NZ$"});
    window->show_all();
    testing_support::pumpUntilIdle();
    EXPECT_EQ(quillory::LineItemsComponents::formatMoney(*plain, -12), "$-12.00");
    EXPECT_EQ(quillory::LineItemsComponents::formatMoney(*inside, -12), "NZ$-12.00");
    EXPECT_EQ(quillory::LineItemsComponents::costText(*inside, std::nullopt, 5).spans.at(0).text, "NZ$");
}

}  // namespace
