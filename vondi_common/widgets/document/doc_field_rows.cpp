#include "vondi_common/widgets/document/doc_field_rows.h"

#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <algorithm>

namespace vondi {

DocFieldRowsLayout::DocFieldRowsLayout(int rows, bool toggle) : rows_(rows), toggle_(toggle) {
    set_name("doc_field_rows_layout");
}

int DocFieldRowsLayout::arrange(int width, std::vector<Place>* places) const {
    if (places) places->assign(children().size(), {});
    rules_.clear();
    const bool wide = width >= kSideBySide;
    int y = 0;
    for (int row = 0; row < rows_; ++row) {
        const std::size_t l = static_cast<std::size_t>(2 * row);
        if (l + 1 >= children().size()) break;
        Gtk::Widget& label = *children()[l];
        Gtk::Widget& value = *children()[l + 1];
        y += 8;
        int height = 0;
        if (wide) {
            const int valueX = kLabelColumn + 12;
            const int valueWidth = std::max(1, width - valueX);
            const int lh = heightAt(label, kLabelColumn);
            const int vh = heightAt(value, valueWidth);
            if (places) {
                (*places)[l] = {0, y, kLabelColumn, lh};
                (*places)[l + 1] = {valueX, y, valueWidth, vh};
            }
            height = std::max(lh, vh);
        } else {
            const int lh = heightAt(label, std::max(width, 1));
            const int vh = heightAt(value, std::max(width, 1));
            if (places) {
                (*places)[l] = {0, y, width, lh};
                (*places)[l + 1] = {0, y + lh + 2, width, vh};
            }
            height = lh + 2 + vh;
        }
        y += height + 8;
        if (row + 1 < rows_ || toggle_) {
            rules_.push_back(y);
            y += 1;
        }
    }
    if (toggle_ && !children().empty()) {
        Gtk::Widget& toggle = *children().back();
        const int w = std::min(naturalWidth(toggle), std::max(width, 1));
        const int h = heightAt(toggle, w);
        int x = 0;
        if (toggle.get_halign() == Gtk::ALIGN_CENTER) x = (width - w) / 2;
        else if (toggle.get_halign() == Gtk::ALIGN_END) x = width - w;
        if (places) places->back() = {x, y + 4, w, h};
        y += h + 8;
    }
    return y;
}

void DocFieldRowsLayout::widths(int& minimum, int& natural) const {
    DocLayout::widths(minimum, natural);
    natural = std::max(natural, kSideBySide);
}

std::vector<int> DocFieldRowsLayout::ruleTops() const {
    arrange(get_allocated_width(), nullptr);
    return rules_;
}

bool DocFieldRowsLayout::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    arrange(get_allocated_width(), nullptr);
    setSourceArgb(cr->cobj(), appThemeOf(*this).colorScheme.outlineVariant);
    for (int top : rules_) cr->rectangle(0, top, get_allocated_width(), 1);
    cr->fill();
    return DocLayout::on_draw(cr);
}

DocFieldRows::DocFieldRows(DocFieldRowsInputs inputs) : DocFoldedList({}), inputs_(std::move(inputs)) {
    set_name("doc_field_rows");
    setInputs(foldFor());
}

void DocFieldRows::setRows(DocFieldRowsInputs inputs) {
    inputs_ = std::move(inputs);
    setInputs(foldFor());
}

DocFoldedListInputs DocFieldRows::foldFor() {
    const int count = static_cast<int>(inputs_.rows.size());
    return {count, inputs_.previewCount.value_or(count), Gtk::ALIGN_START,
            [this](int shown, Gtk::Widget* toggle) -> Gtk::Widget* {
                const AppThemeData& theme = appThemeOf(*this);
                auto* layout = Gtk::manage(new DocFieldRowsLayout(shown, toggle != nullptr));
                const TextStyle valueStyle =
                    inputs_.prose ? theme.textTheme.bodyMedium : theme.textTheme.bodyMedium.withWeight(600);
                for (int i = 0; i < shown; ++i) {
                    auto* label = Gtk::manage(new DocText(
                        inputs_.rows[i].label,
                        {.style = theme.textTheme.bodySmall, .color = theme.colorScheme.onSurfaceVariant}));
                    label->set_name("doc_field_label");
                    Gtk::Widget* value =
                        inputs_.prose ? static_cast<Gtk::Widget*>(Gtk::manage(new DocProse(inputs_.rows[i].value, valueStyle)))
                                      : Gtk::manage(new DocText(inputs_.rows[i].value, {.style = valueStyle}));
                    value->set_name("doc_field_value");
                    layout->add(*label);
                    layout->add(*value);
                }
                if (toggle) layout->add(*toggle);
                layout->show_all();
                return layout;
            }};
}

}  // namespace vondi
