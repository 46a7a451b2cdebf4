// The messages section: its count under the filter, the filter chips of a
// group, the open-questions badge, the folded warnings and the thread.
#include "app/screens/assessments/widgets/takeoff_detail/line_item_messages_section.h"
#include "app/screens/assessments/widgets/takeoff_detail/section_body.h"
#include "app/screens/assessments/widgets/takeoff_detail/tests/group_detail_fixture.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_section.h"
#include "vondi_common/widgets/document/doc_text.h"

namespace quillory::group_detail_testing {
namespace {

// Builds one comment as the backend sends it. With an item, both `lineItemId` and a name made from
// it are set, so "c1" also gives "Item c1"; without one, both keys stay out of the object, which
// is how a message of no item looks here.
Json message(const std::string& id, const std::string& text, std::optional<std::string> item = std::nullopt) {
    Json out = Json::object({{"id", id}, {"content", text}, {"sender", "Ann"}});
    if (item) {
        out["lineItemId"] = *item;
        out["lineItemName"] = "Item " + *item;
    }
    return out;
}

// Places a section against a faked comments endpoint. `section` is null until `open()` has run,
// and the helpers below dereference it unchecked, so a test calls `open()` before `title()`,
// `press()` or `selected()`.
class MessagesSectionTest : public GroupDetailTest {
protected:
    LineItemMessagesSection* section = nullptr;
    // Read when a request arrives, not when the route is set up, so a test can still turn it on
    // after `SetUp()`, provided it does so before `open()`.
    bool holdComments = false;
    // Collects the ids passed to the default action that `open()` fills in. It stays empty for a
    // section whose inputs bring their own action.
    std::vector<std::string> opened;

    void SetUp() override {
        GroupDetailTest::SetUp();
        // A skip in the base `SetUp()` returns from that function only, so it has to be asked for
        // again here before the backend is touched.
        if (IsSkipped()) return;
        // The group's own message, one of no item, and two of its children.
        backend.on("GET", "/go-api/pm/issues/:id/comments", [this](const LoggedRequest& request) {
            if (holdComments) return Reply::never();
            const std::string id = request.params.at("id");
            // The first message takes its item from the requested path, so it is the item's own
            // for whichever id is asked for. Each list therefore has four messages, of which two,
            // "Own" and "Loose", pass the own filter.
            return Reply::json(200, Json::array({message("m1", "Own", id), message("m2", "Loose"),
                                                 message("m3", "Child one", "c1"), message("m4", "Child two", "c2")}));
        });
    }
    // Fills in the recording action only where the caller gave none, then settles so that the
    // reply to the comments request can arrive before the caller looks. Tests that call
    // `setInputs()` directly bypass this default.
    LineItemMessagesSection& open(LineItemMessagesInputs inputs) {
        if (!inputs.onOpenItem) inputs.onOpenItem = [this](const std::string& id) { opened.push_back(id); };
        section = &place(new LineItemMessagesSection(screenRef(), std::move(inputs)));
        settle();
        return *section;
    }
    // Settles by itself, so it can follow straight after `setInputs()` without the test waiting
    // first.
    std::string title() {
        settle();
        return section->section().title().visibleText();
    }
    void press(const std::string& name) {
        testing_support::click(*section, name);
        settle();
    }
    // Reads the state from the style class of the chip. The chip must exist: `findByName` can give
    // null, and a section without children has no filter chips.
    bool selected(const std::string& name) {
        return findByName(*section, name)->get_style_context()->has_class("selected");
    }
};

TEST_F(MessagesSectionTest, CountsWhatTheFilterLets) {
    struct Case {
        const char* what;
        bool withChildren;
        const char* tap;  // a filter chip, or none
        std::string title;
        bool filter;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases{
        {"a single item counts every message", false, nullptr, "Messages (4)", false,
         {"Own", "Loose", "Child one", "Child two"}},
        {"a group starts on all children", true, nullptr, "Messages (4)", true,
         {"Own", "Loose", "Child one", "Child two"}},
        {"this item: its own and those of no item", true, "messages_filter_own", "Messages (2)", true, {"Own", "Loose"}},
        {"back to all children", true, "messages_filter_all", "Messages (4)", true,
         {"Own", "Loose", "Child one", "Child two"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // `shows()` is given just a name, not a section, so the section of the previous case has
        // to leave the content before the next one is placed, or its widgets could answer for the
        // new ones.
        if (section) content->remove(*section);
        open({.lineItemId = "g1", .withChildren = c.withChildren});
        if (c.tap) {
            // All children is where a group starts, so tapping that chip alone would prove
            // nothing. Going to own first takes the count from 4 to 2, and the tap under test must
            // bring it back to 4.
            if (std::string(c.tap) == "messages_filter_all") press("messages_filter_own");
            press(c.tap);
        }
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(shows("messages_filter_own"), c.filter);
        EXPECT_EQ(shows("messages_filter_all"), c.filter);
        std::vector<std::string> texts;
        for (Gtk::Widget* text : findAllByName(*section, "comment_text")) {
            // Only mapped labels are collected, so a text that has a widget but is folded away
            // does not pass as shown.
            if (text->get_mapped()) texts.push_back(dynamic_cast<Gtk::Label*>(text)->get_text());
        }
        // A compact thread shows the latest three (the first with descendants, which come
        // newest first; else the last); the title counts them all.
        const std::size_t shownCount = std::min<std::size_t>(3, c.texts.size());
        // With four texts `shownCount` is 3: a group is expected to show "Own", "Loose", "Child
        // one", and a single item "Loose", "Child one", "Child two". With two texts both ends give
        // the same pair.
        const auto first = c.withChildren ? c.texts.begin() : c.texts.end() - shownCount;
        EXPECT_EQ(texts, std::vector<std::string>(first, first + shownCount));
        EXPECT_EQ(shows("comment_thread_show_all"), c.texts.size() > 3);
    }
    // One list per key, kept across sections.
    const auto lists = backend.requestsTo("GET", "/go-api/pm/issues/g1/comments");
    // Four cases make two requests: the three group cases share the list with descendants, so
    // neither a new section nor a filter tap asks again. The plain list comes first because its
    // case runs first.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].rawQuery, "");
    EXPECT_EQ(lists[1].rawQuery, "includeDescendants=true");
}

TEST_F(MessagesSectionTest, TheSelectedChipChangesNothingAndAnotherItemResetsTheFilter) {
    open({.lineItemId = "g1", .withChildren = true});
    press("messages_filter_own");
    ASSERT_EQ(title(), "Messages (2)");
    ASSERT_TRUE(selected("messages_filter_own"));
    // The chips act as a choice of one, not as toggles: a second tap on the selected chip must not
    // clear it or fall back to all children.
    press("messages_filter_own");
    EXPECT_EQ(title(), "Messages (2)");
    EXPECT_TRUE(selected("messages_filter_own"));
    EXPECT_FALSE(selected("messages_filter_all"));

    section->setInputs({.lineItemId = "g2", .withChildren = true});
    // Checked before anything settles, so the filter has to be reset within `setInputs()` itself
    // and not when the messages of the new item arrive. Left on own, the title below would read 2
    // instead of 4.
    EXPECT_FALSE(section->ownOnly());
    EXPECT_EQ(title(), "Messages (4)");
    EXPECT_TRUE(selected("messages_filter_all"));
    EXPECT_TRUE(shows("takeoff_detail_messages_g2"));
}

TEST_F(MessagesSectionTest, NewInputsForTheSameItemKeepWhatTheUserOpened) {
    // Five warnings are two more than the folded list shows, so there is a toggle to open and a
    // state that could be lost.
    const std::vector<std::string> warnings{"w1", "w2", "w3", "w4", "w5"};
    open({.lineItemId = "g1", .withChildren = true, .warnings = warnings});
    auto* list = dynamic_cast<vondi::DocFoldedList*>(findByName(*section, "messages_warnings"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list->toggle(), nullptr);
    list->toggle()->clicked();
    press("comment_thread_show_all");
    ASSERT_FALSE(shows("comment_thread_show_all"));

    // A second list, apart from `opened`, tells which of the two actions a chip calls after the
    // inputs change.
    std::vector<std::string> openedNow;
    // The item and its warnings are the same as before; the badge count and the action are new.
    // That makes this an update in place, in contrast to a change of item, which resets the
    // filter.
    section->setInputs({.lineItemId = "g1",
                        .withChildren = true,
                        .warnings = warnings,
                        .openQuestions = 2,
                        .onOpenItem = [&](const std::string& id) { openedNow.push_back(id); }});
    settle();
    EXPECT_TRUE(shows("messages_open_questions"));
    // Looked up again because the update may have replaced the widget; what must survive is the
    // expanded state, not the pointer taken earlier.
    auto* after = dynamic_cast<vondi::DocFoldedList*>(findByName(*section, "messages_warnings"));
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->expanded());
    EXPECT_FALSE(shows("comment_thread_show_all"));
    // The chips call the action given last.
    testing_support::tap(*findByName(*section, "comment_item_chip_m3"));
    settle();
    EXPECT_EQ(openedNow, std::vector<std::string>{"c1"});
    EXPECT_TRUE(opened.empty());
}

TEST_F(MessagesSectionTest, CountsNothingBeforeTheMessagesLoad) {
    // Has to be set before `open()`, which is what sends the request.
    holdComments = true;
    open({.lineItemId = "li1"});
    EXPECT_EQ(title(), "Messages (0)");
    // The request did go out, since `at(0)` throws on an empty list. The zero above thus stands
    // for a reply still awaited, not for a section that never asked.
    EXPECT_EQ(backend.requestsTo("GET", "/go-api/pm/issues/li1/comments").at(0).rawQuery, "");
}

TEST_F(MessagesSectionTest, BadgeAndWarnings) {
    struct Case {
        const char* what;
        int open;
        std::vector<std::string> warnings;
        bool badge;
        std::vector<std::string> shownWarnings;
    };
    // The second case goes over the limit of the folded list: of five warnings the first three are
    // expected on screen, in their given order.
    const std::vector<Case> cases{
        {"nothing", 0, {}, false, {}},
        {"two open, five warnings", 2, {"w1", "w2", "w3", "w4", "w5"}, true, {"w1", "w2", "w3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (section) content->remove(*section);
        open({.lineItemId = "li1", .warnings = c.warnings, .openQuestions = c.open});
        EXPECT_EQ(shows("messages_open_questions"), c.badge);
        if (c.badge) {
            Gtk::Widget* badge = findByName(*section, "messages_open_questions");
            EXPECT_EQ(badge->get_tooltip_text(), "Questions waiting on an answer");
            EXPECT_EQ(labels(*badge), std::vector<std::string>{"2 open"});
        }
        EXPECT_EQ(shows("messages_warnings"), !c.warnings.empty());
        std::vector<std::string> shownWarnings;
        for (Gtk::Widget* widget : findAllByName(*section, "messages_warning")) {
            // Warnings past the fold may still have widgets, so unmapped ones are passed over
            // rather than counted as shown.
            if (!widget->get_mapped()) continue;
            auto* label = dynamic_cast<Gtk::Label*>(widget);
            shownWarnings.push_back(label->get_text());
            // The expected colour is resolved from the section itself, so the comparison follows
            // the theme in force there instead of a fixed value.
            EXPECT_EQ(inkOf(*label), vondi::semanticColors(*section).warning);
        }
        EXPECT_EQ(shownWarnings, c.shownWarnings);
    }
}

TEST_F(MessagesSectionTest, AChildMessageChipOpensItsItem) {
    open({.lineItemId = "g1", .withChildren = true});
    Gtk::Widget* chip = findByName(*section, "comment_item_chip_m3");
    ASSERT_NE(chip, nullptr);
    testing_support::tap(*chip);
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"c1"});
    // The first message names the group itself as its item, so there is nowhere else to go and it
    // gets no chip.
    EXPECT_EQ(findByName(*section, "comment_item_chip_m1"), nullptr);
}

TEST_F(MessagesSectionTest, ABodyRefilledOutsideItsWindowShowsWholeOnceBack) {
    std::string text;
    // The sentence has 48 characters with its trailing space, so thirty make 1440: enough to wrap
    // over many lines, which makes a body given too little height show up as cut.
    for (int i = 0; i < 30; ++i) text += "Fire-rated board on the corridor walls, please. ";
    // Makes a new label on each call, because a label already packed in one body cannot be packed
    // in another. It serves both as the section's own `children` callback and as the source for
    // the refills.
    const auto wrapped = [text] {
        auto* label = Gtk::manage(new Gtk::Label(text));
        label->set_line_wrap(true);
        label->set_name("refilled");
        return std::vector<Gtk::Widget*>{label};
    };
    auto* moved = Gtk::manage(new vondi::DocSection({.title = "Moved", .children = wrapped, .initiallyExpanded = true}));
    const auto whole = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(shows("refilled"));
        // Looks through the whole window, so text cut off anywhere in it fails the check, not just
        // in the refilled label.
        EXPECT_EQ(cutWidgets(*window), std::vector<std::string>());
    };
    // Refilled before it ever had a parent.
    refillSectionBody(*moved, wrapped(), kDetailSectionSpacing);
    place(moved);
    whole("refilled before its first parent");
    // Refilled out of its window, opened again there, then put back.
    moved->reference();
    content->remove(*moved);
    refillSectionBody(*moved, wrapped(), kDetailSectionSpacing);
    // Closing and opening here makes the section go through its expansion while it has no window
    // to be measured in, and the refill that follows replaces a body that was opened in that
    // state.
    moved->controller().collapse();
    moved->controller().expand();
    refillSectionBody(*moved, wrapped(), kDetailSectionSpacing);
    content->pack_start(*moved, Gtk::PACK_SHRINK);
    settle();
    whole("refilled and opened out of its window");
    // Closed, refilled (nothing to fill) and put back out of the window, opened there.
    content->remove(*moved);
    moved->controller().collapse();
    refillSectionBody(*moved, wrapped(), kDetailSectionSpacing);
    content->pack_start(*moved, Gtk::PACK_SHRINK);
    // The container holds the section again by now, so the extra reference can go; dropped any
    // earlier, the removal above would have destroyed it.
    moved->unreference();
    settle();
    // Opened only after it is back and settled, the reverse of the round before, so the body must
    // be filled by the expansion itself.
    moved->controller().expand();
    settle();
    whole("opened once back");
}

}  // namespace
}  // namespace quillory::group_detail_testing
