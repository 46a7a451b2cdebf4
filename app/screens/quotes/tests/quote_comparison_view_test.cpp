/*
 * Places the comparison view in a test window and checks it from drawing to applying: amounts and
 * marks, column alignment down to pixels, the confirmation dialog, the apply request with its
 * toast, and linked sideways scrolling. Cells are addressed by names that end in row and column
 * indexes counted from zero, while apply buttons are addressed by quote id. The apply tests hold
 * the POST so that the running state can be inspected, then release it and compare which reads
 * were fetched again. One of them destroys the view in between, because the refresh must not
 * depend on it.
 */
#include "app/screens/quotes/linked_scroll_group.h"
#include "app/screens/quotes/quote_comparison_view.h"
#include "app/screens/quotes/tests/comparison_fixture.h"

#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/assessment_list_providers.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/quote_requests_providers.h"
#include "engine/ui/virtual_list.h"
#include "vondi_common/models/assessment.h"

#include <algorithm>

namespace quillory::comparison_testing::quote_comparison_view_cases {
namespace {

using quotes_testing::kAwkwardId;
using quotes_testing::kAwkwardSegment;

// fields is a copy, so adding the source id leaves the caller's object unchanged.
Json priced(const std::string& source, Json fields) {
    fields["sourceLineItemUID"] = source;
    return fields;
}

// Bob and Cat tie on the gutter; Ann is alone on the flashing; Dan's column is absent.
Json roofRequest(const std::string& status = "OPEN", const std::string& bobId = "q-bob") {
    // Ann's gutter total of 100 deliberately differs from 40 × 2 = 80, to tell a stated total from
    // a computed one. Cat's 45 × 2 = 90 meets Bob's stated 90. The rows come out as Roof 0,
    // Gutters 1, Gutter run 2 and Flashing 3, and the columns as Ann 0, Bob 1 and Cat 2.
    return quoteRequestJson(
        Json::array({lineItem("g1", "Roof", Json::array({lineItem("g2", "Gutters",
                                                                  Json::array({lineItem("gutter", "Gutter run")})),
                                                         lineItem("flash", "Flashing")}))}),
        Json::array({contractorQuote("q-ann", "Ann Roofing", "APPLIED",
                                     Json::array({priced("gutter", Json::object({{"totalPrice", 100}, {"unitPrice", 40},
                                                                                 {"quantity", 2}})),
                                                  priced("flash", Json::object({{"unitPrice", 12.5}}))}),
                                     Json::object({{"totalAmount", 112.5}})),
                     contractorQuote(bobId, "Bob Builds", "SUBMITTED",
                                     Json::array({priced("gutter", Json::object({{"totalPrice", 90}}))}),
                                     Json::object({{"inclusions", " Scaffold "}, {"exclusions", "Asbestos testing and removal of old sheets"}})),
                     contractorQuote("q-cat", "Cat Co", "SUBMITTED",
                                     Json::array({priced("gutter", Json::object({{"unitPrice", 45}, {"quantity", 2}}))})),
                     contractorQuote("q-dan", "Dan", "OPEN", Json::array())}),
        status);
}

class ViewTest : public ComparisonTest {
protected:
    // Points to the view that show() placed last. A test that deletes the view sets this to null.
    QuoteComparisonView* view = nullptr;
    vondi::AssessmentPtr assessment = std::make_shared<vondi::Assessment>("a1");

    QuoteComparisonView* show(const Json& request) {
        view = place(new QuoteComparisonView(root->ref(), vondi::QuoteRequest::fromJson(request), assessment));
        // Rows are built at the list's first frame.
        if (view->list()->rowCount() > 0) {
            // Skipped without rows, since nothing would ever be built and the wait could not
            // succeed.
            testing_support::pumpUntil([&] { return view->list()->builtCount() > 0; });
            settle();
        }
        return view;
    }
    Gtk::Button* button(const std::string& quoteId) {
        // Gives null when the quote has no button, which buttonText() turns into an empty string.
        // press() needs the button to exist.
        return dynamic_cast<Gtk::Button*>(find("quote-comparison-apply-" + quoteId));
    }
    std::string buttonText(const std::string& quoteId) {
        auto* b = button(quoteId);
        return b ? std::string(b->get_label()) : "";
    }
    void press(const std::string& quoteId) {
        testing_support::click(*button(quoteId));
        settle();
    }
};

TEST_F(ViewTest, OnlyOpenQuotesShowOnlyTheEmptyState) {
    show(quoteRequestJson(Json::array({lineItem("a", "A")}),
                          Json::array({contractorQuote("q1", "Ann", "OPEN", Json::array())})));
    EXPECT_EQ(textOf("quote-comparison-empty-text"), "No submitted quotes to compare");
    EXPECT_TRUE(find("quote-comparison-empty-icon")->get_mapped());
    EXPECT_EQ(find("quote-comparison-header"), nullptr);
    EXPECT_EQ(find("quote-comparison-apply-q1"), nullptr);
    // The header and the buttons aren't created at all, while the grid exists and is merely
    // hidden.
    EXPECT_FALSE(find("quote-comparison-grid")->get_mapped());
}

TEST_F(ViewTest, ShowsBidsLowestMarksSumsAndTheFooter) {
    show(roofRequest("CLOSED"));
    // A closed request still offers the apply.
    EXPECT_EQ(buttonText("q-ann"), "Reapply");
    EXPECT_EQ(buttonText("q-bob"), "Apply Quote");
    EXPECT_EQ(buttonText("q-cat"), "Apply Quote");
    EXPECT_EQ(find("quote-comparison-apply-q-dan"), nullptr);
    EXPECT_EQ(textOf("quote-comparison-header-name-0"), "Ann Roofing");
    EXPECT_EQ(textOf("quote-comparison-header-total-0"), "$112.50");
    // The header shows the quote's own totalAmount. Bob's quote has none, so no total appears,
    // even though his gutter line is priced at 90.
    EXPECT_EQ(find("quote-comparison-header-total-1"), nullptr);
    EXPECT_EQ(textOf("quote-comparison-applied-text-0"), "Applied");
    EXPECT_EQ(find("quote-comparison-applied-1"), nullptr);

    // Rows: Roof, Gutters, Gutter run, Flashing.
    EXPECT_EQ(textOf("quote-comparison-group-badge-text-0"), "GROUP");
    EXPECT_EQ(textOf("quote-comparison-item-name-2"), "Gutter run");
    // The name ends in row, then column, so these are the three bids on the gutter run.
    const std::vector<std::string> gutter{textOf("quote-comparison-amount-2-0"), textOf("quote-comparison-amount-2-1"),
                                          textOf("quote-comparison-amount-2-2")};
    EXPECT_EQ(gutter, (std::vector<std::string>{"$100.00", "$90.00", "$90.00"}));
    // 100 loses to 90, and the two bids of 90 are both marked.
    EXPECT_EQ(find("quote-comparison-lowest-2-0"), nullptr);
    EXPECT_NE(find("quote-comparison-lowest-2-1"), nullptr);
    EXPECT_NE(find("quote-comparison-lowest-2-2"), nullptr);
    // The unit price and quantity are shown as given, even though 40 × 2 is not the 100 above
    // them.
    EXPECT_EQ(textOf("quote-comparison-unit-2-0"), "@$40.00 × 2");
    EXPECT_EQ(textOf("quote-comparison-unit-2-2"), "@$45.00 × 2");
    // Bob's line has a total but no unit price, so there is nothing to put in the second text.
    EXPECT_EQ(find("quote-comparison-unit-2-1"), nullptr);
    EXPECT_EQ(textOf("quote-comparison-amount-3-0"), "$12.50");
    // Without a quantity the multiplication sign is left out too.
    EXPECT_EQ(textOf("quote-comparison-unit-3-0"), "@$12.50");
    EXPECT_NE(find("quote-comparison-lowest-3-0"), nullptr);
    EXPECT_EQ(textOf("quote-comparison-amount-3-1"), "—");
    // Group sums, never marked.
    EXPECT_EQ(textOf("quote-comparison-amount-0-0"), "$112.50");
    // Bob's sum for Gutters is his one priced leaf, 90. In the same way Ann's Roof sum is 100 +
    // 12.5 = 112.5.
    EXPECT_EQ(textOf("quote-comparison-amount-1-1"), "$90.00");
    // Bob's 90 is below Ann's 112.50 on this row, so a missing mark shows that groups are left out
    // of the marking.
    EXPECT_EQ(find("quote-comparison-lowest-0-1"), nullptr);

    EXPECT_EQ(textOf("quote-comparison-footer-title"), "Additional items · inclusions / exclusions");
    // Ann's column has no additions, inclusions or exclusions. It still gets a dash because Bob's
    // inclusions make the footer appear.
    EXPECT_EQ(textOf("quote-comparison-footer-none-0"), "—");
    EXPECT_EQ(textOf("quote-comparison-inclusions-1"), "Incl: Scaffold");
}

TEST_F(ViewTest, ColumnsAndTreeInsetsLineUpInHeaderRowsAndFooter) {
    show(roofRequest());
    // Built rows are laid out at a later frame: on a loaded machine that can come after the settle.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        Gtk::Widget* cell = find("quote-comparison-cell-2-2");
        // GTK reports a width of 1 for a widget that has not been laid out, so anything above that
        // means real sizes are available.
        return cell && cell->get_allocated_width() > 1;
    }));
    for (const std::string name : {"quote-comparison-header-first", "quote-comparison-item-0", "quote-comparison-item-2",
                                   "quote-comparison-footer-first"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(find(name), nullptr);
        // The first column has the same width in the header, in rows of different depth and in the
        // footer. Indentation must come out of the 300 and not add to it, or the bid columns would
        // shift from row to row.
        EXPECT_EQ(find(name)->get_allocated_width(), 300);
    }
    for (const std::string name : {"quote-comparison-header-2", "quote-comparison-cell-2-2", "quote-comparison-footer-1",
                                   "quote-comparison-footer-2"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(find(name), nullptr);
        EXPECT_EQ(find(name)->get_allocated_width(), 180);
    }
    // The gutter run sits at depth 2: its text starts at 22 × 2 + 16.
    int x = 0, y = 0;
    // Translates the name's origin into the row's coordinates, so x is the distance from the row's
    // left edge.
    ASSERT_TRUE(find("quote-comparison-item-name-2")->translate_coordinates(*find("quote-comparison-row-2"), 0, 0, x, y));
    EXPECT_EQ(x, 60);
    ASSERT_TRUE(find("quote-comparison-item-name-0")->translate_coordinates(*find("quote-comparison-row-0"), 0, 0, x, y));
    EXPECT_GT(x, 16);  // after the badge

    // Its two guides, one pixel wide at 22 and 44, above the text's top margin.
    auto* item = find("quote-comparison-item-2");
    // A new ARGB32 surface is fully transparent, so any pixel with a nonzero alpha was painted by
    // the item itself.
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, item->get_allocated_width(), item->get_allocated_height());
    auto cr = Cairo::Context::create(surface);
    gtk_widget_draw(item->gobj(), cr->cobj());
    // Cairo requires a flush before the pixel memory is read directly.
    surface->flush();
    // Reads the third pixel line, which lies above the text. A pixel takes 4 bytes, and on a
    // little-endian machine the alpha is the last of them, hence px * 4 + 3.
    auto alphaAt = [&](int px) { return surface->get_data()[2 * surface->get_stride() + px * 4 + 3]; };
    std::vector<int> drawn;
    // Stops at 60, where the text begins, so only the indentation is scanned.
    for (int px = 0; px < 60; ++px) {
        if (alphaAt(px) != 0) drawn.push_back(px);
    }
    EXPECT_EQ(drawn, (std::vector<int>{22, 44}));
}

TEST_F(ViewTest, TheDialogAsksAndOnlyYesApplies) {
    // The pattern accepts any quote id and succeeds, so an unwanted apply would go through and
    // appear in the request log checked at the end.
    backend.on("POST", "/go-api/contractor-quotes/:id/apply", Reply::json(200, Json::object()));
    show(roofRequest());
    struct Case {
        std::string quoteId, title, message, confirm;
    };
    // Ann's quote is the applied one, so choosing it asks about reapplying. Choosing Bob's names
    // Ann's as the one that loses its mark.
    const std::vector<Case> cases{
        {"q-ann", "Reapply quote?",
         "This will re-write the parent assessment's line item prices with Ann Roofing's submitted prices.", "Reapply"},
        {"q-bob", "Apply quote?",
         "This will update the parent assessment's line item prices with Bob Builds's submitted prices. Ann Roofing "
         "will no longer be marked as applied.",
         "Apply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoteId);
        press(c.quoteId);
        EXPECT_EQ(textOf("quote-apply-title"), c.title);
        EXPECT_EQ(textOf("quote-apply-message"), c.message);
        auto* confirm = dynamic_cast<Gtk::Button*>(find("quote-apply-confirm"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(std::string(confirm->get_label()), c.confirm);
        testing_support::click(*find("quote-apply-card"), "quote-apply-cancel");
        settle();
        // The card must be gone before the next pass, which finds its own dialog by the same
        // names.
        EXPECT_EQ(find("quote-apply-card"), nullptr);
    }
    // A tap outside the card answers no as well.
    press("q-cat");
    ASSERT_NE(find("quote-apply-dialog-scrim"), nullptr);
    testing_support::tap(*find("quote-apply-dialog-scrim"));
    settle();
    EXPECT_EQ(find("quote-apply-card"), nullptr);
    EXPECT_TRUE(backend.requestsTo("POST", "/go-api/contractor-quotes/q-cat/apply").empty());
    // Looks through every logged request, so it covers the cancelled dialogs of the loop as well
    // as the tap on the scrim.
    for (const auto& r : backend.requests()) EXPECT_NE(r.method, "POST") << r.path;
    EXPECT_FALSE(view->applyRunning());
}

class ApplyTest : public ViewTest {
protected:
    quotes_testing::RefetchLog log;
    // Must run before the apply. The initial loads are allowed to settle and are then cleared, so
    // whatever the log holds later is a refetch.
    void watchReads() {
        log.watch(*container, quoteRequestsProvider("a1"), "quoteRequests");
        log.watch(*container, quoteRequestDetailProvider("qr1"), "detail");
        log.watch(*container, assessmentContractorQuotesProvider("a1"), "contractorQuotes");
        log.watch(*container, assessmentLineItemsProvider("a1"), "lineItems");
        log.watch(*container, allAssessmentsProvider, "assessments");
        log.watch(*container, lineItemsVersionProvider, "version");
        settle();
        log.clear();
    }
    // Which reads refetched; their order is the mutation's own (tested with it).
    std::vector<std::string> refetched() const {
        // Sorts a copy, leaving the log in its own order. Duplicates are kept, so a read that is
        // fetched twice makes the comparison with everyRefetch() fail.
        auto events = log.events();
        std::sort(events.begin(), events.end());
        return events;
    }
    std::vector<std::string> everyRefetch() const {
        // Must stay in alphabetical order, because it is compared with the sorted result of
        // refetched().
        return {"assessments", "contractorQuotes", "detail", "lineItems", "quoteRequests", "version"};
    }
    void confirm() {
        testing_support::click(*dynamic_cast<Gtk::Button*>(find("quote-apply-confirm")));
        settle();
    }
};

TEST_F(ApplyTest, YesPostsOnceWithTheIdAsOneSegmentHoldsTheButtonsThenToasts) {
    // The awkward id goes in raw, and the request path must contain its kAwkwardSegment form, so
    // the id can't split the path into further segments.
    const std::string id = "q-" + kAwkwardId;
    const std::string path = "/go-api/contractor-quotes/q-" + kAwkwardSegment + "/apply";
    // The held reply keeps the apply running while the buttons and the log are examined.
    backend.on("POST", "/go-api/contractor-quotes/:id/apply", Reply::never());
    watchReads();
    show(roofRequest("OPEN", id));
    press(id);
    confirm();
    testing_support::pumpUntil([&] { return !backend.requestsTo("POST", path).empty(); });
    EXPECT_EQ(backend.requestsTo("POST", path).size(), 1u);
    EXPECT_TRUE(view->applyRunning());
    // One running apply disables the other quotes' buttons too, so a second quote can't be applied
    // over the first.
    for (const std::string quote : {"q-ann", "q-cat"}) {
        SCOPED_TRACE(quote);
        EXPECT_FALSE(button(quote)->get_sensitive());
    }
    EXPECT_FALSE(button(id)->get_sensitive());
    // Progress is checked on columns 0 and 2, although the button pressed belongs to Bob in column
    // 1.
    EXPECT_NE(find("quote-comparison-apply-progress-0"), nullptr);
    EXPECT_NE(find("quote-comparison-apply-progress-2"), nullptr);
    // Nothing is fetched again while the apply has no answer yet.
    EXPECT_TRUE(log.events().empty());

    backend.releasePending(Reply::json(200, Json::object()));
    waitFor([&] { return !toastTexts().empty(); });
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"Quote from Bob Builds applied"});
    EXPECT_FALSE(view->applyRunning());
    EXPECT_TRUE(button(id)->get_sensitive());
    // The label is still "Apply Quote" because the view was given no new request, so Bob's quote
    // is still SUBMITTED in its data.
    EXPECT_EQ(buttonText(id), "Apply Quote");
    EXPECT_EQ(refetched(), everyRefetch());
    EXPECT_EQ(backend.requestsTo("POST", path).size(), 1u);
}

TEST_F(ApplyTest, AFailureToastsItsWordsOnceAfterTheFrameAndRefreshesNothing) {
    backend.on("POST", "/go-api/contractor-quotes/:id/apply", Reply::never());
    watchReads();
    show(roofRequest());
    press("q-bob");
    confirm();
    testing_support::pumpUntil([&] { return backend.pendingCount() == 1; });
    // The reply's text is the error's message: the first "Exception: " goes.
    backend.releasePending(Reply::json(422, Json::object({{"error", "Exception: boom"}})));
    // Waits for the end of the apply and not for the toast, so the rebuilds below can fall between
    // the two. They must neither lose the message nor repeat it.
    testing_support::pumpUntil([&] { return !view->applyRunning(); });
    // The host rebuilds the view three times before the frame.
    for (int i = 0; i < 3; ++i) view->setRequest(vondi::QuoteRequest::fromJson(roofRequest()));
    waitFor([&] { return !toastTexts().empty(); });
    settle();
    // Gives a delayed second toast time to appear before the list is compared with exactly one
    // entry.
    clock->advance(std::chrono::seconds(1));
    settle();
    EXPECT_EQ(toastTexts(), std::vector<std::string>{"boom"});
    // A failed apply changed nothing, so none of the watched reads may be fetched again.
    EXPECT_TRUE(log.events().empty()) << ::testing::PrintToString(log.events());
    EXPECT_TRUE(button("q-bob")->get_sensitive());
}

TEST_F(ApplyTest, AViewGoneWhileTheApplyRunsLetsItAndTheRefreshFinishWithoutAToast) {
    backend.on("POST", "/go-api/contractor-quotes/:id/apply", Reply::never());
    watchReads();
    show(roofRequest());
    press("q-cat");
    confirm();
    testing_support::pumpUntil([&] { return backend.pendingCount() == 1; });
    // Taken out of the host before it is deleted. Clearing the pointer keeps the fixture from
    // holding a destroyed view.
    host->remove(*view);
    delete view;
    view = nullptr;
    settle();
    backend.releasePending(Reply::json(200, Json::object()));
    // Waits for the expected number of events and then settles once more, so surplus refetches are
    // also recorded before the exact comparison.
    waitFor([&] { return log.events().size() >= everyRefetch().size(); });
    settle();
    EXPECT_EQ(refetched(), everyRefetch());
    EXPECT_TRUE(toastTexts().empty());
    // Read from the container, which outlives the view.
    EXPECT_EQ(container->read(lineItemsVersionProvider), 1);
}

TEST_F(ViewTest, ScrollingOneRegionMovesTheOthersAndNewRowsCatchUp) {
    // Sized to overflow both ways: 12 columns of 180 make 2160 pixels, so an offset of 250 can be
    // reached, and 60 rows are more than the list builds at once.
    Json scope = Json::array();
    Json quotes = Json::array();
    for (int i = 0; i < 60; ++i) scope.push_back(lineItem("i" + std::to_string(i), "Item " + std::to_string(i)));
    for (int c = 0; c < 12; ++c) {
        quotes.push_back(contractorQuote("q" + std::to_string(c), "Contractor " + std::to_string(c), "SUBMITTED",
                                         Json::array({priced("i0", Json::object({{"totalPrice", c}}))})));
    }
    show(quoteRequestJson(scope, quotes));
    auto& group = view->scrollGroup();
    const std::size_t built = group.size();
    // More than two members means the header and at least two rows are linked, so there is
    // something to keep in step.
    ASSERT_GT(built, 2u);
    // The scrolling part is the last child of the box, after the fixed first column. The rows
    // below are built the same way.
    auto* header = dynamic_cast<Gtk::ScrolledWindow*>(dynamic_cast<Gtk::Box*>(find("quote-comparison-header"))->get_children().back());
    ASSERT_NE(header, nullptr);
    // Moves the header's own adjustment and not the group, so the group has to pick the change up
    // and pass it on.
    header->get_hadjustment()->set_value(250);
    settle();
    EXPECT_EQ(group.offset(), 250);
    auto* row = find("quote-comparison-row-0");
    auto* region = dynamic_cast<Gtk::ScrolledWindow*>(dynamic_cast<Gtk::Box*>(row)->get_children().back());
    EXPECT_EQ(region->get_hadjustment()->get_value(), 250);
    // Rows scrolled into view later reach the offset after their first frame.
    view->list()->scrollToOffset(view->list()->maxOffset());
    settle();
    // Row 59 is the last of the 60, and it was not there to be moved when the offset was set.
    auto* last = find("quote-comparison-row-59");
    ASSERT_NE(last, nullptr);
    auto* lastRegion = dynamic_cast<Gtk::ScrolledWindow*>(dynamic_cast<Gtk::Box*>(last)->get_children().back());
    testing_support::pumpUntil([&] { return lastRegion->get_hadjustment()->get_value() == 250; });
    // Repeats the awaited condition as a check, so a timeout reports the offset that was actually
    // reached.
    EXPECT_EQ(lastRegion->get_hadjustment()->get_value(), 250);
    // The group holds exactly the regions built: header, rows in view and margin, no footer.
    EXPECT_EQ(group.size(), view->list()->builtCount() + 1);

    // The wheel over the bids: down scrolls the rows, sideways moves the columns.
    view->list()->scrollToOffset(0);
    settle();
    // Sends wheel events at widget positions through the window, so they take the same route as a
    // user's and are not written into an adjustment.
    testing_support::InputDriver input(*window);
    auto* cell = find("quote-comparison-cell-3-1");
    ASSERT_NE(cell, nullptr);
    const double before = view->list()->offset();
    // The pointer is over a cell inside a sideways scrolling region. That region must let the
    // vertical movement through to the list, or the rows would stand still.
    input.scroll(input.at(*cell), 0, 2);
    settle();
    EXPECT_GT(view->list()->offset(), before);
    // A different row is used because the list has moved and row 3 may no longer be in view.
    auto* shown = find("quote-comparison-cell-8-1");
    ASSERT_NE(shown, nullptr);
    input.scroll(input.at(*shown), -1, 0);
    settle();
    // The wheel went one step left from 250, so the shared offset must have become smaller.
    EXPECT_LT(group.offset(), 250);
}

}  // namespace
}  // namespace quillory::comparison_testing::quote_comparison_view_cases
