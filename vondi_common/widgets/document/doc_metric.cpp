#include "vondi_common/widgets/document/doc_metric.h"

#include "vondi_common/utils/text.h"

#include <algorithm>
#include <cmath>

namespace vondi {

namespace {
constexpr double kTileGap = 10;
}

DocMetric::DocMetric(DocMetricInputs inputs)
    : DocBox(Gtk::ORIENTATION_VERTICAL), emphasized_(inputs.emphasized), column_(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("doc_metric");
    set_size_request(-1, 84);
    column_.set_valign(Gtk::ALIGN_CENTER);
    column_.property_margin() = 12;
    for (Gtk::Label* label : {&label_, &value_, &caption_}) {
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    }
    label_.set_name("doc_metric_label");
    label_.set_text(inputs.label);
    value_.set_name(inputs.valueKey.value_or("doc_metric_value"));
    value_.set_text(inputs.value);
    value_.set_margin_top(4);
    caption_.set_name("doc_metric_caption");
    column_.pack_start(label_, Gtk::PACK_SHRINK);
    column_.pack_start(value_, Gtk::PACK_SHRINK);
    if (inputs.caption && !trimWhitespace(*inputs.caption).empty()) {
        caption_.set_text(*inputs.caption);
        column_.pack_start(caption_, Gtk::PACK_SHRINK);
    }
    pack_start(column_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
}

DocMetric::~DocMetric() = default;

void DocMetric::restyle(const AppThemeData& theme) {
    const ColorScheme& scheme = theme.colorScheme;
    setLook({.fill = emphasized_ ? scheme.tertiaryContainer : scheme.surfaceContainerLow,
             .border = scheme.outlineVariant,
             .borderWidth = 1,
             .radius = AppShape::md});
    const std::optional<Argb> muted = emphasized_ ? scheme.onTertiaryContainer : scheme.onSurfaceVariant;
    setLabelTextStyle(label_, theme.textTheme.labelMedium, muted);
    setLabelTextStyle(value_, theme.textTheme.titleLarge.withWeight(700),
                      emphasized_ ? std::optional<Argb>(scheme.onTertiaryContainer) : std::nullopt, true);
    setLabelTextStyle(caption_, theme.textTheme.bodySmall, muted);
}

DocMetricGrid::DocMetricGrid(double minTileWidth, int maxColumns)
    : minTileWidth_(minTileWidth), maxColumns_(std::max(1, maxColumns)) {
    set_name("doc_metric_grid");
}

void DocMetricGrid::append(Gtk::Widget& tile) {
    add(tile);
    tile.show();
}

int DocMetricGrid::columnsFor(double width, double minTileWidth, int maxColumns) {
    const int columns = static_cast<int>(std::floor((width + kTileGap) / (minTileWidth + kTileGap)));
    return std::clamp(columns, 1, std::max(1, maxColumns));
}

double DocMetricGrid::tileWidthFor(double width, int columns) { return (width - (columns - 1) * kTileGap) / columns; }

int DocMetricGrid::arrange(int width, std::vector<Place>* places) const {
    if (places) places->assign(children().size(), {});
    const int columns = columnsFor(width, minTileWidth_, maxColumns_);
    const double tile = tileWidthFor(width, columns);
    int column = 0;
    int y = 0;
    int rowHeight = 0;
    bool any = false;
    for (std::size_t i = 0; i < children().size(); ++i) {
        Gtk::Widget& child = *children()[i];
        if (!child.get_visible()) continue;
        if (column == columns) {
            y += rowHeight + static_cast<int>(kTileGap);
            rowHeight = 0;
            column = 0;
        }
        // Whole pixels: each edge rounded from the exact column edge.
        const int x0 = static_cast<int>(std::lround(column * (tile + kTileGap)));
        const int x1 = static_cast<int>(std::lround(column * (tile + kTileGap) + tile));
        const int h = heightAt(child, x1 - x0);
        if (places) (*places)[i] = {x0, y, x1 - x0, h};
        rowHeight = std::max(rowHeight, h);
        ++column;
        any = true;
    }
    if (places) {
        // Every tile of a row as tall as the row.
        int rowTop = -1;
        int tallest = 0;
        std::vector<std::size_t> row;
        const auto settle = [&] {
            for (std::size_t j : row) (*places)[j].height = tallest;
        };
        for (std::size_t i = 0; i < children().size(); ++i) {
            if (!children()[i]->get_visible()) continue;
            if ((*places)[i].y != rowTop) {
                settle();
                row.clear();
                tallest = 0;
                rowTop = (*places)[i].y;
            }
            row.push_back(i);
            tallest = std::max(tallest, (*places)[i].height);
        }
        settle();
    }
    return any ? y + rowHeight : 0;
}

void DocMetricGrid::widths(int& minimum, int& natural) const {
    DocLayout::widths(minimum, natural);
    int count = 0;
    for (Gtk::Widget* child : children()) count += child->get_visible() ? 1 : 0;
    const int columns = std::max(1, std::min(count, maxColumns_));
    natural = std::max(minimum, static_cast<int>(std::ceil(columns * minTileWidth_ + (columns - 1) * kTileGap)));
}

}  // namespace vondi
