#include "vondi_common/widgets/document/doc_tag.h"

#include "vondi_common/widgets/document/doc_text.h"

#include <algorithm>

namespace vondi {

DocTag::DocTag(DocTagInputs inputs) : DocBox(Gtk::ORIENTATION_HORIZONTAL, 4), inputs_(std::move(inputs)) {
    set_name("doc_tag");
    set_halign(Gtk::ALIGN_START);
    set_valign(Gtk::ALIGN_CENTER);
    set_margin_start(0);
    property_margin() = 0;
    set_border_width(0);
    if (inputs_.icon) {
        icon_ = docIcon(*inputs_.icon, 12);
        icon_->set_name("doc_tag_icon");
        icon_->set_margin_start(kDocTagTextInsetX);
        icon_->set_valign(Gtk::ALIGN_CENTER);
        pack_start(*icon_, Gtk::PACK_SHRINK);
    }
    label_ = Gtk::manage(new DocText(inputs_.label, {.overflow = DocTextOverflow::ellipsis}));
    label_->set_name("doc_tag_label");
    label_->set_valign(Gtk::ALIGN_CENTER);
    label_->set_margin_start(icon_ ? 0 : kDocTagTextInsetX);
    label_->set_margin_end(kDocTagTextInsetX);
    label_->set_margin_top(kDocTagTextInsetY);
    label_->set_margin_bottom(kDocTagTextInsetY);
    pack_start(*label_, Gtk::PACK_EXPAND_WIDGET);
    show_all();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
}

DocTag::~DocTag() = default;

void DocTag::restyle(const AppThemeData& theme) {
    const ColorScheme& scheme = theme.colorScheme;
    foreground_ = inputs_.color.value_or(scheme.onSurfaceVariant);
    setLook({.fill = inputs_.color ? withOpacity(*inputs_.color, kDocTagTintOpacity) : scheme.surfaceContainerHighest,
             .radius = AppShape::pill});
    if (icon_) setDocInk(*icon_, foreground_);
    label_->setOptions({.style = theme.textTheme.labelSmall.withWeight(600),
                        .overflow = DocTextOverflow::ellipsis,
                        .color = foreground_});
}

DocTagWrap::DocTagWrap(int spacing) : spacing_(spacing), runSpacing_(spacing) { set_name("doc_tag_wrap"); }

DocTagWrap::DocTagWrap(int spacing, int runSpacing, Gtk::Align align)
    : spacing_(spacing), runSpacing_(runSpacing), alignEnd_(align == Gtk::ALIGN_END) {
    set_name("doc_tag_wrap");
    set_halign(align);
}

void DocTagWrap::append(Gtk::Widget& child) {
    add(child);
    child.show();
}

int DocTagWrap::arrange(int width, std::vector<Place>* places) const {
    if (places) places->assign(children().size(), {});
    int x = 0;
    int y = 0;
    int runHeight = 0;
    std::size_t runStart = 0;
    bool any = false;
    const auto closeRun = [&](std::size_t end) {
        if (!places) return;
        const int shift = alignEnd_ ? std::max(0, width - (x - spacing_)) : 0;
        for (std::size_t j = runStart; j < end; ++j) {
            (*places)[j].y = y + (runHeight - (*places)[j].height) / 2;
            (*places)[j].x += shift;
        }
    };
    for (std::size_t i = 0; i < children().size(); ++i) {
        Gtk::Widget& child = *children()[i];
        if (!child.get_visible()) continue;
        const int w = std::min(naturalWidth(child), std::max(width, 1));
        const int h = heightAt(child, w);
        if (x > 0 && x + w > width) {
            closeRun(i);
            y += runHeight + runSpacing_;
            x = 0;
            runHeight = 0;
            runStart = i;
        }
        if (places) (*places)[i] = {x, 0, w, h};
        x += w + spacing_;
        runHeight = std::max(runHeight, h);
        any = true;
    }
    closeRun(children().size());
    return any ? y + runHeight : 0;
}

void DocTagWrap::widths(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    bool first = true;
    for (Gtk::Widget* child : children()) {
        if (!child->get_visible()) continue;
        minimum = std::max(minimum, minimumWidth(*child));
        natural += naturalWidth(*child) + (first ? 0 : spacing_);
        first = false;
    }
}

}  // namespace vondi
