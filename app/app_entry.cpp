// The application's entry point: connects the channels to the view and hands
// over to the start-up sequence, whose root view fills the view.
#include "engine/embedding/app_entry.h"

#include <gtkmm.h>

#include <string>

#include "app/main.h"
#include "engine/embedding/method_channel.h"
#include "plugins/web_view/client/web_view.h"
#include "vondi_common/theme/default_style_hold.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/widgets/auth/sign_in_fonts.h"

void quillory_app_preload() {
    // gtkmm's type table takes the main thread a millisecond or two; here it is built beside
    // the toolkit's start. It only registers types, which GObject allows from any thread, and
    // nothing reads the table before the entry point, which runs once this worker is joined.
    Gtk::Main::init_gtkmm_internals();
}

int quillory_app_main(FlView* view, int /*argc*/, const char* const* /*argv*/) {
    // The program is a plain GTK application: gtkmm's wrappers need their type table
    // (already built when the runner's loading worker ran the preload above).
    Gtk::Main::init_gtkmm_internals();
    engine::setDefaultBinaryMessenger(fl_view_get_application_messenger(view));
    // Web views the plug-in makes are shown from this view's platform views.
    web_view::setPlatformViewHost(view);
    // Icons draw from the bundled font, whether or not the system has it.
    const std::string assets = fl_engine_project_get_assets_path(fl_view_get_project(view));
    vondi::setAssetRoot(assets);
    // Already added by the runner while the toolkit started, in which case this is a look-up.
    vondi::registerIconFonts(assets + "/fonts");
    // The sign-in page's fonts load on a worker while the page is built; the page takes
    // them over as the frame that lays out its text begins, or the first frame does.
    vondi::startSignInFontWarmup(GTK_WIDGET(view));
    g_signal_connect(view, "first-frame", G_CALLBACK(+[](FlView*, gpointer) { vondi::adoptSignInFonts(); }), nullptr);
    // The start adds its screen-wide sheets one by one: the legacy default style reads them
    // once, not after each, and only after the root view's first frame, which draws nothing
    // from it.
    vondi::holdDefaultStyle();
    g_signal_connect(view, "first-frame", G_CALLBACK(+[](FlView*, gpointer) { vondi::releaseDefaultStyle(); }), nullptr);
    quillory::runQuillory(view);
    return 0;
}
