#include "app/core/widgets/owner_scope_badge.h"

#include "app/core/widgets/label_style.h"
#include "app/services/providers/company_providers.h"
#include "engine/ui/view.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/theme/extensions/app_decorations.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/cards/card_surface.h"

#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <fmt/format.h>

namespace quillory {

namespace {

constexpr char32_t kCompanyGlyph = 58000;
constexpr char32_t kPersonalGlyph = 57759;

class OwnerScopeBadgeView : public engine::ui::View<Gtk::Box> {
public:
    explicit OwnerScopeBadgeView(engine::Ref ref) : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL) {
        set_name("owner_scope_badge");
        set_halign(Gtk::ALIGN_START);
        set_valign(Gtk::ALIGN_CENTER);
        row_.set_spacing(6);
        label_.set_name("owner_scope_badge_label");
        label_.set_ellipsize(Pango::ELLIPSIZE_END);
        label_.set_single_line_mode(true);
        label_.set_lines(1);
        surface_.pack_start(row_, Gtk::PACK_SHRINK);
        pack_start(surface_, Gtk::PACK_SHRINK);
        show_all();
        update();
    }

private:
    void onMount() override {
        listen(
            companyRoleProvider,
            [this](const engine::AsyncValue<vondi::UserRolePtr>& role) {
                // Only a settled role counts: none while loading or after a failure.
                const bool settled = role.hasValue() && !role.isLoading() && !role.hasError();
                role_ = settled ? role.value() : nullptr;
                update();
            },
            {.fireImmediately = true});
        themeListener_ = vondi::listenAppTheme(*this, [this](const vondi::AppThemeData&) { update(); });
    }

    void update() {
        const vondi::AppThemeData& theme = vondi::appThemeOf(*this);
        const bool company = role_ != nullptr;
        std::string text = "Personal";
        if (company) {
            const auto& first = role_->entity ? role_->entity->firstName : std::nullopt;
            const std::string_view trimmed = first ? vondi::trimWhitespace(*first) : std::string_view();
            text = trimmed.empty() ? std::string("Company") : std::string(trimmed);
        }
        const vondi::Argb color = company ? theme.colorScheme.primary : theme.colorScheme.secondary;
        set_tooltip_text(company ? "Shared with your company" : "Only visible to you");

        // The glyph and its colour go with the scope: a new icon each time.
        delete icon_;
        icon_ = Gtk::manage(Glib::wrap(vondi::lucideIcon(company ? kCompanyGlyph : kPersonalGlyph, 13)));
        icon_->set_name("owner_scope_badge_icon");
        icon_->set_valign(Gtk::ALIGN_CENTER);
        auto css = Gtk::CssProvider::create();
        css->load_from_data(fmt::format("* {{ color: #{:06X}; }}", color & 0xFFFFFFu));
        icon_->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        row_.pack_start(*icon_, Gtk::PACK_SHRINK);
        row_.reorder_child(*icon_, 0);
        if (!label_.get_parent()) row_.pack_start(label_, Gtk::PACK_SHRINK);
        icon_->show();

        label_.set_text(text);
        setLabelStyle(label_, theme.textTheme.labelSmall.fontSize.value_or(11), 600, color);
        surface_.setDecoration(vondi::dec(theme)->tintedSurface(color, {.borderAlpha = 0.3}),
                               vondi::EdgeInsets::symmetric(10, 4));
    }

    vondi::UserRolePtr role_;
    vondi::CardSurface surface_;
    Gtk::Box row_;
    Gtk::Label label_;
    Gtk::Widget* icon_ = nullptr;
    engine::Subscription themeListener_;
};

}  // namespace

Gtk::Widget* makeOwnerScopeBadge(const engine::Ref& ref) { return Gtk::manage(new OwnerScopeBadgeView(ref)); }

}  // namespace quillory
