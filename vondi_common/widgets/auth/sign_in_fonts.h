#pragma once

// The sign-in page's fonts, made ready on a worker while the page is built.
//
// Pango's font maps are not thread-safe, so the worker fills a font map of its own
// (fontconfig's matches, the font files, glyph metrics and images for the page's
// fonts), and the main thread takes that map over as its default only once the
// worker has let go of it. Text laid out before the hand-over uses the map it had;
// both draw the same glyphs from the same fontconfig set-up.

typedef struct _GtkWidget GtkWidget;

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

}  // namespace vondi
