#pragma once

// The sign-in page's fonts, made ready on a worker while the page is built.
//
// Pango's font maps are not thread-safe, so the worker fills a font map of its own
// (fontconfig's matches, the font files, glyph metrics and images for the page's
// fonts), and the main thread takes that map over as its default only once the
// worker has let go of it. Text laid out before the hand-over uses the map it had;
// both draw the same glyphs from the same fontconfig set-up.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace vondi {

// Starts the worker with the font settings the widget's text is laid out with
// (after the application's own fonts are added). Once per process; no-op after.
void startSignInFontWarmup(GtkWidget* widget);

// Ends the worker's work where it is, waits for it and makes its font map the main
// thread's default. Called before the page's text is laid out; cheap and harmless
// when there is nothing to take over.
void adoptSignInFonts();

// The same, as the widget's next frame begins, before its layout; at once when the
// widget has no frame clock. The page is built meanwhile, beside the worker.
void adoptSignInFontsBeforeNextFrame(GtkWidget* widget);

// The sizes of wrapping texts, each laid out alone as a label's layout would lay it out.
struct WrappedTextSizes {
    struct Text {
        PangoLayout* layout = nullptr;
        int minWidth = 0;
        int naturalWidth = 0;
        int height = 0;
        // The layout width (Pango units) it was laid out at for its natural size, its widest line
        // and the height it had there. Lines break greedily, so at any width from that widest line
        // up to the width laid out at each line still fits and the next word still does not: the
        // same lines, the same height, with no second layout.
        int laidOutWidth = -1;
        int widestThere = 0;
        int heightThere = 0;
        // The same one line break further: laid out just narrower than that widest line, up to
        // which width (Pango units) it holds, its widest line and its height there. The page asks
        // for a height a little narrower than the widest text before its first frame.
        int laidOutNarrower = -1;
        int widestNarrower = 0;
        int heightNarrower = 0;
    };
    std::vector<Text> texts;
    int minWidth = 0;
    int naturalWidth = 0;
    int minHeight = 0;
    int naturalHeight = 0;
    std::map<int, int> heightForWidth;

    WrappedTextSizes() = default;
    WrappedTextSizes(const WrappedTextSizes&) = delete;
    WrappedTextSizes& operator=(const WrappedTextSizes&) = delete;
    ~WrappedTextSizes();
};

// Lays the texts out with `like`'s settings, wrapping at most `maxWidthChars` wide, on the
// calling thread, after those `begun` holds (the first texts, measured with the same settings).
// Once `stopped` says so, the texts measured so far.
std::unique_ptr<WrappedTextSizes> measureWrappedTexts(PangoLayout* like, const std::vector<std::string>& texts,
                                                      int maxWidthChars,
                                                      const std::function<bool()>& stopped = nullptr,
                                                      std::unique_ptr<WrappedTextSizes> begun = nullptr);

// The text's height (pixels) wrapped at wrapWidth (Pango units): from the widths it was laid out
// at when they give the same lines, else laid out at that width.
int wrappedTextHeight(const WrappedTextSizes::Text& text, int wrapWidth);

// What tells one font from another for a label's layouts: the context and the label's own
// attributes (as pango_attr_list_to_string gives them).
std::string wrappedTextFontKey(PangoContext* context, const std::string& labelAttributes);

// Asks the font worker to measure the texts as `label` would lay them out now (its font,
// resolution, font options, attributes and wrap), in the worker's font map, beside the page's
// build. No-op without a worker still warming.
void measureOnSignInFontWorker(GtkWidget* label, std::vector<std::string> texts, int maxWidthChars);

// The worker has finished the measure asked for (it is not handed over yet).
bool signInFontWorkerMeasured();

// After the hand-over, once: the worker's sizes when it measured them with exactly the settings
// of `layout` (the label's own) and `key`, in the font map `layout` uses; else null. They may
// hold only the first texts, when the hand-over stopped the worker.
std::unique_ptr<WrappedTextSizes> takeSignInFontWorkerSizes(PangoLayout* layout, const std::string& key,
                                                           const std::vector<std::string>& texts, int maxWidthChars);

}  // namespace vondi
