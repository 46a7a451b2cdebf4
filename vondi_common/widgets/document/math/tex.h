#pragma once

// A TeX typesetter for the fixed subset the agent writes in prose and
// formulas: parsed into boxes, laid out with Pango metrics of the STIX
// fonts, drawn with cairo. Needs no display. Anything outside the subset is
// refused with TexError, so nothing is ever drawn wrongly.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace vondi::math {

struct TexError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kTexMaxSource = 10000;
inline constexpr int kTexMaxNesting = 64;
inline constexpr const char* kTexFontFamily = "STIXGeneral";

struct TexNode;

// The parsed source; throws TexError outside the subset, past 64 levels of
// nesting or 10,000 characters.
std::shared_ptr<const TexNode> parseTex(std::string_view source);

enum class TexItemKind { glyph, rule, radical };

// One drawn piece, in formula coordinates: x from the left edge, y down from
// the baseline (a glyph's y is its own baseline).
struct TexItem {
    TexItemKind kind = TexItemKind::glyph;
    std::string text;
    bool italic = false;
    bool bold = false;
    double size = 0;
    double x = 0, y = 0;
    // Rules and radicals: their box, y its top.
    double width = 0, height = 0;
    // A stretched delimiter: the vertical scale about its centre at y - centre.
    double scaleY = 1;
    double centre = 0;
};

// Where a structural part landed (for geometry checks): top-left and size.
struct TexPart {
    std::string role;
    double x = 0, top = 0, width = 0, height = 0;
};

class TexFormula {
public:
    // fontSize in pixels; display for display style, else text style.
    static std::shared_ptr<const TexFormula> typeset(std::string_view source, double fontSize, bool display);

    double width() const { return width_; }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }
    const std::vector<TexItem>& items() const { return items_; }
    const std::vector<TexPart>& parts() const { return parts_; }
    // The parts with a role, in layout order.
    std::vector<TexPart> partsOf(std::string_view role) const;

    // Draws with the baseline's left end at (x, baseline) in the given colour.
    void draw(cairo_t* cr, double x, double baseline, double red, double green, double blue, double alpha) const;

    // Internal: filled by the layout.
    double width_ = 0, ascent_ = 0, descent_ = 0;
    std::vector<TexItem> items_;
    std::vector<TexPart> parts_;
};

}  // namespace vondi::math
