// The rich markdown editor alone, saved as a PNG: wide and compact (520 px)
// editors whose selections light up every toolbar item between them, and a
// read-only one without a toolbar.
//   markdown_rich_editor_demo OUTPUT_DIR   (DEMO_DARK=1 for the dark look)
#include "vondi_common/widgets/demo/demo_support.h"
#include "app/widgets/markdown/markdown_rich_editor.h"
#include "engine/async/uncaught.h"
#include "engine/state/container.h"
#include "engine/state/scopes.h"
#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/markdown/rich_document.h"
#include "vondi_common/widgets/markdown/rich_text_surface.h"

#include <gtkmm.h>

#include <memory>
#include <string>
#include <vector>

using namespace quillory;

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : ".";
    auto app = Gtk::Application::create("app.quillory.markdowneditordemo", Gio::APPLICATION_NON_UNIQUE);
    app->register_application();
    engine::installGlibExceptionHandler();
    vondi::registerIconFonts(QUILLORY_SOURCE_DATA_DIR "/fonts");
    const bool dark = demo::darkRequested();
    demo::applyBrightness();
    const vondi::AppThemeData theme = vondi::AppTheme::getTheme(vondi::kDefaultSeedColor, vondi::AppStyle::material, dark, 1);
    vondi::installAppTheme(theme);
    engine::ProviderContainer container;
    engine::ListenerScope scope(container);

    Gtk::Window window;
    window.set_title("rich markdown editor");
    window.set_default_size(1360, 900);
    Gtk::Grid page;
    page.set_border_width(24);
    page.set_row_spacing(20);
    page.set_column_spacing(32);
    vondi::provideAppTheme(page, theme);
    vondi::setOwnStylesheet(page, "demo-page", "grid { background-color: @theme_base_color; }");

    struct Shown {
        const char* caption;
        const char* markdown;
        int width;
        bool editable;
        // The selection to show: from and to as character offsets (one editor
        // alone holds a range: the display's primary selection is one), then
        // styles toggled for what is typed next.
        int from, to;
        std::vector<unsigned> toggled;
    };
    const Shown shown[] = {
        {"Wide: bold and italic in a heading 2", "## Roof **north *slope***\n\nThe felt is sound; the battens are soft.", 760, true, 11, 16, {}},
        {"Compact (520 px): a checked todo, code toggled", "- [x] Quote scaffold\n- [ ] Clear the `gutter` run\n\nAccess from the rear.", 520, true, 6, 6, {vondi::richCode}},
        {"Wide: underline and strikethrough toggled in a numbered list", "1. Replace <u>~~40~~</u> tiles\n2. Reseal the ridge", 760, true, 9, 9, {vondi::richUnderline, vondi::richStrikethrough}},
        {"Compact: heading 1, then bulleted, quote, heading 3", "# Site visit\n\n- moss along the gutter\n\n> Access from the rear garden only.\n\n### Notes", 520, true, 2, 2, {}},
        {"Read-only", "Read **only**: no toolbar, *no cursor*, [a link](https://example.com) and `code`.", 760, false, 0, 0, {}},
    };
    std::vector<std::unique_ptr<MarkdownRichEditorController>> controllers;
    std::vector<MarkdownRichEditor*> editors;
    int index = 0;
    for (const auto& s : shown) {
        auto* column = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        auto* caption = Gtk::manage(new Gtk::Label(s.caption));
        caption->set_halign(Gtk::ALIGN_START);
        column->pack_start(*caption, false, false);
        controllers.push_back(std::make_unique<MarkdownRichEditorController>(s.markdown));
        auto* editor = Gtk::manage(new MarkdownRichEditor(scope.ref(), *controllers.back(), s.editable, 140));
        editor->set_size_request(s.width, -1);
        editor->set_hexpand(false);
        editor->set_halign(Gtk::ALIGN_START);
        column->pack_start(*editor, false, false);
        editors.push_back(editor);
        page.attach(*column, index % 2, index / 2);
        ++index;
    }
    window.add(page);
    window.show_all();

    const std::string suffix = dark ? "_dark" : "";
    std::vector<std::function<void()>> steps = {
        [&] {
            for (std::size_t i = editors.size(); i-- > 0;) {
                auto buffer = editors[i]->textView().get_buffer();
                buffer->select_range(buffer->get_iter_at_offset(shown[i].to), buffer->get_iter_at_offset(shown[i].from));
                for (unsigned attribute : shown[i].toggled) controllers[i]->editorState()->document().toggleInline(attribute);
            }
        },
        [&] {
            demo::hideTooltips();
            demo::snapshot(window, out + "/markdown_rich_editor" + suffix + ".png");
        },
        [&] { window.hide(); },
    };
    const int status = demo::runSteps(app, window, std::move(steps), argv);
    for (auto& controller : controllers) controller->dispose();
    return status;
}
