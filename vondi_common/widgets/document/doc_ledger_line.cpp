#include "vondi_common/widgets/document/doc_ledger_line.h"

#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

namespace vondi {

DocLedgerLine::DocLedgerLine(DocLedgerLineInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)), row_(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("doc_ledger_line");
    if (inputs_.isTotal) set_margin_top(4);
    row_.set_name("doc_ledger_row");
    row_.set_margin_start(4 + 16 * std::max(0, inputs_.depth));
    row_.set_margin_end(4);
    row_.set_margin_top(6);
    row_.set_margin_bottom(6);
    sign_.set_name("doc_ledger_sign");
    sign_.set_text(inputs_.isTotal ? "=" : inputs_.sign);
    sign_.set_size_request(20, -1);
    sign_.set_xalign(0);
    sign_.set_valign(Gtk::ALIGN_START);
    row_.pack_start(sign_, Gtk::PACK_SHRINK);
    label_ = Gtk::manage(new DocText(inputs_.label));
    label_->set_name("doc_ledger_label");
    label_->set_valign(Gtk::ALIGN_START);
    if (inputs_.tags.empty()) {
        row_.pack_start(*label_, Gtk::PACK_EXPAND_WIDGET);
    } else {
        auto* wrap = Gtk::manage(new DocTagWrap());
        wrap->set_name("doc_ledger_label_wrap");
        wrap->set_valign(Gtk::ALIGN_START);
        wrap->append(*label_);
        for (Gtk::Widget* tag : inputs_.tags) wrap->append(*tag);
        row_.pack_start(*wrap, Gtk::PACK_EXPAND_WIDGET);
    }
    amount_.set_name("doc_ledger_amount");
    amount_.set_text(inputs_.amount);
    amount_.set_margin_start(8);
    amount_.set_xalign(1);
    amount_.set_valign(Gtk::ALIGN_START);
    row_.pack_start(amount_, Gtk::PACK_SHRINK);
    surface_.set_name("doc_ledger_surface");
    surface_.pack_start(row_, Gtk::PACK_EXPAND_WIDGET);
    if (inputs_.onTap) {
        auto* tap = Gtk::manage(new DocTapArea(inputs_.onTap, AppShape::sm));
        tap->set_name("doc_ledger_tap");
        tap->add(surface_);
        pack_start(*tap, Gtk::PACK_EXPAND_WIDGET);
        tap_ = tap;
    } else {
        pack_start(surface_, Gtk::PACK_EXPAND_WIDGET);
    }
    show_all();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
}

DocLedgerLine::~DocLedgerLine() = default;

void DocLedgerLine::restyle(const AppThemeData& theme) {
    const ColorScheme& scheme = theme.colorScheme;
    DocBoxLook look;
    if (inputs_.highlighted) look.fill = scheme.tertiaryContainer;
    else if (inputs_.shaded) look.fill = scheme.surfaceContainerHigh;
    if (alphaOf(look.fill) > 0) look.radius = AppShape::sm;
    if (inputs_.isTotal && !inputs_.highlighted) {
        look.border = scheme.outlineVariant;
        look.borderWidth = 1;
        look.topBorderOnly = true;
    }
    surface_.setLook(look);
    const std::optional<Argb> ink =
        inputs_.highlighted ? std::optional<Argb>(scheme.onTertiaryContainer) : std::nullopt;
    setLabelTextStyle(sign_, theme.textTheme.bodyMedium.withWeight(700), ink.value_or(scheme.onSurfaceVariant));
    const TextStyle body = inputs_.isTotal ? theme.textTheme.bodyMedium.withWeight(700) : theme.textTheme.bodyMedium;
    label_->setOptions({.style = body, .color = ink});
    setLabelTextStyle(amount_, body, ink, true);
}

}  // namespace vondi
