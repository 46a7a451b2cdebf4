#include "app/screens/inspections/entries/entry_card.h"

#include "app/screens/inspections/entries/entry_actions.h"
#include "app/screens/inspections/entries/entry_card_rules.h"
#include "app/screens/inspections/entries/not_done_reasons.h"
#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/services/providers/inspection_provider.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/document/doc_tag.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm.h>

#include <array>

namespace quillory {

using vondi::RecordEntry;

namespace {

constexpr int kBadge = 36;
constexpr int kThumb = 72;

// The tonal fill is the theme's secondary container role; the sheet below only takes the
// elevated button's shadow and border away, and makes buttons compact. One sheet for the
// screen, so no button carries a sheet of its own.
constexpr const char* kTonalFill = "theme-secondary-container";

void installCardSheet() {
    static const bool installed = [] {
        auto sheet = Gtk::CssProvider::create();
        sheet->load_from_data("button.entry-compact { padding: 2px 12px; min-height: 28px; }\n"
                              "button.entry-tonal { box-shadow: none; border-color: transparent; background-image: none; }\n");
        Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), sheet,
                                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        return true;
    }();
    (void)installed;
}

void makeTonal(Gtk::Button& button) {
    button.get_style_context()->add_class("entry-tonal");
    vondi::applyThemeRole(GTK_WIDGET(button.gobj()), vondi::ThemeRole::secondaryContainer);
}

Gtk::Widget* cardIcon(const std::string& name, int size) {
    return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
}

Gtk::Label* cardLabel(const char* name, bool wrap = true) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_name(name);
    label->set_xalign(0);
    if (wrap) {
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // Wraps to the width it is given rather than asking for its whole line.
        label->set_max_width_chars(1);
    }
    return label;
}

void setShownText(Gtk::Label& label, const std::optional<std::string>& text) {
    const bool present = text && !text->empty();
    if (present && label.get_text().raw() != *text) label.set_text(*text);
    label.set_visible(present);
}

InspectionTone toneOf(EntryCardTone tone) {
    switch (tone) {
        case EntryCardTone::tertiary: return InspectionTone::tertiary;
        case EntryCardTone::muted: return InspectionTone::neutral;
        case EntryCardTone::primary: return InspectionTone::primary;
    }
    return InspectionTone::primary;
}

void replaceChild(Gtk::Box& slot, Gtk::Widget& child) {
    for (Gtk::Widget* old : slot.get_children()) delete old;
    slot.pack_start(child, true, true);
    child.show_all();
}

// The thumbnail's content: the stored picture, a photo icon while it loads or fails.
Gtk::Widget* thumbnail(const vondi::AssessmentImage& photo) {
    vondi::CachedS3ImageParams params{
        .s3Object = photo.image, .width = kThumb, .height = kThumb, .fit = vondi::ImageFit::cover,
        .placeholder = [] { return cardIcon("photo", 28); }, .errorView = [] { return cardIcon("photo", 28); },
        .borderRadius = vondi::CornerRadius::all(vondi::AppShape::sm)};
    auto* image = Gtk::make_managed<vondi::CachedS3Image>(std::move(params));
    image->set_size_request(kThumb, kThumb);
    // Its own size, not the column's: square.
    image->set_halign(Gtk::ALIGN_CENTER);
    image->set_valign(Gtk::ALIGN_CENTER);
    return image;
}

}  // namespace

// What the card shows now, so an update rebuilds only what changed.
struct EntryCard::Shown {
    std::optional<std::pair<EntryCardIcon, EntryCardTone>> badge;
    std::vector<std::string> photos;
    std::optional<std::string> clips;
    std::array<std::string, 3> icons;
    std::array<std::optional<EntryButtonEmphasis>, 3> emphasis;
    std::array<bool, 3> stop{};
    vondi::Argb connector = 0;
};

EntryCard::EntryCard(engine::Ref ref, EntryCardInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL, 12), inputs_(std::move(inputs)), shown_(std::make_unique<Shown>()) {
    set_name("entry-card-" + inputs_.entry.id);
    installCardSheet();
    auto* rail = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    rail->set_name("entry-rail");
    badgeSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    badgeSlot_->set_size_request(kBadge, kBadge);
    rail->pack_start(*badgeSlot_, false, false);
    connector_ = Gtk::make_managed<Gtk::DrawingArea>();
    connector_->set_name("entry-connector");
    connector_->set_size_request(kBadge, 12);
    connector_->set_no_show_all(true);
    connector_->signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        const double height = connector_->get_allocated_height();
        const vondi::Argb c = shown_->connector;
        cr->set_source_rgba(((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0,
                            ((c >> 24) & 0xff) / 255.0);
        cr->set_line_width(2);
        cr->move_to(kBadge / 2.0, 4);
        cr->line_to(kBadge / 2.0, height);
        cr->stroke();
        return true;
    });
    rail->pack_start(*connector_, true, true);
    pack_start(*rail, false, false);

    panel_ = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_VERTICAL, 0);
    panel_->set_name("entry-panel");
    panel_->set_margin_bottom(8);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    content->set_margin_start(14);
    content->set_margin_end(14);
    content->set_margin_top(10);
    content->set_margin_bottom(10);
    panel_->pack_start(*content, true, true);
    auto* header = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    title_ = cardLabel("entry-title");
    // Asks for its whole line, so the chip beside it ellipsizes first.
    title_->set_max_width_chars(-1);
    header->pack_start(*title_, true, true);
    chip_ = Gtk::make_managed<vondi::DocBox>(Gtk::ORIENTATION_HORIZONTAL, 0);
    chip_->set_name("entry-chip");
    chip_->set_valign(Gtk::ALIGN_CENTER);
    chip_->set_no_show_all(true);
    chipLabel_ = cardLabel("entry-chip-label", false);
    chipLabel_->set_ellipsize(Pango::ELLIPSIZE_END);
    chipLabel_->set_max_width_chars(20);
    chipLabel_->set_margin_start(8);
    chipLabel_->set_margin_end(8);
    chipLabel_->set_margin_top(2);
    chipLabel_->set_margin_bottom(2);
    chipLabel_->show();
    chip_->pack_start(*chipLabel_, false, false);
    header->pack_end(*chip_, false, false);
    content->pack_start(*header, false, false);

    text_ = cardLabel("entry-text");
    reading_ = cardLabel("entry-reading");
    choice_ = cardLabel("entry-choice");
    for (Gtk::Label* label : {text_, reading_, choice_}) {
        label->set_no_show_all(true);
        content->pack_start(*label, false, false);
    }
    photos_ = Gtk::make_managed<Gtk::FlowBox>();
    photos_->set_name("entry-photos");
    photos_->set_selection_mode(Gtk::SELECTION_NONE);
    photos_->set_homogeneous(false);
    photos_->set_column_spacing(6);
    photos_->set_row_spacing(6);
    photos_->set_max_children_per_line(12);
    photos_->set_no_show_all(true);
    content->pack_start(*photos_, false, false);
    clips_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    clips_->set_name("entry-clips");
    clips_->set_no_show_all(true);
    content->pack_start(*clips_, false, false);

    actions_ = Gtk::make_managed<vondi::DocTagWrap>(6, 6, Gtk::ALIGN_START);
    actions_->set_name("entry-actions");
    actions_->set_no_show_all(true);
    auto actionButton = [](const char* name) {
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name(name);
        return button;
    };
    moveToSection_ = actionButton("entry-move-to-section");
    moveToSection_->get_style_context()->add_class("entry-compact");
    {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        row->pack_start(*cardIcon("drive_file_move", 18), false, false);
        auto* label = cardLabel("entry-move-to-section-label", false);
        label->set_text("Move to section");
        row->pack_start(*label, false, false);
        moveToSection_->add(*row);
        row->show_all();
    }
    moveToSection_->set_no_show_all(true);
    makeTonal(*moveToSection_);
    moveToSection_->signal_clicked().connect([this] { spawn(moveEntryToSection(*this, this->ref(), inputs_.target, inputs_.entry)); });
    actions_->append(*moveToSection_);
    const char* names[] = {"entry-capture-photo", "entry-capture-voice", "entry-capture-type"};
    for (int i = 0; i < 3; ++i) {
        Gtk::Button* button = actionButton(names[i]);
        button->get_style_context()->add_class("entry-compact");
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        auto* icon = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
        row->pack_start(*icon, false, false);
        auto* label = cardLabel("entry-capture-label", false);
        row->pack_start(*label, false, false);
        button->add(*row);
        row->show_all();
        const CaptureMode mode = static_cast<CaptureMode>(i);
        button->signal_clicked().connect([this, mode] { capture(mode); });
        actions_->append(*button);
        captureButtons_.push_back(button);
        captureLabels_.push_back(label);
        captureIcons_.push_back(icon);
    }
    more_ = actionButton("entry-more");
    more_->set_tooltip_text("More actions");
    more_->get_style_context()->add_class("circular");
    more_->add(*cardIcon("more_vert", 20));
    more_->signal_clicked().connect([this] { openMenu(); });
    actions_->append(*more_);
    for (Gtk::Button* button : captureButtons_) button->show_all();
    more_->show_all();
    content->pack_start(*actions_, false, false);

    notDoneSlot_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
    notDoneSlot_->set_name("entry-not-done-slot");
    notDoneSlot_->set_no_show_all(true);
    content->pack_start(*notDoneSlot_, false, false);
    pack_start(*panel_, true, true);

    try {
        const InspectionSession& session = read(inspectionProvider(inputs_.target));
        busy_ = session.busy;
        signedOff_ = session.record && session.record->status == vondi::InspectionStatus::signedOff;
    } catch (const std::exception&) {
        // Not in a container yet: the session's listener fills these in when mounted.
    }
    follow_ = std::make_unique<vondi::DocThemeFollow>(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
    render();
}

// The menu goes with the button it is attached to.
EntryCard::~EntryCard() = default;

void EntryCard::onMount() {
    listen(inspectionProvider(inputs_.target),
           [this](const InspectionSession& session) {
               const bool signedOff = session.record && session.record->status == vondi::InspectionStatus::signedOff;
               if (session.busy == busy_ && signedOff == signedOff_) return;
               busy_ = session.busy;
               signedOff_ = signedOff;
               render();
           },
           {.fireImmediately = true});
}

void EntryCard::update(EntryCardInputs inputs) {
    const bool sameEntry = inputs.entry.id == inputs_.entry.id;
    inputs_ = std::move(inputs);
    if (!sameEntry) {
        set_name("entry-card-" + inputs_.entry.id);
        setNotDoneOpen(false);
    }
    render();
}

std::shared_ptr<InspectionController> EntryCard::controller() {
    return read(inspectionProvider(inputs_.target).notifier());
}

void EntryCard::restyle(const vondi::AppThemeData& theme) {
    const vondi::ColorScheme& s = theme.colorScheme;
    const vondi::TextTheme& t = theme.textTheme;
    panel_->setLook({.fill = s.surfaceContainerLow, .radius = vondi::AppShape::lg});
    chip_->setLook({.fill = s.tertiaryContainer, .radius = vondi::AppShape::pill});
    vondi::setLabelTextStyle(*chipLabel_, t.labelSmall, s.onTertiaryContainer);
    vondi::setLabelTextStyle(*title_, t.titleSmall, s.onSurface);
    vondi::setLabelTextStyle(*text_, t.bodyMedium, s.onSurface);
    vondi::setLabelTextStyle(*reading_, t.bodyMedium, s.onSurface, true);
    vondi::setLabelTextStyle(*choice_, t.bodyMedium, s.onSurface);
    shown_->connector = s.outlineVariant;
    for (auto& [name, subtitle] : clipLabels_) {
        vondi::setLabelTextStyle(*name, t.bodyMedium, s.onSurface);
        vondi::setLabelTextStyle(*subtitle, t.bodySmall, s.onSurfaceVariant);
    }
    connector_->queue_draw();
}

void EntryCard::render() {
    renderBadge();
    renderBody();
    renderPhotos();
    renderClips();
    renderActions();
    connector_->set_visible(!inputs_.last);
}

void EntryCard::renderBadge() {
    const RecordEntry& entry = inputs_.entry;
    const std::pair<EntryCardIcon, EntryCardTone> badge{entryCardIcon(entry), entryCardTone(entry)};
    if (shown_->badge == badge) return;
    shown_->badge = badge;
    auto* made = Gtk::make_managed<InspectionBadge>(entryCardIconName(badge.first), toneOf(badge.second), kBadge);
    made->set_name("entry-badge");
    replaceChild(*badgeSlot_, *made);
}

void EntryCard::renderBody() {
    const RecordEntry& entry = inputs_.entry;
    const std::string title = entryCardTitle(entry);
    if (title_->get_text().raw() != title) title_->set_text(title);
    const std::optional<std::string> chip = entryCardChip(entry);
    if (chip && chipLabel_->get_text().raw() != *chip) chipLabel_->set_text(*chip);
    chip_->set_visible(chip.has_value());
    setShownText(*text_, entry.text);
    setShownText(*reading_, entryCardReading(entry));
    setShownText(*choice_, entry.choice);
}

void EntryCard::renderPhotos() {
    const RecordEntry& entry = inputs_.entry;
    std::vector<std::string> ids;
    for (const auto& photo : entry.images) ids.push_back(photo ? photo->id : std::string());
    if (ids == shown_->photos && photos_->get_visible() == !ids.empty()) return;
    shown_->photos = ids;
    for (Gtk::Widget* child : photos_->get_children()) delete child;
    for (const auto& photo : entry.images) {
        if (!photo) continue;
        auto* button = Gtk::make_managed<Gtk::Button>();
        button->set_name("entry-thumb-" + photo->id);
        button->set_tooltip_text("View photo");
        button->get_style_context()->add_class("flat");
        button->set_relief(Gtk::RELIEF_NONE);
        button->set_halign(Gtk::ALIGN_START);
        button->add(*thumbnail(*photo));
        if (auto accessible = button->get_accessible()) accessible->set_name("View photo");
        const vondi::AssessmentImage image = *photo;
        button->signal_clicked().connect([this, image] { spawn(showEntryPhoto(*this, controller(), image)); });
        photos_->add(*button);
        button->show_all();
        if (Gtk::Widget* child = button->get_parent()) child->show();
    }
    photos_->set_visible(!ids.empty());
}

void EntryCard::renderClips() {
    const RecordEntry& entry = inputs_.entry;
    std::string key;
    for (const auto& clip : entry.audio) {
        if (!clip) continue;
        key += clip->id + '\x1f' + clipTitle(*clip) + '\x1f' + clipSubtitle(*clip) + '\x1e';
    }
    if (shown_->clips != key) {
        shown_->clips = key;
        retryButtons_.clear();
        clipLabels_.clear();
        for (Gtk::Widget* child : clips_->get_children()) delete child;
        const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
        for (const auto& clip : entry.audio) {
            if (!clip) continue;
            auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
            auto* play = Gtk::make_managed<Gtk::Button>();
            play->set_name("entry-clip-" + clip->id);
            play->get_style_context()->add_class("flat");
            auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 10);
            inner->pack_start(*cardIcon("play_arrow", 22), false, false);
            auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
            Gtk::Label* name = cardLabel("entry-clip-name");
            name->set_text(clipTitle(*clip));
            vondi::setLabelTextStyle(*name, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
            Gtk::Label* subtitle = cardLabel("entry-clip-subtitle");
            subtitle->set_text(clipSubtitle(*clip));
            vondi::setLabelTextStyle(*subtitle, theme.textTheme.bodySmall, theme.colorScheme.onSurfaceVariant);
            clipLabels_.emplace_back(name, subtitle);
            column->pack_start(*name, false, false);
            column->pack_start(*subtitle, false, false);
            inner->pack_start(*column, true, true);
            play->add(*inner);
            const vondi::AssessmentFile file = *clip;
            play->signal_clicked().connect([this, file] { spawn(playEntryClip(*this, controller(), file)); });
            row->pack_start(*play, true, true);
            clips_->pack_start(*row, false, false);
            row->show_all();
            if (clipRetryable(*clip)) {
                // On a line of its own under the clip: the row itself plays.
                auto* retry = Gtk::make_managed<Gtk::Button>("Retry transcript");
                retry->set_name("entry-clip-retry-" + clip->id);
                retry->get_style_context()->add_class("flat");
                retry->set_halign(Gtk::ALIGN_START);
                retry->set_margin_start(40);
                retry->get_style_context()->add_class("entry-compact");
                const std::string entryId = entry.id;
                retry->signal_clicked().connect(
                    [this, file, entryId] { spawn(retryEntryTranscript(ref(), controller(), entryId, file)); });
                clips_->pack_start(*retry, false, false);
                retry->show_all();
                retryButtons_.push_back(retry);
            }
        }
    }
    clips_->set_visible(!key.empty());
    for (Gtk::Button* retry : retryButtons_) retry->set_sensitive(!busy_);
}

void EntryCard::renderActions() {
    actions_->set_visible(!signedOff_);
    notDoneSlot_->set_visible(!signedOff_ && notDoneOpen_);
    if (signedOff_) return;
    const EntryCaptureActions& capture = inputs_.captureActions;
    const EntryCardActions actions = entryCardActions(
        inputs_.entry, {.busy = busy_, .recording = capture.recording, .recordingEntryId = capture.recordingEntryId});
    moveToSection_->set_visible(actions.moveToSection);
    moveToSection_->set_sensitive(actions.moveEnabled);
    for (std::size_t i = 0; i < actions.buttons.size() && i < captureButtons_.size(); ++i) {
        const EntryActionButton& wanted = actions.buttons[i];
        Gtk::Button& button = *captureButtons_[i];
        if (captureLabels_[i]->get_text().raw() != wanted.label) captureLabels_[i]->set_text(wanted.label);
        if (shown_->icons[i] != wanted.icon) {
            shown_->icons[i] = wanted.icon;
            replaceChild(*captureIcons_[i], *cardIcon(wanted.icon, 18));
        }
        button.set_sensitive(wanted.enabled);
        if (shown_->emphasis[i] != wanted.emphasis || shown_->stop[i] != wanted.stop) {
            shown_->emphasis[i] = wanted.emphasis;
            shown_->stop[i] = wanted.stop;
            auto style = button.get_style_context();
            for (const char* cls : {"filled", "flat", "destructive-action", "entry-tonal", kTonalFill}) style->remove_class(cls);
            if (wanted.stop) {
                style->add_class("destructive-action");
            } else if (wanted.emphasis == EntryButtonEmphasis::filled) {
                style->add_class("filled");
            } else if (wanted.emphasis == EntryButtonEmphasis::text) {
                style->add_class("flat");
            } else {
                makeTonal(button);
            }
        }
    }
    more_->set_sensitive(actions.menuEnabled);
    if (notDone_) notDone_->setEnabled(!busy_);
}

void EntryCard::openMenu() {
    if (!menu_) {
        menu_ = Gtk::make_managed<Gtk::Menu>();
        menu_->set_name("entry-menu");
        menu_->attach_to_widget(*more_);
    }
    for (Gtk::Widget* child : menu_->get_children()) delete child;
    for (EntryMenu item : entryMenuItems(inputs_.entry)) {
        auto* entry = Gtk::make_managed<Gtk::MenuItem>(entryMenuLabel(item));
        entry->set_name(entryMenuName(item));
        entry->signal_activate().connect([this, item] { choose(item); });
        menu_->append(*entry);
    }
    menu_->show_all();
    menu_->popup_at_widget(more_, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
}

void EntryCard::choose(EntryMenu item) {
    const RecordEntry& entry = inputs_.entry;
    switch (item) {
        case EntryMenu::move: spawn(moveEntryToSection(*this, ref(), inputs_.target, entry)); break;
        case EntryMenu::notDone: setNotDoneOpen(!notDoneOpen_); break;
        case EntryMenu::dismiss: spawn(patchDismissed(entry)); break;
        case EntryMenu::audioFile:
            if (inputs_.captureActions.importAudio) inputs_.captureActions.importAudio({.into = entry});
            break;
        case EntryMenu::del: spawn(remove(entry)); break;
    }
}

void EntryCard::capture(CaptureMode mode) {
    const EntryCaptureActions& actions = inputs_.captureActions;
    const CaptureAction* action = mode == CaptureMode::photo   ? &actions.photo
                                  : mode == CaptureMode::voice ? &actions.voice
                                                               : &actions.type;
    if (*action) (*action)({.into = inputs_.entry});
}

void EntryCard::setNotDoneOpen(bool open) {
    if (notDoneOpen_ == open) return;
    notDoneOpen_ = open;
    // Made once and kept: it reports from its own handlers, which must not take it away.
    if (open && !notDone_) {
        notDone_ = Gtk::make_managed<NotDoneReasons>(
            [this](std::string reason) {
                setNotDoneOpen(false);
                spawn(markNotDone(inputs_.entry, std::move(reason)));
            },
            !busy_);
        notDoneSlot_->pack_start(*notDone_, false, false);
    }
    if (notDone_) {
        notDone_->reset();
        notDone_->setEnabled(!busy_);
        notDone_->show_all();
    }
    notDoneSlot_->set_visible(!signedOff_ && notDoneOpen_);
}

engine::Future<void> EntryCard::patchDismissed(RecordEntry entry) {
    co_await controller()->patchEntry(std::move(entry), vondi::Json::object({{"status", "DISMISSED"}}),
                                      "Suggestion dismissed");
}

engine::Future<void> EntryCard::remove(RecordEntry entry) { co_await controller()->deleteEntry(std::move(entry)); }

engine::Future<void> EntryCard::markNotDone(RecordEntry entry, std::string reason) {
    co_await controller()->markNotDone(std::move(entry), std::move(reason));
}

}  // namespace quillory
