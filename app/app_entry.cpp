// The application's entry point: connects the channels to the view and hands
// over to the start-up sequence, whose root view fills the view.
#include "engine/embedding/app_entry.h"

#include <fontconfig/fontconfig.h>
#include <gtkmm.h>

#include <set>
#include <string>

#include "app/main.h"
#include "engine/embedding/method_channel.h"
#include "plugins/web_view/client/web_view.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/asset_path.h"
#include "vondi_common/widgets/auth/sign_in_fonts.h"

namespace {

// True when every font file in dir is already one of fontconfig's application fonts:
// the runner adds the bundle's fonts while the toolkit starts, before any text is laid
// out, so adding and announcing them again would only parse them twice.
bool fontsAlreadyAdded(const std::string& dir) {
    std::set<std::string> added;
    if (FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetApplication)) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch) {
                added.insert(reinterpret_cast<const char*>(file));
            }
        }
    }
    GDir* folder = g_dir_open(dir.c_str(), 0, nullptr);
    if (folder == nullptr) return false;
    bool any = false;
    bool all = true;
    for (const gchar* name = g_dir_read_name(folder); name != nullptr; name = g_dir_read_name(folder)) {
        if (!g_str_has_suffix(name, ".ttf") && !g_str_has_suffix(name, ".otf")) continue;
        any = true;
        all = all && added.contains(dir + "/" + name);
    }
    g_dir_close(folder);
    return any && all;
}

}  // namespace

int quillory_app_main(FlView* view, int /*argc*/, const char* const* /*argv*/) {
    // The program is a plain GTK application: gtkmm's wrappers need their type table.
    Gtk::Main::init_gtkmm_internals();
    engine::setDefaultBinaryMessenger(fl_view_get_application_messenger(view));
    // Web views the plug-in makes are shown from this view's platform views.
    web_view::setPlatformViewHost(view);
    // Icons draw from the bundled font, whether or not the system has it.
    const std::string assets = fl_engine_project_get_assets_path(fl_view_get_project(view));
    vondi::setAssetRoot(assets);
    const std::string fonts = assets + "/fonts";
    if (!fontsAlreadyAdded(fonts)) vondi::registerIconFonts(fonts);
    // The sign-in page's fonts load on a worker while the page is built; the page takes
    // them over before its text is laid out, or the first frame does.
    vondi::startSignInFontWarmup(GTK_WIDGET(view));
    g_signal_connect(view, "first-frame", G_CALLBACK(+[](FlView*, gpointer) { vondi::adoptSignInFonts(); }), nullptr);
    quillory::runQuillory(view);
    return 0;
}
