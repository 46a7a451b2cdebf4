#include "vondi_common/widgets/document/math/tex_tree.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>

namespace vondi::math {
namespace {

enum class Style { display, text, script, scriptScript };

double scaleOf(Style style) {
    switch (style) {
        case Style::display:
        case Style::text: return 1.0;
        case Style::script: return 0.7;
        case Style::scriptScript: return 0.5;
    }
    return 1.0;
}

Style scriptStyle(Style style) { return style == Style::display || style == Style::text ? Style::script : Style::scriptScript; }

Style fractionStyle(Style style) {
    switch (style) {
        case Style::display: return Style::text;
        case Style::text: return Style::script;
        default: return Style::scriptScript;
    }
}

struct Metrics {
    double width = 0, ascent = 0, descent = 0;
};

// Glyph run metrics from Pango, cached: formulas repeat the same few glyphs.
class MetricsCache {
public:
    Metrics measure(const std::string& text, bool italic, bool bold, double size) {
        std::string key = text;
        key += italic ? "\1i" : "\1r";
        key += bold ? 'b' : 'n';
        key += std::to_string(static_cast<int>(size * 64));
        if (const auto it = cache_.find(key); it != cache_.end()) return it->second;
        if (!context_) context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
        PangoLayout* layout = pango_layout_new(context_);
        PangoFontDescription* font = fontFor(italic, bold, size);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        PangoRectangle ink, logical;
        pango_layout_get_extents(layout, &ink, &logical);
        const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
        Metrics m;
        m.width = static_cast<double>(logical.width) / PANGO_SCALE;
        if (ink.height > 0) {
            m.ascent = std::max(0.0, baseline - static_cast<double>(ink.y) / PANGO_SCALE);
            m.descent = std::max(0.0, static_cast<double>(ink.y + ink.height) / PANGO_SCALE - baseline);
        }
        g_object_unref(layout);
        if (cache_.size() > 4096) cache_.clear();
        cache_.emplace(std::move(key), m);
        return m;
    }

    static PangoFontDescription* fontFor(bool italic, bool bold, double size) {
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, kTexFontFamily);
        pango_font_description_set_style(font, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(font, std::max(1.0, size) * PANGO_SCALE);
        return font;
    }

private:
    PangoContext* context_ = nullptr;
    std::unordered_map<std::string, Metrics> cache_;
};

MetricsCache& metrics() {
    static MetricsCache cache;
    return cache;
}

// A laid-out box: its extent and what it draws, relative to its own origin.
struct Box {
    double width = 0, ascent = 0, descent = 0;
    std::vector<TexItem> items;
    std::vector<TexPart> parts;

    void place(const Box& child, double dx, double dy) {
        for (TexItem item : child.items) {
            item.x += dx;
            item.y += dy;
            items.push_back(std::move(item));
        }
        for (TexPart part : child.parts) {
            part.x += dx;
            part.top += dy;
            parts.push_back(std::move(part));
        }
    }
    void mark(std::string role, double x, double top, double w, double h) { parts.push_back({std::move(role), x, top, w, h}); }
    void markSelf(std::string role) { mark(std::move(role), 0, -ascent, width, ascent + descent); }
};

struct Context {
    Style style;
    double base;
    TexFont font = TexFont::normal;
    double size() const { return base * scaleOf(style); }
    double em() const { return size(); }
    double axis() const { return 0.25 * em(); }
    double rule() const { return std::max(1.0, 0.06 * em()); }
    Context with(Style s) const { return {s, base, font}; }
};

Box glyph(const std::string& text, bool italic, bool bold, double size) {
    const Metrics m = metrics().measure(text, italic, bold, size);
    Box box;
    box.width = m.width;
    box.ascent = m.ascent;
    box.descent = m.descent;
    TexItem item;
    item.text = text;
    item.italic = italic;
    item.bold = bold;
    item.size = size;
    box.items.push_back(std::move(item));
    return box;
}

Box rule(double width, double thickness, double top) {
    Box box;
    box.width = width;
    TexItem item;
    item.kind = TexItemKind::rule;
    item.y = top;
    item.width = width;
    item.height = thickness;
    box.items.push_back(item);
    box.ascent = std::max(0.0, -top);
    box.descent = std::max(0.0, top + thickness);
    return box;
}

// A delimiter covering at least `height` centred on the axis.
Box delimiterBox(const std::string& text, double height, const Context& ctx) {
    if (text.empty()) {
        Box empty;
        empty.width = 0.12 * ctx.em();
        return empty;
    }
    const std::string drawn = text == "|" ? "\u2223" : text;
    Box box = glyph(drawn, false, false, ctx.size());
    const double natural = box.ascent + box.descent;
    if (natural <= 0) return box;
    const double wanted = std::max(height, natural);
    if (wanted > natural * 1.05) {
        const double scale = wanted / natural;
        TexItem& item = box.items.front();
        // Centre of the ink, about which the glyph is stretched.
        item.centre = (box.ascent - box.descent) / 2;
        item.scaleY = scale;
        const double centreY = -ctx.axis();
        // Move the glyph so its ink centre sits on the axis.
        item.y = centreY + item.centre;
        box.ascent = wanted / 2 + ctx.axis();
        box.descent = wanted / 2 - ctx.axis();
        box.width *= std::min(1.6, 1 + (scale - 1) * 0.12);
    }
    return box;
}

double spacingMu(TexAtom left, TexAtom right, Style style) {
    // TeX's table: 1 thin, 2 medium, 3 thick; thin entries only between op and others in scripts.
    using A = TexAtom;
    const bool script = style == Style::script || style == Style::scriptScript;
    auto idx = [](A a) { return static_cast<int>(a); };
    //                 ord op bin rel open close punct inner
    static const int table[8][8] = {
        /* ord   */ {0, 1, 2, 3, 0, 0, 0, 1},
        /* op    */ {1, 1, 0, 3, 0, 0, 0, 1},
        /* bin   */ {2, 2, 0, 0, 2, 0, 0, 2},
        /* rel   */ {3, 3, 0, 0, 3, 0, 0, 3},
        /* open  */ {0, 0, 0, 0, 0, 0, 0, 0},
        /* close */ {0, 1, 2, 3, 0, 0, 0, 1},
        /* punct */ {1, 1, 0, 1, 1, 1, 1, 1},
        /* inner */ {1, 1, 2, 3, 1, 0, 1, 1},
    };
    if (left == A::none || right == A::none) return 0;
    const int kind = table[idx(left)][idx(right)];
    if (kind == 0) return 0;
    if (script) {
        // Only op-related thin spaces survive in scripts.
        return (kind == 1 && (left == A::op || right == A::op)) ? 3 : 0;
    }
    return kind == 1 ? 3 : kind == 2 ? 4 : 5;
}

Box layoutList(const TexList& list, const Context& ctx, bool leadingOrd = false);
Box layoutNode(const TexNode& node, const Context& ctx);

TexAtom atomOf(const TexNode& node) {
    if (node.kind == TexNode::Kind::scripts) return node.a ? atomOf(*node.a) : TexAtom::ord;
    if (node.kind == TexNode::Kind::group) return TexAtom::ord;
    return node.atom;
}

Box layoutScripts(const TexNode& node, const Context& ctx) {
    const Box base = node.a ? layoutNode(*node.a, ctx) : Box{};
    const Context sub = ctx.with(scriptStyle(ctx.style));
    const bool limits = node.a && (node.a->kind == TexNode::Kind::bigOp || node.a->kind == TexNode::Kind::opName) &&
                        node.a->limits && ctx.style == Style::display;
    Box out;
    std::optional<Box> up, down;
    if (node.b) up = layoutNode(*node.b, sub);
    if (node.c) down = layoutNode(*node.c, sub);
    if (limits) {
        const double width = std::max({base.width, up ? up->width : 0.0, down ? down->width : 0.0});
        const double gap = 0.15 * ctx.em();
        out.width = width;
        out.place(base, (width - base.width) / 2, 0);
        out.mark("base", (width - base.width) / 2, -base.ascent, base.width, base.ascent + base.descent);
        out.ascent = base.ascent;
        out.descent = base.descent;
        if (up) {
            const double shift = base.ascent + gap + up->descent;
            out.place(*up, (width - up->width) / 2, -shift);
            out.mark("sup", (width - up->width) / 2, -shift - up->ascent, up->width, up->ascent + up->descent);
            out.ascent = shift + up->ascent;
        }
        if (down) {
            const double shift = base.descent + gap + down->ascent;
            out.place(*down, (width - down->width) / 2, shift);
            out.mark("sub", (width - down->width) / 2, shift - down->ascent, down->width, down->ascent + down->descent);
            out.descent = shift + down->descent;
        }
        return out;
    }
    out.place(base, 0, 0);
    out.mark("base", 0, -base.ascent, base.width, base.ascent + base.descent);
    out.width = base.width;
    out.ascent = base.ascent;
    out.descent = base.descent;
    const double em = ctx.em();
    double u = 0, v = 0;
    if (up) u = std::max({0.42 * em, base.ascent - 0.3 * em, up->descent + 0.25 * em});
    if (down) v = std::max({0.18 * em, base.descent + 0.1 * em, down->ascent - 0.35 * em});
    if (up && down) {
        const double gap = (u - up->descent) - (down->ascent - v);
        if (gap < 0.2 * em) v += 0.2 * em - gap;
    }
    const bool italicBase = node.a && node.a->kind == TexNode::Kind::symbol && node.a->italic;
    const double x = base.width;
    double width = base.width;
    if (up) {
        const double ux = x + (italicBase ? 0.05 * em : 0);
        out.place(*up, ux, -u);
        out.mark("sup", ux, -u - up->ascent, up->width, up->ascent + up->descent);
        out.ascent = std::max(out.ascent, u + up->ascent);
        width = std::max(width, ux + up->width);
    }
    if (down) {
        out.place(*down, x, v);
        out.mark("sub", x, v - down->ascent, down->width, down->ascent + down->descent);
        out.descent = std::max(out.descent, v + down->descent);
        width = std::max(width, x + down->width);
    }
    out.width = width + 0.05 * em;
    return out;
}

Box layoutFrac(const TexNode& node, const Context& ctx) {
    const Context outer = node.fracStyle == 0 ? ctx.with(Style::display) : node.fracStyle == 1 ? ctx.with(Style::text) : ctx;
    const Context inner = outer.with(fractionStyle(outer.style));
    const Box num = node.a ? layoutNode(*node.a, inner) : Box{};
    const Box den = node.b ? layoutNode(*node.b, inner) : Box{};
    const double t = outer.rule();
    const double gap = outer.style == Style::display ? 3 * t : t;
    const double pad = 0.1 * outer.em();
    const double width = std::max(num.width, den.width) + 2 * pad;
    const double axis = outer.axis();
    const double up = std::max(axis + t / 2 + gap + num.descent, outer.style == Style::display ? 0.68 * outer.em() : 0.4 * outer.em());
    const double down = std::max(-axis + t / 2 + gap + den.ascent, outer.style == Style::display ? 0.69 * outer.em() : 0.35 * outer.em());
    Box out;
    out.width = width;
    out.place(num, (width - num.width) / 2, -up);
    out.mark("frac.num", (width - num.width) / 2, -up - num.ascent, num.width, num.ascent + num.descent);
    out.place(rule(width, t, -axis - t / 2), 0, 0);
    out.mark("frac.bar", 0, -axis - t / 2, width, t);
    out.place(den, (width - den.width) / 2, down);
    out.mark("frac.den", (width - den.width) / 2, down - den.ascent, den.width, den.ascent + den.descent);
    out.ascent = up + num.ascent;
    out.descent = down + den.descent;
    return out;
}

Box layoutSqrt(const TexNode& node, const Context& ctx) {
    const Box body = node.a ? layoutNode(*node.a, ctx) : Box{};
    const double em = ctx.em();
    const double t = ctx.rule();
    const double gap = ctx.style == Style::display ? t + 0.2 * em : t + 0.1 * em;
    const double inside = std::max(body.ascent, 0.7 * em) + std::max(body.descent, 0.0);
    const double height = inside + gap + t;
    const double sign = std::min(0.55 * em + 0.08 * height, 1.1 * em);
    const double top = -(std::max(body.ascent, 0.7 * em) + gap + t);
    Box out;
    double shift = 0;
    if (!node.children.empty()) {
        const Box index = layoutList(node.children, ctx.with(Style::scriptScript));
        shift = std::max(0.0, index.width - 0.5 * sign);
        const double raise = top + 0.6 * height;
        out.place(index, std::max(0.0, 0.5 * sign - index.width) + 0, raise - index.descent);
        out.mark("sqrt.index", std::max(0.0, 0.5 * sign - index.width), raise - index.descent - index.ascent, index.width,
                 index.ascent + index.descent);
        out.ascent = std::max(out.ascent, -(raise - index.descent - index.ascent));
    }
    TexItem radical;
    radical.kind = TexItemKind::radical;
    radical.x = shift;
    radical.y = top;
    radical.width = sign;
    radical.height = height;
    radical.size = t;
    out.items.push_back(radical);
    const double barWidth = body.width + 0.1 * em;
    out.place(rule(barWidth, t, top), shift + sign, 0);
    out.place(body, shift + sign + 0.05 * em, 0);
    out.mark("sqrt.body", shift + sign + 0.05 * em, -body.ascent, body.width, body.ascent + body.descent);
    out.width = shift + sign + barWidth + 0.05 * em;
    out.ascent = std::max(out.ascent, -top + t);
    out.descent = std::max(body.descent, 0.0);
    out.markSelf("sqrt");
    return out;
}

Box layoutLeftRight(const TexNode& node, const Context& ctx) {
    const Box body = node.a ? layoutNode(*node.a, ctx) : Box{};
    const double axis = ctx.axis();
    const double half = std::max(body.ascent - axis, body.descent + axis);
    const double height = 2 * half + 0.1 * ctx.em();
    const Box left = delimiterBox(node.text, height, ctx);
    const Box right = delimiterBox(node.right, height, ctx);
    Box out;
    out.place(left, 0, 0);
    out.mark("left", 0, -left.ascent, left.width, left.ascent + left.descent);
    out.place(body, left.width, 0);
    out.place(right, left.width + body.width, 0);
    out.mark("right", left.width + body.width, -right.ascent, right.width, right.ascent + right.descent);
    out.width = left.width + body.width + right.width;
    out.ascent = std::max({left.ascent, body.ascent, right.ascent});
    out.descent = std::max({left.descent, body.descent, right.descent});
    return out;
}

Box layoutArray(const TexNode& node, const Context& ctx) {
    const Context cell = node.cases ? ctx.with(ctx.style == Style::display ? Style::text : ctx.style)
                                    : ctx.with(ctx.style == Style::text ? Style::display : ctx.style);
    std::vector<std::vector<Box>> boxes;
    std::size_t columns = 0;
    for (const auto& row : node.rows) {
        std::vector<Box> line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // An aligned right half starts after the relation's left neighbour.
            line.push_back(layoutList(row[c], cell, !node.cases && c % 2 == 1));
        }
        columns = std::max(columns, line.size());
        boxes.push_back(std::move(line));
    }
    std::vector<double> widths(columns, 0);
    for (const auto& line : boxes) {
        for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], line[c].width);
    }
    const double em = ctx.em();
    std::vector<double> xs(columns, 0);
    double x = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        xs[c] = x;
        x += widths[c];
        if (c + 1 < columns) x += node.cases ? em : (c % 2 == 0 ? 0 : 2 * em);
    }
    Box grid;
    grid.width = x;
    double y = 0;
    double firstAscent = 0;
    for (std::size_t r = 0; r < boxes.size(); ++r) {
        double ascent = 0.7 * em, descent = 0.3 * em;
        for (const Box& b : boxes[r]) {
            ascent = std::max(ascent, b.ascent);
            descent = std::max(descent, b.descent);
        }
        if (r == 0) firstAscent = ascent;
        else y += ascent;
        for (std::size_t c = 0; c < boxes[r].size(); ++c) {
            const Box& b = boxes[r][c];
            const bool right = !node.cases && c % 2 == 0;
            grid.place(b, xs[c] + (right ? widths[c] - b.width : 0), y);
        }
        grid.descent = y + descent;
        y += descent + 0.25 * em;
    }
    grid.ascent = firstAscent;
    // Centred on the axis.
    const double total = grid.ascent + grid.descent;
    const double shift = -ctx.axis() - (grid.descent - grid.ascent) / 2;
    Box out;
    out.place(grid, 0, shift);
    out.width = grid.width;
    out.ascent = total / 2 + ctx.axis();
    out.descent = total / 2 - ctx.axis();
    if (!node.cases) return out;
    const Box brace = delimiterBox("{", total + 0.1 * em, ctx);
    Box cases;
    cases.place(brace, 0, 0);
    cases.mark("left", 0, -brace.ascent, brace.width, brace.ascent + brace.descent);
    cases.place(out, brace.width + 0.15 * em, 0);
    cases.width = brace.width + 0.15 * em + out.width;
    cases.ascent = std::max(brace.ascent, out.ascent);
    cases.descent = std::max(brace.descent, out.descent);
    return cases;
}

Box layoutNode(const TexNode& node, const Context& ctx) {
    switch (node.kind) {
        case TexNode::Kind::symbol: {
            bool italic = node.italic;
            bool bold = false;
            if (ctx.font == TexFont::roman) italic = false;
            if (ctx.font == TexFont::bold) {
                italic = false;
                bold = true;
            }
            if (ctx.font == TexFont::italic) italic = true;
            return glyph(node.text, italic, bold, ctx.size());
        }
        case TexNode::Kind::group: {
            Context inner = ctx;
            if (node.font != TexFont::normal) inner.font = node.font;
            return layoutList(node.children, inner);
        }
        case TexNode::Kind::scripts: return layoutScripts(node, ctx);
        case TexNode::Kind::frac: return layoutFrac(node, ctx);
        case TexNode::Kind::sqrt: return layoutSqrt(node, ctx);
        case TexNode::Kind::leftRight: return layoutLeftRight(node, ctx);
        case TexNode::Kind::overline: {
            const Box body = node.a ? layoutNode(*node.a, ctx) : Box{};
            const double t = ctx.rule();
            const double top = -(body.ascent + 3 * t);
            Box out;
            out.place(body, 0, 0);
            out.place(rule(body.width, t, top), 0, 0);
            out.width = body.width;
            out.ascent = -top + t;
            out.descent = body.descent;
            return out;
        }
        case TexNode::Kind::bigOp: {
            const double size = ctx.size() * (ctx.style == Style::display ? (node.limits ? 1.45 : 1.7) : 1.1);
            Box op = glyph(node.text, false, false, size);
            // Centred on the axis.
            const double shift = (op.ascent - op.descent) / 2 - ctx.axis();
            Box out;
            out.place(op, 0, shift);
            out.width = op.width;
            out.ascent = op.ascent - shift;
            out.descent = op.descent + shift;
            return out;
        }
        case TexNode::Kind::opName: return glyph(node.text, false, false, ctx.size());
        case TexNode::Kind::text: return glyph(node.text, false, node.bold, ctx.size());
        case TexNode::Kind::space: {
            Box out;
            out.width = node.mu * ctx.em() / 18;
            return out;
        }
        case TexNode::Kind::array: return layoutArray(node, ctx);
    }
    return {};
}

Box layoutList(const TexList& list, const Context& ctx, bool leadingOrd) {
    // Atom kinds with binary operators demoted where they have no left or right operand.
    std::vector<TexAtom> atoms;
    atoms.reserve(list.size());
    for (const auto& node : list) atoms.push_back(atomOf(*node));
    TexAtom previous = leadingOrd ? TexAtom::ord : TexAtom::none;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (atoms[i] == TexAtom::none) continue;
        if (atoms[i] == TexAtom::bin &&
            (previous == TexAtom::none || previous == TexAtom::bin || previous == TexAtom::op || previous == TexAtom::rel ||
             previous == TexAtom::open || previous == TexAtom::punct)) {
            atoms[i] = TexAtom::ord;
        }
        if (atoms[i] == TexAtom::rel || atoms[i] == TexAtom::close || atoms[i] == TexAtom::punct) {
            if (previous == TexAtom::bin) {
                // The bin before has no right operand.
                for (std::size_t j = i; j-- > 0;) {
                    if (atoms[j] == TexAtom::none) continue;
                    atoms[j] = TexAtom::ord;
                    break;
                }
            }
        }
        previous = atoms[i];
    }
    for (std::size_t j = atoms.size(); j-- > 0;) {
        if (atoms[j] == TexAtom::none) continue;
        if (atoms[j] == TexAtom::bin) atoms[j] = TexAtom::ord;
        break;
    }
    Box out;
    double x = 0;
    previous = leadingOrd ? TexAtom::ord : TexAtom::none;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Box child = layoutNode(*list[i], ctx);
        if (atoms[i] != TexAtom::none) {
            x += spacingMu(previous, atoms[i], ctx.style) * ctx.em() / 18;
            previous = atoms[i];
        }
        out.place(child, x, 0);
        x += child.width;
        out.ascent = std::max(out.ascent, child.ascent);
        out.descent = std::max(out.descent, child.descent);
    }
    out.width = std::max(0.0, x);
    return out;
}

void drawGlyph(cairo_t* cr, const TexItem& item, double x, double baseline) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = MetricsCache::fontFor(item.italic, item.bold, item.size);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, item.text.c_str(), static_cast<int>(item.text.size()));
    const double layoutBaseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_save(cr);
    if (item.scaleY != 1) {
        // Stretched about the ink centre, which the layout put at item.y - centre.
        const double centreY = baseline + item.y - item.centre;
        cairo_translate(cr, 0, centreY);
        cairo_scale(cr, 1, item.scaleY);
        cairo_translate(cr, 0, -centreY);
    }
    cairo_move_to(cr, x + item.x, baseline + item.y - layoutBaseline);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

}  // namespace

std::shared_ptr<const TexFormula> TexFormula::typeset(std::string_view source, double fontSize, bool display) {
    const auto tree = parseTex(source);
    const Context ctx{display ? Style::display : Style::text, std::max(1.0, fontSize)};
    const Box box = layoutNode(*tree, ctx);
    auto formula = std::make_shared<TexFormula>();
    formula->width_ = box.width;
    formula->ascent_ = box.ascent;
    formula->descent_ = box.descent;
    formula->items_ = box.items;
    formula->parts_ = box.parts;
    return formula;
}

std::vector<TexPart> TexFormula::partsOf(std::string_view role) const {
    std::vector<TexPart> out;
    for (const TexPart& part : parts_) {
        if (part.role == role) out.push_back(part);
    }
    return out;
}

void TexFormula::draw(cairo_t* cr, double x, double baseline, double red, double green, double blue, double alpha) const {
    cairo_save(cr);
    cairo_set_source_rgba(cr, red, green, blue, alpha);
    for (const TexItem& item : items_) {
        switch (item.kind) {
            case TexItemKind::glyph: drawGlyph(cr, item, x, baseline); break;
            case TexItemKind::rule:
                cairo_rectangle(cr, x + item.x, baseline + item.y, item.width, item.height);
                cairo_fill(cr);
                break;
            case TexItemKind::radical: {
                // A small tick, the long down stroke, then up to the bar.
                const double left = x + item.x, top = baseline + item.y, w = item.width, h = item.height;
                cairo_set_line_width(cr, std::max(1.0, item.size));
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                cairo_move_to(cr, left, top + h * 0.62);
                cairo_line_to(cr, left + w * 0.25, top + h * 0.55);
                cairo_line_to(cr, left + w * 0.5, top + h);
                cairo_line_to(cr, left + w, top + item.size / 2);
                cairo_stroke(cr);
                break;
            }
        }
    }
    cairo_restore(cr);
}

}  // namespace vondi::math
