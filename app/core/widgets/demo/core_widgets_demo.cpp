// Renders the shared views into PNG files for a look: the status badges, both
// owner badges, the calibration dot over an icon, the logo on the primary
// colour and the Lucide glyphs the product uses.
//   core_widgets_demo OUTPUT_DIR
#include "app/core/widgets/calibration_onboarding_dot.h"
#include "app/core/widgets/content_layout.h"
#include "app/core/widgets/label_style.h"
#include "app/core/widgets/owner_scope_badge.h"
#include "app/core/widgets/quillory_logo.h"
#include "app/core/widgets/status_badge.h"
#include "app/services/providers/calibration_provider.h"
#include "app/services/providers/company_providers.h"
#include "engine/state/scopes.h"
#include "testing/loop.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/theme/icons/lucide_icons.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace quillory;

void save(Gtk::Widget* content, const std::string& path, int width, int height) {
    Gtk::OffscreenWindow window;
    window.set_default_size(width, height);
    window.add(*content);
    window.show_all();
    testing_support::pumpUntil([&] { return bool(window.get_pixbuf()); });
    testing_support::pumpUntilIdle();
    window.get_pixbuf()->save(path, "png");
    std::cout << path << "\n";
}

Gtk::Box* column(int spacing = 8) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, spacing));
    box->set_border_width(16);
    return box;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("dev.quillory.core_widgets_demo");
    app->register_application();
    vondi::registerIconFonts(CORE_WIDGETS_DEMO_FONTS_DIR);

    auto role = std::make_shared<vondi::UserRole>("r1");
    role->entity = std::make_shared<vondi::User>("e1", std::nullopt, "Acme Builders", std::nullopt,
                                                 vondi::UserType::customer);
    engine::ProviderContainer company({.overrides = {companyRoleProvider.overrideWith([role](engine::Ref&) {
                                                          return engine::makeReadyFuture(vondi::UserRolePtr(role));
                                                      }),
                                                      calibrationStageProvider.overrideWithValue(
                                                          CalibrationStage::notStarted)}});
    engine::ProviderContainer personal({.overrides = {companyRoleProvider.overrideWith([](engine::Ref&) {
        return engine::makeReadyFuture(vondi::UserRolePtr());
    })}});
    engine::ListenerScope companyScope(company), personalScope(personal);

    // The 21 status badges in three columns.
    {
        auto* grid = Gtk::manage(new Gtk::Grid());
        grid->set_row_spacing(8);
        grid->set_column_spacing(16);
        grid->set_border_width(16);
        int i = 0;
        for (vondi::ProcessingStatus status : vondi::ProcessingStatus::values()) {
            grid->attach(*makeStatusBadge(companyScope.ref(), status), i % 3, i / 3);
            ++i;
        }
        save(makeContentLayout(companyScope.ref(), grid, 0.0), out + "/status_badges.png", 420, 280);
    }
    // Both owner badges.
    {
        auto* box = column();
        box->pack_start(*makeOwnerScopeBadge(companyScope.ref()), Gtk::PACK_SHRINK);
        box->pack_start(*makeOwnerScopeBadge(personalScope.ref()), Gtk::PACK_SHRINK);
        save(makeContentLayout(companyScope.ref(), box, 0.0), out + "/owner_scope_badges.png", 240, 100);
    }
    // The dot over an avatar-sized icon, beside the same icon without it.
    {
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 24));
        row->set_border_width(16);
        row->pack_start(*makeCalibrationOnboardingDot(companyScope.ref(),
                                                      Gtk::manage(Glib::wrap(vondi::materialIcon("settings", 32)))),
                        Gtk::PACK_SHRINK);
        row->pack_start(*makeCalibrationOnboardingDot(personalScope.ref(),
                                                      Gtk::manage(Glib::wrap(vondi::materialIcon("settings", 32)))),
                        Gtk::PACK_SHRINK);
        save(makeContentLayout(companyScope.ref(), row, 0.0), out + "/calibration_dot.png", 140, 70);
    }
    // The logo on the primary colour, as the app bar shows it.
    {
        auto* bar = Gtk::manage(new Gtk::EventBox());
        auto css = Gtk::CssProvider::create();
        const vondi::Argb primary = vondi::appThemeOf(*bar).colorScheme.primary;
        char rule[64];
        std::snprintf(rule, sizeof rule, "* { background-color: #%06X; }", primary & 0xFFFFFFu);
        css->load_from_data(rule);
        bar->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        auto* inner = column();
        inner->pack_start(*makeQuilloryLogo(companyScope.ref(), CORE_WIDGETS_DEMO_LOGO), Gtk::PACK_SHRINK);
        bar->add(*inner);
        save(bar, out + "/logo_on_primary.png", 220, 64);
    }
    // The seven Lucide glyphs at 24 px with their uses.
    {
        const std::pair<const char*, char32_t> glyphs[] = {{"menu", 57621},    {"profile", 57759}, {"settings", 57684},
                                                           {"sign-out", 57614}, {"tickets", 57727}, {"wiki", 57439},
                                                           {"company", 58000}};
        auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 16));
        row->set_border_width(16);
        for (const auto& [use, codePoint] : glyphs) {
            auto* cell = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4));
            cell->pack_start(*Gtk::manage(Glib::wrap(vondi::lucideIcon(codePoint, 24))), Gtk::PACK_SHRINK);
            auto* caption = Gtk::manage(new Gtk::Label(use));
            setLabelStyle(*caption, 10, 400, 0xFF555555u);
            cell->pack_start(*caption, Gtk::PACK_SHRINK);
            row->pack_start(*cell, Gtk::PACK_SHRINK);
        }
        save(makeContentLayout(companyScope.ref(), row, 0.0), out + "/lucide_glyphs.png", 480, 80);
    }
    return 0;
}
