#include "vondi_common/widgets/document/doc_callout.h"

#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

namespace vondi {

DocCallout::DocCallout(DocCalloutInputs inputs) : DocBox(Gtk::ORIENTATION_HORIZONTAL, 10), tone_(inputs.tone) {
    set_name("doc_callout");
    icon_ = docIcon(docToneIcon(tone_), 18);
    icon_->set_name("doc_callout_icon");
    icon_->set_valign(Gtk::ALIGN_START);
    icon_->set_margin_start(12);
    icon_->set_margin_top(12);
    pack_start(*icon_, Gtk::PACK_SHRINK);
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column->set_name("doc_callout_column");
    column->set_margin_top(12);
    column->set_margin_bottom(12);
    column->set_margin_end(12);
    column->set_halign(Gtk::ALIGN_FILL);
    pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    bool above = false;
    if (inputs.title) {
        title_ = Gtk::manage(new DocText(*inputs.title));
        title_->set_name("doc_callout_title");
        column->pack_start(*title_, Gtk::PACK_SHRINK);
        above = true;
    }
    if (inputs.body) {
        body_ = Gtk::manage(new DocText(*inputs.body));
        body_->set_name("doc_callout_body");
        body_->set_margin_top(title_ ? 4 : 0);
        column->pack_start(*body_, Gtk::PACK_SHRINK);
        above = true;
    }
    if (inputs.child) {
        inputs.child->set_margin_top(above ? 8 : 0);
        inputs.child->set_halign(Gtk::ALIGN_START);
        column->pack_start(*inputs.child, Gtk::PACK_SHRINK);
        above = true;
    }
    if (!inputs.actions.empty()) {
        auto* actions = Gtk::manage(new DocTagWrap(8));
        actions->set_name("doc_callout_actions");
        actions->set_margin_top(above ? 8 : 0);
        for (Gtk::Widget* action : inputs.actions) actions->append(*action);
        column->pack_start(*actions, Gtk::PACK_SHRINK);
    }
    show_all();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
}

DocCallout::~DocCallout() = default;

void DocCallout::restyle(const AppThemeData& theme) {
    const Argb color = docToneColor(tone_, *this);
    setLook({.fill = withOpacity(color, 0.08), .border = withOpacity(color, 0.30), .borderWidth = 1, .radius = AppShape::md});
    setDocInk(*icon_, color);
    const ColorScheme& scheme = theme.colorScheme;
    if (title_) title_->setOptions({.style = theme.textTheme.bodyMedium.withWeight(700), .color = scheme.onSurface});
    if (body_) {
        body_->setOptions(title_ ? DocTextOptions{.style = theme.textTheme.bodySmall, .color = scheme.onSurfaceVariant}
                                 : DocTextOptions{.style = theme.textTheme.bodyMedium, .color = scheme.onSurface});
    }
}

}  // namespace vondi
