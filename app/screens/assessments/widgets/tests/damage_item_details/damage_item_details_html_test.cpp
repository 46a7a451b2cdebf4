// The details HTML of a damage item in the real web view: sanitised, no
// network, and each kind of link doing only what it may.

#include "app/screens/assessments/widgets/damage_item_details_view.h"
#include "engine/state/scopes.h"
#include "engine/state/state.h"
#include "engine/ui/overlay_layer.h"
#include "testing/fake_backend.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/widgets/html/summary_html_body.h"
#include "vondi_common/widgets/html/tests/summary_test_support.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;
using Type = web_view::WebViewEvent::Type;

// Puts a real details view inside an overlay layer in the base fixture's window. What a link does
// can then be seen in three places: jumps_ for citations, the layer for the reference dialog, and
// the base's launcher_ for addresses handed to the system.
class DamageDetailsHtmlTest : public summary_testing::SummaryWebViewTest {
protected:
    void SetUp() override {
        SummaryWebViewTest::SetUp();
        // The base may skip the test, and then nothing below is built. TearDown still runs after a
        // skip, so it has to cope with a null layer_ and an empty scope_.
        if (IsSkipped()) return;
        container_ = std::make_shared<engine::ProviderContainer>();
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
        layer_ = Gtk::manage(new engine::ui::OverlayLayer());
        content_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        layer_->setContent(*content_);
        gtk_box_pack_start(GTK_BOX(box_), GTK_WIDGET(layer_->gobj()), TRUE, TRUE, 0);
        layer_->show_all();
    }
    void TearDown() override {
        // The widgets go first, while the scope that the view was given is still alive. The pump
        // then lets pending work finish before the scope and the base are taken down.
        if (layer_) gtk_widget_destroy(GTK_WIDGET(layer_->gobj()));
        layer_ = nullptr;
        pumpUntilIdle();
        scope_.reset();
        SummaryWebViewTest::TearDown();
    }

    // Shows an item with this details HTML and waits for its page.
    void open(const std::string& html) {
        auto item = vondi::DamageItem::fromJson(vondi::Json::object({{"id", "d1"}, {"detailsHtml", html}}));
        view_ = Gtk::manage(new DamageItemDetailsView(
            scope_->ref(), {.damageItem = item,
                            .onUpdate = [](FieldChanges) {},
                            .onShowCodeCompliance = [] {},
                            .onJumpToCitation = [this](const vondi::LineItemCitation& c) { jumps_.push_back(c); }}));
        content_->pack_start(*view_, true, true);
        view_->show_all();
        // The web view does not exist as soon as the widget is shown, so this waits until the body
        // has a host and the host has a view id. That id is what later clicks, scripts and events
        // are addressed to.
        ASSERT_TRUE(pumpUntil([&] { return body() && body()->host() && body()->host()->viewId(); }));
        id_ = *body()->host()->viewId();
        ASSERT_TRUE(waitFor(is(id_, Type::loadFinished)));
    }
    vondi::SummaryHtmlBody* body() {
        // Null as long as no view is open or the view has no HTML section, which lets open() poll
        // it.
        return view_ ? dynamic_cast<vondi::SummaryHtmlBody*>(findByName(*view_, "damage_item_details_html")) : nullptr;
    }
    // A click, then a round trip through the page so that anything it posted has arrived.
    void clickAndSettle(const std::string& selector) {
        clickElement(id_, selector);
        eval(id_, "1");
        eval(id_, "1");
        pumpUntilIdle();
    }
    Gtk::Widget* referenceDialog() { return findByName(*layer_, "markdown_object_reference_dialog"); }

    // Declared before scope_, which is built on it, so that the container is destroyed last.
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    // The widget pointers do not own anything: GTK does, through the parents, and destroying the
    // layer in TearDown ends all three.
    engine::ui::OverlayLayer* layer_ = nullptr;
    Gtk::Box* content_ = nullptr;
    DamageItemDetailsView* view_ = nullptr;
    std::vector<vondi::LineItemCitation> jumps_;
    int64_t id_ = 0;
};

TEST_F(DamageDetailsHtmlTest, TheFragmentIsSanitisedAndEachLinkDoesOnlyWhatItMay) {
    // Stands in for the server that the fragment's picture points to. It records requests, so an
    // empty list shows that the page fetched nothing.
    testing_support::FakeBackend images;
    // Makes each link a large block of its own, so that a click on one element cannot land on its
    // neighbour.
    const std::string link = "style='display:block;font-size:28px;margin:4px'";
    open("  <script>window.ran = 1;</script>"
         "<p id='x' " + link + " onclick='window.clicked = 1'>inline handler</p>"
         "<img id='pic' src='" + images.baseUrl() + "/pic.png'>"
         "<a id='cj' " + link + " href='citation:doc?file=F1&amp;page=3'>jumpable</a>"
         "<a id='cn' " + link + " href='citation:doc?type=note'>nowhere</a>"
         "<a id='q' " + link + " href='quillory://memory/0x1f'>memory</a>"
         "<a id='w' " + link + " href='https://example.test/a'>web</a>"
         "<a id='m' " + link + " href='mailto:a@example.test'>mail</a>"
         "<a id='j' " + link + " href='javascript:window.ran=2'>script link</a>"
         "<a id='u' " + link + " href='citation:%zz'>broken</a>  ");
    // Details HTML takes the place of the description and explanation sections, while the id, the
    // title and the compliance card stay.
    EXPECT_EQ(view_->sectionKeys(), (std::vector<std::string>{"damage_item_details_id", "damage_item_details_title_section",
                                                              "damage_item_details_compliance",
                                                              "damage_item_details_html"}));

    // Had the script run, the type would be "number". The next checks do the same for the inline
    // handler, first by its attribute and then by a click on the element.
    EXPECT_EQ(eval(id_, "typeof window.ran"), "undefined");
    EXPECT_EQ(eval(id_, "document.getElementById('x').hasAttribute('onclick')"), "false");
    clickAndSettle("#x");
    EXPECT_EQ(eval(id_, "typeof window.clicked"), "undefined");
    EXPECT_TRUE(images.requests().empty());

    clickAndSettle("#cj");
    ASSERT_TRUE(pumpUntil([&] { return !jumps_.empty(); }));
    // The fragment writes the link with "&amp;", so page 3 arrives only if the address is
    // unescaped as HTML before it is parsed as a citation.
    EXPECT_EQ(jumps_[0].fileId, std::optional<std::string>("F1"));
    EXPECT_EQ(jumps_[0].pageNumber, std::optional<std::int64_t>(3));

    // A citation without a file, a script link and a broken percent escape. After each click every
    // outcome is checked against its state so far: the one jump made above, no dialog, nothing
    // launched and no script run.
    for (const char* nothing : {"#cn", "#j", "#u"}) {
        SCOPED_TRACE(nothing);
        clickAndSettle(nothing);
        EXPECT_EQ(jumps_.size(), 1u);
        EXPECT_EQ(referenceDialog(), nullptr);
        EXPECT_EQ(launcher_->launched, std::vector<std::string>{});
        EXPECT_EQ(eval(id_, "typeof window.ran"), "undefined");
    }

    clickAndSettle("#q");
    ASSERT_TRUE(pumpUntil([&] { return referenceDialog() != nullptr; }));
    EXPECT_NE(testing_support::findLabelByText(*layer_, "0x1f"), nullptr);
    testing_support::click(*layer_, "markdown_object_reference_close");
    // The dialog has to be gone before the next links are clicked, since it is shown on the layer
    // that holds the page.
    ASSERT_TRUE(pumpUntil([&] { return referenceDialog() == nullptr; }));

    clickAndSettle("#w");
    clickAndSettle("#m");
    ASSERT_TRUE(pumpUntil([&] { return launcher_->launched.size() == 2; }));
    // Both addresses arrive unchanged and in the order of the clicks, and neither is also taken
    // for a citation.
    EXPECT_EQ(launcher_->launched, (std::vector<std::string>{"https://example.test/a", "mailto:a@example.test"}));
    EXPECT_EQ(jumps_.size(), 1u);

    // A navigation the user did not make (a timer's, in a page put into the view) opens nothing.
    const size_t from = events_.size();
    // This goes straight to the web view client instead of through the item, so its script does
    // run. That is needed here, because a sanitised fragment could not start a navigation by
    // itself.
    testing_support::runUntilComplete(client_->loadHtml(
        id_, "<script>setTimeout(function () { location.href = 'https://example.test/b'; }, 0)</script>"));
    // Starting from the remembered event count keeps the requests of the earlier clicks from
    // matching.
    auto request = waitFor(is(id_, Type::navigationRequest), from);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->userGesture);
    eval(id_, "1");
    pumpUntilIdle();
    EXPECT_EQ(launcher_->launched.size(), 2u);
    // The navigation is refused as well as not launched: the page is still at its own blank
    // address.
    EXPECT_EQ(eval(id_, "location.href"), "about:blank");
    EXPECT_TRUE(images.requests().empty());
}

TEST_F(DamageDetailsHtmlTest, AChangedFragmentLoadsIntoTheSameWebView) {
    open("<p>First</p>");
    auto* shown = body();
    const size_t from = events_.size();
    auto item = vondi::DamageItem::fromJson(vondi::Json::object({{"id", "d1"}, {"detailsHtml", "<p>Second</p>"},
                                                                 {"severity", "High"}}));
    // Starts from the view's current inputs so that the callbacks stay as they are and only the
    // item changes.
    auto in = view_->inputs();
    in.damageItem = item;
    view_->setInputs(in);
    // Only a load after the remembered count is accepted, since the first page has already
    // reported one. The same widget and the same view id then show that the page was replaced
    // without creating a second web view.
    ASSERT_TRUE(waitFor(is(id_, Type::loadFinished), from));
    EXPECT_EQ(body(), shown);
    EXPECT_EQ(*body()->host()->viewId(), id_);
    EXPECT_EQ(eval(id_, "document.body.innerText.indexOf('Second') >= 0"), "true");
}

}  // namespace
}  // namespace quillory
