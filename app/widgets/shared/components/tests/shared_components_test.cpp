// The property section, the details toggle and the confirmation dialog under Xvfb.
#include "app/widgets/shared/components/confirmation_dialog.h"
#include "app/widgets/shared/components/details_mode_toggle.h"
#include "app/widgets/shared/components/inline_property_section.h"

#include "engine/state/scopes.h"
#include "engine/ui/overlay_layer.h"
#include "testing/widgets.h"
#include "vondi_common/models/address.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

using namespace quillory;
using namespace std::chrono_literals;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::tap;
using testing_support::widgetTree;

namespace {

class SharedComponentsTest : public vondi::session_testing::SessionTest {
protected:
    Gtk::Window window;
    engine::ui::OverlayLayer layer;
    Gtk::Box content{Gtk::ORIENTATION_VERTICAL};
    std::unique_ptr<engine::ListenerScope> scope;

    void SetUp() override {
        SessionTest::SetUp();
        scope = std::make_unique<engine::ListenerScope>(*container);
        layer.setContent(content);
        window.set_default_size(1024, 900);
        window.add(layer);
        window.show_all();
        testing_support::pumpUntilIdle();
    }
    void TearDown() override {
        for (Gtk::Widget* child : content.get_children()) content.remove(*child);
        testing_support::pumpUntilIdle();
        scope.reset();
        SessionTest::TearDown();
    }
    template <typename W>
    W& add(W* widget) {
        content.pack_start(*Gtk::manage(widget), false, false);
        widget->show_all();
        testing_support::pumpUntilIdle();
        return *widget;
    }
    void resizeTo(int width) {
        window.resize(width, 900);
        ASSERT_TRUE(pumpUntil([&] { return window.get_allocated_width() == width; }));
        testing_support::pumpUntilIdle();
    }
    // Where a named widget sits in the window.
    Gdk::Point origin(Gtk::Widget& root, std::string_view name) {
        Gtk::Widget* widget = findByName(root, name);
        int x = 0;
        int y = 0;
        widget->translate_coordinates(window, 0, 0, x, y);
        return {x, y};
    }
};

TEST_F(SharedComponentsTest, ThePropertySectionShowsItsFieldsInOrderAndStacksThemBelow768) {
    auto& section = add(new InlinePropertySection(scope->ref(), {}, vondi::PropertyType::commercial, nullptr, nullptr));
    std::vector<std::string> labels;
    std::vector<std::string> hints;
    for (Gtk::Widget* widget : widgetTree(section)) {
        const std::string name = widget->get_name();
        if (name.size() > 6 && name.ends_with("_label") && name != "property_type_label") {
            labels.push_back(static_cast<Gtk::Label*>(widget)->get_text());
        }
        if (auto* entry = dynamic_cast<Gtk::Entry*>(widget)) hints.push_back(entry->get_placeholder_text());
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Property Name", "Address", "Client / Property Owner", "Size (m²)",
                                                "Year Built", "Bedrooms", "Bathrooms", "Room Height (m)"}));
    EXPECT_EQ(hints, (std::vector<std::string>{"Enter property name", "Search for address", "Enter client name",
                                               "Enter size", "YYYY", "Count", "Count", "e.g. 2.4"}));
    EXPECT_EQ(findByName(section, "address_field_required"), nullptr) << "the address is not marked required";
    EXPECT_TRUE(findByName(section, "property_type_commercial")->get_style_context()->has_class("selected"));

    struct Case {
        int width;
        bool stacked;
    };
    for (const Case c : {Case{768, false}, Case{767, true}, Case{1024, false}}) {
        SCOPED_TRACE(c.width);
        resizeTo(c.width);
        // Laid out again on a later frame: wait for the arrangement, fail if it never comes.
        const auto arranged = [&] {
            const Gdk::Point size = origin(section, "property_size");
            const Gdk::Point year = origin(section, "property_year_built");
            const Gdk::Point height = origin(section, "property_room_height");
            if (c.stacked) return size.get_x() == year.get_x() && year.get_y() > size.get_y();
            // Side by side; the room height takes the left half, as wide as the size field.
            return size.get_y() == year.get_y() && year.get_x() > size.get_x() && height.get_x() == size.get_x() &&
                   findByName(section, "property_room_height")->get_allocated_width() ==
                       findByName(section, "property_size")->get_allocated_width();
        };
        EXPECT_TRUE(pumpUntil([&] { return section.stacked() == c.stacked && arranged(); }));
    }
}

TEST_F(SharedComponentsTest, TheDetailsToggleTurnsItsIconWhileShownAndCallsBackOncePerTap) {
    int taps = 0;
    auto& toggle = add(new DetailsModeToggle(scope->ref(), false, [&] { ++taps; }, "Hide Details", "Fill Details"));
    auto& label = static_cast<Gtk::Label&>(*findByName(toggle, "details_mode_toggle_label"));
    EXPECT_EQ(label.get_text(), "Fill Details");
    EXPECT_EQ(toggle.iconTurns(), 0);

    tap(toggle);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(label.get_text(), "Fill Details") << "the owner flips the state";

    toggle.setShown(true);
    EXPECT_EQ(label.get_text(), "Hide Details");
    clock->advance(100ms);
    ASSERT_TRUE(pumpUntil([&] { return toggle.iconTurns() > 0; }));
    EXPECT_LT(toggle.iconTurns(), 0.5) << "halfway through the 200 ms";
    clock->advance(100ms);
    ASSERT_TRUE(pumpUntil([&] { return toggle.iconTurns() == 0.5; }));

    toggle.setShown(false);
    clock->advance(200ms);
    ASSERT_TRUE(pumpUntil([&] { return toggle.iconTurns() == 0; }));
    EXPECT_EQ(label.get_text(), "Fill Details");
    EXPECT_EQ(taps, 1);

    auto& shown = add(new DetailsModeToggle(scope->ref(), true, nullptr, "Hide Details", "Fill Details"));
    EXPECT_EQ(shown.iconTurns(), 0.5);
}

TEST_F(SharedComponentsTest, TheConfirmationAnswersFalseTrueOrNone) {
    const ConfirmationDialog::Options clearChat{
        "Clear chat?", "This will remove the current chat history. This action cannot be undone.", "Clear", "Cancel",
        "delete_sweep"};
    // The field the user was in gets the focus back however the dialog closes.
    auto& field = add(new Gtk::Entry());
    field.set_name("chat_input");
    struct Case {
        const char* tapped;  // a widget's name, or the Escape key
        std::optional<bool> result;
    };
    for (const Case c : {Case{"confirmation_dialog_cancel", false}, Case{"confirmation_dialog_confirm", true},
                         Case{"confirmation_overlay-scrim", std::nullopt}, Case{"Escape", std::nullopt}}) {
        SCOPED_TRACE(c.tapped);
        field.grab_focus();
        auto answer = ConfirmationDialog::show(content, clearChat);
        testing_support::pumpUntilIdle();
        EXPECT_NE(window.get_focus(), &field) << "the dialog takes the keys";
        Gtk::Widget* card = findByName(layer, "confirmation_dialog");
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(static_cast<Gtk::Label*>(findByName(*card, "confirmation_dialog_title"))->get_text(), "Clear chat?");
        EXPECT_EQ(static_cast<Gtk::Label*>(findByName(*card, "confirmation_dialog_message"))->get_text(),
                  clearChat.message);
        EXPECT_EQ(static_cast<Gtk::Button*>(findByName(*card, "confirmation_dialog_cancel"))->get_label(), "Cancel");
        EXPECT_EQ(static_cast<Gtk::Button*>(findByName(*card, "confirmation_dialog_confirm"))->get_label(), "Clear");

        if (std::string_view(c.tapped) == "Escape") {
            testing_support::InputDriver::of(layer).key(GDK_KEY_Escape);
        } else if (Gtk::Widget* target = findByName(layer, c.tapped); !target) {
            FAIL() << "no such widget";
        } else if (std::string_view(c.tapped).ends_with("-scrim")) {
            auto input = testing_support::InputDriver::of(*target);
            input.click(input.at(*target, 5, 5));
        } else {
            tap(*target);
        }
        ASSERT_TRUE(pumpUntil([&] { return answer.isDone(); }));
        EXPECT_EQ(answer.value(), c.result);
        testing_support::pumpUntilIdle();
        EXPECT_EQ(findByName(layer, "confirmation_dialog"), nullptr);
        EXPECT_EQ(window.get_focus(), &field);
    }
}

TEST_F(SharedComponentsTest, TitlesWithMarkupCharactersStayPlainText) {
    auto answer = ConfirmationDialog::show(content, {"Delete <b>Unit 4 & 5</b>?", "Remove \"<i>x</i>\"", "Delete",
                                                     "Cancel", "delete_sweep"});
    testing_support::pumpUntilIdle();
    auto* title = static_cast<Gtk::Label*>(findByName(layer, "confirmation_dialog_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->get_label(), "Delete <b>Unit 4 & 5</b>?");
    EXPECT_EQ(title->get_text(), "Delete <b>Unit 4 & 5</b>?");
    layer.closeTop();
    ASSERT_TRUE(pumpUntil([&] { return answer.isDone(); }));
    EXPECT_EQ(answer.value(), std::nullopt);
}

}  // namespace
