// The explain section: what it shows for the item's facts and for the
// service's reply or failure, the one request it sends, and the replies it
// drops once the item changed or the section went.
#include "app/screens/assessments/widgets/takeoff_detail/explain_section.h"
#include "app/screens/assessments/widgets/takeoff_detail/tests/group_detail_fixture.h"
#include "app/services/providers/markdown_object_reference_provider.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_section.h"

namespace quillory::group_detail_testing {
namespace {

constexpr const char* kExplainPath = "/go-api/assessments/a1/line-items/li1/explain";

// Builds an item's facts. currentBasisHash is what the cases below set against the factsHash of a
// reply, so a case without a basis just leaves the last argument out.
vondi::LineItemFacts facts(std::vector<std::string> why, std::vector<std::string> how, bool stale,
                           std::string basis = "") {
    vondi::LineItemFacts out;
    out.why = std::move(why);
    out.how = std::move(how);
    out.isStale = stale;
    out.currentBasisHash = std::move(basis);
    return out;
}

// The body of a successful explain reply. isStale and factsHash both bear on the Regenerate
// button: with basis h2, a reply with hash h1 brings the button up even though it says isStale
// false.
Json explanation(std::vector<std::string> why, std::vector<std::string> how, std::string hash, bool stale) {
    return Json::object({{"why", why}, {"how", how}, {"factsHash", hash}, {"isStale", stale}});
}

// Opens one section at a time over the loopback backend. The explain handler returns whatever
// explainReply holds when the request arrives, so a test calls serve() before it presses the
// button.
class ExplainSectionTest : public GroupDetailTest {
protected:
    // Borrowed: the content box owns the section once it is placed, so the pointer dangles after
    // content->remove().
    ExplainSection* section = nullptr;

    void SetUp() override {
        GroupDetailTest::SetUp();
        // GTEST_SKIP in the base SetUp only returns from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        backend.on("GET", "/go-api/line-items/:id", [](const LoggedRequest& request) {
            return Reply::json(200, Json::object({{"id", request.params.at("id")}}));
        });
        backend.on("POST", kExplainPath, [this](const LoggedRequest&) { return explainReply; });
    }
    ExplainSection& open(vondi::LineItemFacts given, bool readOnly = false, std::string id = "li1") {
        section = &place(new ExplainSection(screenRef(), {.assessmentId = "a1",
                                                          .lineItemId = std::move(id),
                                                          .facts = std::move(given),
                                                          .readOnly = readOnly}));
        // Expanded at once, since labels() counts mapped labels only and a folded body may have
        // none to show.
        section->section().controller().expand();
        settle();
        return *section;
    }
    // An empty list means either no body or a body without mapped text, as while a request is
    // waiting.
    std::vector<std::string> body() {
        settle();
        Gtk::Widget* shown = section->section().body();
        return shown ? labels(*shown) : std::vector<std::string>{};
    }
    // The answer to the next explain requests.
    void serve(Reply reply) { explainReply = std::move(reply); }
    Reply explainReply = Reply::never();
    void press(const std::string& name) {
        testing_support::click(*section, name);
        settle();
    }
};

struct ShownCase {
    const char* what;
    vondi::LineItemFacts facts;
    bool readOnly;
    // The reply to a press of the button shown, or none.
    std::optional<Reply> reply;
    // In tree order, with button labels included: "Explain" and "Regenerate" at the end are the
    // buttons' own texts.
    std::vector<std::string> texts;
    bool explain;
    bool regenerate;
};

TEST_F(ExplainSectionTest, ShowsWhatTheFactsAndTheReplyLeave) {
    const std::vector<ShownCase> cases{
        {"nothing, read only", facts({}, {}, false), true, std::nullopt, {"Not explained yet."}, false, false},
        {"nothing, editable", facts({}, {}, false), false, std::nullopt, {"Explain"}, true, false},
        {"stale bullets", facts({"Walls need paint."}, {"Area of walls."}, true), false, std::nullopt,
         {"Why", "Walls need paint.", "How", "Area of walls.", "Regenerate"}, false, true},
        {"reply matches the basis", facts({"Old."}, {}, true, "h2"), false,
         Reply::json(200, explanation({"New why."}, {"New how."}, "h2", false)),
         {"Why", "New why.", "How", "New how."}, false, false},
        {"reply differs from the basis", facts({"Old."}, {}, true, "h2"), false,
         Reply::json(200, explanation({"New why."}, {}, "h1", false)), {"Why", "New why.", "Regenerate"}, false,
         true},
        {"no basis: a fresh reply is never stale", facts({"Old."}, {}, true), false,
         Reply::json(200, explanation({"New why."}, {}, "h9", false)), {"Why", "New why."}, false, false},
        {"reply says stale", facts({"Old."}, {}, true), false,
         Reply::json(200, explanation({"New why."}, {}, "h9", true)), {"Why", "New why.", "Regenerate"}, false, true},
        {"empty reply replaces the bullets", facts({"Old."}, {"Older."}, true), false,
         Reply::json(200, explanation({}, {}, "", false)), {"Explain"}, true, false},
        {"failure keeps the bullets, stale", facts({"Old."}, {}, true), false,
         Reply::json(500, Json::object({{"error", "boom"}})),
         {"Why", "Old.", "Explanation could not be loaded. Try again.", "Explain", "Regenerate"}, true, true},
        {"failure from nothing", facts({}, {}, false), false, Reply::json(500, Json::object({{"error", "boom"}})),
         {"Explanation could not be loaded. Try again.", "Explain"}, true, false},
    };
    for (const ShownCase& c : cases) {
        SCOPED_TRACE(c.what);
        // shows() searches the whole window, so a section left over from the case before would
        // answer for the new one.
        if (section) {
            content->remove(*section);
            settle();
        }
        if (c.reply) serve(*c.reply);
        open(c.facts, c.readOnly);
        // Bullets that are stale offer Regenerate and an empty section offers Explain, so the
        // button to press depends on the facts given.
        if (c.reply) press(shows("explain_button") ? "explain_button" : "explain_regenerate");
        EXPECT_EQ(body(), c.texts);
        EXPECT_EQ(shows("explain_button"), c.explain);
        EXPECT_EQ(shows("explain_regenerate"), c.regenerate);
        EXPECT_FALSE(shows("explain_loading"));
        if (c.reply && c.reply->status == 500) {
            auto* error = dynamic_cast<Gtk::Label*>(findByName(*section, "explain_error"));
            ASSERT_NE(error, nullptr);
            // inkOf() sets the alpha to FF, so the scheme's colour gets the same before the two
            // are compared.
            EXPECT_EQ(inkOf(*error), vondi::appThemeOf(*section).colorScheme.error | 0xFF000000u);
        }
    }
}

TEST_F(ExplainSectionTest, SendsOneRequestAndShowsOnlyTheIndicatorWhileWaiting) {
    // The reply is due after five seconds of virtual time, which settle() does not move, so the
    // section stays in its waiting state until advance().
    serve(Reply::json(200, explanation({"Why now."}, {}, "", false)).after(5s));
    // Gives the item a reader: its first load is GET number one, and the reload after the
    // explanation is number two.
    watch(lineItemByUidProvider("li1"));
    settle();
    ASSERT_EQ(count("GET", "/go-api/line-items/li1"), 1u);
    open(facts({}, {}, false));
    press("explain_button");
    const auto posts = backend.requestsTo("POST", kExplainPath);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_TRUE(posts[0].body.empty()) << posts[0].body;
    EXPECT_TRUE(shows("explain_loading"));
    auto* indicator = findByName(*section, "explain_loading");
    int width = 0, height = 0;
    indicator->get_size_request(width, height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(24, 24));
    // While waiting neither button is there, so a second request can't be started from the
    // section.
    EXPECT_EQ(body(), std::vector<std::string>{});
    EXPECT_FALSE(shows("explain_button"));
    EXPECT_FALSE(shows("explain_regenerate"));

    advance(5s);
    EXPECT_EQ(body(), (std::vector<std::string>{"Why", "Why now."}));
    EXPECT_EQ(backend.requestsTo("POST", kExplainPath).size(), 1u);
    // Everything that shows the item reads it again.
    EXPECT_EQ(count("GET", "/go-api/line-items/li1"), 2u);
}

TEST_F(ExplainSectionTest, AReplyForTheItemBeforeChangesNothing) {
    serve(Reply::json(200, explanation({"About li1."}, {}, "", false)).after(5s));
    watch(lineItemByUidProvider("li1"));
    open(facts({}, {}, false));
    press("explain_button");
    ASSERT_TRUE(shows("explain_loading"));

    // Moves the section on to li2 while the request for li1 is still under way.
    section->setInputs({.assessmentId = "a1", .lineItemId = "li2", .facts = facts({"About li2."}, {}, false)});
    settle();
    const std::vector<std::string> li2{"Why", "About li2."};
    EXPECT_EQ(body(), li2);
    EXPECT_FALSE(shows("explain_loading"));
    EXPECT_TRUE(shows("explain_section_li2"));

    // Lets the li1 reply arrive; "About li1." must not replace the bullets of li2.
    advance(5s);
    EXPECT_EQ(body(), li2);
    EXPECT_FALSE(shows("explain_error"));
    EXPECT_FALSE(shows("explain_regenerate"));
    // The old item is still read again: the service did explain it.
    EXPECT_EQ(count("GET", "/go-api/line-items/li1"), 2u);
}

TEST_F(ExplainSectionTest, AFailureForTheItemBeforeChangesNothing) {
    serve(Reply::json(500, Json::object({{"error", "late"}})).after(5s));
    open(facts({}, {}, false));
    press("explain_button");
    section->setInputs({.assessmentId = "a1", .lineItemId = "li2", .facts = facts({}, {}, false)});
    advance(5s);
    // Only the button of an item with no bullets: the failure of li1 leaves no error text under
    // li2.
    EXPECT_EQ(body(), std::vector<std::string>{"Explain"});
}

TEST_F(ExplainSectionTest, NothingRunsOnceTheSectionIsGone) {
    serve(Reply::json(200, explanation({"Too late."}, {}, "", false)).after(5s));
    watch(lineItemByUidProvider("li1"));
    open(facts({}, {}, false));
    press("explain_button");
    // Removing the managed section destroys it with its request still waiting, and the pointer is
    // cleared because nothing stands behind it any more.
    content->remove(*section);
    section = nullptr;
    settle();
    advance(5s);
    // Stays at the first load: unlike a section that merely moved on to another item, one that is
    // gone doesn't have the item read again.
    EXPECT_EQ(count("GET", "/go-api/line-items/li1"), 1u);
    EXPECT_EQ(engine::ui::liveViewCount(), 0u);
}

}  // namespace
}  // namespace quillory::group_detail_testing
