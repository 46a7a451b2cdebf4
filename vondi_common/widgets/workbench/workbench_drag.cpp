#include "vondi_common/widgets/workbench/workbench_drag.h"

#include "engine/ui/overlay_layer.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/appearance/gradient_paint.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/workbench/workbench_style.h"

#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

namespace vondi {

namespace {

std::vector<WorkbenchDropTarget*>& registeredDropTargets() {
    static auto* targets = new std::vector<WorkbenchDropTarget*>();
    return *targets;
}

std::unordered_set<WorkbenchDragSource*>& registeredDragSources() {
    static auto* sources = new std::unordered_set<WorkbenchDragSource*>();
    return *sources;
}

// Room around the card for its shadow.
constexpr int kDragCardShadowRoom = 8;

// The floating card that follows the pointer: the tab's icon and title on the surface colour.
class TabDragCard : public Gtk::EventBox {
public:
    TabDragCard(const Gtk::Widget& themed, const WorkbenchDragData& data) : box_(Gtk::ORIENTATION_HORIZONTAL, 6) {
        set_name("workbench_drag_card");
        set_visible_window(false);
        const AppThemeData& theme = appThemeOf(themed);
        surface_ = theme.colorScheme.surface;
        shadow_ = theme.colorScheme.shadow;
        auto* icon = Glib::wrap(materialIcon(data.icon, 15));
        workbench_detail::setInk(*icon, theme.colorScheme.onSurface);
        title_.set_markup(workbench_detail::styledMarkup(data.title, theme.textTheme.labelMedium,
                                                         theme.colorScheme.onSurface));
        box_.pack_start(*Gtk::manage(icon), false, false);
        box_.pack_start(title_, false, false);
        box_.set_margin_start(kDragCardShadowRoom + 12);
        box_.set_margin_end(kDragCardShadowRoom + 12);
        box_.set_margin_top(kDragCardShadowRoom + 8);
        box_.set_margin_bottom(kDragCardShadowRoom + 8);
        add(box_);
        show_all();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double w = get_allocated_width() - 2 * kDragCardShadowRoom;
        const double h = get_allocated_height() - 2 * kDragCardShadowRoom;
        workbench_detail::paintShadow(cr, kDragCardShadowRoom, kDragCardShadowRoom, w, h, 4, 6, shadow_);
        setSourceArgb(cr->cobj(), surface_);
        roundedRectPath(cr->cobj(), {kDragCardShadowRoom, kDragCardShadowRoom, w, h}, 4);
        cr->fill();
        return Gtk::EventBox::on_draw(cr);
    }

private:
    Gtk::Box box_;
    Gtk::Label title_;
    Argb surface_ = 0;
    Argb shadow_ = 0;
};

struct TabDragState {
    Gtk::Widget* source = nullptr;
    WorkbenchDragSource* owner = nullptr;
    WorkbenchDragData data;
    WorkbenchDropTarget* hovered = nullptr;
    std::unique_ptr<TabDragCard> card;
    engine::ui::OverlayLayer* layer = nullptr;
    engine::Subscription sourceGone;
    engine::Subscription layerGone;
};

std::unique_ptr<TabDragState>& currentTabDrag() {
    static auto* current = new std::unique_ptr<TabDragState>();
    return *current;
}

// The origin of widget in ancestor's coordinates, or none when it is not inside it.
std::optional<std::pair<double, double>> originInAncestor(Gtk::Widget& widget, Gtk::Widget& ancestor) {
    int x = 0;
    int y = 0;
    if (!widget.translate_coordinates(ancestor, 0, 0, x, y)) return std::nullopt;
    return std::make_pair(static_cast<double>(x), static_cast<double>(y));
}

// Whether the window point (x, y) lies on widget where it can be seen: inside
// it and inside every ancestor, so a tab scrolled out of its row does not count.
std::optional<std::pair<double, double>> visibleHitAt(Gtk::Widget& widget, Gtk::Widget& toplevel, double x, double y) {
    if (!gtk_widget_is_drawable(widget.gobj()) || widget.get_toplevel() != &toplevel) return std::nullopt;
    std::optional<std::pair<double, double>> local;
    for (Gtk::Widget* w = &widget; w && w != &toplevel; w = w->get_parent()) {
        auto origin = originInAncestor(*w, toplevel);
        if (!origin) return std::nullopt;
        const double lx = x - origin->first;
        const double ly = y - origin->second;
        if (lx < 0 || ly < 0 || lx >= w->get_allocated_width() || ly >= w->get_allocated_height()) {
            return std::nullopt;
        }
        if (!local) local = std::make_pair(lx, ly);
    }
    return local;
}

struct DropHit {
    WorkbenchDropTarget* target = nullptr;
    double x = 0;
    double y = 0;
};

DropHit dropTargetAt(TabDragState& s, double x, double y) {
    Gtk::Widget* toplevel = s.source->get_toplevel();
    if (!toplevel) return {};
    for (auto layer : {WorkbenchDropLayer::tab, WorkbenchDropLayer::bar, WorkbenchDropLayer::pane}) {
        // Later registrations are nested deeper or newer; they win over the older ones.
        auto targets = registeredDropTargets();
        for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
            WorkbenchDropTarget* target = *it;
            if (target->dropLayer() != layer) continue;
            auto local = visibleHitAt(target->dropWidget(), *toplevel, x, y);
            if (local && target->acceptsDrag(s.data)) return {target, local->first, local->second};
        }
    }
    return {};
}

// (x, y) of the source's coordinates in its window's.
std::optional<std::pair<double, double>> dragPointInWindow(TabDragState& s, double x, double y) {
    Gtk::Widget* toplevel = s.source->get_toplevel();
    if (!toplevel) return std::nullopt;
    auto origin = originInAncestor(*s.source, *toplevel);
    if (!origin) return std::nullopt;
    return std::make_pair(origin->first + x, origin->second + y);
}

void placeDragCard(TabDragState& s, double wx, double wy) {
    if (!s.card || !s.layer) return;
    Gtk::Widget* toplevel = s.source->get_toplevel();
    auto layerOrigin = toplevel ? originInAncestor(*s.layer, *toplevel) : std::nullopt;
    if (!layerOrigin) return;
    // The card's top-left corner follows the pointer.
    s.card->set_margin_start(std::max(0, static_cast<int>(wx - layerOrigin->first) - kDragCardShadowRoom));
    s.card->set_margin_top(std::max(0, static_cast<int>(wy - layerOrigin->second) - kDragCardShadowRoom));
}

void removeDragCard(TabDragState& s) {
    if (s.card && s.layer) s.layer->Gtk::Container::remove(*s.card);
    s.card.reset();
}

// Ends the drag and gives its state back to the caller.
std::unique_ptr<TabDragState> endTabDrag() {
    auto ended = std::move(currentTabDrag());
    if (!ended) return ended;
    if (ended->hovered) ended->hovered->dragLeft();
    ended->hovered = nullptr;
    removeDragCard(*ended);
    ended->sourceGone.cancel();
    ended->layerGone.cancel();
    return ended;
}

void notifyTabDragEnded(TabDragState& s, bool dropped) {
    if (s.owner && registeredDragSources().count(s.owner)) s.owner->dragEnded(dropped);
}

}  // namespace

WorkbenchDropTarget::WorkbenchDropTarget(Gtk::Widget& widget, WorkbenchDropLayer layer)
    : widget_(widget), layer_(layer) {
    registeredDropTargets().push_back(this);
}

WorkbenchDropTarget::~WorkbenchDropTarget() {
    auto& targets = registeredDropTargets();
    targets.erase(std::remove(targets.begin(), targets.end(), this), targets.end());
    if (currentTabDrag() && currentTabDrag()->hovered == this) currentTabDrag()->hovered = nullptr;
}

WorkbenchDragSource::WorkbenchDragSource() { registeredDragSources().insert(this); }

WorkbenchDragSource::~WorkbenchDragSource() { registeredDragSources().erase(this); }

void WorkbenchDragSession::start(Gtk::Widget& source, WorkbenchDragSource* owner, WorkbenchDragData data) {
    cancel();
    auto s = std::make_unique<TabDragState>();
    s->source = &source;
    s->owner = owner;
    s->data = std::move(data);
    s->data.source = &source;
    s->sourceGone = engine::ui::onWidgetDestroy(source, [] { cancel(); });
    s->layer = engine::ui::OverlayLayer::of(source);
    if (s->layer) {
        s->card = std::make_unique<TabDragCard>(source, s->data);
        s->card->set_halign(Gtk::ALIGN_START);
        s->card->set_valign(Gtk::ALIGN_START);
        s->layer->add_overlay(*s->card);
        s->layer->set_overlay_pass_through(*s->card, true);
        s->layerGone = engine::ui::onWidgetDestroy(*s->layer, [] {
            if (auto& current = currentTabDrag()) {
                current->card.reset();
                current->layer = nullptr;
            }
        });
    }
    currentTabDrag() = std::move(s);
}

bool WorkbenchDragSession::active() { return currentTabDrag() != nullptr; }

const WorkbenchDragData* WorkbenchDragSession::current() { return currentTabDrag() ? &currentTabDrag()->data : nullptr; }

WorkbenchDropTarget* WorkbenchDragSession::hovered() { return currentTabDrag() ? currentTabDrag()->hovered : nullptr; }

void WorkbenchDragSession::moveTo(double x, double y) {
    auto& s = currentTabDrag();
    if (!s) return;
    auto point = dragPointInWindow(*s, x, y);
    if (!point) return;
    placeDragCard(*s, point->first, point->second);
    DropHit hit = dropTargetAt(*s, point->first, point->second);
    if (hit.target != s->hovered) {
        if (s->hovered) s->hovered->dragLeft();
        s->hovered = hit.target;
    }
    if (hit.target) hit.target->dragMoved(s->data, hit.x, hit.y);
}

void WorkbenchDragSession::drop(double x, double y) {
    auto& s = currentTabDrag();
    if (!s) return;
    auto point = dragPointInWindow(*s, x, y);
    DropHit hit = point ? dropTargetAt(*s, point->first, point->second) : DropHit{};
    auto ended = endTabDrag();
    // The host may rebuild (and drop) the source's views in its drop handler.
    if (hit.target) hit.target->dragDropped(ended->data, hit.x, hit.y);
    notifyTabDragEnded(*ended, hit.target != nullptr);
}

void WorkbenchDragSession::cancel() {
    auto ended = endTabDrag();
    if (ended) notifyTabDragEnded(*ended, false);
}

}  // namespace vondi
