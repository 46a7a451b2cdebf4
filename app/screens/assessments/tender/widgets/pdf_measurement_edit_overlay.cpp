#include "app/screens/assessments/tender/widgets/pdf_measurement_edit_overlay.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/tender/widgets/mark_hit_testing.h"
#include "app/screens/assessments/tender/widgets/pdf_measurement_editor_controller.h"
#include "engine/async/task_scope.h"
#include "engine/async/worker.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/pdf/pdf_view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/document/doc_style.h"
#include "vondi_common/widgets/measurement/cairo_measurement_canvas.h"

#include <cairo.h>
#include <gdk/gdkkeysyms.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <cmath>

namespace quillory {

using vondi::AnnotationPtr;
using vondi::MarkPoint;
using vondi::MarkSize;

namespace {

// Above this many device pixels the overlay paints every frame whole rather than keep an image.
constexpr double kMaxKeptPixels = 16e6;
constexpr int kMenuEntryHeight = 48;
constexpr int kMenuMessageWidth = 260;

EditOverlayKey keyOf(unsigned keyval) {
    switch (keyval) {
        case GDK_KEY_Escape:
            return EditOverlayKey::escape;
        case GDK_KEY_Delete:
            return EditOverlayKey::deleteKey;
        case GDK_KEY_BackSpace:
            return EditOverlayKey::backspace;
        case GDK_KEY_Return:
            return EditOverlayKey::enter;
        case GDK_KEY_KP_Enter:
            return EditOverlayKey::keypadEnter;
        default:
            return EditOverlayKey::other;
    }
}

// The picks the kept image shows, as one list.
std::vector<std::string> picksKey(const PdfMeasurementEditorController& c) {
    std::vector<std::string> key;
    for (std::int64_t index : c.spacePicks()) key.push_back(std::to_string(index));
    key.emplace_back();
    for (const std::string& id : c.candidatePicks()) key.push_back(id);
    key.emplace_back();
    for (const std::string& id : c.boxPicks()) key.push_back(id);
    return key;
}

const char* cursorName(EditOverlayCursor cursor) {
    switch (cursor) {
        case EditOverlayCursor::arrow:
            return "default";
        case EditOverlayCursor::crosshair:
            return "crosshair";
        case EditOverlayCursor::resize:
            return "nwse-resize";
    }
    return "default";
}

}  // namespace

// ---- the page viewer ----

bool PdfViewControllerViewer::ready() const { return controller_.ready(); }

EditOverlayViewer::Transform PdfViewControllerViewer::transform() const {
    const auto t = controller_.transform();
    return {t.scale, t.x, t.y};
}

void PdfViewControllerViewer::setTransform(Transform t) { controller_.setTransform({t.scale, t.x, t.y}); }

void PdfViewControllerViewer::zoomTo(double zoom, MarkPoint about) {
    controller_.zoomTo(zoom, engine::ui::pdf::ViewPoint{about.x, about.y});
}

std::optional<MarkPoint> PdfViewControllerViewer::toLocal(MarkPoint global) const {
    auto window = pageView_.get_window();
    if (!window) return std::nullopt;
    int ox = 0, oy = 0;
    window->get_origin(ox, oy);
    const Gtk::Allocation a = pageView_.get_allocation();
    // A widget with a window of its own starts at its window's origin.
    const double x = global.x - ox - (pageView_.get_has_window() ? 0 : a.get_x());
    const double y = global.y - oy - (pageView_.get_has_window() ? 0 : a.get_y());
    if (x < 0 || y < 0 || x > a.get_width() || y > a.get_height()) return std::nullopt;
    return MarkPoint{x, y};
}

// ---- disagreement badge ----

DisagreementBadge::DisagreementBadge(engine::Ref ref, DisagreementBadgePlace place, KeepMine onKeepMine,
                                     UseDrawingOutline onUseDrawing)
    : View(std::move(ref)) {
    set_relief(Gtk::RELIEF_NONE);
    set_size_request(static_cast<int>(kDisagreementBadgeSize), static_cast<int>(kDisagreementBadgeSize));
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("warning_amber", 14)));
    icon->set_name("mark_disagreement_icon");
    add(*icon);
    // Sized before the theme reaches it: 22 px holds the icon only without the theme's padding.
    vondi::setOwnStylesheet(*this, "mark-disagreement",
                            "* { border: none; min-width: 0; min-height: 0; padding: 0; border-radius: 11px; }");
    signal_clicked().connect([this] { openMenu(); });
    update(std::move(place), std::move(onKeepMine), std::move(onUseDrawing));
    show_all();
}

void DisagreementBadge::update(DisagreementBadgePlace place, KeepMine onKeepMine, UseDrawingOutline onUseDrawing) {
    place_ = std::move(place);
    onKeepMine_ = place_.canKeep ? std::move(onKeepMine) : KeepMine{};
    onUseDrawing_ = place_.canUseDrawing ? std::move(onUseDrawing) : UseDrawingOutline{};
    set_name(place_.name());
    // From the server: plain text.
    set_tooltip_text(place_.disagreement.message);
}

void DisagreementBadge::onMount() {
    style();
    themeChanged_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { style(); });
}

void DisagreementBadge::style() {
    const vondi::ColorScheme& scheme = vondi::appThemeOf(*this).colorScheme;
    vondi::setOwnStylesheet(*this, "mark-disagreement",
                            "* { background-color: " + vondi::cssColor(vondi::withOpacity(scheme.tertiary, 0.9)) +
                                "; background-image: none; border: none; box-shadow: none; border-radius: 11px;"
                                " min-width: 0; min-height: 0; padding: 0; }");
    if (Gtk::Widget* icon = get_child()) {
        vondi::setOwnStylesheet(*icon, "mark-disagreement-icon",
                                "* { color: " + vondi::cssColor(scheme.onTertiary) + "; }");
    }
}

void DisagreementBadge::openMenu() {
    if (busy_) return;
    menu_ = std::make_unique<Gtk::Menu>();
    menu_->set_name("mark_disagreement_menu");
    for (const DisagreementMenuEntry& entry : disagreementMenu(place_)) {
        auto* item = Gtk::manage(new Gtk::MenuItem());
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text(entry.text);
        label->set_xalign(0);
        item->add(*label);
        item->set_size_request(-1, kMenuEntryHeight);
        if (entry.value.empty()) {
            item->set_name("mark_disagreement_message");
            label->set_line_wrap(true);
            label->set_max_width_chars(1);
            label->set_size_request(kMenuMessageWidth, -1);
            item->set_sensitive(false);
        } else {
            item->set_name("mark_disagreement_" + entry.value);
            item->signal_activate().connect([this, value = entry.value] { choose(value); });
        }
        menu_->append(*item);
    }
    menu_->show_all();
    menu_->attach_to_widget(*this);
    menu_->popup_at_widget(this, Gdk::GRAVITY_SOUTH_WEST, Gdk::GRAVITY_NORTH_WEST, nullptr);
}

void DisagreementBadge::choose(const std::string& value) {
    if (value == "keep_mine" && onKeepMine_ && !busy_) {
        spawn(keep());
    } else if (value == "use_drawing" && onUseDrawing_) {
        // The viewer reports its own failures.
        onUseDrawing_(place_.markId, place_.disagreement);
    } else if (value == "details" && place_.disagreement.details) {
        engine::ui::showDialog<bool>(*this, {.message = *place_.disagreement.details,
                                             .buttons = {{"Close", "mark_disagreement_details_close", true}},
                                             .name = "mark_disagreement_details"});
    }
}

namespace {

// Logged whether or not the badge is still there to show it.
engine::Future<void> keepLoggingFailure(engine::Future<void> keeping) {
    try {
        co_await keeping;
    } catch (...) {
        vondi::logWarning("Could not keep the reviewed measurement: " + vondi::errorText(std::current_exception()));
        throw;
    }
}

}  // namespace

engine::Future<void> DisagreementBadge::keep() {
    busy_ = true;
    set_sensitive(false);
    std::exception_ptr failure;
    try {
        co_await engine::outlivingTheCaller(keepLoggingFailure(onKeepMine_(place_.markId)));
    } catch (...) {
        failure = std::current_exception();
    }
    // The task ends with the badge: reaching here, it is still on screen.
    if (failure) {
        BuildContextExtensions::showErrorToast(*this, "Could not keep this shape: " + vondi::errorText(failure));
    }
    busy_ = false;
    set_sensitive(true);
}

// ---- candidate card ----

namespace {

Gtk::Widget* candidateCard(const DrawingCandidate& candidate, bool picked, const DrawingCandidate* hostWall,
                           const vondi::AppThemeData& theme) {
    auto* card = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0));
    card->set_name("candidate-hover-card");
    card->set_size_request(static_cast<int>(kCandidateCardWidth), -1);
    const vondi::ColorScheme& scheme = theme.colorScheme;
    vondi::setOwnStylesheet(*card, "candidate-hover-card",
                            "* { background-color: " + vondi::cssColor(scheme.surface) +
                                "; border-radius: 6px; padding: 10px;"
                                " box-shadow: 0 2px 8px rgba(0, 0, 0, 0.28); }");
    const std::vector<CandidateCardLine> lines = candidateCardLines(candidate, picked, hostWall);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const CandidateCardLine& line = lines[i];
        auto* label = Gtk::manage(new Gtk::Label());
        label->set_text(line.text);
        label->set_xalign(0);
        label->set_line_wrap(true);
        label->set_max_width_chars(1);
        label->set_size_request(static_cast<int>(kCandidateCardWidth) - 20, -1);
        if (!line.key.empty()) label->set_name(line.key);
        if (i == 0) {
            vondi::setLabelTextStyle(*label, theme.textTheme.labelLarge, scheme.onSurface);
        } else if (line.key == "candidate-card-status") {
            vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, scheme.primary);
            label->set_margin_top(5);
        } else {
            vondi::setLabelTextStyle(*label, theme.textTheme.bodySmall, scheme.onSurfaceVariant);
            if (line.key == "candidate-card-key") {
                vondi::setOwnStylesheet(*label, "candidate-card-key", "* { font-family: monospace; }");
            }
        }
        card->pack_start(*label, false, false);
    }
    card->show_all();
    return card;
}

}  // namespace

// ---- the overlay ----

PdfMeasurementEditOverlay::PdfMeasurementEditOverlay(engine::Ref ref, PdfMeasurementEditOverlayFields fields)
    : View(std::move(ref)),
      fields_(std::move(fields)),
      state_(fields_.controller, fields_.viewer, fields_.callbacks, [this] { stateChanged(); },
             [this] { area_.grab_focus(); }) {
    area_.set_name("pdf_measurement_overlay");
    area_.set_can_focus(true);
    area_.add_events(Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
                     Gdk::SCROLL_MASK | Gdk::SMOOTH_SCROLL_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK |
                     Gdk::LEAVE_NOTIFY_MASK);
    add(area_);

    signal_get_child_position().connect(
        [this](Gtk::Widget* child, Gdk::Rectangle& place) {
            const MarkSize at = size();
            if (child == card_) {
                if (!state_.hoverAt()) return false;
                const CandidateCardPlace p = candidateCardPlace(*state_.hoverAt(), at);
                int minimum = 0, natural = 0;
                card_->get_preferred_height_for_width(static_cast<int>(kCandidateCardWidth), minimum, natural);
                const int top = p.top ? static_cast<int>(std::lround(*p.top))
                                      : static_cast<int>(std::lround(at.height - *p.bottom)) - natural;
                place = Gdk::Rectangle(static_cast<int>(std::lround(p.left)), top,
                                       static_cast<int>(kCandidateCardWidth), natural);
                return true;
            }
            for (const auto& [id, badge] : badges_) {
                if (badge != child) continue;
                const MarkPoint topLeft = badge->place().topLeft;
                const int side = static_cast<int>(kDisagreementBadgeSize);
                // Past the page's edges where the mark reaches them: nothing clips it here.
                place = Gdk::Rectangle(static_cast<int>(std::lround(topLeft.x)),
                                       static_cast<int>(std::lround(topLeft.y)), side, side);
                return true;
            }
            return false;
        },
        false);

    area_.signal_draw().connect([this](const Cairo::RefPtr<Cairo::Context>& cr) {
        paintFrame(cr);
        return true;
    });
    area_.signal_size_allocate().connect([this](Gtk::Allocation&) {
        state_.layout(size());
        rebuildBadges();
    });
    area_.signal_button_press_event().connect([this](GdkEventButton* event) {
        // The toolkit's extra double-press events belong to the press already taken.
        if (event->type != GDK_BUTTON_PRESS) return true;
        lastRoot_ = MarkPoint{event->x_root, event->y_root};
        state_.pointerDown({event->x, event->y}, size(), modifiers(event->state));
        if (state_.grabbedHandle() || state_.grabbedBulge() || state_.grabbedLabel() || state_.moving()) {
            dragStart_ = fields_.controller->annotations();
        }
        return true;
    });
    area_.signal_motion_notify_event().connect([this](GdkEventMotion* event) {
        const MarkPoint p{event->x, event->y};
        const MarkPoint root{event->x_root, event->y_root};
        // The page may move under the pointer while panning: the delta is the pointer's on the screen.
        const MarkPoint d = lastRoot_ ? MarkPoint{root.x - lastRoot_->x, root.y - lastRoot_->y} : MarkPoint{};
        lastRoot_ = root;
        if (state_.pressing()) {
            state_.pointerMove(p, d, size(), modifiers(event->state));
        } else {
            state_.pointerHover(p, size());
        }
        return true;
    });
    area_.signal_button_release_event().connect([this](GdkEventButton* event) {
        if (!state_.pressing()) return true;
        state_.pointerUp({event->x, event->y}, size(), modifiers(event->state));
        dragStart_.clear();
        area_.queue_draw();
        return true;
    });
    const auto cancel = [this] {
        if (!state_.pressing()) return;
        state_.pointerCancel();
        dragStart_.clear();
        area_.queue_draw();
    };
    area_.signal_grab_broken_event().connect([cancel](GdkEventGrabBroken*) {
        cancel();
        return false;
    });
    area_.signal_leave_notify_event().connect([cancel](GdkEventCrossing* event) {
        // Another widget took the pointer (a menu or dialog opened): the gesture is cancelled.
        if (event->mode == GDK_CROSSING_GTK_GRAB) cancel();
        return false;
    });
    area_.signal_scroll_event().connect([this](GdkEventScroll* event) {
        double dx = 0, dy = 0;
        switch (event->direction) {
            case GDK_SCROLL_UP:
                dy = -1;
                break;
            case GDK_SCROLL_DOWN:
                dy = 1;
                break;
            case GDK_SCROLL_LEFT:
                dx = -1;
                break;
            case GDK_SCROLL_RIGHT:
                dx = 1;
                break;
            case GDK_SCROLL_SMOOTH:
                dx = event->delta_x;
                dy = event->delta_y;
                break;
        }
        const double notch = PdfMeasurementEditOverlayState::kWheelNotch;
        return state_.scroll(dx * notch, dy * notch, {event->x_root, event->y_root}, modifiers(event->state));
    });
    area_.signal_key_press_event().connect(
        [this](GdkEventKey* event) { return state_.keyDown(keyOf(event->keyval), event->keyval); });
    area_.signal_key_release_event().connect([this](GdkEventKey* event) {
        state_.keyUp(event->keyval);
        return false;
    });
    area_.signal_focus_out_event().connect([this](GdkEventFocus*) {
        // Keys let go elsewhere never reach the overlay.
        state_.releaseKeys();
        return false;
    });
    area_.signal_realize().connect([this] { updateCursor(); });
    show_all();
    controllerListener_ = fields_.controller->addListener([this] { controllerChanged(); });
    controllerChanged();
}

PdfMeasurementEditOverlay::~PdfMeasurementEditOverlay() = default;

void PdfMeasurementEditOverlay::onMount() { rebuildBadges(); }

MarkSize PdfMeasurementEditOverlay::size() const {
    return {static_cast<double>(area_.get_allocated_width()), static_cast<double>(area_.get_allocated_height())};
}

EditOverlayModifiers PdfMeasurementEditOverlay::modifiers(unsigned state) const {
    return {.shift = (state & GDK_SHIFT_MASK) != 0,
            .alt = (state & GDK_MOD1_MASK) != 0,
            .ctrl = (state & GDK_CONTROL_MASK) != 0};
}

EditOverlayPainter PdfMeasurementEditOverlay::painter() const {
    return EditOverlayPainter(*fields_.controller, state_.painterInputs(fields_.look, size()));
}

void PdfMeasurementEditOverlay::controllerChanged() {
    rebuildBadges();
    rebuildCard();
    updateCursor();
    area_.queue_draw();
    shown_ = state_.painterInputs(fields_.look, size());
}

void PdfMeasurementEditOverlay::stateChanged() {
    rebuildCard();
    updateCursor();
    EditOverlayPainterInputs now = state_.painterInputs(fields_.look, size());
    lastRedrawn_ = changedArea(now);
    if (lastRedrawn_) {
        area_.queue_draw_area(lastRedrawn_->get_x(), lastRedrawn_->get_y(), lastRedrawn_->get_width(),
                              lastRedrawn_->get_height());
    } else {
        area_.queue_draw();
    }
    shown_ = std::move(now);
}

std::optional<Gdk::Rectangle> PdfMeasurementEditOverlay::changedArea(const EditOverlayPainterInputs& now) const {
    const EditOverlayPainterInputs& was = shown_;
    const auto spaceIndex = [](const EditOverlayPainterInputs& in) {
        return in.hoveredSpace ? std::optional<std::int64_t>(in.hoveredSpace->index) : std::nullopt;
    };
    const auto candidate = [](const EditOverlayPainterInputs& in) {
        return in.hoveredCandidate ? in.hoveredCandidate->object : nullptr;
    };
    if (was.selectBox != now.selectBox || was.toolBox != now.toolBox || was.path != now.path ||
        was.pathLength != now.pathLength || was.pathWidth != now.pathWidth || spaceIndex(was) != spaceIndex(now) ||
        candidate(was) != candidate(now) || was.hoveredCandidate.has_value() != now.hoveredCandidate.has_value()) {
        return std::nullopt;
    }
    const MarkSize at = size();
    std::vector<MarkPoint> points;
    const auto handleAt = [&](const std::optional<EditOverlayHandle>& h) {
        if (!h) return true;
        const auto& marks = fields_.controller->annotationsNow();
        if (h->markIndex < 0 || h->markIndex >= static_cast<std::ptrdiff_t>(marks.size())) return false;
        const std::vector<MarkPoint> handles = draggableAnnotationHandles(*marks[h->markIndex], at);
        if (h->handleIndex < 0 || h->handleIndex >= static_cast<std::ptrdiff_t>(handles.size())) return false;
        points.push_back(handles[h->handleIndex]);
        return true;
    };
    const auto snapAt = [&](const std::optional<CandidateSnap>& snap) {
        if (snap) points.push_back({snap->point.x * at.width, snap->point.y * at.height});
    };
    if (was.hoveredHandle != now.hoveredHandle && (!handleAt(was.hoveredHandle) || !handleAt(now.hoveredHandle))) {
        return std::nullopt;
    }
    if (was.snapTarget != now.snapTarget) {
        snapAt(was.snapTarget);
        snapAt(now.snapTarget);
    }
    if (points.empty()) return std::nullopt;
    // The hover ring and the snap ring with their strokes, and a pixel to spare.
    constexpr double kReach = 14;
    double left = points.front().x, top = points.front().y, right = left, bottom = top;
    for (const MarkPoint& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    const int x = static_cast<int>(std::floor(left - kReach));
    const int y = static_cast<int>(std::floor(top - kReach));
    return Gdk::Rectangle(x, y, static_cast<int>(std::ceil(right + kReach)) - x,
                          static_cast<int>(std::ceil(bottom + kReach)) - y);
}

void PdfMeasurementEditOverlay::updateCursor() {
    const EditOverlayCursor wanted = state_.cursor();
    auto window = area_.get_window();
    if (!window || cursorShown_ == wanted) return;
    window->set_cursor(Gdk::Cursor::create(area_.get_display(), cursorName(wanted)));
    cursorShown_ = wanted;
}

DisagreementBadge* PdfMeasurementEditOverlay::badge(const std::string& markId) const {
    const auto found = badges_.find("mark_disagreement_" + markId);
    return found == badges_.end() ? nullptr : found->second;
}

void PdfMeasurementEditOverlay::rebuildBadges() {
    std::map<std::string, DisagreementBadge*> kept;
    for (DisagreementBadgePlace& place : disagreementBadges(*fields_.controller, size())) {
        const std::string name = place.name();
        const auto found = badges_.find(name);
        if (found != badges_.end()) {
            // Kept by its name, so a keep under way stays busy.
            found->second->update(std::move(place), fields_.onKeepMine, fields_.onUseDrawingOutline);
            kept[name] = found->second;
            badges_.erase(found);
            continue;
        }
        auto* badge = Gtk::manage(new DisagreementBadge(ref(), std::move(place), fields_.onKeepMine,
                                                        fields_.onUseDrawingOutline));
        add_overlay(*badge);
        kept[name] = badge;
    }
    for (const auto& [name, gone] : badges_) Gtk::Container::remove(*gone);
    badges_ = std::move(kept);
    queue_resize();
}

void PdfMeasurementEditOverlay::rebuildCard() {
    const bool shows = fields_.controller->tool() == PdfMeasureTool::candidates && state_.hoveredCandidate() &&
                       state_.hoverAt();
    if (card_) {
        Gtk::Container::remove(*card_);
        card_ = nullptr;
    }
    if (!shows) return;
    const DrawingCandidate& candidate = *state_.hoveredCandidate();
    card_ = candidateCard(candidate, candidatePicked(*fields_.controller, candidate),
                          candidateHostWall(*fields_.controller, candidate), vondi::appThemeOf(*this));
    add_overlay(*card_);
    // Pointer input goes on to the overlay beneath.
    set_overlay_pass_through(*card_, true);
}

std::vector<AnnotationPtr> PdfMeasurementEditOverlay::movingMarks() const {
    std::vector<AnnotationPtr> moving;
    const std::vector<AnnotationPtr>& marks = fields_.controller->annotationsNow();
    if (dragStart_.empty() || marks.size() != dragStart_.size()) return moving;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        if (marks[i] != dragStart_[i]) moving.push_back(marks[i]);
    }
    return moving;
}

std::vector<const void*> PdfMeasurementEditOverlay::keptSignature() const {
    const PdfMeasurementEditorController& c = *fields_.controller;
    const std::vector<AnnotationPtr>& marks = c.annotationsNow();
    const bool dragging = !dragStart_.empty() && marks.size() == dragStart_.size();
    std::vector<const void*> key;
    key.reserve(marks.size() + 16);
    // While a mark is dragged the image holds the others as the drag found them.
    for (std::size_t i = 0; i < marks.size(); ++i) {
        key.push_back(dragging && marks[i] != dragStart_[i] ? nullptr : marks[i].get());
    }
    key.push_back(c.candidates() ? &*c.candidates() : nullptr);
    key.push_back(c.pageSpaces() ? &*c.pageSpaces() : nullptr);
    const auto inputs = state_.painterInputs(fields_.look, size());
    key.push_back(inputs.hoveredCandidate ? inputs.hoveredCandidate->object : nullptr);
    key.push_back(reinterpret_cast<const void*>(static_cast<std::intptr_t>(
        inputs.hoveredSpace ? inputs.hoveredSpace->index + 1 : 0)));
    key.push_back(reinterpret_cast<const void*>(static_cast<std::intptr_t>(c.wallsView())));
    const MarkSize at = size();
    key.push_back(reinterpret_cast<const void*>(static_cast<std::intptr_t>(at.width)));
    key.push_back(reinterpret_cast<const void*>(static_cast<std::intptr_t>(at.height)));
    // Drafts of two points are painted with the marks.
    for (const auto& point : {c.draftStart(), c.draftEnd()}) {
        key.push_back(reinterpret_cast<const void*>(
            static_cast<std::intptr_t>(point ? std::llround(point->x * 1e9) + 1 : 0)));
        key.push_back(reinterpret_cast<const void*>(
            static_cast<std::intptr_t>(point ? std::llround(point->y * 1e9) + 1 : 0)));
    }
    return key;
}

bool PdfMeasurementEditOverlay::keptImageCurrent() const {
    if (!kept_) return false;
    if (keptFor_ != keptSignature()) return false;
    const PdfMeasurementEditorController& c = *fields_.controller;
    return picksKey(c) == keptPicks_;
}

void PdfMeasurementEditOverlay::paintKept(vondi::MeasurementCanvas& canvas) const {
    painter().paintStatic(canvas, size(), movingMarks());
}

void PdfMeasurementEditOverlay::paintDynamic(vondi::MeasurementCanvas& canvas) const {
    const EditOverlayPainter p = painter();
    const std::vector<AnnotationPtr> moving = movingMarks();
    if (!moving.empty()) p.paintOnly(canvas, size(), moving);
    p.paintDynamic(canvas, size());
}

bool PdfMeasurementEditOverlay::paintsFirstImageOnWorker(const PdfMeasurementEditorController& controller) {
    return controller.annotationsNow().size() >= kMarksPaintedFirstOnWorker;
}

void PdfMeasurementEditOverlay::marksShown() {
    if (marksShown_) return;
    marksShown_ = true;
    if (fields_.onMarksShown) fields_.onMarksShown();
}

engine::Future<void> PdfMeasurementEditOverlay::paintFirstImage(int width, int height, int scale) {
    std::vector<const void*> signature = keptSignature();
    std::vector<std::string> picks = picksKey(*fields_.controller);
    auto painting = painter().detachedMarksPainting(size());
    // cairomm's handles count on one thread: the worker hands back a plain surface.
    std::shared_ptr<cairo_surface_t> image = co_await engine::runOnWorker([painting, width, height, scale] {
        std::shared_ptr<cairo_surface_t> surface(
            cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, width), std::max(1, height)),
            cairo_surface_destroy);
        cairo_surface_set_device_scale(surface.get(), scale, scale);
        cairo_t* cr = cairo_create(surface.get());
        vondi::LabelLayoutCache::lendWorkerCache([&](vondi::LabelLayoutCache& layouts) {
            vondi::CairoMeasurementCanvas canvas(cr, layouts);
            painting(canvas);
        });
        cairo_destroy(cr);
        cairo_surface_flush(surface.get());
        return surface;
    });
    // Anything changed meanwhile: the next frame paints the image afresh.
    if (signature == keptSignature() && picks == picksKey(*fields_.controller) &&
        cairo_surface_status(image.get()) == CAIRO_STATUS_SUCCESS) {
        kept_ = Cairo::RefPtr<Cairo::ImageSurface>(new Cairo::ImageSurface(cairo_surface_reference(image.get()), true));
        keptFor_ = std::move(signature);
        keptPicks_ = std::move(picks);
    }
    firstImagePending_ = false;
    area_.queue_draw();
}

void PdfMeasurementEditOverlay::paintFrame(const Cairo::RefPtr<Cairo::Context>& cr) {
    const MarkSize at = size();
    const int scale = std::max(1, area_.get_scale_factor());
    if (at.width * at.height * scale * scale > kMaxKeptPixels) {
        vondi::CairoMeasurementCanvas canvas(cr->cobj());
        painter().paint(canvas, at);
        marksShown();
        return;
    }
    if (fields_.firstImageOnWorker && !kept_ && !firstImageAsked_ && dragStart_.empty() &&
        painter().staticLayersAreOnlyMarks()) {
        // Thousands of marks take many frames to paint: meanwhile the page shows them.
        firstImageAsked_ = true;
        firstImagePending_ = true;
        spawn(paintFirstImage(static_cast<int>(std::ceil(at.width)) * scale,
                              static_cast<int>(std::ceil(at.height)) * scale, scale));
    }
    if (firstImagePending_) {
        vondi::CairoMeasurementCanvas canvas(cr->cobj());
        paintDynamic(canvas);
        return;
    }
    if (!keptImageCurrent()) {
        const int w = static_cast<int>(std::ceil(at.width)) * scale;
        const int h = static_cast<int>(std::ceil(at.height)) * scale;
        if (!kept_ || kept_->get_width() != w || kept_->get_height() != h) {
            kept_ = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, std::max(1, w), std::max(1, h));
            cairo_surface_set_device_scale(kept_->cobj(), scale, scale);
        }
        auto keptContext = Cairo::Context::create(kept_);
        keptContext->set_operator(Cairo::OPERATOR_CLEAR);
        keptContext->paint();
        keptContext->set_operator(Cairo::OPERATOR_OVER);
        vondi::CairoMeasurementCanvas keptCanvas(keptContext->cobj());
        paintKept(keptCanvas);
        kept_->flush();
        keptFor_ = keptSignature();
        keptPicks_ = picksKey(*fields_.controller);
    }
    cr->set_source(kept_, 0, 0);
    cr->paint();
    vondi::CairoMeasurementCanvas canvas(cr->cobj());
    paintDynamic(canvas);
    marksShown();
}

}  // namespace quillory
