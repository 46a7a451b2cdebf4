#pragma once

// The one drawing of every line-item badge and chip: a rounded, tinted plate
// with an optional icon glyph, an optional small bar and runs of plain text
// that end in an ellipsis past a maximum width. Cairo and Pango only, so the
// cairo grid paints the same pills in its cells.

#include "vondi_common/theme/tokens/argb.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

namespace quillory {

struct PillRun {
    std::string text;  // plain text, never markup
    vondi::Argb color = 0xFF000000u;
    int weight = 400;
    std::optional<double> size;  // pixels; the pill's font size without one

    PillRun(std::string text, vondi::Argb color, int weight = 400, std::optional<double> size = std::nullopt)
        : text(std::move(text)), color(color), weight(weight), size(size) {}
};

struct PillSpec {
    std::optional<vondi::Argb> fill;
    std::optional<vondi::Argb> border;
    double borderWidth = 1;
    double radius = 6;
    // A name of the theme's icon lookup, drawn in iconColor.
    std::string icon;
    vondi::Argb iconColor = 0xFF000000u;
    double iconSize = 14;
    // A count on a small disc at the icon's top right.
    std::optional<std::string> iconBadge;
    vondi::Argb iconBadgeFill = 0xFF000000u, iconBadgeText = 0xFFFFFFFFu;
    // A bar after the icon: track and fill, the fill over fraction (0..1) of it.
    std::optional<double> barFraction;
    double barWidth = 48, barHeight = 4;
    vondi::Argb barTrack = 0, barFill = 0;
    std::vector<PillRun> runs;
    double fontSize = 12;
    std::string fontFamily;  // empty: the default sans family
    bool underline = false;
    double paddingX = 6, paddingY = 3, gap = 4;
    // 0: as wide as the content; otherwise the text ellipsizes to fit.
    double maxWidth = 0;
    // A square of this side with the icon alone, centred.
    std::optional<double> square;

    // The plain text of the runs, in order.
    std::string text() const;
};

// fill at fillOpacity and a border at borderOpacity, both of color.
PillSpec tintedPill(vondi::Argb color, double fillOpacity, std::optional<double> borderOpacity);

// A pill among others painted by one widget: its look, the key a test finds it
// by, its tooltip and what it is heard as (the tooltip, or else the text, without one).
struct LineItemPillEntry {
    PillSpec look;
    std::string key;
    std::string tooltip;
    std::string accessible;
};

struct PillSize {
    double width = 0;
    double height = 0;
};

PillSize measurePill(const PillSpec& pillSpec);

// The shaped texts of one pill kept between its paints: a widget painting the
// same pill again paints the same glyphs without shaping them again. Cleared
// when the pill's look changes; a new default font map starts afresh by itself.
struct PillTexts {
    PillTexts() = default;
    PillTexts(const PillTexts&) = delete;
    PillTexts& operator=(const PillTexts&) = delete;
    ~PillTexts() { clear(); }
    void clear();

    PangoLayout* text = nullptr;
    PangoLayout* glyph = nullptr;
    PangoLayout* badge = nullptr;
    const void* fontMap = nullptr;
};

// Paints at (x, y) and returns the size painted; kept, when given, holds the
// texts of earlier paints of this same pill.
PillSize paintPill(cairo_t* cr, const PillSpec& pillSpec, double x, double y, PillTexts* kept = nullptr);

}  // namespace quillory
