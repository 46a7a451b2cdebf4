// Compiled by the build's tests: a toast action that captures its page
// (REFUSED) must not compile; one that takes the container's Ref and an id as
// arguments must.
#include "engine/state/ref.h"
#include "engine/ui/toast_layer.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <string>

namespace {

class Page : public engine::ui::View<Gtk::Box> {
public:
    using View::View;
    void removed(engine::ui::ToastLayer& layer, std::string id) {
#ifdef REFUSED
        layer.show(layer, {.text = "Removed", .actionLabel = "Undo"}, [this, id] { restore(id); });
#else
        layer.show(layer, {.text = "Removed", .actionLabel = "Undo"},
                   [](const engine::Ref& ref, const std::string& item) { (void)ref.mounted(), (void)item; },
                   containerRef(), id);
#endif
    }

private:
    void restore(const std::string&) {}
};

}  // namespace

int main() { return 0; }
