// The notice's views under Xvfb: titles by status, the banner's two layouts
// either side of 600 px, "Later", the blocking notice, and the links that
// "Update" tries with the toasts when none opens.

#include "app/core/updates/tests/update_notice_fixture.h"
#include "app/core/updates/update_notice_widget.h"
#include "engine/embedding/method_channel.h"
#include "engine/ui/toast_layer.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "testing/widgets.h"

#include <gtkmm.h>

#include <set>

namespace quillory::update_notice_testing {
namespace {

using Status = UpdateNoticeStatus;
using testing_support::findByName;
using testing_support::pumpUntil;
using testing_support::pumpUntilIdle;

// An offer on the direct channel for Linux, with 1.3.0 installed and a download link. Passing
// nullopt as target gives a notice with no version to name. Message, release notes and fallback
// keep the state's defaults, so a test that needs them sets them itself.
UpdateNoticeState offer(Status status, std::optional<std::string> target = "1.4.0") {
    UpdateNoticeState state;
    state.status = status;
    state.channel = "direct";
    state.platform = UpdateTargetPlatform::linux;
    state.installedVersion = "1.3.0";
    state.targetVersion = std::move(target);
    state.destinationUrl = kDownload;
    return state;
}

// Opens what the test lets open and keeps every address it was asked for.
struct RecordingLauncher {
    std::vector<std::string> asked;
    std::set<std::string> opens;
    // The returned function keeps a pointer to this recorder, which must therefore outlive the
    // widget that holds the function and stay at its address. Assigning a new value to the
    // recorder, as the fallback test does, keeps the address.
    UpdateNoticeLauncher launcher() {
        return [this](std::string url, UpdateLaunchMode mode) {
            EXPECT_EQ(mode, UpdateLaunchMode::externalApplication);
            asked.push_back(url);
            return engine::makeReadyFuture(opens.contains(url));
        };
    }
};

// Tests call show() to put a state into the controller and build a fresh window around the notice,
// act on widgets found by name, then settle() or pump before they look at the result. The widgets
// belong to the window, so a pointer from find() is good only until the window or that part of it
// is rebuilt.
class UpdateNoticeWidgetTest : public UpdateNoticeFixture {
protected:
    std::unique_ptr<Gtk::Window> window;
    RecordingLauncher links;

    void SetUp() override {
        if (!gdk_display_get_default()) GTEST_SKIP() << "needs a display";
        UpdateNoticeFixture::SetUp();
    }
    void TearDown() override {
        // The window goes first because its notice was built on the ref that scope hands out.
        // Pumping then lets work queued by the destruction run while the scope still exists.
        window.reset();
        pumpUntilIdle();
        scope.reset();
        UpdateNoticeFixture::TearDown();
    }

    // The widget at the top of a window width x 720, showing state.
    void show(const UpdateNoticeState& state, int width = 1280) {
        // Set before the widget is made, so its first build already sees this state. A second
        // show() in one test replaces the window but keeps the controller and the scope.
        controller()->setState(state);
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 720);
        auto* toasts = Gtk::manage(new engine::ui::ToastLayer());
        // Placed as the shell places it: atop the page's column, or over the whole window when required.
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        auto* overlay = Gtk::make_managed<Gtk::Overlay>();
        overlay->add(*column);
        Gtk::Widget* widget = makeUpdateNoticeWidget(state_ref(), links.launcher());
        if (state.status == Status::requiredUpdate) {
            overlay->add_overlay(*widget);
        } else {
            // Neither expand nor fill: the banner takes its natural height and pushes the page
            // down by that much, and a notice with nothing to show leaves the page at y 0.
            column->pack_start(*widget, false, false);
        }
        column->pack_start(*Gtk::make_managed<Gtk::Label>("page"), true, true);
        toasts->setContent(*overlay);
        window->add(*toasts);
        window->show_all();
        settle();
    }
    engine::Ref state_ref() {
        // Made on first use, after the base SetUp has run, then shared by later windows of the
        // same test.
        if (!scope) scope = std::make_unique<engine::ListenerScope>(state());
        return scope->ref();
    }
    void settle() {
        // The predicate is never true, so each round lets about 20 ms pass before it drains idle
        // work. Three rounds give one layout pass the chance to queue another before sizes are
        // read.
        for (int i = 0; i < 3; ++i) {
            pumpUntil([] { return false; }, std::chrono::milliseconds(20));
            pumpUntilIdle();
        }
    }
    Gtk::Widget* find(std::string_view name) { return findByName(*window, name); }
    Gtk::Allocation at(std::string_view name) { return find(name)->get_allocation(); }
    std::string text(std::string_view name) {
        auto* label = dynamic_cast<Gtk::Label*>(find(name));
        return label ? std::string(label->get_text()) : "<none>";
    }
    std::vector<std::string> toastTexts() {
        std::vector<std::string> texts;
        for (Gtk::Widget* toast : testing_support::findAllByName(*window, "toast-text")) {
            texts.push_back(static_cast<Gtk::Label*>(toast)->get_text());
        }
        return texts;
    }

    // A key pressed and released on the window.
    void press(guint keyval) {
        testing_support::InputDriver(*window).key(keyval);
        settle();
    }

    std::unique_ptr<engine::ListenerScope> scope;
};

TEST_F(UpdateNoticeWidgetTest, EachStatusShowsItsNotice) {
    struct Case {
        UpdateNoticeState state;
        const char* shown;  // null: nothing at all
        const char* title;
        bool later;
    };
    const Case cases[] = {
        {offer(Status::optionalUpdate), "update_notice_optional_banner", "Update 1.4.0 available", true},
        {offer(Status::optionalUpdate, std::nullopt), "update_notice_optional_banner", "Update available", true},
        {offer(Status::requiredUpdate), "required_update_blocking_notice", "Update 1.4.0 required", false},
        {offer(Status::requiredUpdate, std::nullopt), "required_update_blocking_notice", "Update required", false},
        {offer(Status::none), nullptr, nullptr, false},
        {offer(Status::errorNoNotice), nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state.status));
        show(c.state);
        if (!c.shown) {
            EXPECT_EQ(find("update_notice_title"), nullptr);
            // No room taken: the page starts at the top.
            EXPECT_EQ(testing_support::findLabelByText(*window, "page")->get_allocation().get_y(), 0);
            continue;
        }
        ASSERT_NE(find(c.shown), nullptr);
        EXPECT_EQ(text("update_notice_title"), c.title);
        EXPECT_NE(find("update_notice_update_button"), nullptr);
        // An equality of two bools checks both ways: the blocking notice fails if it gains a
        // "Later", the banner if it loses its own.
        EXPECT_EQ(find("update_notice_later_button") != nullptr, c.later);
    }
}

TEST_F(UpdateNoticeWidgetTest, TheBannerShowsTheMessageButNotTheReleaseNotes) {
    UpdateNoticeState state = offer(Status::optionalUpdate);
    state.message = "A faster sync is ready.";
    state.releaseNotes = "Fixed the sync.";
    show(state);
    EXPECT_EQ(text("update_notice_message"), "A faster sync is ready.");
    EXPECT_EQ(find("update_notice_release_notes"), nullptr);
    EXPECT_EQ(text("update_notice_later_button"), "<none>");  // a button, its label inside
    EXPECT_NE(testing_support::findLabelByText(*find("update_notice_later_button"), "Later"), nullptr);
    EXPECT_NE(testing_support::findLabelByText(*find("update_notice_update_button"), "Update"), nullptr);
    // Full width at the top, above the page.
    EXPECT_EQ(at("update_notice_optional_banner").get_width(), window->get_allocated_width());
    EXPECT_EQ(at("update_notice_optional_banner").get_y(), 0);
}

TEST_F(UpdateNoticeWidgetTest, BelowSixHundredPixelsTheButtonsStack) {
    struct Case {
        int width;
        bool stacked;
    };
    // 599 and 600 pin the boundary from both sides; 420 and 1280 check that each layout holds well
    // away from it.
    for (const Case c : {Case{599, true}, Case{600, false}, Case{420, true}, Case{1280, false}}) {
        SCOPED_TRACE(c.width);
        show(offer(Status::optionalUpdate), c.width);
        // The sums below assume the requested width. A larger minimum size would make GTK widen
        // the window, so the test stops here and doesn't go on to report misleading offsets.
        ASSERT_EQ(window->get_allocated_width(), c.width);
        const Gtk::Allocation banner = at("update_notice_optional_banner");
        const Gtk::Allocation content = at("update_notice_content");
        const Gtk::Allocation update = at("update_notice_update_button");
        const Gtk::Allocation later = at("update_notice_later_button");
        const int inset = c.stacked ? 16 : 24;
        EXPECT_EQ(content.get_x() - banner.get_x(), inset);
        EXPECT_EQ(content.get_y() - banner.get_y(), 12);
        if (c.stacked) {
            // Content, 12, "Update" full width, 8, "Later" full width.
            EXPECT_EQ(update.get_y(), content.get_y() + content.get_height() + 12);
            EXPECT_EQ(later.get_y(), update.get_y() + update.get_height() + 8);
            // 16 on each side: a window 599 wide leaves 567, one 420 wide leaves 388.
            EXPECT_EQ(update.get_width(), c.width - 32);
            EXPECT_EQ(later.get_width(), c.width - 32);
        } else {
            // One row: content, 16, "Later", 8, "Update" at the right edge.
            EXPECT_EQ(later.get_x() + later.get_width() + 8, update.get_x());
            EXPECT_EQ(update.get_x() + update.get_width(), banner.get_x() + c.width - 24);
            EXPECT_LE(content.get_x() + content.get_width() + 16, later.get_x());
            EXPECT_LT(update.get_width(), 200);
            // "Later" has to start above the content's bottom edge, which shows that both share a
            // row; stacked, the button would start below it.
            EXPECT_LT(later.get_y(), content.get_y() + content.get_height());
        }
    }
}

TEST_F(UpdateNoticeWidgetTest, LaterStoresTheDismissalAndTheBannerGoes) {
    show(offer(Status::optionalUpdate));
    testing_support::click(*window, "update_notice_later_button");
    ASSERT_TRUE(pumpUntil([&] { return find("update_notice_optional_banner") == nullptr; }));
    // The key holds channel, platform and target version, here direct, linux and 1.4.0 from
    // offer(), so the stored dismissal names that one version.
    EXPECT_EQ(stored("update_notice_dismissed_v1:direct:linux:1.4.0"), true);
    EXPECT_EQ(notice().status, Status::none);
    EXPECT_TRUE(links.asked.empty());
}

TEST_F(UpdateNoticeWidgetTest, TheBlockingNoticeCoversTheWindowAndIgnoresTaps) {
    UpdateNoticeState state = offer(Status::requiredUpdate);
    state.message = "This version is no longer supported.";
    state.releaseNotes = "Security fixes.";
    show(state);
    const Gtk::Allocation notice = at("required_update_blocking_notice");
    EXPECT_EQ(notice.get_width(), 1280);
    EXPECT_EQ(notice.get_height(), 720);
    EXPECT_EQ(text("update_notice_message"), "This version is no longer supported.");
    EXPECT_EQ(text("update_notice_release_notes"), "Security fixes.");
    // A card at most 560 wide in the middle; "Update" across its inside.
    const Gtk::Allocation card = at("required_update_card");
    EXPECT_EQ(card.get_width(), 560);
    EXPECT_EQ(card.get_x(), (1280 - 560) / 2);
    EXPECT_EQ(at("update_notice_update_button").get_width(), 560 - 48);
    EXPECT_EQ(at("update_notice_release_notes").get_y(),
              at("update_notice_content").get_y() + at("update_notice_content").get_height() + 12);

    // Settling after each tap gives a dismissal that takes effect late the time to show up in the
    // checks below.
    for (const char* name : {"required_update_barrier", "required_update_scroller"}) {
        testing_support::tap(*find(name));
        settle();
    }
    EXPECT_NE(find("required_update_blocking_notice"), nullptr);
    // Qualified because the local allocation called notice hides the fixture's method of that
    // name.
    EXPECT_EQ(UpdateNoticeFixture::notice().status, Status::requiredUpdate);
    EXPECT_TRUE(links.asked.empty());

    testing_support::click(*window, "update_notice_update_button");
    settle();
    // Just one address: links.opens is empty, so the launch fails, but offer() sets no fallback to
    // try next. The check before the click that asked was empty ties this entry to the button.
    EXPECT_EQ(links.asked, std::vector<std::string>{kDownload});
}

TEST_F(UpdateNoticeWidgetTest, TheKeyboardReachesUpdateOnTheBlockingNotice) {
    show(offer(Status::requiredUpdate));
    // The barrier takes no focus, so Tab can't get stuck on it.
    for (int i = 0; i < 3 && window->get_focus() != find("update_notice_update_button"); ++i) press(GDK_KEY_Tab);
    ASSERT_NE(window->get_focus(), nullptr);
    EXPECT_EQ(window->get_focus()->get_name(), "update_notice_update_button");
}

TEST_F(UpdateNoticeWidgetTest, UpdateTriesTheDestinationThenADifferentFallback) {
    // opens scripts the launcher; asked and toasts are what must come out, in order. The case
    // without a destination expects no attempt at all, although its fallback would open: a
    // fallback backs up a destination and doesn't replace a missing one.
    struct Case {
        const char* name;
        std::optional<std::string> destination;
        std::optional<std::string> fallback;
        std::set<std::string> opens;
        std::vector<std::string> asked;
        std::vector<std::string> toasts;
    };
    const std::string other = kMirror;
    const Case cases[] = {
        {"destination opens", kDownload, other, {kDownload}, {kDownload}, {}},
        {"fallback opens", kDownload, other, {other}, {kDownload, other}, {}},
        {"neither opens", kDownload, other, {}, {kDownload, other}, {"Unable to open the update link."}},
        {"identical fallback: one attempt", kDownload, kDownload, {}, {kDownload}, {"Unable to open the update link."}},
        {"no fallback", kDownload, std::nullopt, {}, {kDownload}, {"Unable to open the update link."}},
        {"no destination", std::nullopt, other, {other}, {}, {"Update destination is unavailable."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UpdateNoticeState state = offer(Status::optionalUpdate);
        state.destinationUrl = c.destination;
        state.fallbackUrl = c.fallback;
        // Replaced before show() takes a launcher from it, so asked starts empty for each case.
        // Toasts of the case before are gone too, since show() builds a new toast layer.
        links = RecordingLauncher{.opens = c.opens};
        show(state);
        testing_support::click(*window, "update_notice_update_button");
        settle();
        EXPECT_EQ(links.asked, c.asked);
        EXPECT_EQ(toastTexts(), c.toasts);
        EXPECT_NE(find("update_notice_optional_banner"), nullptr);
    }
}

TEST_F(UpdateNoticeWidgetTest, NoToastOnceTheNoticeHasLeftTheScreen) {
    show(offer(Status::optionalUpdate));
    auto gate = std::make_shared<engine::Completer<bool>>();
    Gtk::Label* context = Gtk::make_managed<Gtk::Label>("context");
    // Placed beside the notice and so inside the toast layer: a toast sent through this label
    // while it lives would have somewhere to appear.
    static_cast<Gtk::Box*>(find("update_notice_widget")->get_parent())->pack_start(*context, false, false);
    auto launching = launchUpdateNoticeDestination(*context, offer(Status::optionalUpdate),
                                                   [gate](std::string, UpdateLaunchMode) { return gate->future(); });
    // The order matters: the context dies while the launch is still waiting on the gate, and the
    // launch fails only afterwards, a result that brings a toast when the notice is still there.
    // Whatever runs after the wait must not touch the label.
    delete context;
    gate->complete(false);
    testing_support::runUntilComplete(launching);
    settle();
    EXPECT_TRUE(toastTexts().empty());
}

// The platform launcher as scripted: refuses anything but https, opens the rest.
class ScriptedPlatform : public url_launcher::UrlLauncherPlatform {
public:
    engine::Future<bool> launch(std::string url) override {
        // Refusal is an error future and not a false result, so the launcher under test meets both
        // ways of not opening.
        if (!url.starts_with("https:")) {
            return engine::makeErrorFuture<bool>(engine::PlatformException("refused_url", "refused", {}));
        }
        return engine::makeReadyFuture(url != "https://nohandler.example/");
    }
    // Says yes even to addresses that launch() turns down, so a false in the test below can't come
    // from here.
    engine::Future<bool> canLaunch(std::string) override { return engine::makeReadyFuture(true); }
};

TEST(DefaultUpdateNoticeLauncher, ARefusedAddressCountsAsNotOpened) {
    // Stays installed: nothing else in this program opens links through the platform.
    url_launcher::UrlLauncherPlatform::setInstance(std::make_shared<ScriptedPlatform>());
    // Three outcomes in turn: opened, no handler (false), refused (an exception). The last two
    // must both come back as false, with no exception reaching runUntilComplete.
    EXPECT_TRUE(testing_support::runUntilComplete(defaultUpdateNoticeLauncher(kDownload)));
    EXPECT_FALSE(testing_support::runUntilComplete(defaultUpdateNoticeLauncher("https://nohandler.example/")));
    EXPECT_FALSE(testing_support::runUntilComplete(defaultUpdateNoticeLauncher("file:///etc/passwd")));
}

}  // namespace
}  // namespace quillory::update_notice_testing
