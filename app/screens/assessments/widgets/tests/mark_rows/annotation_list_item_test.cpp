// The mark row's texts, buttons and delete confirmation.
#include "app/screens/assessments/widgets/annotation_list_item.h"

#include "engine/async/clock.h"
#include "testing/loop.h"
#include "testing/widgets.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/window.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace quillory;
using testing_support::findByName;
using testing_support::pumpUntilIdle;

// Builds mark rows from hand-made inputs, shows them in a real window and checks what a user would
// see and be able to press. A test fills AnnotationListItemInputs, passes it to show, which
// replaces the row in the list, and then looks up labels and buttons by widget name. Those lookups
// search the whole window, so they depend on one row being present at a time. The callbacks in the
// inputs record what the row asks for, and a log service swapped in for the test holds the
// messages the row writes.
std::shared_ptr<vondi::Annotation> rectangle(std::string id, std::optional<std::string> source = {}) {
    auto made = std::make_shared<vondi::RectangleAnnotation>(std::move(id), vondi::AnnotationPaint{.color = 0xFFE53935u},
                                                             vondi::MarkRect{}, vondi::AnnotationType::rectangle);
    made->label = "Hall";
    made->source = std::move(source);
    return made;
}

vondi::LineItemPtr named(std::string id, std::string name) {
    auto made = std::make_shared<vondi::LineItem>(std::move(id));
    made->name = std::move(name);
    return made;
}

class MarkRow : public ::testing::Test {
protected:
    void SetUp() override {
        logs = std::make_shared<vondi::AppLoggingService>();
        // The swap hands back the service that was in place, which TearDown needs to restore it.
        previous = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(800, 200);
        list = Gtk::manage(new Gtk::ListBox());
        window->add(*list);
        window->show_all();
    }
    void TearDown() override {
        // The window and any callbacks it left behind finish while the test's log service is still
        // installed; only then does the earlier one return.
        window.reset();
        pumpUntilIdle();
        vondi::AppLoggingService::replaceInstanceForTesting(previous);
    }
    AnnotationListItem& show(AnnotationListItemInputs inputs) {
        // get_children returns its own vector, so removing children does not disturb the loop. The
        // rows are managed by the list, so a reference from an earlier show call must not be used
        // after this.
        for (auto* child : list->get_children()) list->remove(*child);
        auto* row = Gtk::manage(new AnnotationListItem(engine::Ref(), std::move(inputs)));
        list->add(*row);
        // Widgets added after the window was shown start out hidden, so the list has to be shown
        // again.
        list->show_all();
        pumpUntilIdle();
        return *row;
    }
    // Gives "(none)" when no label has that name, which keeps a missing label apart from one with
    // empty text.
    std::string text(const char* name) {
        auto* label = dynamic_cast<Gtk::Label*>(findByName(*window, name));
        return label ? label->get_text().raw() : "(none)";
    }
    // Null means the button is not on the row now; tests use that to tell which set of buttons is
    // showing.
    Gtk::Button* button(const char* name) { return dynamic_cast<Gtk::Button*>(findByName(*window, name)); }

    // Declared first, so it is destroyed last and outlives the window and the log services.
    engine::ScopedVirtualClock clock;
    std::shared_ptr<vondi::AppLoggingService> logs;
    std::shared_ptr<vondi::AppLoggingService> previous;
    std::unique_ptr<Gtk::Window> window;
    Gtk::ListBox* list = nullptr;
};

// An id such as "local-1" gets a disabled link button and no delete button, while "0x1" gets both.
// The origin follows the source: none or "drawing_tool" reads Drawn, "ai_vision" and "ai_agent"
// read Agent, "file_index" reads Detected, and "other" has no origin label.
TEST_F(MarkRow, TextsFollowTheMarkAndItsLinks) {
    struct Case {
        const char* name;
        std::string id;
        std::optional<std::string> source;
        int pieceCount;
        std::optional<std::string> combinedText;
        std::set<std::string> alsoLinked;
        std::string figure, combined, origin, links;
        bool linkEnabled;
        std::string linkTooltip;
        bool hasDelete;
    } cases[] = {
        {"unsaved", "local-1", std::nullopt, 1, std::nullopt, {}, "4 m²", "(none)", "Drawn", "Not linked", false,
         "Available once the drawing is saved", false},
        {"combined with its figure", "0x1", "drawing_tool", 3, "12 m²", {}, "12 m²", "Combined · 3 pieces", "Drawn",
         "Not linked", true, "Link to line item", true},
        {"combined without", "0x1", "ai_vision", 3, std::nullopt, {}, "4 m²", "Combined · 3 pieces", "Agent",
         "Not linked", true, "Link to line item", true},
        {"agent, linked", "0x1", "ai_agent", 1, std::nullopt, {"a", "b"}, "4 m²", "(none)", "Agent", "Linked: A, B", true,
         "Link to line item", true},
        {"detected", "0x1", "file_index", 1, std::nullopt, {}, "4 m²", "(none)", "Detected", "Not linked", true,
         "Link to line item", true},
        {"other source", "0x1", "other", 1, std::nullopt, {}, "4 m²", "(none)", "(none)", "Not linked", true,
         "Link to line item", true},
    };
    for (const auto& c : cases) {
        AnnotationListItemInputs inputs;
        inputs.entry = {rectangle(c.id, c.source), "4 m²", std::nullopt, c.pieceCount, std::nullopt};
        inputs.lineItems = {named("a", "A"), named("b", "B")};
        inputs.pieceCount = c.pieceCount;
        // When present, this replaces the entry's own figure: "12 m²" is shown instead of "4 m²".
        // Without it the row keeps "4 m²" but still says "Combined · 3 pieces".
        inputs.combinedText = c.combinedText;
        // The ids are shown by name through lineItems, so "a" and "b" read "Linked: A, B".
        inputs.alsoLinkedIds = c.alsoLinked;
        // Set for every case, so the missing delete button of the unsaved mark comes from its id
        // and not from a missing callback.
        inputs.onDelete = [](std::shared_ptr<const vondi::Annotation>) -> engine::Future<void> { co_return; };
        show(std::move(inputs));
        EXPECT_EQ(text("annotation_list_item_title"), "Hall") << c.name;
        EXPECT_EQ(text("annotation_list_item_figure"), c.figure) << c.name;
        EXPECT_EQ(text("annotation_list_item_combined"), c.combined) << c.name;
        EXPECT_EQ(text("annotation_list_item_origin"), c.origin) << c.name;
        EXPECT_EQ(text("annotation_list_item_links"), c.links) << c.name;
        EXPECT_EQ(button("annotation_list_item_link")->get_sensitive(), c.linkEnabled) << c.name;
        EXPECT_EQ(button("annotation_list_item_link")->get_tooltip_text().raw(), c.linkTooltip) << c.name;
        EXPECT_EQ(button("annotation_list_item_delete") != nullptr, c.hasDelete) << c.name;
        // No case sets onEditGeometry, so the edit button is there but disabled.
        EXPECT_FALSE(button("annotation_list_item_edit")->get_sensitive()) << c.name;
    }
}

TEST_F(MarkRow, ActionsGoToTheirCallbacks) {
    std::vector<std::string> calls;
    AnnotationListItemInputs inputs;
    inputs.entry.annotation = rectangle("0x7");
    inputs.lineItems = {named("a", "A")};
    inputs.alsoLinkedIds = {"a"};
    inputs.onTap = [&](const std::string& id) { calls.push_back("tap " + id); };
    inputs.onLink = [&](const std::string& id) { calls.push_back("link " + id); };
    inputs.onEditGeometry = [&](std::shared_ptr<const vondi::Annotation> a) { calls.push_back("edit " + a->id); };
    inputs.onOpenLineItem = [&](const vondi::LineItemPtr& item) { calls.push_back("open " + item->id); };
    show(std::move(inputs));
    // With onOpenLineItem set, the links appear as chips in place of the text label that the table
    // test reads.
    EXPECT_NE(findByName(*window, "linked_line_item_chips"), nullptr);
    EXPECT_EQ(findByName(*window, "annotation_list_item_links"), nullptr);
    testing_support::tap(*button("annotation_list_item_link"));
    testing_support::tap(*button("annotation_list_item_edit"));
    testing_support::tap(*findByName(*window, "annotation_list_item_title"));
    pumpUntilIdle();
    // One entry per tap, in tap order: pressing link or edit must not also count as a tap on the
    // row.
    EXPECT_EQ(calls, (std::vector<std::string>{"link 0x7", "edit 0x7", "tap 0x7"}));
}

TEST_F(MarkRow, ADeleteIsConfirmedAndAFailureIsLogged) {
    // Stays empty until onDelete runs, and then lets the test decide when and how the deletion
    // ends.
    std::optional<engine::Completer<void>> pending;
    AnnotationListItemInputs inputs;
    inputs.entry.annotation = rectangle("0x9");
    inputs.onDelete = [&](std::shared_ptr<const vondi::Annotation>) {
        pending.emplace();
        return pending->future();
    };
    show(std::move(inputs));
    testing_support::tap(*button("annotation_list_item_delete"));
    pumpUntilIdle();
    // The first tap only asks: the question takes the place of the usual buttons, link included.
    EXPECT_EQ(button("annotation_list_item_link"), nullptr);
    testing_support::tap(*button("annotation_list_item_cancel_delete"));
    pumpUntilIdle();
    // Cancelling brings the usual buttons back, so the deletion can be started again below.
    ASSERT_NE(button("annotation_list_item_delete"), nullptr);

    testing_support::tap(*button("annotation_list_item_delete"));
    pumpUntilIdle();
    testing_support::tap(*button("annotation_list_item_confirm_delete"));
    pumpUntilIdle();
    // Shows that confirming called onDelete, and has to hold before pending is dereferenced below.
    ASSERT_TRUE(pending);
    // Both answers are disabled while the deletion is open, so a second tap can neither repeat it
    // nor cancel it halfway.
    EXPECT_FALSE(button("annotation_list_item_confirm_delete")->get_sensitive());
    EXPECT_FALSE(button("annotation_list_item_cancel_delete")->get_sensitive());
    pending->completeError(std::make_exception_ptr(std::runtime_error("gone")));
    pumpUntilIdle();
    // After the failure the row returns to its usual buttons, so the user can try again.
    EXPECT_NE(button("annotation_list_item_delete"), nullptr);
    bool logged = false;
    for (const auto& record : logs->bufferedRecords()) {
        // The whole message must match: the fixed prefix followed by the exception's own text,
        // "gone". A record without a message counts as an empty string.
        logged = logged || record.value("message", std::string()) == "Delete annotation failed: gone";
    }
    EXPECT_TRUE(logged);
}

}  // namespace
