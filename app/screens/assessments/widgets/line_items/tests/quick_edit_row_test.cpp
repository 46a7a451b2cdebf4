// The quick edit row in a window over a loopback backend: what a commit
// sends, a failed save and its retry, quantities from the host, the two
// layouts, and a row that goes while its save is held.

#include "app/screens/assessments/widgets/line_items/line_item_quick_edit_row.h"
#include "app/services/providers/tests/tender/tender_fixture.h"
#include "testing/widgets.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillory::tender_testing {
namespace {

using testing_support::findByName;

class QuickEditRowTest : public TenderTest {
protected:
    std::deque<Reply> batchReplies;
    std::vector<engine::Subscription> held;
    std::unique_ptr<Gtk::Window> window;
    Gtk::Box* column = nullptr;
    Gtk::Entry* elsewhere = nullptr;
    LineItemQuickEditRow* row = nullptr;
    std::vector<double> saved;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        TenderTest::SetUp();
        backend.on("PUT", "/go-api/line-items/batch-edit", [this](const LoggedRequest&) {
            if (batchReplies.empty()) return Reply::never();
            Reply reply = batchReplies.front();
            batchReplies.pop_front();
            return reply;
        });
        assessments[kId] = assessmentJson(kId);
        trees[kId] = treeReply(
            {lineItemJson("li1", Json::object({{"name", "Framing"}, {"quantity", 5}, {"unitPrice", 10}})),
             lineItemJson("g1", Json::object({{"name", "Walls"}, {"lineItemType", "GROUP"}, {"quantity", 2}}))});
        held.push_back(container->listen(assessmentLineItemsProvider(kId), [](const auto&) {}));
        load();
        drainRequests();
        window = std::make_unique<Gtk::Window>();
        column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
        elsewhere = Gtk::manage(new Gtk::Entry());
        elsewhere->set_name("elsewhere");
        column->pack_end(*elsewhere, false, false);
        window->add(*column);
    }
    void TearDown() override {
        if (window) {
            window->hide();
            window.reset();
            testing_support::pumpUntilIdle();
        }
        held.clear();
        TenderTest::TearDown();
    }

    LineItemQuickEditRowInputs inputs(const std::string& id = "li1", std::optional<double> quantity = 5.0,
                                      bool isGroup = false) {
        LineItemQuickEditRowInputs in;
        in.assessmentId = kId;
        in.lineItemId = id;
        in.name = id == "li1" ? "Framing" : "Walls";
        in.quantity = quantity;
        in.unit = "m2";
        in.rateText = "$10.00";
        in.totalText = "$50.00";
        in.isGroup = isGroup;
        in.onSaved = [this](double value) { saved.push_back(value); };
        return in;
    }
    LineItemQuickEditRow& show(LineItemQuickEditRowInputs in, int width = 600) {
        row = Gtk::manage(new LineItemQuickEditRow(screenRef(), std::move(in)));
        column->pack_start(*row, false, false);
        window->set_default_size(width, 200);
        window->show_all();
        pumpUntil([&] { return row->get_allocated_width() > 1 && row->isOneRow() == (width >= 560); });
        testing_support::pumpUntilIdle();
        return *row;
    }
    Gtk::Entry& field() { return *dynamic_cast<Gtk::Entry*>(findByName(*window, "quick_edit_quantity")); }
    Gtk::Label& label(const char* name) { return *dynamic_cast<Gtk::Label*>(findByName(*window, name)); }
    // The error line's text; a row that never had an error has no error line yet.
    std::string errorLine() {
        auto* line = dynamic_cast<Gtk::Label*>(findByName(*window, "quick_edit_error"));
        return line ? std::string(line->get_text()) : std::string();
    }
    bool shown(const char* name) {
        Gtk::Widget* widget = findByName(*window, name);
        return widget && widget->is_visible() && widget->get_mapped();
    }
    void enter(const std::string& text) {
        field().set_text("");
        testing_support::typeInto(field(), text);
    }
    void submit() {
        testing_support::InputDriver::of(field()).key(GDK_KEY_Return);
        testing_support::pumpUntilIdle();
    }
    void blur() { testing_support::tap(*elsewhere); }
    std::vector<std::string> sent() {
        std::vector<std::string> bodies;
        for (const auto& request : backend.requestsTo("PUT", "/go-api/line-items/batch-edit")) bodies.push_back(request.body);
        return bodies;
    }
    static std::string quantityBody(const std::string& id, const std::string& number) {
        return R"({"items":[{"uid":")" + id + R"(","quantity":)" + number + "}]}";
    }
    // A reply without the item: the controller rolls back and fails.
    static Reply notReturned() { return Reply::json(200, Json::object({{"items", Json::array()}})); }
    static Reply itemsReply(const std::string& id, double quantity) {
        return Reply::json(200, Json::object({{"items", Json::array({Json::object(
                                                            {{"uid", id}, {"id", id}, {"quantity", quantity}})})}}));
    }
    std::optional<double> treeQuantity(const std::string& id) {
        for (const auto& one : state().lineItems) {
            if (one->id == id) return one->quantity;
        }
        return std::nullopt;
    }
};

TEST_F(QuickEditRowTest, ShowsTheQuantityAsItsShortestText) {
    const struct {
        std::optional<double> quantity;
        const char* text;
    } cases[] = {{12.0, "12"}, {2.5, "2.5"}, {std::nullopt, ""}};
    for (const auto& c : cases) {
        LineItemQuickEditRow local(screenRef(), inputs("li1", c.quantity));
        EXPECT_EQ(dynamic_cast<Gtk::Entry*>(findByName(local, "quick_edit_quantity"))->get_text(), c.text);
    }
}

TEST_F(QuickEditRowTest, CommitsSendOnlyValidChangedQuantities) {
    const struct {
        const char* what;
        const char* text;
        bool isGroup;
        bool bySubmit;
        std::optional<std::string> error;
        std::optional<std::string> body;
    } cases[] = {
        {"cleared, left", "", false, false, std::nullopt, std::nullopt},
        {"the same number", "5", false, true, std::nullopt, std::nullopt},
        {"group zero", "0", true, true, "Group quantity must be greater than 0", std::nullopt},
        {"non-group zero", "0", false, false, std::nullopt, quantityBody("li1", "0.0")},
        {"letters", "abc", false, true, "Enter a valid quantity", std::nullopt},
        {"a new number", "7.5", false, true, std::nullopt, quantityBody("li1", "7.5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = c.isGroup ? "g1" : "li1";
        LineItemQuickEditRow& shownRow = show(inputs(id, c.isGroup ? 2.0 : 5.0, c.isGroup));
        const std::size_t before = sent().size();
        enter(c.text);
        if (c.bySubmit) {
            submit();
        } else {
            blur();
        }
        if (c.body) {
            ASSERT_TRUE(backend.waitForRequests(backend.requests().size()));
            ASSERT_TRUE(pumpUntil([&] { return sent().size() == before + 1; }));
            EXPECT_EQ(sent().back(), *c.body);
            EXPECT_TRUE(shownRow.isSaving());
            EXPECT_FALSE(field().get_editable());
            backend.releasePending(itemsReply(id, std::stod(c.text)));
            ASSERT_TRUE(pumpUntil([&] { return !shownRow.isSaving(); }));
            EXPECT_TRUE(field().get_editable());
            EXPECT_EQ(shownRow.lastValue(), std::stod(c.text));
        } else {
            drainRequests();
            EXPECT_EQ(sent().size(), before);
        }
        EXPECT_EQ(shownRow.errorText(), c.error);
        EXPECT_EQ(errorLine(), c.error.value_or(""));
        EXPECT_EQ(shown("quick_edit_error"), c.error.has_value());
        delete row;
        testing_support::pumpUntilIdle();
    }
    // onSaved came once for each save that succeeded.
    EXPECT_EQ(saved, (std::vector<double>{0.0, 7.5}));
}

TEST_F(QuickEditRowTest, AFailedSaveOffersRetryWithTheSameNumber) {
    LineItemQuickEditRow& shownRow = show(inputs());
    batchReplies.push_back(notReturned());
    enter("8");
    submit();
    ASSERT_TRUE(pumpUntil([&] { return shownRow.errorText().has_value(); }));
    EXPECT_EQ(label("quick_edit_error").get_text(), "Not saved. Retry.");
    EXPECT_TRUE(shown("quick_edit_retry"));
    EXPECT_EQ(treeQuantity("li1"), 5.0);  // rolled back by the controller
    EXPECT_EQ(shownRow.lastValue(), 5.0);
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(loggedStartingWith("LineItemQuickEditRow: quantity save failed: "));

    // Retry sends the same number again; this time it is held, then saved.
    testing_support::tap(*findByName(*window, "quick_edit_retry"));
    ASSERT_TRUE(pumpUntil([&] { return sent().size() == 2; }));
    EXPECT_EQ(sent().back(), quantityBody("li1", "8.0"));
    EXPECT_FALSE(shownRow.errorText());  // a valid text clears "Not saved. Retry."
    backend.releasePending(itemsReply("li1", 8));
    ASSERT_TRUE(pumpUntil([&] { return !shownRow.isSaving(); }));
    EXPECT_EQ(saved, (std::vector<double>{8.0}));
    EXPECT_FALSE(shown("quick_edit_retry"));

    // Another failure, then an edit before retrying: the new number goes.
    batchReplies.push_back(notReturned());
    enter("9");
    submit();
    ASSERT_TRUE(pumpUntil([&] { return shownRow.errorText() == std::optional<std::string>("Not saved. Retry."); }));
    enter("10");
    testing_support::tap(*findByName(*window, "quick_edit_retry"));
    ASSERT_TRUE(pumpUntil([&] { return sent().size() == 4; }));
    EXPECT_EQ(sent().back(), quantityBody("li1", "10.0"));
    backend.releasePending(itemsReply("li1", 10));
    ASSERT_TRUE(pumpUntil([&] { return !shownRow.isSaving(); }));
    EXPECT_EQ(saved, (std::vector<double>{8.0, 10.0}));
}

TEST_F(QuickEditRowTest, AdoptsTheHostsQuantityOnlyWithoutAPendingEdit) {
    enum class Setup { none, focused, pendingEdit, error };
    const struct {
        const char* what;
        Setup setup;
        bool adopts;
    } cases[] = {
        {"idle", Setup::none, true},
        {"focused", Setup::focused, false},
        {"a pending edit", Setup::pendingEdit, false},
        {"an error shown", Setup::error, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineItemQuickEditRow& shownRow = show(inputs());
        elsewhere->grab_focus();
        switch (c.setup) {
            case Setup::none: break;
            case Setup::focused: field().grab_focus(); break;
            case Setup::pendingEdit: field().set_text("6"); break;
            case Setup::error:
                enter("abc");
                submit();
                elsewhere->grab_focus();
                break;
        }
        testing_support::pumpUntilIdle();
        const std::string before = field().get_text();
        shownRow.update(inputs("li1", 42.0));
        EXPECT_EQ(field().get_text(), c.adopts ? "42" : before);
        EXPECT_EQ(shownRow.lastValue() == 42.0, c.adopts);
        EXPECT_TRUE(sent().empty());
        delete row;
        testing_support::pumpUntilIdle();
    }
}

TEST_F(QuickEditRowTest, OneRowFrom560PixelsTwoLinesBelow) {
    // One row: fixed widths, "-" for what is absent, no spinner while saving.
    auto in = inputs();
    in.rateText.reset();
    LineItemQuickEditRow& wide = show(in, 560);
    EXPECT_TRUE(wide.isOneRow());
    ASSERT_TRUE(pumpUntil([&] { return findByName(*window, "quick_edit_unit")->get_allocated_width() > 1; }));
    EXPECT_EQ(findByName(*window, "quick_edit_unit")->get_allocated_width(), 36);
    EXPECT_EQ(findByName(*window, "quick_edit_rate")->get_allocated_width(), 72);
    EXPECT_EQ(findByName(*window, "quick_edit_total")->get_allocated_width(), 72);
    EXPECT_EQ(findByName(*window, "quick_edit_field")->get_allocated_width(), 84);
    EXPECT_EQ(findByName(*window, "quick_edit_quantity")->get_allocated_width(), 84);
    EXPECT_EQ(label("quick_edit_rate").get_text(), "-");
    EXPECT_EQ(label("quick_edit_total").get_text(), "$50.00");
    EXPECT_EQ(label("quick_edit_unit").get_text(), "m²");
    enter("6");
    submit();
    ASSERT_TRUE(pumpUntil([&] { return wide.isSaving(); }));
    EXPECT_FALSE(shown("quick_edit_spinner"));
    backend.releasePending(itemsReply("li1", 6));
    ASSERT_TRUE(pumpUntil([&] { return !wide.isSaving(); }));
    delete row;
    testing_support::pumpUntilIdle();

    // Two lines: "Rate " before the rate, a spinner while saving.
    window->resize(559, 200);
    LineItemQuickEditRow& narrow = show(inputs("li1", 6.0), 559);
    EXPECT_FALSE(narrow.isOneRow());
    EXPECT_TRUE(findByName(*window, "quick_edit_two_lines"));
    EXPECT_EQ(label("quick_edit_rate").get_text(), "Rate $10.00");
    // The second line packs its parts 8 px apart at their own widths.
    const auto origin = [&](const char* name) {
        std::pair<int, int> xy;
        findByName(*window, name)->translate_coordinates(*window, 0, 0, xy.first, xy.second);
        return xy;
    };
    const auto leftOf = [&](const char* name) { return origin(name).first; };
    EXPECT_EQ(findByName(*window, "quick_edit_quantity")->get_allocated_width(), 84);
    EXPECT_EQ(leftOf("quick_edit_unit") - leftOf("quick_edit_field"), 84 + 8);
    EXPECT_EQ(leftOf("quick_edit_rate") - leftOf("quick_edit_unit"),
              findByName(*window, "quick_edit_unit")->get_allocated_width() + 8);
    enter("7");
    submit();
    ASSERT_TRUE(pumpUntil([&] { return narrow.isSaving(); }));
    EXPECT_TRUE(shown("quick_edit_spinner"));
    backend.releasePending(itemsReply("li1", 7));
    ASSERT_TRUE(pumpUntil([&] { return !narrow.isSaving(); }));
    EXPECT_FALSE(shown("quick_edit_spinner"));
    // Narrower than its parts side by side, the second line wraps.
    window->resize(200, 200);
    ASSERT_TRUE(pumpUntil([&] { return narrow.get_allocated_width() <= 200; }));
    testing_support::pumpUntilIdle();
    EXPECT_GT(origin("quick_edit_total").second, origin("quick_edit_field").second);
}

// A host that knows the width it gives has the row built once, in that
// width's layout; without a hint a wide row starts in two lines and moves.
TEST_F(QuickEditRowTest, AWidthHintBuildsTheRowOnceInItsLayout) {
    const struct {
        std::optional<int> hint;
        int width;
        int arrangements;
    } cases[] = {{600, 600, 1}, {400, 400, 1}, {std::nullopt, 600, 2}, {std::nullopt, 400, 1}, {600, 400, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hint " << c.hint.value_or(-1) << " width " << c.width);
        auto in = inputs();
        in.widthHint = c.hint;
        window->resize(c.width, 200);
        LineItemQuickEditRow& shownRow = show(std::move(in), c.width);
        EXPECT_EQ(shownRow.isOneRow(), c.width >= LineItemQuickEditRow::oneRowWidth);
        EXPECT_EQ(shownRow.arrangements(), c.arrangements);
        // A hint wider than the row gets never leaves it in a layout that does not fit.
        EXPECT_LE(window->get_allocated_width(), c.width);
        delete row;
        testing_support::pumpUntilIdle();
    }
}

// The host rebuilding with a new trailing widget, or the width crossing
// 560 px, while the user types: the field keeps its focus and text, and
// nothing is sent until the user leaves it.
TEST_F(QuickEditRowTest, ARearrangedRowKeepsTheEditInProgress) {
    LineItemQuickEditRow& shownRow = show(inputs());
    field().grab_focus();
    enter("1");
    testing_support::pumpUntilIdle();
    auto next = inputs();
    next.trailing = Gtk::manage(new Gtk::Label("badge"));
    shownRow.update(std::move(next));
    window->resize(400, 200);
    ASSERT_TRUE(pumpUntil([&] { return !shownRow.isOneRow(); }));
    testing_support::pumpUntilIdle();
    drainRequests();
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(field().is_focus());
    EXPECT_EQ(field().get_text(), "1");
    EXPECT_FALSE(shownRow.errorText());
    testing_support::typeInto(field(), "2");
    blur();
    ASSERT_TRUE(pumpUntil([&] { return sent().size() == 1; }));
    EXPECT_EQ(sent().back(), quantityBody("li1", "12.0"));
    backend.releasePending(itemsReply("li1", 12));
    ASSERT_TRUE(pumpUntil([&] { return !shownRow.isSaving(); }));
}

TEST_F(QuickEditRowTest, ReadOnlyShowsTheQuantityAndDisplayUnit) {
    auto in = inputs("li1", 12.0);
    in.readOnly = true;
    show(in);
    EXPECT_EQ(label("quick_edit_value").get_text(), "12 m²");
    EXPECT_FALSE(shown("quick_edit_quantity"));
    EXPECT_FALSE(shown("quick_edit_unit"));
}

TEST_F(QuickEditRowTest, ARowGoneMidSaveLeavesTheSaveToTheController) {
    for (const bool succeeds : {true, false}) {
        SCOPED_TRACE(succeeds ? "saved" : "rolled back");
        show(inputs("li1", treeQuantity("li1")));
        const std::size_t before = sent().size();
        const std::optional<double> original = treeQuantity("li1");
        enter(succeeds ? "9" : "11");
        submit();
        ASSERT_TRUE(pumpUntil([&] { return sent().size() == before + 1; }));
        delete row;
        testing_support::pumpUntilIdle();
        backend.releasePending(succeeds ? itemsReply("li1", 9)
                                        : notReturned());
        drainRequests();
        EXPECT_EQ(treeQuantity("li1"), succeeds ? std::optional<double>(9.0) : original);
        EXPECT_FALSE(loggedStartingWith("LineItemQuickEditRow:"));
    }
    EXPECT_TRUE(saved.empty());
}

}  // namespace
}  // namespace quillory::tender_testing
