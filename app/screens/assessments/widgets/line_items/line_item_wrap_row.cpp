#include "app/screens/assessments/widgets/line_items/line_item_wrap_row.h"

#include <algorithm>

namespace quillory {

LineItemWrapRow::LineItemWrapRow(const std::string& name, int spacing, int lineSpacing, Gtk::Align align)
    : spacing_(spacing), lineSpacing_(lineSpacing), align_(align) {
    set_name(name);
    set_halign(align);
}

void LineItemWrapRow::append(Gtk::Widget& child) {
    add(child);
    child.show();
}

void LineItemWrapRow::widths(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    bool first = true;
    for (Gtk::Widget* child : children()) {
        if (!child->get_visible()) continue;
        minimum = std::max(minimum, minimumWidth(*child));
        natural += (first ? 0 : spacing_) + naturalWidth(*child);
        first = false;
    }
}

int LineItemWrapRow::arrange(int width, std::vector<Place>* places) const {
    std::vector<Place> all(children().size());
    std::vector<std::size_t> line;
    int x = 0, y = 0, lineHeight = 0;
    auto finishLine = [&] {
        // Centred across the line; pushed to its end when so aligned.
        const int shift = align_ == Gtk::ALIGN_END ? std::max(0, width - x) : 0;
        for (std::size_t i : line) {
            all[i].x += shift;
            all[i].y = y + (lineHeight - all[i].height) / 2;
        }
        if (!line.empty()) y += lineHeight + lineSpacing_;
        line.clear();
        x = 0;
        lineHeight = 0;
    };
    for (std::size_t i = 0; i < children().size(); ++i) {
        Gtk::Widget& child = *children()[i];
        if (!child.get_visible()) continue;
        const int childWidth = std::min(std::max(naturalWidth(child), minimumWidth(child)), std::max(width, 1));
        if (!line.empty() && x + spacing_ + childWidth > width) finishLine();
        const int left = line.empty() ? 0 : x + spacing_;
        all[i] = {left, 0, childWidth, heightAt(child, childWidth)};
        x = left + childWidth;
        lineHeight = std::max(lineHeight, all[i].height);
        line.push_back(i);
    }
    finishLine();
    if (places) *places = std::move(all);
    return std::max(0, y - lineSpacing_);
}

}  // namespace quillory
