#include "vondi_common/widgets/document/doc_record_list.h"

#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/document/doc_text.h"

#include <glibmm/main.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>

namespace vondi {

namespace {

// The lowest a tile can be (one line of title in its 12 px of space): what
// decides how many tiles fill a height.
constexpr int kLowestTile = 44;
// A view of unknown height, and the tallest one a tile list fills at once.
constexpr int kUnknownHeight = 1080;
constexpr int kTallestView = 2160;
// Built below what shows, so a short scroll finds tiles there.
constexpr int kBuildAhead = 200;
// The longest one idle turn spends on tiles, so frames keep coming.
constexpr std::chrono::milliseconds kIdleSlice{8};
// Tiles per block built on idle turns.
constexpr int kBlockTiles = 24;

// A 1 px rule in outlineVariant.
class DocDivider : public DocBox {
public:
    DocDivider() {
        set_name("doc_record_divider");
        set_size_request(-1, 1);
        follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) {
            setLook({.fill = theme.colorScheme.outlineVariant});
        });
    }

private:
    std::unique_ptr<DocThemeFollow> follow_;
};

}  // namespace

DocRecordTile::DocRecordTile(const DocRecord& record, std::optional<char32_t> listIcon)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0), muted_(record.muted) {
    set_name(record.key.value_or("doc_record_tile"));
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    row->property_margin() = 12;
    if (const auto glyph = record.icon ? record.icon : listIcon) {
        iconBox_ = Gtk::manage(new DocBox());
        iconBox_->set_name("doc_record_icon_box");
        iconBox_->set_size_request(32, 32);
        iconBox_->set_valign(Gtk::ALIGN_START);
        iconBox_->set_margin_end(12);
        icon_ = docIcon(*glyph, 16);
        icon_->set_name("doc_record_icon");
        icon_->set_halign(Gtk::ALIGN_CENTER);
        icon_->set_valign(Gtk::ALIGN_CENTER);
        iconBox_->pack_start(*icon_, Gtk::PACK_EXPAND_WIDGET);
        row->pack_start(*iconBox_, Gtk::PACK_SHRINK);
    }
    hasIcon_ = iconBox_ != nullptr;
    auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    column_ = column;
    column->set_valign(Gtk::ALIGN_CENTER);
    title_ = Gtk::manage(new DocText(record.title, {.maxLines = 2, .overflow = DocTextOverflow::ellipsis}));
    title_->set_name("doc_record_title");
    column->pack_start(*title_, Gtk::PACK_SHRINK);
    if (record.subtitle) {
        subtitle_ = Gtk::manage(new DocText(*record.subtitle, {.maxLines = 2, .overflow = DocTextOverflow::ellipsis}));
        subtitle_->set_name("doc_record_subtitle");
        subtitle_->set_margin_top(2);
        column->pack_start(*subtitle_, Gtk::PACK_SHRINK);
    }
    placeTags(record);
    row->pack_start(*column, Gtk::PACK_EXPAND_WIDGET);
    if (record.value) {
        value_ = Gtk::manage(new DocText(*record.value));
        value_->set_name("doc_record_value");
        value_->set_margin_start(12);
        value_->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*value_, Gtk::PACK_SHRINK);
    }
    if (Gtk::Widget* action = record.action ? record.action() : nullptr) {
        hasAction_ = true;
        action->set_margin_start(8);
        action->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*action, Gtk::PACK_SHRINK);
    }
    if (record.onTap) {
        chevron_ = docIcon(0xE06F, 16);
        chevron_->set_name("doc_record_chevron");
        chevron_->set_margin_start(8);
        chevron_->set_valign(Gtk::ALIGN_CENTER);
        row->pack_start(*chevron_, Gtk::PACK_SHRINK);
        auto* tap = Gtk::manage(new DocTapArea(record.onTap));
        tap->set_name("doc_record_tap");
        tap->add(*row);
        pack_start(*tap, Gtk::PACK_EXPAND_WIDGET);
    } else {
        pack_start(*row, Gtk::PACK_EXPAND_WIDGET);
    }
    show_all();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) { restyle(theme); });
}

DocRecordTile::~DocRecordTile() = default;

void DocRecordTile::placeTags(const DocRecord& record) {
    if (tags_) {
        column_->remove(*tags_);
        engine::ui::destroyOnIdle(*tags_);
        tags_ = nullptr;
    }
    if (record.tags.empty()) return;
    auto* tags = Gtk::manage(new DocTagWrap());
    tags->set_name("doc_record_tags");
    tags->set_margin_top(6);
    for (const auto& tag : record.tags) {
        if (Gtk::Widget* widget = tag ? tag() : nullptr) tags->append(*widget);
    }
    column_->pack_start(*tags, Gtk::PACK_SHRINK);
    tags->show_all();
    tags_ = tags;
}

bool DocRecordTile::update(const DocRecord& record, std::optional<char32_t> listIcon, bool tagsChanged) {
    if ((record.icon.has_value() || listIcon.has_value()) != hasIcon_ || record.subtitle.has_value() != (subtitle_ != nullptr) ||
        record.value.has_value() != (value_ != nullptr) || static_cast<bool>(record.onTap) != (chevron_ != nullptr) ||
        static_cast<bool>(record.action) || hasAction_ || (icon_ && docIconCodePoint(*icon_) != (record.icon ? *record.icon : listIcon.value_or(0))) ||
        record.key.value_or("doc_record_tile") != get_name()) {
        return false;
    }
    if (title_->visibleText() != record.title) title_->setText(record.title);
    if (subtitle_ && subtitle_->visibleText() != *record.subtitle) subtitle_->setText(*record.subtitle);
    if (value_ && value_->visibleText() != *record.value) value_->setText(*record.value);
    if (tagsChanged) placeTags(record);
    if (muted_ != record.muted) {
        muted_ = record.muted;
        restyle(appThemeOf(*this));
    }
    return true;
}

void DocRecordTile::restyle(const AppThemeData& theme) {
    const ColorScheme& scheme = theme.colorScheme;
    if (iconBox_) iconBox_->setLook({.fill = withOpacity(scheme.primary, 0.08), .radius = AppShape::sm});
    if (icon_) setDocInk(*icon_, muted_ ? scheme.onSurfaceVariant : scheme.primary);
    title_->setOptions({.style = theme.textTheme.bodyMedium.withWeight(600),
                        .maxLines = 2,
                        .overflow = DocTextOverflow::ellipsis,
                        .color = muted_ ? std::optional<Argb>(scheme.onSurfaceVariant) : std::nullopt});
    if (subtitle_) {
        subtitle_->setOptions({.style = theme.textTheme.bodySmall,
                               .maxLines = 2,
                               .overflow = DocTextOverflow::ellipsis,
                               .color = scheme.onSurfaceVariant});
    }
    if (value_) {
        TextStyle style = theme.textTheme.labelLarge.withWeight(600);
        style.fontFeatures.push_back({"tnum", 1});
        value_->setOptions({.style = style});
    }
    if (chevron_) setDocInk(*chevron_, scheme.onSurfaceVariant);
}

DocRecordList::DocRecordList(DocRecordListInputs inputs)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("doc_record_list");
    rebuild();
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) {
        if (empty_ && theme.colorScheme != builtScheme_) rebuild();
    });
}

DocRecordList::~DocRecordList() { stopBuildingTiles(); }

void DocRecordList::setInputs(DocRecordListInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void DocRecordList::updateRecord(int index, DocRecord record, bool tagsChanged) {
    if (index < 0 || index >= static_cast<int>(inputs_.records.size())) return;
    inputs_.records[static_cast<std::size_t>(index)] = std::move(record);
    DocRecordTile* tile = tileAt(index);
    if (!tile) return;
    const DocRecord& now = inputs_.records[static_cast<std::size_t>(index)];
    if (tile->update(now, inputs_.icon, tagsChanged)) return;
    // Its parts changed: a new tile in the old one's place.
    auto* box = dynamic_cast<Gtk::Box*>(tile->get_parent());
    if (!box) return;
    int position = 0;
    for (Gtk::Widget* child : box->get_children()) {
        if (child == tile) break;
        ++position;
    }
    auto* fresh = Gtk::manage(new DocRecordTile(now, inputs_.icon));
    box->remove(*tile);
    engine::ui::destroyOnIdle(*tile);
    box->pack_start(*fresh, Gtk::PACK_SHRINK);
    box->reorder_child(*fresh, position);
    fresh->show();
    tileList_[static_cast<std::size_t>(index)] = fresh;
}

DocRecordTile* DocRecordList::tileAt(int index) {
    if (index < 0 || index >= static_cast<int>(tileList_.size())) return nullptr;
    return tileList_[static_cast<std::size_t>(index)];
}

void DocRecordList::rebuild() {
    if (inputs_.records.empty()) {
        stopBuildingTiles();
        if (folded_) {
            remove(*folded_);
            engine::ui::destroyOnIdle(*folded_);
            folded_ = nullptr;
        }
        if (empty_) {
            remove(*empty_);
            engine::ui::destroyOnIdle(*empty_);
            empty_ = nullptr;
        }
        const AppThemeData& theme = appThemeOf(*this);
        builtScheme_ = theme.colorScheme;
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        row->set_name("doc_record_list_empty");
        Gtk::Widget* icon = docIcon(inputs_.icon.value_or(0xE345), 16, theme.colorScheme.onSurfaceVariant);
        icon->set_name("doc_record_list_empty_icon");
        row->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* label = Gtk::manage(new Gtk::Label(inputs_.emptyLabel));
        label->set_name("doc_record_list_empty_label");
        setLabelTextStyle(*label, theme.textTheme.bodyMedium, theme.colorScheme.onSurfaceVariant);
        row->pack_start(*label, Gtk::PACK_SHRINK);
        row->show_all();
        pack_start(*row, Gtk::PACK_SHRINK);
        empty_ = row;
        engine::ui::queueResizeAfterChildChange(*this);
        return;
    }
    if (empty_) {
        remove(*empty_);
        engine::ui::destroyOnIdle(*empty_);
        empty_ = nullptr;
    }
    DocFoldedListInputs fold{static_cast<int>(inputs_.records.size()), inputs_.previewRows, Gtk::ALIGN_CENTER,
                             [this](int shown, Gtk::Widget* toggle) { return buildCard(shown, toggle); }};
    if (folded_) {
        folded_->setInputs(std::move(fold));
    } else {
        folded_ = Gtk::manage(new DocFoldedList(std::move(fold)));
        pack_start(*folded_, Gtk::PACK_SHRINK);
        folded_->show();
    }
}

Gtk::Widget* DocRecordList::buildCard(int shown, Gtk::Widget* toggle) {
    stopBuildingTiles();
    auto* card = Gtk::manage(new DocBox());
    card->set_name("doc_record_card");
    const ColorScheme& scheme = appThemeOf(*this).colorScheme;
    card->setLook({.fill = scheme.surface, .border = scheme.outlineVariant, .borderWidth = 1, .radius = AppShape::md});
    tiles_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    tiles_->set_name("doc_record_tiles");
    card->pack_start(*tiles_, Gtk::PACK_SHRINK);
    wantedTiles_ = std::min(shown, static_cast<int>(inputs_.records.size()));
    builtTiles_ = 0;
    // An opened long list builds what fills the view now and the rest on idle.
    const int atOnce = std::min(wantedTiles_, tilesAtOnce(std::max(0, inputs_.previewRows)));
    while (builtTiles_ < atOnce) appendTile(builtTiles_);
    if (toggle) {
        card->pack_start(*Gtk::manage(new DocDivider()), Gtk::PACK_SHRINK);
        toggle->set_margin_top(8);
        toggle->set_margin_bottom(8);
        card->pack_start(*toggle, Gtk::PACK_SHRINK);
    }
    card->show_all();
    if (builtTiles_ < wantedTiles_) {
        moreTiles_ = Glib::signal_idle().connect(sigc::mem_fun(*this, &DocRecordList::buildMoreTiles));
    }
    return card;
}

void DocRecordList::appendTile(int index) {
    Gtk::Box& into = filling_ ? *filling_ : *tiles_;
    if (index > 0) {
        auto* divider = Gtk::manage(new DocDivider());
        into.pack_start(*divider, Gtk::PACK_SHRINK);
        divider->show();
    }
    auto* tile = Gtk::manage(new DocRecordTile(inputs_.records[static_cast<std::size_t>(index)], inputs_.icon));
    tileList_.push_back(tile);
    into.pack_start(*tile, Gtk::PACK_SHRINK);
    tile->show();
    ++builtTiles_;
}

int DocRecordList::tilesAtOnce(int preview) const {
    // What can show: the nearest scrolled view, else the window.
    int visible = 0;
    for (const Gtk::Widget* widget = get_parent(); widget && visible <= 1; widget = widget->get_parent()) {
        if (dynamic_cast<const Gtk::ScrolledWindow*>(widget)) visible = widget->get_allocated_height();
    }
    if (visible <= 1) {
        if (const auto* top = get_toplevel(); top && top->get_is_toplevel()) visible = top->get_allocated_height();
    }
    if (visible <= 1) visible = kUnknownHeight;
    visible = std::min(visible, kTallestView);
    return preview + (visible + kBuildAhead + kLowestTile - 1) / kLowestTile;
}

bool DocRecordList::buildMoreTiles() {
    const auto until = std::chrono::steady_clock::now() + kIdleSlice;
    do {
        if (!filling_) {
            filling_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
            filling_->set_name("doc_record_tile_block");
            tiles_->pack_start(*filling_, Gtk::PACK_SHRINK);
        }
        appendTile(builtTiles_);
        if (static_cast<int>(filling_->get_children().size()) >= 2 * kBlockTiles || builtTiles_ == wantedTiles_) {
            filling_->show();
            filling_ = nullptr;
        }
    } while (builtTiles_ < wantedTiles_ && std::chrono::steady_clock::now() < until);
    if (builtTiles_ < wantedTiles_) return true;
    moreTiles_ = {};
    return false;
}

void DocRecordList::stopBuildingTiles() {
    moreTiles_.disconnect();
    tiles_ = nullptr;
    filling_ = nullptr;
    tileList_.clear();
    builtTiles_ = 0;
    wantedTiles_ = 0;
}

}  // namespace vondi
