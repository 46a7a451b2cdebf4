// The taglines' sizes measured on the font worker, in its font map: taken by the page only when
// they are what the page's own measure gives, in the font map the page lays out with after the
// hand-over. Its own program: the worker starts once per process.
#include "vondi_common/widgets/auth/sign_in_fonts.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>
#include <gtest/gtest.h>

#include "testing/loop.h"

#include <functional>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kTexts = {
    "Estimate faster",
    "Every line item, cost and tender in one place, from the first take-off to the final account",
    "Projects delivered on time and on budget",
    "W",
};
constexpr int kMaxWidthChars = 28;

std::string labelAttributes(GtkWidget* label) {
    char* text = pango_attr_list_to_string(gtk_label_get_attributes(GTK_LABEL(label)));
    std::string out = text;
    g_free(text);
    return out;
}

// A layout with `own`'s settings in a context of `map` with `own`'s context's, `change` and
// `changeLayout` applied.
PangoLayout* likeIn(PangoLayout* own, PangoFontMap* map, const std::function<void(PangoContext*)>& change,
                    const std::function<void(PangoLayout*)>& changeLayout) {
    PangoContext* from = pango_layout_get_context(own);
    PangoContext* context = pango_font_map_create_context(map);
    pango_context_set_font_description(context, pango_context_get_font_description(from));
    pango_context_set_language(context, pango_context_get_language(from));
    pango_context_set_base_dir(context, pango_context_get_base_dir(from));
    pango_cairo_context_set_resolution(context, pango_cairo_context_get_resolution(from));
    pango_cairo_context_set_font_options(context, pango_cairo_context_get_font_options(from));
    if (change) change(context);
    PangoLayout* layout = pango_layout_new(context);
    g_object_unref(context);
    pango_layout_set_attributes(layout, pango_layout_get_attributes(own));
    pango_layout_set_wrap(layout, pango_layout_get_wrap(own));
    pango_layout_set_alignment(layout, pango_layout_get_alignment(own));
    if (changeLayout) changeLayout(layout);
    return layout;
}

// A wrapping label in the taglines' bold 24 px, owned by the caller.
GtkWidget* boldWrappedLabel() {
    GtkWidget* label = gtk_label_new("Estimate faster");
    g_object_ref_sink(label);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_size_new_absolute(24 * PANGO_SCALE));
    pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    gtk_label_set_attributes(GTK_LABEL(label), attrs);
    pango_attr_list_unref(attrs);
    return label;
}

int heightAt(PangoLayout* layout, int width) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    int height = 0;
    pango_layout_get_pixel_size(layout, nullptr, &height);
    pango_layout_set_width(layout, -1);
    return height;
}

}  // namespace

TEST(SignInTextMeasureTest, TheWorkersSizesAreThePagesOwnOrNotTakenAtAll) {
    // A tagline as the sign-in page makes it, on a window not yet drawn.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_CENTER);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kMaxWidthChars);
    PangoAttrList* attrs = pango_attr_list_new();
    pango_attr_list_insert(attrs, pango_attr_size_new_absolute(24 * PANGO_SCALE));
    pango_attr_list_insert(attrs, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    pango_attr_list_insert(attrs, pango_attr_line_height_new(1.4));
    gtk_label_set_attributes(GTK_LABEL(label), attrs);
    pango_attr_list_unref(attrs);
    gtk_label_set_markup(GTK_LABEL(label), "<span foreground=\"#FFFFFF\">Estimate faster</span>");
    gtk_container_add(GTK_CONTAINER(window), label);

    PangoFontMap* original = pango_cairo_font_map_get_default();
    // Started from another widget, as the program starts it from its view.
    vondi::startSignInFontWarmup(window);
    vondi::measureOnSignInFontWorker(label, kTexts, kMaxWidthChars);
    ASSERT_TRUE(testing_support::pumpUntil([] { return vondi::signInFontWorkerMeasured(); }));
    vondi::adoptSignInFonts();
    PangoFontMap* adopted = pango_cairo_font_map_get_default();
    ASSERT_NE(adopted, original);

    // The label's own layout, made after the hand-over, in the adopted font map.
    PangoLayout* own = gtk_label_get_layout(GTK_LABEL(label));
    ASSERT_EQ(pango_context_get_font_map(pango_layout_get_context(own)), adopted);
    const std::string attributes = labelAttributes(label);
    auto keyOf = [&](PangoLayout* layout) {
        return vondi::wrappedTextFontKey(pango_layout_get_context(layout), attributes);
    };

    // Another font, resolution, font map, style attribute or wrap than the worker's, other texts or
    // another width in characters: not taken, and the worker's sizes stay for the settings they were made with.
    struct Mismatch {
        const char* what;
        PangoFontMap* map;
        std::function<void(PangoContext*)> change;
        std::vector<std::string> texts;
        int maxWidthChars;
        std::function<void(PangoLayout*)> changeLayout = nullptr;
    };
    const std::vector<Mismatch> mismatches = {
        {"font", adopted,
         [](PangoContext* context) {
             PangoFontDescription* desc = pango_font_description_from_string("Monospace 10.5");
             pango_context_set_font_description(context, desc);
             pango_font_description_free(desc);
         },
         kTexts, kMaxWidthChars},
        {"resolution", adopted, [](PangoContext* context) { pango_cairo_context_set_resolution(context, 120); },
         kTexts, kMaxWidthChars},
        {"font map before the hand-over", original, nullptr, kTexts, kMaxWidthChars},
        {"texts", adopted, nullptr, {"Estimate faster"}, kMaxWidthChars},
        {"width in characters", adopted, nullptr, kTexts, 20},
        // What the label's style adds to its layout, such as a letter spacing, or another wrap.
        {"letter spacing", adopted, nullptr, kTexts, kMaxWidthChars,
         [](PangoLayout* layout) {
             PangoAttrList* attrs = pango_attr_list_copy(pango_layout_get_attributes(layout));
             pango_attr_list_insert(attrs, pango_attr_letter_spacing_new(2 * PANGO_SCALE));
             pango_layout_set_attributes(layout, attrs);
             pango_attr_list_unref(attrs);
         }},
        {"wrap", adopted, nullptr, kTexts, kMaxWidthChars,
         [](PangoLayout* layout) { pango_layout_set_wrap(layout, PANGO_WRAP_CHAR); }},
    };
    for (const Mismatch& mismatch : mismatches) {
        PangoLayout* layout = likeIn(own, mismatch.map, mismatch.change, mismatch.changeLayout);
        EXPECT_EQ(vondi::takeSignInFontWorkerSizes(layout, keyOf(layout), mismatch.texts, mismatch.maxWidthChars),
                  nullptr)
            << mismatch.what;
        g_object_unref(layout);
    }

    // The page's own settings: the worker's sizes, equal to the page's own measure.
    auto fromWorker = vondi::takeSignInFontWorkerSizes(own, keyOf(own), kTexts, kMaxWidthChars);
    ASSERT_NE(fromWorker, nullptr);
    EXPECT_EQ(vondi::takeSignInFontWorkerSizes(own, keyOf(own), kTexts, kMaxWidthChars), nullptr) << "taken once";
    auto here = vondi::measureWrappedTexts(own, kTexts, kMaxWidthChars);
    ASSERT_EQ(fromWorker->texts.size(), kTexts.size());
    EXPECT_EQ(fromWorker->minWidth, here->minWidth);
    EXPECT_EQ(fromWorker->naturalWidth, here->naturalWidth);
    EXPECT_EQ(fromWorker->minHeight, here->minHeight);
    EXPECT_EQ(fromWorker->naturalHeight, here->naturalHeight);
    for (size_t i = 0; i < kTexts.size(); ++i) {
        const auto& got = fromWorker->texts[i];
        const auto& want = here->texts[i];
        SCOPED_TRACE(kTexts[i]);
        EXPECT_EQ(got.minWidth, want.minWidth);
        EXPECT_EQ(got.naturalWidth, want.naturalWidth);
        EXPECT_EQ(got.height, want.height);
        EXPECT_EQ(got.laidOutWidth, want.laidOutWidth);
        EXPECT_EQ(got.widestThere, want.widestThere);
        EXPECT_EQ(got.heightThere, want.heightThere);
        EXPECT_EQ(got.laidOutNarrower, want.laidOutNarrower);
        EXPECT_EQ(got.widestNarrower, want.widestNarrower);
        EXPECT_EQ(got.heightNarrower, want.heightNarrower);
        // Kept for heights at other widths, in the font map the page uses now.
        EXPECT_EQ(pango_context_get_font_map(pango_layout_get_context(got.layout)), adopted);
        for (int width : {1, 40, 120, 200, 333, 480, 2000}) {
            EXPECT_EQ(heightAt(got.layout, width), heightAt(want.layout, width)) << "at " << width;
        }
    }
    EXPECT_GT(here->minHeight, 0);
    gtk_widget_destroy(window);
}

// The hand-over can stop the worker part-way: the page measures only the texts it had not reached,
// and the whole is what one measure gives.
TEST(SignInTextMeasureTest, AMeasureStoppedPartWayAndFinishedLaterIsOneWholeMeasure) {
    GtkWidget* label = boldWrappedLabel();
    PangoLayout* own = gtk_label_get_layout(GTK_LABEL(label));
    auto whole = vondi::measureWrappedTexts(own, kTexts, kMaxWidthChars);
    for (std::size_t stopAfter : {std::size_t{0}, std::size_t{1}, kTexts.size() - 1, kTexts.size()}) {
        SCOPED_TRACE(stopAfter);
        std::size_t asked = 0;
        auto begun = vondi::measureWrappedTexts(own, kTexts, kMaxWidthChars, [&] { return asked++ >= stopAfter; });
        ASSERT_EQ(begun->texts.size(), stopAfter);
        auto finished = vondi::measureWrappedTexts(own, kTexts, kMaxWidthChars, nullptr, std::move(begun));
        ASSERT_EQ(finished->texts.size(), kTexts.size());
        EXPECT_EQ(finished->minWidth, whole->minWidth);
        EXPECT_EQ(finished->naturalWidth, whole->naturalWidth);
        EXPECT_EQ(finished->minHeight, whole->minHeight);
        EXPECT_EQ(finished->naturalHeight, whole->naturalHeight);
        for (std::size_t i = 0; i < kTexts.size(); ++i) {
            EXPECT_EQ(finished->texts[i].minWidth, whole->texts[i].minWidth) << i;
            EXPECT_EQ(finished->texts[i].naturalWidth, whole->texts[i].naturalWidth) << i;
            EXPECT_EQ(finished->texts[i].height, whole->texts[i].height) << i;
            EXPECT_EQ(finished->texts[i].laidOutWidth, whole->texts[i].laidOutWidth) << i;
            EXPECT_EQ(finished->texts[i].laidOutNarrower, whole->texts[i].laidOutNarrower) << i;
            EXPECT_EQ(finished->texts[i].heightNarrower, whole->texts[i].heightNarrower) << i;
        }
    }
    g_object_unref(label);
}

// A height from the widths a text was laid out at is the height a layout at that width has, at
// every width from the narrowest the text can be to wider than it is.
TEST(SignInTextMeasureTest, HeightsFromTheMeasuredWidthsAreTheLayoutsOwn) {
    GtkWidget* label = boldWrappedLabel();
    auto sizes = vondi::measureWrappedTexts(gtk_label_get_layout(GTK_LABEL(label)), kTexts, kMaxWidthChars);
    ASSERT_EQ(sizes->texts.size(), kTexts.size());
    int fromNarrower = 0;
    for (std::size_t i = 0; i < kTexts.size(); ++i) {
        const auto& text = sizes->texts[i];
        SCOPED_TRACE(kTexts[i]);
        PangoLayout* fresh = pango_layout_copy(text.layout);
        for (int width = std::max(1, text.minWidth); width <= text.naturalWidth + 8; ++width) {
            const int wrap = width * PANGO_SCALE;
            if (wrap >= text.widestNarrower && wrap <= text.laidOutNarrower) ++fromNarrower;
            EXPECT_EQ(vondi::wrappedTextHeight(text, wrap), heightAt(fresh, width)) << "at " << width;
        }
        g_object_unref(fresh);
    }
    // The narrower lines answered some of those widths without a layout.
    EXPECT_GT(fromNarrower, 0);
    g_object_unref(label);
}
