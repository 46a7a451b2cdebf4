#include "engine/ui/data_grid/data_grid_cells.h"

#include <fmt/format.h>
#include <pango/pangocairo.h>

#include <cairo.h>
#include <cmath>
#include <cstdlib>

namespace engine::ui {

namespace {

const DataGridValue& nothing() {
    static const DataGridValue empty;
    return empty;
}

const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

// Longer texts are cut before layout, so a huge cell cannot stall a frame.
constexpr std::size_t kMaxLaidOutBytes = 400;

std::string_view boundedPrefix(std::string_view text) {
    if (text.size() <= kMaxLaidOutBytes) return text;
    std::size_t end = kMaxLaidOutBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

PangoLayout* layoutFor(cairo_t* cr, std::string_view text, int weight, double size) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, "Sans");
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_font_description_set_weight(font, static_cast<PangoWeight>(weight));
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    const std::string_view shown = boundedPrefix(text);
    // Plain text only: set_text never reads markup.
    pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));
    return layout;
}

cairo_t* scratchContext() {
    static cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    static cairo_t* cr = cairo_create(surface);
    return cr;
}

std::string groupThousands(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

}  // namespace

void setDataGridSource(cairo_t* cr, std::uint32_t argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

std::string trimDataGridText(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string_view::npos) return "";
    return std::string(text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1));
}

std::string dataGridValueText(const DataGridValue& value) {
    if (const double* number = std::get_if<double>(&value)) {
        if (std::isnan(*number)) return "NaN";
        if (std::isinf(*number)) return *number > 0 ? "Infinity" : "-Infinity";
        if (*number == std::floor(*number) && std::fabs(*number) < 1e15) return fmt::format("{:.0f}", *number);
        return fmt::format("{}", *number);
    }
    if (const std::string* text = std::get_if<std::string>(&value)) return *text;
    return "";
}

int dataGridPatternDecimals(std::string_view pattern) {
    const std::size_t dot = pattern.find('.');
    if (dot == std::string_view::npos) return 0;
    int decimals = 0;
    for (std::size_t i = dot + 1; i < pattern.size() && (pattern[i] == '0' || pattern[i] == '#'); ++i) ++decimals;
    return decimals;
}

double roundDataGridNumber(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    if (value == std::trunc(value)) return value == 0 ? 0.0 : value;
    const double scale = std::pow(10.0, decimals);
    const double scaled = value * scale;
    // Far from a tie the product rounds as the decimal text does, and k ÷ 10^d
    // is the nearest double to that text; near a tie the text decides.
    if (std::fabs(scaled) < 1e15 && std::fabs(std::fabs(scaled - std::trunc(scaled)) - 0.5) > 1e-6) {
        const double rounded = std::round(scaled) / scale;
        return rounded == 0 ? 0.0 : rounded;
    }
    // printf rounds an exact tie to even; a tie goes away from zero here.
    const std::string exact = fmt::format("{:.{}f}", std::fabs(value), decimals + 30);
    const std::string tail = exact.substr(exact.size() - 30);
    double rounded;
    if (tail.front() == '5' && tail.find_first_not_of('0', 1) == std::string::npos) {
        rounded = std::copysign((std::trunc(std::fabs(value) * scale) + 1) / scale, value);
        rounded = std::strtod(fmt::format("{:.{}f}", rounded, decimals).c_str(), nullptr);
    } else {
        rounded = std::strtod(fmt::format("{:.{}f}", value, decimals).c_str(), nullptr);
    }
    return rounded == 0 ? 0.0 : rounded;  // no "-0"
}

std::string formatDataGridNumber(std::string_view pattern, double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "∞" : "-∞";
    const int most = dataGridPatternDecimals(pattern);
    int least = 0;
    if (const std::size_t dot = pattern.find('.'); dot != std::string_view::npos) {
        for (std::size_t i = dot + 1; i < pattern.size() && pattern[i] == '0'; ++i) ++least;
    }
    const double rounded = roundDataGridNumber(value, most);
    std::string text = fmt::format("{:.{}f}", std::fabs(rounded), most);
    std::string whole = text, fraction;
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
        whole = text.substr(0, dot);
        fraction = text.substr(dot + 1);
    }
    while (static_cast<int>(fraction.size()) > least && !fraction.empty() && fraction.back() == '0') fraction.pop_back();
    const bool negative = rounded < 0 && (whole != "0" || fraction.find_first_not_of('0') != std::string::npos);
    if (pattern.find(',') != std::string_view::npos) whole = groupThousands(whole);
    return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

std::optional<double> parseDataGridNumber(std::string_view text) {
    const std::string trimmed = trimDataGridText(text);
    if (trimmed.empty()) return std::nullopt;
    // Digits, one point, a sign and an exponent only: strtod alone would also take "inf" and hex.
    for (char c : trimmed) {
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return std::nullopt;
    }
    char* stop = nullptr;
    const double value = std::strtod(trimmed.c_str(), &stop);
    if (stop != trimmed.c_str() + trimmed.size()) return std::nullopt;
    return value;
}

const DataGridValue& DataGridRow::cell(const std::string& field) const {
    auto found = cells.find(field);
    return found == cells.end() ? nothing() : found->second;
}

const std::string& DataGridCellPaint::valueText() const {
    if (value) {
        if (const std::string* text = std::get_if<std::string>(value)) return *text;
    }
    return emptyText();
}

double DataGridCellPaint::measure(std::string_view text, int weight, std::optional<double> size) const {
    PangoLayout* layout = layoutFor(cr ? cr : scratchContext(), text, weight, size.value_or(fontSize));
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return width;
}

double DataGridCellPaint::text(std::string_view text, double x, double width, Align align,
                               std::optional<std::uint32_t> color, int weight, std::optional<double> size) {
    if (paintedText) {
        if (!paintedText->empty()) paintedText->push_back(' ');
        paintedText->append(boundedPrefix(text));
    }
    if (width <= 0 || text.empty()) return 0;
    if (!cr) return std::min(measure(text, weight, size), width);
    PangoLayout* layout = layoutFor(cr, text, weight, size.value_or(fontSize));
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    const double used = std::min<double>(logical.width, width);
    double left = x;
    if (align == Align::center) left = x + (width - used) / 2;
    if (align == Align::end) left = x + width - used;
    // The layout is as wide as the box; its own alignment would move the text again.
    pango_layout_set_width(layout, static_cast<int>(used * PANGO_SCALE) + PANGO_SCALE);
    cairo_save(cr);
    setDataGridSource(cr, color.value_or(textColor));
    cairo_move_to(cr, left, rect.y + (rect.height - logical.height) / 2);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
    return used;
}

}  // namespace engine::ui
