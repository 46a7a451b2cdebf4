#include "vondi_common/widgets/workbench/workbench_pane_content.h"

#include "engine/ui/widget_signals.h"

#include <gtkmm/box.h>

#include <vector>

namespace vondi {

WorkbenchContentKey::WorkbenchContentKey(std::string label) : label_(std::move(label)) {}

WorkbenchContentKey::~WorkbenchContentKey() {
    if (!frame_) return;
    GtkWidget* frame = frame_->gobj();
    gtk_widget_destroy(frame);
    g_object_unref(frame);
}

void WorkbenchContentKey::adopt(Gtk::Widget& content) {
    if (frame_) return;
    auto* frame = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    frame->set_name(label_);
    frame->pack_start(content, true, true);
    content.show();
    frame->show();
    // The identity holds the content between panes and while no pane shows it.
    g_object_ref_sink(frame->gobj());
    frame_ = frame;
}

WorkbenchPaneContentBase::WorkbenchPaneContentBase(Gtk::Widget& placeholder) : placeholder_(placeholder) {
    placeholder_.show();
    setChildren({&placeholder_}, &placeholder_);
    // GTK destroys a container's children with it; the contents belong to
    // their identities (another pane may take them), so they only leave.
    destroyed_ = engine::ui::onWidgetDestroy(*this, [this] { releaseContents(); });
}

WorkbenchPaneContentBase::~WorkbenchPaneContentBase() {
    // Deleted directly: the same, before our members go.
    destroyed_.cancel();
    releaseContents();
}

void WorkbenchPaneContentBase::releaseContents() {
    for (Gtk::Widget* child : std::vector<Gtk::Widget*>(children())) {
        if (child != &placeholder_) remove(*child);
    }
}

void WorkbenchPaneContentBase::show(std::vector<std::shared_ptr<WorkbenchContentKey>> keys,
                                    std::optional<std::size_t> front,
                                    const std::function<Gtk::Widget*(std::size_t)>& build) {
    std::vector<Gtk::Widget*> children;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i]->content()) {
            if (Gtk::Widget* made = build(i)) keys[i]->adopt(*made);
        }
        if (Gtk::Widget* content = keys[i]->content()) children.push_back(content);
    }
    Gtk::Widget* frontChild = &placeholder_;
    if (front && keys[*front]->content()) frontChild = keys[*front]->content();
    children.push_back(&placeholder_);
    setChildren(children, frontChild);
    // Held after the widgets moved, so an identity dropped here lets its
    // content go only once it has left this pane.
    shown_ = std::move(keys);
}

}  // namespace vondi
