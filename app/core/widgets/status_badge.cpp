#include "app/core/widgets/status_badge.h"

#include "app/core/widgets/label_style.h"
#include "engine/ui/view.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/cards/card_surface.h"

// CardSurface holds a CSS provider it only forward-declares.
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

namespace quillory {

namespace {

struct StatusLook {
    std::string_view label;
    StatusTone tone;
};

// In the enumeration's declaration order.
constexpr StatusLook kStatusLooks[] = {
    {"Not Started", StatusTone::blue},     {"Existed", StatusTone::grey},      {"Queued", StatusTone::amber},
    {"Pre-Processing", StatusTone::amber}, {"In Progress", StatusTone::amber}, {"Indexing", StatusTone::amber},
    {"Pre-Processed", StatusTone::green},  {"Succeeded", StatusTone::green},   {"Error", StatusTone::red},
    {"Cancelled", StatusTone::grey},       {"Expired", StatusTone::red},       {"Draft", StatusTone::blue},
    {"Archived", StatusTone::grey},        {"Published", StatusTone::green},   {"Submitted", StatusTone::grey},
    {"Approved", StatusTone::grey},        {"Under Review", StatusTone::grey}, {"Rejected", StatusTone::red},
    {"Today", StatusTone::amber},          {"Backlog", StatusTone::blue},      {"Blocked", StatusTone::red},
};
static_assert(std::size(kStatusLooks) == std::tuple_size_v<std::decay_t<decltype(vondi::ProcessingStatus::values())>>);

const StatusLook& lookOf(vondi::ProcessingStatus status) { return kStatusLooks[static_cast<std::size_t>(status)]; }

class StatusBadgeView : public engine::ui::View<Gtk::Box> {
public:
    StatusBadgeView(engine::Ref ref, vondi::ProcessingStatus status)
        : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), status_(status) {
        set_name("status_badge");
        set_halign(Gtk::ALIGN_START);
        set_valign(Gtk::ALIGN_CENTER);
        surface_.set_size_request(-1, 24);
        label_.set_text(std::string(statusBadgeLabel(status)));
        label_.set_name("status_badge_label");
        label_.set_valign(Gtk::ALIGN_CENTER);
        label_.set_halign(Gtk::ALIGN_CENTER);
        label_.set_vexpand(true);
        surface_.pack_start(label_, Gtk::PACK_EXPAND_WIDGET);
        pack_start(surface_, Gtk::PACK_SHRINK);
        restyle(vondi::appThemeOf(*this));
        show_all();
    }

private:
    void onMount() override {
        restyle(vondi::appThemeOf(*this));
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData& theme) { restyle(theme); });
    }

    void restyle(const vondi::AppThemeData& theme) {
        const vondi::Argb color = statusToneColor(statusBadgeTone(status_), vondi::semanticColors(theme));
        surface_.setDecoration(vondi::dec(theme)->tintedSurface(color, {.borderAlpha = 0.2}),
                               vondi::EdgeInsets::symmetric(8, 0));
        setLabelStyle(label_, theme.textTheme.labelSmall.fontSize.value_or(11), 500, vondi::withOpacity(color, 0.8));
    }

    vondi::ProcessingStatus status_;
    vondi::CardSurface surface_;
    Gtk::Label label_;
    engine::Subscription themeListener_;
};

}  // namespace

std::string_view statusBadgeLabel(vondi::ProcessingStatus status) { return lookOf(status).label; }

StatusTone statusBadgeTone(vondi::ProcessingStatus status) { return lookOf(status).tone; }

vondi::Argb statusToneColor(StatusTone tone, const vondi::AppSemanticColors& colors) {
    switch (tone) {
    case StatusTone::amber: return colors.warning;
    case StatusTone::blue: return colors.info;
    case StatusTone::green: return colors.success;
    case StatusTone::grey: return colors.statusNeutral;
    case StatusTone::red: return colors.statusBlocked;
    }
    return colors.statusNeutral;
}

Gtk::Widget* makeStatusBadge(const engine::Ref& ref, vondi::ProcessingStatus status) {
    return Gtk::manage(new StatusBadgeView(ref, status));
}

}  // namespace quillory
