// The memory grid under a display: the search debounce, the filter's states,
// the top bar's rights, columns by width, busy cards and the hover preview.
#include "vondi_common/memory/widgets/memory_tab_view.h"
#include "vondi_common/memory/widgets/memory_view_layout.h"
#include "vondi_common/memory/widgets/memory_widget_parts.h"
#include "vondi_common/memory/widgets/tests/memory_view_fixture.h"

#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"

#include <set>

namespace vondi::memory_testing {
namespace {

using testing_support::tap;
using testing_support::typeInto;

// A host's tag component that is a view of its own.
class TagProbe : public engine::ui::View<Gtk::Box> {
public:
    explicit TagProbe(engine::Ref ref) : View(std::move(ref)) {}
    // Goes up once per onMount() call, so a test can tell that the probe went live inside a card.
    int mounts = 0;

private:
    void onMount() override { ++mounts; }
};

class MemoryTabViewTest : public MemoryViewTest {
protected:
    std::vector<std::string> opened;
    int refreshes = 0;

    // Builds the setup the tests start from: data already loaded, editing allowed, three names
    // hidden. The callbacks capture the fixture, so taps on cards end up in opened. A test changes
    // single fields before passing the result to open() or setParams().
    MemoryTabViewParams params(std::vector<Memory> memories) {
        MemoryTabViewParams p;
        p.memories = engine::AsyncValue<std::vector<Memory>>::data(std::move(memories));
        p.canEdit = true;
        p.title = "My Memory";
        p.onOpen = [this](const Memory& m) { opened.push_back(m.id); };
        p.onRefresh = [this] { ++refreshes; };
        p.onAdd = [] {};
        // A future that is already complete lets a delete finish within the next settle().
        p.onDelete = [](const Memory&) { return engine::makeReadyFuture(); };
        p.hiddenNames = {"memory-fingerprints", "rate-calibration", "CALIBRATION_REPORT"};
        return p;
    }
    // Takes the params by value, so a test can keep its own copy, change it and hand it to
    // setParams() later. The view is managed by GTK and placed in the fixture's layer, and view_
    // points at the latest one opened.
    MemoryTabView& open(MemoryTabViewParams p, int width = 1000, int height = 700) {
        view_ = Gtk::manage(new MemoryTabView(scope_->ref(), std::move(p)));
        show(*view_, width, height);
        return *view_;
    }
    // Dereferences the cast without a check, so the name must belong to a Gtk::Label that is in
    // the window now.
    Gtk::Label& label(std::string_view name) { return *dynamic_cast<Gtk::Label*>(find(name)); }
    // Walks the card's widget tree and returns the texts of the first widget that is a card face,
    // or null when there is none. The caller does not own the result.
    static const MemoryCardTexts* faceTexts(Gtk::Widget& card) {
        for (Gtk::Widget* widget : testing_support::widgetTree(card)) {
            if (const auto* texts = memory_widgets::memoryCardFaceTexts(*widget)) return texts;
        }
        return nullptr;
    }

    MemoryTabView* view_ = nullptr;
};

TEST_F(MemoryTabViewTest, SearchAppliesTheLowerCasedQuery300msAfterTheLastKeystroke) {
    // The word sits in a different field of each memory: in the name of 1, in the content of 2 and
    // in the description of 3. Searching for it therefore shows which fields count.
    auto& view = open(params({memory("1", "Roof pitch", "Thirty degrees"), memory("2", "Gutters", "Check the ROOF"),
                              memory("3", "Tiles", "Clay", "roof material")}));
    EXPECT_EQ(view.shownIds(), (std::vector<std::string>{"1", "2", "3"}));
    auto& field = *dynamic_cast<Gtk::Entry*>(find("memory-search-field"));
    typeInto(field, "Ro");
    advance(200);
    // Joins the first piece to make "RooF ". The applied query "roof" below shows that case and
    // the trailing space are both dropped.
    typeInto(field, "oF ");
    advance(200);
    // 400 ms have passed since the first keystroke but 200 since the last. A wait counted from the
    // first one would have applied a query by now.
    EXPECT_EQ(view.appliedQuery(), "") << "typing again restarts the wait";
    EXPECT_FALSE(shown("memory-search-clear"));
    // Brings the time since the last keystroke to exactly 300 ms.
    advance(100);
    EXPECT_EQ(view.appliedQuery(), "roof");
    EXPECT_EQ(view.shownIds(), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(shown("memory-search-clear"));

    // A query that only a description matches.
    field.set_text("MATERIAL");
    advance(300);
    EXPECT_TRUE(view.shownIds().empty());
    // The message quotes the query as applied, in lower case, and not the text as typed.
    EXPECT_EQ(label("memory-no-match").get_text(), "No matches for \"material\"");
    EXPECT_TRUE(shown("memory-no-match"));

    tap(*find("memory-search-clear"));
    // The clock does not move here, so the clear button has to apply the empty query at once,
    // without the 300 ms wait.
    settle();
    EXPECT_EQ(view.appliedQuery(), "");
    EXPECT_EQ(field.get_text(), "");
    EXPECT_EQ(view.shownIds().size(), 3u);
    EXPECT_FALSE(shown("memory-search-clear"));
    // Runs past the debounce to show that emptying the field leaves no late timer that changes the
    // list again.
    advance(400);
    EXPECT_EQ(view.shownIds().size(), 3u);
}

TEST_F(MemoryTabViewTest, BodyStatesAndHiddenNames) {
    // Both contents hold "roof" but both names are on the hidden list, so the view has data and
    // still nothing to show.
    auto p = params({memory("h", "memory-fingerprints", "roof"), memory("r", "rate-calibration", "roof")});
    auto& view = open(p);
    EXPECT_TRUE(shown("memory-empty")) << "a scope whose memories are all hidden is empty";
    EXPECT_EQ(label("memory-empty-title").get_text(), "No memories yet");

    // Loading with no earlier value: the body shows its loading state, and the refresh button
    // turns insensitive while its spinner runs.
    p.memories = engine::AsyncValue<std::vector<Memory>>::loading();
    view.setParams(p);
    settle();
    EXPECT_TRUE(shown("memory-loading"));
    EXPECT_TRUE(shown("memory-refresh-spinner"));
    EXPECT_FALSE(find("memory-refresh-button")->get_sensitive());

    p.memories = engine::AsyncValue<std::vector<Memory>>::error(std::make_exception_ptr(std::runtime_error("down")));
    view.setParams(p);
    settle();
    EXPECT_TRUE(shown("memory-error"));
    // Looks for the exception's own message within the label, leaving the wording around it free.
    EXPECT_NE(label("memory-error-text").get_text().raw().find("down"), std::string::npos);

    // A reload over earlier data keeps the cards and shows the spinner on refresh.
    p.memories = engine::AsyncValue<std::vector<Memory>>::data({memory("1", "Roof", "memory-fingerprints")});
    view.setParams(p);
    // copyWithPrevious() carries the earlier data inside the loading value. That is what separates
    // a reload, which keeps card 1, from the bare loading value above, which has no cards to keep.
    p.memories = engine::AsyncValue<std::vector<Memory>>::loading().copyWithPrevious(p.memories);
    view.setParams(p);
    settle();
    EXPECT_TRUE(shown("memory-card-1"));
    EXPECT_TRUE(shown("memory-refresh-spinner"));

    auto& field = *dynamic_cast<Gtk::Entry*>(find("memory-search-field"));
    // Card 1 holds a hidden name in its content while its own name is "Roof". It must still be
    // found, because hiding goes by a memory's name and not by its text.
    typeInto(field, "fingerprints");
    advance(300);
    EXPECT_EQ(view.shownIds(), (std::vector<std::string>{"1"})) << "the hidden memory never shows";
}

TEST_F(MemoryTabViewTest, TheTopBarShowsReadOnlyWithoutEditRightsOrAnAddAction) {
    const struct {
        const char* what;
        bool canEdit;
        bool withAdd;
        // Read-only shows when either editing or the add action is missing. Delete buttons follow
        // canEdit alone, so the "no add" case reads as read-only and still has them.
        bool readOnly;
    } cases[] = {{"edit and add", true, true, false}, {"no edit", false, true, true}, {"no add", true, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = params({memory("1", "Roof")});
        p.canEdit = c.canEdit;
        if (!c.withAdd) p.onAdd = nullptr;
        open(p);
        EXPECT_EQ(shown("memory-read-only"), c.readOnly);
        EXPECT_EQ(shown("memory-add-button"), !c.readOnly);
        EXPECT_EQ(find("memory-delete-1") != nullptr, c.canEdit);
    }
    auto p = params({memory("1", "Roof")});
    // An add in progress keeps the button in place but makes it insensitive and shows a spinner.
    p.isAdding = true;
    open(p);
    EXPECT_FALSE(find("memory-add-button")->get_sensitive());
    EXPECT_TRUE(shown("memory-add-spinner"));
}

TEST_F(MemoryTabViewTest, ColumnsFollowTheWidth) {
    std::vector<Memory> memories;
    for (int i = 0; i < 9; ++i) memories.push_back(memory(std::to_string(i), "Note " + std::to_string(i)));
    auto& view = open(params(memories), 731);
    const struct {
        int width;
        int columns;
        // Rows are the nine cards divided by the columns, rounded up: 9 / 2 gives 5 and 9 / 4
        // gives 3. One pixel separates 731 from 732, and the last case narrows the window again to
        // show that columns are given back as well.
        std::size_t rows;
    } cases[] = {{731, 1, 9}, {732, 2, 5}, {1460, 4, 3}, {731, 1, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        resize(c.width, 700);
        EXPECT_EQ(view.columns(), c.columns);
        EXPECT_EQ(view.grid().rowCount(), c.rows);
    }
}

TEST_F(MemoryTabViewTest, ABusyCardShowsASpinnerAndIgnoresTaps) {
    auto p = params({memory("1", "Roof"), memory("2", "Walls")});
    // Memory 1 is marked busy and memory 2 is left as the control: the same tap must open 2 and do
    // nothing on 1.
    p.busyIds = {"1"};
    open(p);
    EXPECT_TRUE(find("memory-card-spinner") != nullptr);
    // A busy card has no delete button at all, although canEdit is true.
    EXPECT_EQ(find("memory-delete-1"), nullptr);
    tap(*find("memory-card-1"));
    tap(*find("memory-card-2"));
    settle();
    EXPECT_EQ(opened, (std::vector<std::string>{"2"}));
}

TEST_F(MemoryTabViewTest, DeleteRunsOnlyAfterYes) {
    std::vector<std::string> deleted;
    auto p = params({memory("1", "Roof")});
    p.onDelete = [&deleted](const Memory& m) {
        deleted.push_back(m.id);
        return engine::makeReadyFuture();
    };
    open(p);
    tap(*find("memory-delete-1"));
    settle();
    // The question quotes the memory's name. It is looked up from the window because the dialog's
    // place in the widget tree is not the test's concern.
    ASSERT_TRUE(testing_support::findLabelByText(*window_, "Delete \"Roof\"? This action cannot be undone."));
    tap(*find("memory-delete-cancel"));
    settle();
    EXPECT_TRUE(deleted.empty());
    // Cancelling must leave the card able to ask again, so the same delete button is tapped a
    // second time.
    tap(*find("memory-delete-1"));
    settle();
    tap(*find("memory-delete-confirm"));
    settle();
    EXPECT_EQ(deleted, (std::vector<std::string>{"1"}));
}

TEST_F(MemoryTabViewTest, HoverPreviewOpensAboveNearTheBottomAndAtLeast280Wide) {
    std::vector<Memory> memories;
    for (int i = 0; i < 8; ++i) memories.push_back(memory(std::to_string(i), "Note", "**Bold** <b>raw</b> text"));
    // At 1460 px there are four columns, so the eight cards make two rows: cards 0 to 3, then 4 to
    // 7. The low height leaves little room under the second row.
    open(params(memories), 1460, 500);
    // The first row's card: room below.
    Gtk::Widget& top = *find("memory-card-0");
    auto input = testing_support::InputDriver::of(top);
    input.move(input.at(top));
    settle();
    Gtk::Widget* preview = find("memory-preview");
    ASSERT_NE(preview, nullptr);
    int cardX = 0, cardY = 0;
    // The preview is placed by its top margin within the overlay layer, so the card's position is
    // converted to that layer's coordinates before the two are compared.
    top.translate_coordinates(*layer_, 0, 0, cardX, cardY);
    EXPECT_GE(preview->get_margin_top(), cardY + top.get_allocated_height());
    // Asks for the minimum preview width of 280, whatever the width of the card.
    EXPECT_GE(preview->get_allocated_width(), 280);
    // Either way of showing the HTML tags passes, but the Markdown stars around "Bold" have to be
    // gone in both.
    EXPECT_TRUE(testing_support::findLabelByText(*preview, "Bold raw text") ||
                testing_support::findLabelByText(*preview, "Bold <b>raw</b> text"))
        << "raw HTML stays visible as text";
    // Moves the pointer to the window's corner, off the card, which closes the preview. The next
    // one found is then sure to be new.
    input.move({2, 2});
    settle();
    EXPECT_EQ(find("memory-preview"), nullptr);

    // A card of the second row sits near the bottom of the 500 px window.
    Gtk::Widget& low = *find("memory-card-4");
    input.move(input.at(low));
    settle();
    preview = find("memory-preview");
    ASSERT_NE(preview, nullptr);
    low.translate_coordinates(*layer_, 0, 0, cardX, cardY);
    // Opened above, the preview's bottom edge, its margin plus its height, must not reach past the
    // card's top.
    EXPECT_LE(preview->get_margin_top() + preview->get_allocated_height(), cardY);
}

TEST_F(MemoryTabViewTest, ASearchMovesTheCardsItKeepsAndRebuildsOnlyChangedOnes) {
    std::vector<Memory> memories;
    for (int i = 0; i < 8; ++i) memories.push_back(memory(std::to_string(i), "Note " + std::to_string(i)));
    // At four columns, cards 5 and 6 start in the second row. After the search they are the only
    // two left and belong in the first row, so they have to change rows.
    memories[5].name = "Roof 5";
    memories[6].name = "Roof 6";
    auto p = params(memories);
    // Puts a view with its own lifetime in each card, keyed by the memory's id, to show whether
    // moving a card ends the views inside it.
    p.tagsBuilder = [this](const Memory& m) -> Gtk::Widget* {
        auto* probe = Gtk::manage(new TagProbe(scope_->ref()));
        engine::ui::setTestKey(*probe, "tag-probe-" + m.id);
        return probe;
    };
    auto& view = open(p, 1460, 700);
    // A mark stays with the widget it was put on. Finding it later proves the same card was kept,
    // and its absence proves a new one was built under the same name.
    for (const char* id : {"memory-card-5", "memory-card-6"}) testing_support::markWidget(*find(id), "first");

    // Narrowed: both roof cards move to the first row as they were.
    typeInto(*dynamic_cast<Gtk::Entry*>(find("memory-search-field")), "roof");
    advance(300);
    ASSERT_EQ(view.shownIds(), (std::vector<std::string>{"5", "6"}));
    EXPECT_TRUE(testing_support::hasMark(*find("memory-card-5"), "first"));
    EXPECT_TRUE(testing_support::hasMark(*find("memory-card-6"), "first"));
    EXPECT_TRUE(shown("memory-card-5"));
    auto* tags = dynamic_cast<TagProbe*>(find("tag-probe-5"));
    ASSERT_NE(tags, nullptr);
    EXPECT_FALSE(tags->scopes().ended()) << "a view in a moved card carries on";
    // At least one and not exactly one, as being put in another row may mount the view again.
    EXPECT_GE(tags->mounts, 1);

    // A newer copy of one, and a busy mark on the other, are built again.
    p.memories = engine::AsyncValue<std::vector<Memory>>::data([&] {
        auto changed = memories;
        // The name stays "Roof 5", so the memory still matches the search, which remains applied
        // across setParams(). The card is therefore replaced where it stands and not filtered out.
        changed[5].content = "Pitch 30";
        changed[5].updatedAtText = "2026-01-07T10:00:00Z";
        return changed;
    }());
    // Memory 6 itself is unchanged. Its new busy state alone is reason enough to build the card
    // again.
    p.busyIds = {"6"};
    view.setParams(p);
    settle();
    EXPECT_FALSE(testing_support::hasMark(*find("memory-card-5"), "first"));
    EXPECT_FALSE(testing_support::hasMark(*find("memory-card-6"), "first"));
    // Reads the texts from the face itself, to show that the new card was built from the newer
    // copy.
    const MemoryCardTexts* texts = faceTexts(*find("memory-card-5"));
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(texts->content, "Pitch 30");
    EXPECT_NE(find("memory-card-spinner"), nullptr);
}

TEST_F(MemoryTabViewTest, CardsASearchHidGoBackAsTheyWereWhenItIsCleared) {
    std::vector<Memory> memories;
    for (int i = 0; i < 12; ++i) memories.push_back(memory(std::to_string(i), "Note " + std::to_string(i)));
    memories[9].name = "Roof 9";
    auto p = params(memories);
    p.tagsBuilder = [this](const Memory& m) -> Gtk::Widget* {
        auto* probe = Gtk::manage(new TagProbe(scope_->ref()));
        engine::ui::setTestKey(*probe, "tag-probe-" + m.id);
        return probe;
    };
    auto& view = open(p, 1460, 700);
    // One card from the first row and one from the second; the search hides both.
    for (const char* id : {"memory-card-0", "memory-card-5"}) testing_support::markWidget(*find(id), "first");
    // The count is taken before the search, so any card built while narrowing or restoring the
    // list shows up as a difference.
    const std::size_t built = view.cardsBuilt();
    auto* field = dynamic_cast<Gtk::Entry*>(find("memory-search-field"));

    typeInto(*field, "roof");
    advance(300);
    ASSERT_EQ(view.shownIds(), (std::vector<std::string>{"9"}));
    // A card held aside is out of the window's widget tree, so a lookup by name does not find it.
    EXPECT_EQ(find("memory-card-0"), nullptr);

    // Empties the field by its text and not by the clear button, so this change goes through the
    // 300 ms wait.
    field->set_text("");
    advance(300);
    ASSERT_EQ(view.shownIds().size(), 12u);
    EXPECT_EQ(view.cardsBuilt(), built) << "no card built again";
    EXPECT_TRUE(testing_support::hasMark(*find("memory-card-0"), "first"));
    EXPECT_TRUE(testing_support::hasMark(*find("memory-card-5"), "first"));
    EXPECT_TRUE(shown("memory-card-0"));
    auto* tags = dynamic_cast<TagProbe*>(find("tag-probe-0"));
    ASSERT_NE(tags, nullptr);
    EXPECT_FALSE(tags->scopes().ended()) << "the view in a card held aside runs again in its new row";
    opened.clear();
    // The restored card must still react to a tap and report its own memory, not just look the
    // same.
    tap(*find("memory-card-0"));
    EXPECT_EQ(opened, (std::vector<std::string>{"0"}));
}

TEST_F(MemoryTabViewTest, OnlyTheLatestCardsScrolledAwayAreHeldAside) {
    std::vector<Memory> memories;
    for (int i = 0; i < 300; ++i) memories.push_back(memory(std::to_string(i), "Note " + std::to_string(i)));
    auto& view = open(params(memories), 1000, 700);
    testing_support::markWidget(*find("memory-card-0"), "first");
    auto& grid = view.grid();
    // Down to the end a screen at a time: far more cards go out of view than are held.
    for (double offset = 0; offset < grid.maxOffset(); offset += 650) {
        grid.scrollToOffset(offset);
        settle();
    }
    // The loop can stop up to 650 px short of the end.
    grid.scrollToOffset(grid.maxOffset());
    settle();
    ASSERT_EQ(find("memory-card-0"), nullptr);
    // Counted at the bottom, so that the later increase comes from the way back to the top alone.
    const std::size_t built = view.cardsBuilt();

    // Back at the top: the first cards were let go long ago and are built again, and work.
    grid.scrollToOffset(0);
    settle();
    ASSERT_NE(find("memory-card-0"), nullptr);
    // No mark means this is a new widget: the number of cards held aside is limited, and card 0
    // fell out of it.
    EXPECT_FALSE(testing_support::hasMark(*find("memory-card-0"), "first"));
    EXPECT_GT(view.cardsBuilt(), built);
    opened.clear();
    tap(*find("memory-card-0"));
    EXPECT_EQ(opened, (std::vector<std::string>{"0"}));
}

TEST_F(MemoryTabViewTest, PreviewsWaitWhileTheGridScrollsUnderAStillPointer) {
    std::vector<Memory> memories;
    for (int i = 0; i < 40; ++i) memories.push_back(memory(std::to_string(i), "Note " + std::to_string(i)));
    auto& view = open(params(memories), 1460, 600);
    Gtk::Widget& first = *find("memory-card-0");
    auto input = testing_support::InputDriver::of(first);
    // The window point is kept because the widget will scroll away from under it while the pointer
    // stays put.
    const testing_support::WindowPoint point = input.at(first);
    input.move(point);
    settle();
    ASSERT_NE(find("memory-preview"), nullptr);

    // Brings the third row to the top of the grid, so that the pointer ends up over a different
    // card without having moved.
    view.grid().scrollToOffset(view.grid().rowTop(2));
    settle();
    EXPECT_EQ(find("memory-preview"), nullptr) << "the open preview closes as the grid moves";
    // Into the card now under the pointer, while the grid is still moving.
    input.move({point.x + 1, point.y});
    settle();
    EXPECT_EQ(find("memory-preview"), nullptr);

    // Moves the virtual clock past the rest period. No pointer event follows, so the view must
    // open the waiting preview by itself.
    advance(150);
    Gtk::Widget* preview = find("memory-preview");
    ASSERT_NE(preview, nullptr) << "once scrolling rests, the card under the pointer shows its own";
    Gtk::Widget* under = nullptr;
    // Finds the card by geometry, so the test does not depend on which id lands there. Unmapped
    // cards are passed over, and the far edges are left out so that a point on a border is not
    // counted for the next card too.
    for (const std::string& id : view.shownIds()) {
        Gtk::Widget* card = find("memory-card-" + id);
        if (!card || !card->get_mapped()) continue;
        const auto at = input.at(*card, 0, 0);
        if (point.x + 1 >= at.x && point.x + 1 < at.x + card->get_allocated_width() && point.y >= at.y &&
            point.y < at.y + card->get_allocated_height()) {
            under = card;
        }
    }
    ASSERT_NE(under, nullptr);
    EXPECT_NE(under, &first);
    int cardX = 0, cardY = 0;
    under->translate_coordinates(*layer_, 0, 0, cardX, cardY);
    // The preview has to start at or below this card's bottom edge, which ties it to the card now
    // under the pointer.
    EXPECT_GE(preview->get_margin_top(), cardY + under->get_allocated_height());
}

TEST_F(MemoryTabViewTest, CardTextsStayWithinTheirLineLimitsWhateverTheirLineBreaks) {
    // Measures a face outside any window, at a fixed width of 300, so the heights differ by text
    // alone.
    const auto faceHeight = [](const std::string& content, const std::string& description) {
        Memory m = memory("1", "Roof", content, description);
        Gtk::Widget* face = memory_widgets::memoryCardFace(memoryCardTexts(m), nullptr, nullptr);
        // The face has no parent to keep it alive, so a reference is held while it is measured. It
        // is shown first because GTK gives a hidden widget no size.
        face->reference();
        face->show();
        int minimum = 0, natural = 0;
        face->get_preferred_height_for_width(300, minimum, natural);
        face->unreference();
        return natural;
    };
    const std::string lines10 = "a\nb\nc\nd\ne\nf\ng\nh\ni\nj";
    // The fourth line must add height. Without this check, a limit of three lines would pass the
    // next one.
    EXPECT_GT(faceHeight("a\nb\nc\nd", ""), faceHeight("a\nb\nc", ""));
    EXPECT_EQ(faceHeight(lines10, ""), faceHeight("a\nb\nc\nd", "")) << "content: at most 4 lines";
    EXPECT_EQ(faceHeight("a", "x\ny\nz"), faceHeight("a", "x\ny")) << "description: at most 2 lines";
    EXPECT_GT(faceHeight("a", "x\ny"), faceHeight("a", "x"));
    // 4000 letters with no space or line break still fill exactly the four lines allowed, so the
    // limit holds for wrapped text as well as for written line breaks.
    EXPECT_EQ(faceHeight(std::string(4000, 'w'), ""), faceHeight(lines10, "")) << "one long paragraph too";
}

}  // namespace
}  // namespace vondi::memory_testing
