// Markdown prose and formulas in one window: headings, lists, a table, code,
// inline and display math, reference links, a failed formula, and a folded
// and an opened derivation. DEMO_DARK=1 for the dark theme; DEMO_SHOT=path
// saves a PNG; quits after DEMO_SECONDS (default 6).
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/widgets/demo/demo_support.h"
#include "vondi_common/widgets/document/doc_formula.h"
#include "vondi_common/widgets/document/doc_folded_list.h"
#include "vondi_common/widgets/document/doc_prose.h"
#include "vondi_common/widgets/document/doc_references.h"

#include <gtkmm.h>

using namespace vondi;

namespace {

constexpr const char* kProse = R"(# Kitchen ceiling
## Quantities
The ceiling of 0xab12 is measured from {0x1a2b}; its area is $A = w \times h$ with \(w = 4.2\) m and
$h = 3$ m, so *about* **12.6 m²** of board. Costs $5 and $10 stay prices; 2*3*4 keeps its asterisks.

- Boards: $\lceil 12.6 / 2.88 \rceil = 5$ sheets
- Screws at `150 mm` centres
  1. edges first
  2. then the field
- [Supplier site](https://example.com) opens nothing

| Item | Qty | Rate |
|---|--:|--:|
| Board | 5 | 18.40 |
| Screws | 1 box | 9.90 |

```
raw <b>html</b> and $x$ stay code
```

$$
R = \frac{a+b}{\sqrt{c^2+d^2}} \quad \sum_{i=1}^{n} x_i \le \int_0^1 f(x)\,dx
$$

> Note: the waste factor is \(\left(1 + \frac{p}{100}\right)\).

A formula the typesetter refuses: $\begin{tikzpicture}x\end{tikzpicture}$
)";

Gtk::Widget* caption(const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text, Gtk::ALIGN_START));
    label->set_margin_top(10);
    label->set_opacity(0.6);
    return label;
}

}  // namespace

int main(int argc, char** argv) {
    auto app = Gtk::Application::create("app.quillory.prosedemo");
    registerIconFonts(PROSE_DEMO_FONTS_DIR);
    demo::applyBrightness();
    const AppThemeData theme = AppTheme::getTheme(std::nullopt, std::nullopt, demo::darkRequested(), 1);
    installAppTheme(theme);

    Gtk::Window window;
    window.set_title("document prose");
    window.set_default_size(1280, 800);
    Gtk::ScrolledWindow scroll;
    Gtk::Box root(Gtk::ORIENTATION_HORIZONTAL, 32);
    root.set_border_width(16);
    provideAppTheme(root, theme);
    auto resolve = std::make_shared<const DocResolve>([](const std::string& id) -> std::optional<DocReference> {
        if (id == "0xab12") return DocReference{"Kitchen", [] {}};
        if (id == "0x1a2b") return DocReference{"Plan A-101", nullptr};
        return std::nullopt;
    });
    provideDocReferences(root, resolve);
    provideDocSelectionArea(root);

    auto* left = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    left->set_size_request(640, -1);
    left->pack_start(*caption("DocProse"), false, false);
    left->pack_start(*Gtk::manage(new DocProse(kProse)), false, false);
    root.pack_start(*left, false, false);

    auto* right = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    right->pack_start(*caption("DocFormula folded"), false, false);
    right->pack_start(*Gtk::manage(new DocFormula({.steps = DocFormula::stepsOf("Length = 4.2\nWidth = 3\nArea = 12.6")})), false,
                      false);
    right->pack_start(*caption("DocFormula opened"), false, false);
    auto* opened = Gtk::manage(new DocFormula({.steps = {"Length = 4.2 m", "Waste = $\\frac{10}{100}$", "$A = 4.2 \\times 3 \\times 1.1$"}}));
    right->pack_start(*opened, false, false);
    right->pack_start(*caption("DocFormula, one TeX line"), false, false);
    right->pack_start(*Gtk::manage(new DocFormula({.steps = {"$$ x = \\frac{-b \\pm \\sqrt{b^2-4ac}}{2a} $$"}})), false, false);
    right->pack_start(*caption("DocFormula.math, display, aligned and cases"), false, false);
    right->pack_start(*DocFormula::math("\\begin{aligned} V &= l \\cdot w \\cdot d \\\\ &= 4.2 \\cdot 3 \\cdot 0.1 \\end{aligned}",
                                        theme.textTheme.bodyLarge, true),
                      false, false);
    right->pack_start(*DocFormula::math("f(x) = \\begin{cases} 1 & x \\ge 0 \\\\ 0 & \\text{otherwise} \\end{cases}",
                                        theme.textTheme.bodyLarge, true),
                      false, false);
    right->pack_start(*caption("DocFormula with a refused line, opened"), false, false);
    auto* refused = DocFormula::math("\\unknown{x}", theme.textTheme.bodyMedium, false);
    right->pack_start(*refused, false, false);
    root.pack_start(*right, false, false);

    scroll.add(root);
    window.add(scroll);
    window.show_all();
    // Open the derivation and the refused formula's source, as a user would.
    if (auto* disclosure = dynamic_cast<DocDisclosure*>(refused)) disclosure->row().clicked();
    Glib::signal_timeout().connect_once(
        [opened] {
            Gtk::Widget* chip = opened->get_children().at(0);
            for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
                GdkEvent* event = gdk_event_new(type);
                event->button.button = 1;
                event->button.window = GDK_WINDOW(g_object_ref(chip->get_window()->gobj()));
                // The chip's middle, in its window's coordinates.
                const Gtk::Allocation where = chip->get_allocation();
                event->button.x = where.get_x() + where.get_width() / 2.0;
                event->button.y = where.get_y() + where.get_height() / 2.0;
                chip->event(event);
                gdk_event_free(event);
            }
        },
        300);
    demo::saveShotLater(window);
    auto quit = demo::quitLater(window);
    return app->run(window, argc, argv);
}
