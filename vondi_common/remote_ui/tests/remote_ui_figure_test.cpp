// Figures, their media, focus geometry and the enlarged view; then the table,
// chart, image, grid, annotated figure and gantt components in documents
// from the test compiler.

#include "testing/loop.h"
#include "testing/media_samples.h"
#include "testing/remote_ui_compiler.h"
#include "testing/widgets.h"
#include "engine/ui/overlay_layer.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/remote_ui/components/remote_ui_components.h"
#include "vondi_common/remote_ui/remote_ui_document_view.h"
#include "vondi_common/remote_ui/remote_ui_figure.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_text.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace vondi;
using testing_support::findAllByName;
using testing_support::findByName;
using testing_support::pumpUntil;

// Gives the container a session with nobody signed in. The coroutine finishes at once with an
// empty UserPtr, so nothing in these tests waits for a login.
class SignedOut : public AuthController {
public:
    engine::Future<UserPtr> build() override { co_return UserPtr(); }
};

// The rectangle is given in fractions of the picture, not in pixels: on the 1000 × 800 sample, a
// left edge of 0.4 lies at pixel 400 and a top of 0.4 at pixel 320. Paint stays at its defaults,
// since these tests look at ids and geometry.
AnnotationPtr box(const std::string& id, MarkRect rect) {
    return std::make_shared<RectangleAnnotation>(id, AnnotationPaint{}, rect, AnnotationType::rectangle);
}

// Builds a real PNG and lets the object hold its bytes, so a test decodes a true picture of known
// size. The default 1000 × 800 matters: the expected heights and focus placements further down are
// worked out from it.
S3Object pictureObject(const std::string& id, int width = 1000, int height = 800) {
    S3Object object(id, "bucket", id + ".png");
    const std::string png = testing_support::solidPicture(width, height);
    object.holdBytes(Bytes(png.begin(), png.end()));
    return object;
}

// Serves media by reference and counts its calls; "pending" never answers,
// "fail" throws and anything unknown names nothing.
struct CountingResolver {
    std::map<std::string, RemoteUiFigureMedia> media;
    // Counted per reference and before the answer is chosen, so failed, unknown and pending
    // lookups count as well. Reading a reference through the index operator adds it with zero,
    // which is why the check that nothing was asked for uses count().
    std::map<std::string, int> calls;
    // Its future is handed out for "pending" and no test here completes it, which keeps a figure
    // in its loading state for as long as the test needs.
    engine::Completer<std::optional<RemoteUiFigureMedia>> pending;

    // The returned function holds a plain pointer to this struct, so the struct has to outlive the
    // container that calls it. It also means that media added after the container was built are
    // still found, as one focus test relies on. The lambda itself is no coroutine; it counts the
    // call right away and passes on a future.
    RemoteUiFigureMediaResolver resolver() {
        return [this](engine::Ref&, std::string reference) -> engine::Future<std::optional<RemoteUiFigureMedia>> {
            ++calls[reference];
            if (reference == "pending") return pending.future();
            return answer(reference);
        };
    }
    // Being a coroutine, it takes the reference by value, so the string stays valid in its frame.
    // The throw for "fail" is meant to reach the caller through the future, like a lookup that
    // went wrong later on.
    engine::Future<std::optional<RemoteUiFigureMedia>> answer(std::string reference) {
        if (reference == "fail") throw std::runtime_error("lookup failed");
        const auto found = media.find(reference);
        if (found == media.end()) co_return std::nullopt;
        co_return found->second;
    }
};

// Holds what a figure needs to run: a resolver with sample media, a provider container built over
// it, a listener scope for the figures' ref, and a window whose overlay layer carries both the
// column of figures and the enlarged view. Tests normally go through figure(), which builds one
// and lays it out. Members are destroyed in reverse order, so the container goes before the
// resolver that its override points to.
class RemoteUiFigureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The function-local static registers the icon fonts on the first SetUp only; later tests
        // in the same process reuse them.
        static const bool fonts = registerIconFonts(REMOTE_UI_TEST_FONTS_DIR);
        (void)fonts;
        RemoteUiFigureMedia photo;
        photo.image = pictureObject("photo");
        resolver_.media["photo"] = photo;
        // Copies photo and then replaces the image, so "page" differs from it in its picture and
        // in the measurement result with two marks.
        RemoteUiFigureMedia page = photo;
        page.image = pictureObject("page");
        auto result = std::make_shared<ImageMeasurementResult>("r1");
        result->annotations = {box("a1", {0.4, 0.4, 0.5, 0.45}), box("a2", {0.1, 0.1, 0.2, 0.2})};
        page.results = {result};
        resolver_.media["page"] = page;
        // The same media under a second name lets a test change the reference while size and marks
        // stay equal, so whatever is reset was reset because of the reference.
        resolver_.media["page-2"] = page;
        // The container can be built once the media are filled in, but later additions work too,
        // since the resolver reads the map at each call.
        makeContainer(true);
        window_ = std::make_unique<Gtk::Window>();
        window_->set_default_size(900, 700);
        window_->add(layer_);
        layer_.setContent(root_);
        // Aligned to the start, the column keeps its requested width instead of being stretched
        // over the 900 pixel window. Heights worked out for a width of 300 depend on that.
        root_.set_halign(Gtk::ALIGN_START);
        root_.set_valign(Gtk::ALIGN_START);
    }
    void TearDown() override {
        window_->hide();
        // The window is taken down and the loop drained first, so that work still queued by the
        // widgets runs while the scope is there.
        window_.reset();
        testing_support::pumpUntilIdle();
        scope_.reset();
    }
    void makeContainer(bool withResolver) {
        // The scope refers to the container it was made from, so it is dropped before that
        // container is replaced. The same order is needed wherever a test builds its own
        // container.
        scope_.reset();
        engine::ProviderContainerOptions options;
        // Without the override the provider keeps its own default, which is how a host that offers
        // no media lookup is tested.
        if (withResolver)
            options.overrides.push_back(remoteUiFigureMediaResolverProvider.overrideWithValue(resolver_.resolver()));
        options.overrides.push_back(authControllerProvider.overrideWith([] { return std::make_shared<SignedOut>(); }));
        container_ = std::make_shared<engine::ProviderContainer>(std::move(options));
        scope_ = std::make_unique<engine::ListenerScope>(*container_);
    }
    template <typename W>
    W& place(W* widget, int width = 300) {
        // Fixes the width and leaves the height at -1, the widget's natural one. A GTK widget that
        // was not yet allocated reports a width of 1, so waiting for more than 1 means waiting for
        // a real layout pass. The final drain lets follow-up work settle before the test looks.
        widget->set_size_request(width, -1);
        root_.pack_start(*widget, false, false);
        window_->show_all();
        pumpUntil([&] { return window_->get_mapped() && widget->get_allocated_width() > 1; });
        testing_support::pumpUntilIdle();
        return *widget;
    }
    RemoteUiFigure& figure(RemoteUiFigureInputs inputs, int width = 300) {
        return place(Gtk::manage(new RemoteUiFigure(scope_->ref(), std::move(inputs))), width);
    }

    CountingResolver resolver_;
    std::shared_ptr<engine::ProviderContainer> container_;
    std::unique_ptr<engine::ListenerScope> scope_;
    std::unique_ptr<Gtk::Window> window_;
    engine::ui::OverlayLayer layer_;
    Gtk::Box root_{Gtk::ORIENTATION_VERTICAL, 8};
};

TEST_F(RemoteUiFigureTest, PlaceholdersFollowTheReferenceAndTheLookup) {
    struct Case {
        const char* ref;
        bool resolver;
        std::optional<std::string> shown;
    } cases[] = {
        {"  ", true, RemoteUiFigure::kMissing},    {"pending", true, RemoteUiFigure::kLoading},
        {"fail", true, RemoteUiFigure::kUnavailable}, {"nothing", true, RemoteUiFigure::kUnavailable},
        {"photo", false, RemoteUiFigure::kUnavailable}, {"photo", true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        makeContainer(c.resolver);
        RemoteUiFigure& shown = figure({.ref = c.ref});
        // The pending case must not wait for the text to change, because it stays on the loading
        // text; its condition is true from the start. The other cases wait until the lookup has
        // ended one way or the other.
        pumpUntil([&] { return shown.placeholderText() != RemoteUiFigure::kLoading || std::string(c.ref) == "pending"; });
        EXPECT_EQ(shown.placeholderText(), c.shown);
        if (c.shown) EXPECT_NE(testing_support::findLabelByText(shown, *c.shown), nullptr);
        // The figure is deleted before the next round calls makeContainer, so it does not outlive
        // the scope whose ref it was built with.
        root_.remove(shown);
        delete &shown;
    }
    // Blank references never reach the resolver; the reference is trimmed first.
    EXPECT_EQ(resolver_.calls.count("  "), 0u);
    // "photo" appears in two cases, but one of them runs without the resolver, so a single call is
    // expected.
    EXPECT_EQ(resolver_.calls["photo"], 1);
}

TEST_F(RemoteUiFigureTest, WithoutTheOverlayThePictureCoversAndNoMarksArePainted) {
    RemoteUiFigure& shown = figure({.ref = "page", .height = 200.0, .showOverlay = false});
    pumpUntil([&] { return shown.picture() != nullptr; });
    ASSERT_NE(shown.picture(), nullptr);
    // Drained before the checks that nothing was painted, since an overlay that arrives late would
    // otherwise slip past them.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(shown.overlayPainter(), nullptr);
    EXPECT_EQ(shown.overlayPaintCount(), 0);
    EXPECT_FALSE(shown.imageSize().has_value());  // no size asked for without an overlay
}

TEST_F(RemoteUiFigureTest, APictureWithoutAHeightTakesItsShapeAtTheBoxWidth) {
    // Built by hand and not through figure(), because that helper pumps until idle and the heights
    // in between would be gone before they could be measured.
    auto* shown = Gtk::manage(new RemoteUiFigure(scope_->ref(), {.ref = "photo"}));
    shown->set_size_request(300, -1);
    root_.pack_start(*shown, false, false);
    window_->show_all();
    // Laid out at every turn, also between the decode and the size report: the
    // picture is never its own 800 pixels high on the way, or what sits below
    // would jump and a press would miss what moved under it.
    int tallest = 0;
    ASSERT_TRUE(pumpUntil([&] {
        // Forces the pending layout in every turn of the loop, so that a short-lived wrong height
        // is seen in tallest. The target is 300 × 800 ÷ 1000 = 240.
        gtk_container_check_resize(GTK_CONTAINER(window_->gobj()));
        if (!shown->picture()) return false;
        tallest = std::max(tallest, shown->picture()->get_allocated_height());
        return shown->imageSize() && shown->picture()->get_allocated_height() == 240;
    }));
    EXPECT_EQ(shown->picture()->get_allocated_width(), 300);
    EXPECT_LE(tallest, 240);
}

TEST_F(RemoteUiFigureTest, MarksArePaintedOnlyOnceTheImageReportsAUsableSize) {
    RemoteUiFigure& shown = figure({.ref = "page", .height = 200.0, .showOverlay = true});
    pumpUntil([&] { return shown.picture() != nullptr; });
    EXPECT_EQ(shown.overlayPaintCount(), 0);
    EXPECT_EQ(shown.overlayPainter(), nullptr);
    // Sizes with a zero or negative side must be dropped, not stored: the size stays empty and no
    // painter appears. The picture's real report of 1000 × 800 then still gets through.
    shown.onImageSize(0, 0);
    shown.onImageSize(-4, 10);
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(shown.imageSize().has_value());
    ASSERT_TRUE(pumpUntil([&] { return shown.overlayPaintCount() > 0; }));
    EXPECT_EQ(shown.imageSize(), (MarkSize{1000, 800}));
    const RemoteUiFigureOverlayPainter* painter = shown.overlayPainter();
    ASSERT_NE(painter, nullptr);
    // The highlight is a fixed colour, while the two below are compared with the theme's semantic
    // colours at the figure.
    EXPECT_EQ(painter->highlightColor, 0xFFE6007Eu);
    EXPECT_EQ(painter->temperatureColor, semanticColors(shown).warning);
    EXPECT_EQ(painter->infoColor, semanticColors(shown).info);

    // A new reference forgets the old picture's size until the new one reports.
    RemoteUiFigureInputs next = shown.inputs();
    next.ref = "page-2";
    shown.update(next);
    EXPECT_FALSE(shown.imageSize().has_value());
    EXPECT_EQ(shown.overlayPainter(), nullptr);
}

TEST_F(RemoteUiFigureTest, FocusPlacementZoomsOntoTheMarksAndClampsAtTheEdges) {
    struct Case {
        MarkRect focus;
        MarkRect expected;
    } cases[] = {
        // fw 0.26, fh 0.21, s 1.1538…: 1153.8 × 923.1 at (−369.2, −292.3).
        {{0.4, 0.4, 0.5, 0.45}, {-369.23, -292.31, 784.62, 630.77}},
        // At the left edge (centre x 0.02) the left would be 130.8: clamped to 0, no empty band.
        {{0.0, 0.4, 0.04, 0.5}, {0, -246.15, 961.54, 523.08}},
        // Wider than 0.84 of the page: fw 1.0, so s = 300 ÷ 1000 and the page's whole width shows.
        {{0.05, 0.45, 0.95, 0.5}, {0, -14, 300, 226}},
    };
    for (const Case& c : cases) {
        // The expected numbers fit a margin of 0.08 on each side of the focus. In the second case
        // 0.04 × 0.1 grows to 0.2 × 0.26, so the scale is the smaller of 300 ÷ 200 and 200 ÷ 208,
        // about 0.9615. The page becomes 961.54 × 769.23, and its top is 100 − 0.45 × 769.23 =
        // −246.15.
        const MarkRect placed = focusedFigurePlacement(c.focus, {1000, 800}, {300, 200});
        EXPECT_NEAR(placed.left, c.expected.left, 0.01);
        EXPECT_NEAR(placed.top, c.expected.top, 0.01);
        EXPECT_NEAR(placed.right, c.expected.right, 0.01);
        EXPECT_NEAR(placed.bottom, c.expected.bottom, 0.01);
    }
    RemoteUiFigure& shown = figure({.ref = "page",
                                    .height = 200.0,
                                    .showOverlay = true,
                                    .annotationIds = std::make_shared<const AnnotationIdSet>(AnnotationIdSet{"a1"}),
                                    .focusAnnotations = true});
    ASSERT_TRUE(pumpUntil([&] { return shown.placement().has_value(); }));
    // With a1 named alone, the placement equals the first case above. If a2 counted too, the focus
    // would span 0.1 to 0.5 and the left edge would differ.
    EXPECT_NEAR(shown.placement()->left, -369.23, 0.01);
    EXPECT_NE(findByName(shown, "figure_focus_box"), nullptr);
}

TEST_F(RemoteUiFigureTest, UnusableMarkBoxesFallBackToTheFocusRectThenToTheWholePicture) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AnnotationOverlayData overlay;
    overlay.annotations = {box("bad", {nan, 0.1, 0.2, 0.2})};
    EXPECT_FALSE(focusedAnnotationBounds(overlay).has_value());
    // The unusable box is still in the overlay and must be skipped instead of spoiling the union.
    // The two index marks give the least left and top and the greatest right and bottom: 0.2, 0.5,
    // 0.6, 0.9.
    overlay.indexAnnotations = {box("i1", {0.5, 0.5, 0.6, 0.7}), box("i2", {0.2, 0.6, 0.3, 0.9})};
    const std::optional<MarkRect> bounds = focusedAnnotationBounds(overlay);
    ASSERT_TRUE(bounds.has_value());
    EXPECT_EQ(*bounds, (MarkRect{0.2, 0.5, 0.6, 0.9}));

    RemoteUiFigureMedia broken = resolver_.media["page"];
    // A new result object is needed here, since the copied media still point to the one that
    // "page" and "page-2" share.
    auto result = std::make_shared<ImageMeasurementResult>("r2");
    result->annotations = {box("bad", {nan, 0.1, 0.2, 0.2})};
    broken.results = {result};
    resolver_.media["broken"] = broken;
    RemoteUiFigure& withRect = figure({.ref = "broken",
                                       .height = 200.0,
                                       .showOverlay = true,
                                       .focusAnnotations = true,
                                       .focusRect = MarkRect{0.4, 0.4, 0.5, 0.45}});
    ASSERT_TRUE(pumpUntil([&] { return withRect.placement().has_value(); }));
    // The focus rect has the same numbers as mark a1, so the known left edge of −369.23 shows that
    // the rect was used once the marks gave no bounds.
    EXPECT_NEAR(withRect.placement()->left, -369.23, 0.01);
    RemoteUiFigure& whole =
        figure({.ref = "broken", .height = 200.0, .showOverlay = true, .focusAnnotations = true,
                .focusRect = MarkRect{0.4, 0.4, 0.4, 0.45}});  // zero area counts as none
    ASSERT_TRUE(pumpUntil([&] { return whole.imageSize().has_value(); }));
    // The size is known by now; the drain gives a placement the chance to turn up before its
    // absence is checked.
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(whole.placement().has_value());
}

TEST_F(RemoteUiFigureTest, AnnotatedFigurePageButtonsAndHeader) {
    std::vector<int> pages;
    auto* header = Gtk::manage(new Gtk::Label("Sheet A-101"));
    header->set_name("page_header");
    auto& paged = place(Gtk::manage(new RemoteUiAnnotatedFigure(
        scope_->ref(), {.ref = "page", .height = 200, .header = header, .pageIndex = 0, .pageCount = 3,
                        .onPageChanged = [&](int page) { pages.push_back(page); }})));
    ASSERT_NE(paged.previousButton(), nullptr);
    EXPECT_FALSE(paged.previousButton()->get_sensitive());
    EXPECT_TRUE(paged.nextButton()->get_sensitive());
    EXPECT_EQ(paged.previousButton()->get_tooltip_text(), "Previous page");
    testing_support::tap(*paged.nextButton());
    // Page numbers count from zero: next on page 0 of 3 reports 1. The first page has nothing
    // before it, so its previous button is there but insensitive.
    EXPECT_EQ(pages, std::vector<int>{1});
    const std::vector<Gtk::Widget*> children = paged.get_children();
    // The header is the first of two direct children, so the page buttons are not children of the
    // outer widget themselves.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children.front(), header);
    EXPECT_TRUE(paged.figure().inputs().focusAnnotations);
    EXPECT_FALSE(paged.figure().inputs().enlargeOnTap);

    auto& single = place(Gtk::manage(new RemoteUiAnnotatedFigure(
        scope_->ref(), {.ref = "page", .height = 200, .pageCount = 1, .onPageChanged = [](int) {}})));
    // With one page the buttons are not built at all, even though a page callback is given.
    EXPECT_EQ(single.previousButton(), nullptr);
    EXPECT_EQ(single.nextButton(), nullptr);
}

TEST_F(RemoteUiFigureTest, EnlargedViewSizeTitleAndOpenSource) {
    // The view keeps 48 pixels off each side length of the space, 1000 × 700 giving 952 × 652, and
    // stops at 1200 × 900 in a large window.
    EXPECT_EQ(enlargedImageSize({1000, 700}), (MarkSize{952, 652}));
    EXPECT_EQ(enlargedImageSize({2560, 1440}), (MarkSize{1200, 900}));
    int opened = 0;
    RemoteUiFigure& shown = figure({.ref = "photo", .caption = "  North wall  ", .onOpen = [&] { ++opened; },
                                    .enlargeOnTap = true});
    // Tapped once its shape is known, as a user sees it.
    ASSERT_TRUE(pumpUntil([&] { return shown.picture() && shown.picture()->pictureShown() && shown.imageSize(); }));
    testing_support::tap(*findByName(shown, "figure_tap"));
    Gtk::Widget* dialog = nullptr;
    // The enlarged view is looked up in the overlay layer, not in the figure, since that is where
    // it is shown.
    ASSERT_TRUE(pumpUntil([&] { return (dialog = findByName(layer_, "enlarged_image")) != nullptr; }));
    auto* title = dynamic_cast<DocText*>(findByName(*dialog, "enlarged_image_title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->visibleText(), "North wall");
    EXPECT_EQ(opened, 0);
    testing_support::tap(*findByName(*dialog, "enlarged_image_open"));
    // Opening the source also closes the view: by the time the callback has run, the dialog is no
    // longer in the layer.
    ASSERT_TRUE(pumpUntil([&] { return opened == 1; }));
    EXPECT_EQ(findByName(layer_, "enlarged_image"), nullptr);

    // Without a caption the title falls back to "Image", and without an open callback there is no
    // button for it.
    RemoteUiFigure& bare = figure({.ref = "photo", .enlargeOnTap = true});
    ASSERT_TRUE(pumpUntil([&] { return bare.picture() && bare.picture()->pictureShown(); }));
    bare.tap();
    ASSERT_TRUE(pumpUntil([&] { return (dialog = findByName(layer_, "enlarged_image")) != nullptr; }));
    EXPECT_EQ(dynamic_cast<DocText*>(findByName(*dialog, "enlarged_image_title"))->visibleText(), "Image");
    EXPECT_EQ(findByName(*dialog, "enlarged_image_open"), nullptr);

    // The viewer zooms on the wheel between half and six times its size.
    Gtk::Widget* viewer = findByName(*dialog, "enlarged_image_viewer");
    ASSERT_NE(viewer, nullptr);
    auto* image = testing_support::findByType<CachedS3Image>(*viewer);
    ASSERT_NE(image, nullptr);
    // The zoom factors are measured against the viewer's width, so the image must first have
    // settled at exactly that width.
    ASSERT_TRUE(pumpUntil([&] {
        return viewer->get_allocated_width() > 1 && image->get_allocated_width() == viewer->get_allocated_width();
    }));
    const int base = viewer->get_allocated_width();
    testing_support::InputDriver driver(*window_);
    // More notches than needed, so the width comes to rest at the limit of six. The way back down
    // covers a factor of twelve instead of six and gets 60. One pixel of slack covers rounding,
    // such as the integer halving of an odd width.
    for (int i = 0; i < 40; ++i) driver.scroll(driver.at(*viewer), 0, -1);
    ASSERT_TRUE(pumpUntil([&] { return std::abs(image->get_allocated_width() - base * 6) <= 1; }));
    for (int i = 0; i < 60; ++i) driver.scroll(driver.at(*viewer), 0, 1);
    ASSERT_TRUE(pumpUntil([&] { return std::abs(image->get_allocated_width() - base / 2) <= 1; }));
    testing_support::tap(*findByName(*dialog, "enlarged_image_close"));
    EXPECT_TRUE(pumpUntil([&] { return findByName(layer_, "enlarged_image") == nullptr; }));

    // The view goes with the figure that opened it.
    bare.tap();
    ASSERT_TRUE(pumpUntil([&] { return findByName(layer_, "enlarged_image") != nullptr; }));
    // The figure is deleted while its view is open; the view must not stay behind with nothing to
    // belong to.
    root_.remove(bare);
    delete &bare;
    EXPECT_TRUE(pumpUntil([&] { return findByName(layer_, "enlarged_image") == nullptr; }));
}

TEST(RemoteUiOverlayVisibilityTest, EqualityIgnoresOrderAndRepaintFollowsTheInputs) {
    const RemoteUiOverlayVisibility a{{"walls", "roof"}, {"m1", "m2"}, {"s1"}, {"f1", "f2"}};
    const RemoteUiOverlayVisibility b{{"roof", "walls"}, {"m2", "m1"}, {"s1"}, {"f2", "f1"}};
    EXPECT_EQ(a, b);
    // Equal values need equal hashes, so the hash must not depend on the order of the ids either.
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_NE(a, RemoteUiOverlayVisibility{});

    RemoteUiFigureOverlayPainter base;
    base.overlay = std::make_shared<const AnnotationOverlayData>();
    base.highlightedIds = std::make_shared<const AnnotationIdSet>();
    base.imageSize = {1000, 800};
    base.visibility = a;
    RemoteUiFigureOverlayPainter same = base;
    // Visibility is compared by value, so the same ids in another order need no repaint. Overlay
    // and highlighted ids are compared by pointer instead, so a new object asks for one even if
    // its content is equal. Whoever changes such data has to supply a new object.
    same.visibility = b;
    EXPECT_FALSE(same.shouldRepaint(base));
    RemoteUiFigureOverlayPainter other = base;
    other.overlay = std::make_shared<const AnnotationOverlayData>();  // equal content, another object
    EXPECT_TRUE(other.shouldRepaint(base));
    other = base;
    other.highlightedIds = std::make_shared<const AnnotationIdSet>();
    EXPECT_TRUE(other.shouldRepaint(base));
    other = base;
    other.imageSize.height = 801;
    EXPECT_TRUE(other.shouldRepaint(base));
    other = base;
    other.labelDetail = MeasurementLabelDetail::none;
    EXPECT_TRUE(other.shouldRepaint(base));
}

TEST_F(RemoteUiFigureTest, MediaFollowTheResolverAndAreReleasedWithTheirLastFigure) {
    CountingResolver second;
    second.media["photo"] = resolver_.media["photo"];
    bool useSecond = false;
    // This test swaps the container by hand, scope first, because its resolver override must be a
    // function that can run again and not a fixed value.
    scope_.reset();
    container_ = std::make_shared<engine::ProviderContainer>(engine::ProviderContainerOptions{
        .overrides = {remoteUiFigureMediaResolverProvider.overrideWith([&](engine::Ref&) {
                          // The flag is read each time the provider is built, so flipping it
                          // changes nothing until the provider is invalidated.
                          return useSecond ? second.resolver() : resolver_.resolver();
                      }),
                      authControllerProvider.overrideWith([] { return std::make_shared<SignedOut>(); })}});
    scope_ = std::make_unique<engine::ListenerScope>(*container_);
    RemoteUiFigure& shown = figure({.ref = "photo"});
    ASSERT_TRUE(pumpUntil([&] { return !shown.placeholderText(); }));
    EXPECT_EQ(resolver_.calls["photo"], 1);
    useSecond = true;
    // The media provider depends on the resolver provider, so invalidating the latter makes the
    // shown figure look its picture up again. The new resolver gets one call and the old one stays
    // at one.
    container_->invalidate(remoteUiFigureMediaResolverProvider);
    ASSERT_TRUE(pumpUntil([&] { return second.calls["photo"] == 1; }));
    EXPECT_EQ(resolver_.calls["photo"], 1);
    EXPECT_TRUE(container_->exists(remoteUiFigureMediaProvider("photo")));
    root_.remove(shown);
    delete &shown;
    // The figure was the last listener of this media entry. Its release may take a few turns of
    // the loop, hence the wait.
    EXPECT_TRUE(pumpUntil([&] { return !container_->exists(remoteUiFigureMediaProvider("photo")); }));
}

}  // namespace
