#include "app/screens/inspections/entries/entry_card.h"
#include "vondi_common/theme/appearance/gradient_paint.h"

#include "app/screens/inspections/entries/entry_action_row.h"
#include "app/screens/inspections/entries/entry_clip_list.h"
#include "app/screens/inspections/entries/entry_photo_strip.h"
#include "app/screens/inspections/entries/entry_actions.h"
#include "app/screens/inspections/entries/entry_card_rules.h"
#include "app/screens/inspections/entries/not_done_reasons.h"
#include "app/screens/inspections/entries/painted_shapes.h"
#include "app/screens/inspections/inspection_drawn_text.h"
#include "app/screens/inspections/inspection_panel_kit.h"
#include "app/services/providers/inspection_provider.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/theme/icons/icon_glyph.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/app_shape.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/files/cached_s3_image.h"

#include <gtkmm.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillory {

using vondi::RecordEntry;

namespace {

constexpr int kBadge = 36;
constexpr int kThumb = 72;
// The rail (badge and connector) and the gap before the panel.
constexpr int kRail = kBadge + 12;
constexpr int kPanelBottom = 8;
// The buttons of the card's action row, in their order.
constexpr std::size_t kMoveButton = 0;
constexpr std::size_t kFirstCapture = 1;
constexpr std::size_t kMoreButton = 4;
// The content's room: the rail and a gap on the left, the panel's own insets, and the gap under it.
constexpr const char* kCardCss = "box.entry-card { padding: 10px 14px 18px 62px; }\n";
static_assert(kRail + 14 == 62 && 10 + kPanelBottom == 18, "the card's padding follows its rail and panel");

Gtk::Widget* cardIcon(const std::string& name, int size) {
    return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
}

InspectionTone toneOf(EntryCardTone tone) {
    switch (tone) {
        case EntryCardTone::tertiary: return InspectionTone::tertiary;
        case EntryCardTone::muted: return InspectionTone::neutral;
        case EntryCardTone::primary: return InspectionTone::primary;
    }
    return InspectionTone::primary;
}

void setSource(const Cairo::RefPtr<Cairo::Context>& cr, vondi::Argb c) { vondi::setSourceArgb(cr->cobj(), c); }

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

DrawnTextLine bodyLine(const char* name, const std::optional<std::string>& text, const vondi::AppThemeData* theme,
                       bool tabular = false) {
    DrawnTextLine line{.name = name, .text = text.value_or(""), .tabular = tabular};
    if (theme) {
        line.style = theme->textTheme.bodyMedium;
        line.ink = theme->colorScheme.onSurface;
    }
    return line;
}

}  // namespace

// What the card shows now, so an update rebuilds only what changed.
struct EntryCard::Shown {
    std::optional<std::pair<EntryCardIcon, EntryCardTone>> badge;
    std::vector<std::string> photos;
    std::optional<std::string> clips;
};

EntryCard::EntryCard(engine::Ref ref, EntryCardInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 6), inputs_(std::move(inputs)), shown_(std::make_unique<Shown>()) {
    set_name("entry-card-" + inputs_.entry.id);
    // The rail's badge and the start of its connector.
    set_size_request(-1, kBadge + 12);
    // The room around the panel's content, as the card's own padding: a box of its own inside
    // each card cost its styling and layout.
    get_style_context()->add_class("entry-card");
    vondi::setSharedStylesheet(*this, "entry-card", kCardCss);
    // A child laid out again (a new title, a button's new emphasis) redraws itself, not the
    // whole card; the card paints again when its own size changes (on_size_allocate).
    set_redraw_on_allocate(false);

    face_ = Gtk::make_managed<InspectionDrawnText>();
    face_->set_name("entry-face");
    pack_start(*face_, false, false);
    photos_ = Gtk::make_managed<EntryPhotoStrip>(kThumb);
    photos_->set_name("entry-photos");
    photos_->set_no_show_all(true);
    pack_start(*photos_, false, false);
    clips_ = Gtk::make_managed<EntryClipList>();
    clips_->set_name("entry-clips");
    clips_->set_no_show_all(true);
    pack_start(*clips_, false, false);

    actions_ = Gtk::make_managed<EntryActionRow>();
    actions_->set_name("entry-actions");
    actions_->set_no_show_all(true);
    actions_->addButton({.name = "entry-move-to-section",
                   .face = {.icon = "drive_file_move", .text = "Move to section", .look = CaptureButtonLook::tonal,
                            .shown = false},
                   .run = [this] { spawn(moveEntryToSection(*this, this->ref(), inputs_.target, inputs_.entry)); }});
    const char* names[] = {"entry-capture-photo", "entry-capture-voice", "entry-capture-type"};
    for (int i = 0; i < 3; ++i) {
        const CaptureMode mode = static_cast<CaptureMode>(i);
        // A status change turns "Type" into "Edit" (and a recording "Voice" into "Stop"): sized once
        // for the wider, the row is not laid out again for it.
        std::vector<std::string> reserved;
        if (i == 1) reserved = {"Voice", "Stop"};
        if (i == 2) reserved = {"Type", "Edit"};
        actions_->addButton({.name = names[i], .reserved = std::move(reserved), .run = [this, mode] { capture(mode); }});
    }
    actions_->addButton({.name = "entry-more",
                   .face = {.icon = "more_vert"},
                   .tooltip = "More actions",
                   .run = [this] { openMenu(); }});
    pack_start(*actions_, false, false);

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
EntryCard::~EntryCard() { thumbsIdle_.disconnect(); }

void EntryCard::on_size_allocate(Gtk::Allocation& allocation) {
    const Gtk::Allocation before = get_allocation();
    View::on_size_allocate(allocation);
    if (before.get_width() != allocation.get_width() || before.get_height() != allocation.get_height() ||
        before.get_x() != allocation.get_x() || before.get_y() != allocation.get_y()) {
        queue_draw();
    }
}

void EntryCard::onMount() {
    listen(inspectionProvider(inputs_.target),
           [this](const InspectionSession& session) {
               const bool signedOff = session.record && session.record->status == vondi::InspectionStatus::signedOff;
               if (session.busy == busy_ && signedOff == signedOff_) return;
               busy_ = session.busy;
               signedOff_ = signedOff;
               // Only the buttons follow the session: what the card shows of its entry stays.
               renderActions();
               clips_->setRetryEnabled(!busy_);
           },
           {.fireImmediately = true});
}

void EntryCard::update(EntryCardInputs inputs) {
    const bool sameEntry = inputs.entry.id == inputs_.entry.id;
    const bool wasLast = inputs_.last;
    inputs_ = std::move(inputs);
    if (!sameEntry) {
        set_name("entry-card-" + inputs_.entry.id);
        setNotDoneOpen(false);
    }
    render();
    if (wasLast != inputs_.last) queue_draw();
}

std::shared_ptr<InspectionController> EntryCard::controller() {
    return read(inspectionProvider(inputs_.target).notifier());
}

std::optional<std::string> EntryCard::shownText(std::string_view part) const { return face_->shownText(part); }

void EntryCard::restyle(const vondi::AppThemeData& theme) {
    theme_ = &theme;
    if (!face_) return;
    renderBody();
    clips_->setTheme(theme);
    queue_draw();
}

bool EntryCard::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (theme_) {
        const vondi::ColorScheme& s = theme_->colorScheme;
        const double width = get_allocated_width();
        const double height = get_allocated_height();
        // A child's repaint (a button's new look, a new title) asks for its own area only: paint
        // just the parts under it.
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cr->get_clip_extents(x1, y1, x2, y2);
        const auto meets = [&](double x, double y, double w, double h) {
            return x < x2 && x + w > x1 && y < y2 && y + h > y1;
        };
        // The panel behind the content.
        const double panelWidth = std::max(0.0, width - kRail);
        const double panelHeight = std::max(0.0, height - kPanelBottom);
        const double radius = vondi::AppShape::lg;
        if (meets(kRail, 0, panelWidth, panelHeight)) {
            const double left = std::max(x1, double(kRail)), right = std::min(x2, kRail + panelWidth);
            const double top = std::max(y1, 0.0), bottom = std::min(y2, panelHeight);
            // Away from the rounded corners the panel under the repaint is a plain rectangle.
            const bool straight = (left >= kRail + radius && right <= kRail + panelWidth - radius) ||
                                  (top >= radius && bottom <= panelHeight - radius);
            setSource(cr, s.surfaceContainerLow);
            if (straight) {
                cr->rectangle(left, top, right - left, bottom - top);
                cr->fill();
            } else {
                fillRoundedBox(cr->cobj(), kRail, 0, panelWidth, panelHeight, radius);
            }
        }
        // The badge: a tinted disc with the entry's icon.
        if (meets(0, 0, kBadge, kBadge)) {
            const InspectionTint tint = inspectionTint(*theme_, toneOf(entryCardTone(inputs_.entry)));
            setSource(cr, tint.fill);
            fillRoundedBox(cr->cobj(), 0, 0, kBadge, kBadge, kBadge / 2.0);
            setSource(cr, tint.ink);
            const std::string icon = entryCardIconName(shown_->badge ? shown_->badge->first : entryCardIcon(inputs_.entry));
            cr->save();
            paintGlyph(GTK_WIDGET(gobj()), cr->cobj(),
                                  vondi::IconGlyph{vondi::kMaterialIconsFamily, icon, "MaterialIcons",
                                                   vondi::materialIconCodepoint(icon), kBadge / 2, "material-icon"},
                                  kBadge, kBadge);
            cr->restore();
        }
        // The connector down to the next card.
        if (!inputs_.last && meets(kBadge / 2.0 - 1, kBadge + 4, 2, height)) {
            setSource(cr, s.outlineVariant);
            cr->set_line_width(2);
            cr->move_to(kBadge / 2.0, kBadge + 4);
            cr->line_to(kBadge / 2.0, height);
            cr->stroke();
        }
    }
    return View::on_draw(cr);
}

void EntryCard::render() {
    renderBadge();
    renderBody();
    renderPhotos();
    renderClips();
    renderActions();
}

void EntryCard::renderBadge() {
    const std::pair<EntryCardIcon, EntryCardTone> badge{entryCardIcon(inputs_.entry), entryCardTone(inputs_.entry)};
    if (shown_->badge == badge) return;
    shown_->badge = badge;
    // Drawn with the card: a new icon or tone asks only for the badge's square again.
    queue_draw_area(0, 0, kBadge, kBadge);
}

void EntryCard::renderBody() {
    const RecordEntry& entry = inputs_.entry;
    const vondi::AppThemeData* theme = theme_;
    DrawnTextContent content{.spacing = 6};
    DrawnTextLine title{.name = "entry-title", .text = entryCardTitle(entry), .wholeLine = true};
    if (theme) {
        title.style = theme->textTheme.titleSmall;
        title.ink = theme->colorScheme.onSurface;
    }
    content.lines.push_back(std::move(title));
    content.lines.push_back(bodyLine("entry-text", entry.text, theme));
    content.lines.push_back(bodyLine("entry-reading", entryCardReading(entry), theme, true));
    content.lines.push_back(bodyLine("entry-choice", entry.choice, theme));
    // Without a chip the title's row keeps a chip's height: a status change that brings or takes the
    // chip leaves the card's height, and everything below the title, in place.
    const std::optional<std::string> chip = entryCardChip(entry);
    DrawnTextPill pill{.name = "entry-chip-label", .text = chip.value_or(""), .shown = chip.has_value()};
    if (theme) {
        pill.style = theme->textTheme.labelSmall;
        pill.ink = theme->colorScheme.onTertiaryContainer;
        pill.fill = theme->colorScheme.tertiaryContainer;
    }
    content.pill = std::move(pill);
    face_->setContent(std::move(content));
    face_->show();
}

void EntryCard::renderPhotos() {
    const RecordEntry& entry = inputs_.entry;
    std::vector<std::string> ids;
    for (const auto& photo : entry.images) ids.push_back(photo ? photo->id : std::string());
    if (ids == shown_->photos && photos_->get_visible() == !ids.empty()) return;
    shown_->photos = ids;
    thumbsWaiting_.clear();
    thumbsAfterFrame_ = {};
    thumbsIdle_.disconnect();
    std::vector<EntryPhoto> photos;
    for (const auto& photo : entry.images) {
        if (!photo) continue;
        // The icon the picture shows while it loads is painted in the picture's square; the picture
        // itself, and the signed address it asks for, come after the card's first frame.
        const vondi::AssessmentImage image = *photo;
        photos.push_back({.name = "entry-thumb-" + photo->id,
                          .open = [this, image] { spawn(showEntryPhoto(*this, controller(), image)); }});
        thumbsWaiting_.push_back(image);
    }
    photos_->setPhotos(std::move(photos));
    photos_->set_visible(!ids.empty());
    // After the frame is on screen, at the idle turn: input waiting by then goes first.
    if (!thumbsWaiting_.empty()) {
        thumbsAfterFrame_ = afterFrame([this] {
            thumbsIdle_.disconnect();
            thumbsIdle_ = Glib::signal_idle().connect(
                [this] {
                    loadThumbnails();
                    return false;
                },
                Glib::PRIORITY_DEFAULT_IDLE);
        });
    }
}

void EntryCard::loadThumbnails() {
    const auto waiting = std::exchange(thumbsWaiting_, {});
    for (std::size_t i = 0; i < waiting.size(); ++i) photos_->setPicture(i, *thumbnail(waiting[i]));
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
        std::vector<EntryClip> clips;
        for (const auto& clip : entry.audio) {
            if (!clip) continue;
            const vondi::AssessmentFile file = *clip;
            EntryClip row{.name = "entry-clip-" + clip->id,
                          .title = clipTitle(*clip),
                          .subtitle = clipSubtitle(*clip),
                          .play = [this, file] { spawn(playEntryClip(*this, controller(), file)); }};
            if (clipRetryable(*clip)) {
                // On a line of its own under the clip: the row itself plays.
                row.retryName = "entry-clip-retry-" + clip->id;
                row.retry = [this, file, entryId = entry.id] {
                    spawn(retryEntryTranscript(ref(), controller(), entryId, file));
                };
            }
            clips.push_back(std::move(row));
        }
        clips_->setClips(std::move(clips));
    }
    clips_->set_visible(!key.empty());
    clips_->setRetryEnabled(!busy_);
}

void EntryCard::renderActions() {
    actions_->set_visible(!signedOff_);
    if (notDone_) notDone_->set_visible(!signedOff_ && notDoneOpen_);
    if (signedOff_) return;
    const EntryCaptureActions& capture = inputs_.captureActions;
    const EntryCardActions actions = entryCardActions(
        inputs_.entry, {.busy = busy_, .recording = capture.recording, .recordingEntryId = capture.recordingEntryId});
    actions_->setFace(kMoveButton, {.icon = "drive_file_move", .text = "Move to section", .look = CaptureButtonLook::tonal,
                                    .enabled = actions.moveEnabled, .shown = actions.moveToSection});
    for (std::size_t i = 0; i < actions.buttons.size() && i < 3; ++i) {
        const EntryActionButton& wanted = actions.buttons[i];
        const CaptureButtonLook look = wanted.stop                                        ? CaptureButtonLook::stop
                                       : wanted.emphasis == EntryButtonEmphasis::filled ? CaptureButtonLook::filled
                                       : wanted.emphasis == EntryButtonEmphasis::text   ? CaptureButtonLook::text
                                                                                        : CaptureButtonLook::tonal;
        actions_->setFace(kFirstCapture + i, {.icon = wanted.icon, .text = wanted.label, .look = look, .enabled = wanted.enabled});
    }
    actions_->setFace(kMoreButton, {.icon = "more_vert", .enabled = actions.menuEnabled});
    if (notDone_) notDone_->setEnabled(!busy_);
}

void EntryCard::openMenu() {
    if (!menu_) {
        menu_ = Gtk::make_managed<Gtk::Menu>();
        menu_->set_name("entry-menu");
        menu_->attach_to_widget(*actions_);
    }
    for (Gtk::Widget* child : menu_->get_children()) delete child;
    for (EntryMenu item : entryMenuItems(inputs_.entry)) {
        auto* entry = Gtk::make_managed<Gtk::MenuItem>(entryMenuLabel(item));
        entry->set_name(entryMenuName(item));
        entry->signal_activate().connect([this, item] { choose(item); });
        menu_->append(*entry);
    }
    menu_->show_all();
    // Below the painted "More actions", in the coordinates of the window the row draws on.
    const Gtk::Allocation row = actions_->get_allocation();
    Gdk::Rectangle anchor = actions_->buttonArea("entry-more").value_or(Gdk::Rectangle(0, 0, row.get_width(), row.get_height()));
    anchor.set_x(anchor.get_x() + row.get_x());
    anchor.set_y(anchor.get_y() + row.get_y());
    menu_->popup_at_rect(actions_->get_window(), anchor, Gdk::GRAVITY_SOUTH_EAST, Gdk::GRAVITY_NORTH_EAST, nullptr);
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
        notDone_->show_all();
        // Shown and hidden by the card alone, whatever shows its parents.
        notDone_->set_no_show_all(true);
        pack_start(*notDone_, false, false);
    }
    if (!notDone_) return;
    notDone_->reset();
    notDone_->setEnabled(!busy_);
    notDone_->set_visible(!signedOff_ && notDoneOpen_);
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
