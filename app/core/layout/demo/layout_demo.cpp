// The split divider in its three looks and the anchored popover from a
// top-left and a bottom-right anchor, saved as PNG files:
//   layout_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/core/layout/anchored_popover.h"
#include "app/core/layout/resizable_divider.h"
#include "engine/ui/overlay_layer.h"
#include "engine/ui/split_view.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/theme_scope.h"

#include <gtkmm.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fixed height gives the split view something to show; -1 leaves the width to the label.
Gtk::Widget* pane(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_size_request(-1, 90);
    return label;
}

// Builds a managed panel, as showAnchoredPopover takes ownership of what it is given. The title
// goes into Pango markup as it is, so a bare & or < must be escaped by the caller.
Gtk::Widget* panel(const std::string& title) {
    auto* frame = Gtk::manage(new Gtk::Frame());
    // The name is what the #demo_panel selector below matches.
    frame->set_name("demo_panel");
    auto css = Gtk::CssProvider::create();
    css->load_from_data("#demo_panel { background-color: @theme_base_color; border: 1px solid @borders;"
                        " border-radius: 12px; }");
    frame->set_shadow_type(Gtk::SHADOW_NONE);
    // Added to this frame's own style context, so the rule does not reach other widgets, not even
    // the frame's children.
    frame->get_style_context()->add_provider(css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    box->set_border_width(16);
    auto* heading = Gtk::manage(new Gtk::Label());
    heading->set_markup("<b>" + title + "</b>");
    heading->set_halign(Gtk::ALIGN_START);
    box->pack_start(*heading, false, false);
    for (const char* row : {"Light", "Dark", "System"}) {
        auto* item = Gtk::manage(new Gtk::Label(row));
        item->set_halign(Gtk::ALIGN_START);
        box->pack_start(*item, false, false);
    }
    box->set_size_request(220, -1);
    frame->add(*box);
    return frame;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    // Created before any settings or widgets are touched, since gtkmm has to be initialised first.
    auto app = Gtk::Application::create("app.quillory.layoutdemo");
    const char* darkEnv = std::getenv("DEMO_DARK");
    // Only the first character counts: "1" and "10" both give the dark look, while "0" or an unset
    // variable gives the light one.
    const bool dark = darkEnv && *darkEnv == '1';
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
    const vondi::AppThemeData theme = vondi::AppTheme::build(
        std::nullopt, dark ? vondi::Brightness::dark : vondi::Brightness::light, vondi::AppStyle::cupertino, 1.0);
    vondi::installAppTheme(theme);

    Gtk::Window window;
    window.set_title("split layout and popover");
    window.set_default_size(900, 600);
    engine::ui::OverlayLayer layer;
    Gtk::Box page(Gtk::ORIENTATION_VERTICAL, 12);
    page.set_border_width(16);
    vondi::provideAppTheme(page, theme);

    // Sits near the top-left corner, inside the page border. There is more room below it and its
    // centre is left of the middle, so its popover opens below with left edges aligned.
    Gtk::Button topLeft("Top-left anchor");
    topLeft.set_halign(Gtk::ALIGN_START);
    page.pack_start(topLeft, false, false);

    // One split view per look, the divider held in that look.
    std::vector<std::shared_ptr<engine::ui::SplitViewController>> controllers;
    const struct {
        const char* name;
        bool dragging;
        bool highlighted;
    } looks[] = {{"Idle: 1 px divider colour", false, false},
                 {"Under the pointer: 4 px primary at half opacity", false, true},
                 {"Dragged: 4 px primary", true, true}};
    for (const auto& look : looks) {
        auto controller = std::make_shared<engine::ui::SplitViewController>(
            std::vector<engine::ui::SplitArea>{{.flex = 0.4}, {.flex = 0.6}});
        // Kept until main returns, so the controllers last as long as the split views that use
        // them.
        controllers.push_back(controller);
        engine::ui::SplitViewOptions options;
        // Wider than the thickest line, 4 px, so each look fits and is centred with space on both
        // sides.
        options.dividerThickness = 12;
        // The drag and highlight flags passed in are ignored in favour of the table's, which is
        // how a look is shown without a pointer. The look is copied because the loop variable ends
        // with each turn; the theme can be a reference because it lives in main.
        options.dividerBuilder = [&theme, look](engine::ui::SplitAxis axis, std::size_t, bool, bool) {
            return quillory::buildResizableDivider(axis, look.dragging, look.highlighted, theme);
        };
        auto* caption = Gtk::manage(new Gtk::Label(look.name));
        caption->set_halign(Gtk::ALIGN_START);
        page.pack_start(*caption, false, false);
        page.pack_start(*engine::ui::makeSplitView(controller, {pane("Left pane"), pane("Right pane")}, options),
                        false, false);
    }

    Gtk::Button bottomRight("Bottom-right anchor");
    bottomRight.set_halign(Gtk::ALIGN_END);
    bottomRight.set_valign(Gtk::ALIGN_END);
    // Expanding takes up the height left over, and the end alignments put the button in the
    // bottom-right corner of it. With more room above and its centre right of the middle, its
    // popover opens above with right edges aligned.
    page.pack_end(bottomRight, true, true);

    // The popover finds its layer by walking up from the anchor, so the page with both buttons
    // must be inside the layer.
    layer.setContent(page);
    window.add(layer);
    // Shown before the steps run, because popover placement reads allocated sizes and positions.
    window.show_all();

    // Each step waits for the frame before it is saved.
    std::vector<std::function<void()>> steps = {
        [&] { demo::snapshot(window, out + "/divider_states.png"); },
        [&] { engine::unawaited(quillory::showAnchoredPopover(topLeft, panel("Opened below, left edges"))); },
        [&] {
            // Saved before the close, which in turn comes before the next step opens the second
            // popover, so each picture holds one panel.
            demo::snapshot(window, out + "/popover_top_left.png");
            layer.closeTop();
        },
        [&] { engine::unawaited(quillory::showAnchoredPopover(bottomRight, panel("Opened above, right edges"))); },
        [&] {
            demo::snapshot(window, out + "/popover_bottom_right.png");
            window.hide();
        },
    };
    // The steps refer to locals of main, so they have to run before it returns.
    return demo::runSteps(app, window, std::move(steps), argv);
}
