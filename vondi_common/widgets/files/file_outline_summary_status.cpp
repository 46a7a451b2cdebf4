/*
 * Turns a file's stage labels into the children of a custom GTK container and flows them from left
 * to right, starting a new line when one is full. The constructor adds the labels through add(),
 * which ends in on_add; after that GTK asks for sizes and allocates. Height requests and
 * allocation both go through placed(), so the height asked for and the positions handed out follow
 * the same rules.
 */
#include "vondi_common/widgets/files/file_outline_summary_status.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/widgets/files/file_tile_texts.h"

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

#include <algorithm>

namespace vondi {

namespace {

constexpr int kStageSpacing = 4;
constexpr int kStageLineSpacing = 2;

}  // namespace

FileOutlineSummaryStatus::FileOutlineSummaryStatus(const AssessmentFile& file) {
    set_has_window(false);
    set_name("file_outline_summary_status");
    set_halign(Gtk::ALIGN_START);
    const auto labels = fileStageLabels(file);
    // Hiding alone would not last: a show_all() on a parent would show the container again, so it
    // is also taken out of show_all.
    if (labels.empty()) {
        // Takes no room in the row.
        set_no_show_all(true);
        hide();
        return;
    }
    for (const auto& label : labels) {
        auto* text = Gtk::manage(new Gtk::Label(label.text));
        text->set_use_markup(false);
        // rfind with position 0 is a "starts with" test, so "Outline ready" is named
        // file_stage_outline and a text with another beginning file_stage_summary. The names
        // depend on the wording of the labels.
        text->set_name(label.text.rfind("Outline", 0) == 0 ? "file_stage_outline" : "file_stage_summary");
        text->set_xalign(0);
        Pango::AttrList attributes;
        auto size = Pango::Attribute::create_attr_size_absolute(11 * PANGO_SCALE);
        attributes.insert(size);
        text->set_attributes(attributes);
        applyThemeRole(GTK_WIDGET(text->gobj()), label.failed ? ThemeRole::error : ThemeRole::onSurfaceVariant);
        add(*text);
    }
    show_all_children();
}

FileOutlineSummaryStatus::~FileOutlineSummaryStatus() = default;

Gtk::SizeRequestMode FileOutlineSummaryStatus::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

// The minimum is the widest single child, since each can have a line to itself; the natural width
// puts all on one line. Labels of 60 and 80 ask for 60 + 4 + 80 = 144.
void FileOutlineSummaryStatus::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    int shown = 0;
    for (const auto* child : children_) {
        if (!child->get_visible()) continue;
        int min = 0;
        int nat = 0;
        child->get_preferred_width(min, nat);
        minimum = std::max(minimum, min);
        natural += nat + (shown++ ? kStageSpacing : 0);
    }
}

// Walks the visible children and gives each a place relative to the container's corner. With a
// width of 120, labels 80 and 90 wide and 14 high: the second would end at 84 + 90 = 174, so it
// goes to x 0, y 14 + 2 = 16.
std::vector<FileOutlineSummaryStatus::Place> FileOutlineSummaryStatus::placed(int width) const {
    std::vector<Place> out;
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    std::size_t lineStart = 0;
    for (auto* child : children_) {
        if (!child->get_visible()) continue;
        int min = 0;
        int nat = 0;
        child->get_preferred_width(min, nat);
        const int w = std::max(min, std::min(nat, width));
        // The x > 0 test keeps a child wider than the container on its own line instead of leaving
        // an empty line above it.
        if (x > 0 && x + w > width) {
            x = 0;
            y += lineHeight + kStageLineSpacing;
            lineHeight = 0;
            lineStart = out.size();
        }
        int minH = 0;
        int natH = 0;
        child->get_preferred_height_for_width(w, minH, natH);
        out.push_back({child, x, y, w, natH});
        lineHeight = std::max(lineHeight, natH);
        // Every child of a line as tall as the line.
        for (std::size_t i = lineStart; i < out.size(); ++i) out[i].height = lineHeight;
        x += w + kStageSpacing;
    }
    return out;
}

void FileOutlineSummaryStatus::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    int bottom = 0;
    for (const auto& place : placed(width)) bottom = std::max(bottom, place.y + place.height);
    minimum = natural = bottom;
}

// Without a given width the height is that at the minimum width, where the labels wrap the most.
void FileOutlineSummaryStatus::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int min = 0;
    int nat = 0;
    get_preferred_width_vfunc(min, nat);
    get_preferred_height_for_width_vfunc(min, minimum, natural);
}

void FileOutlineSummaryStatus::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void FileOutlineSummaryStatus::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    for (const auto& place : placed(allocation.get_width())) {
        // With no window of its own, the container places children in its parent window's
        // coordinates, so its own origin is added.
        Gtk::Allocation at(allocation.get_x() + place.x, allocation.get_y() + place.y, place.width, place.height);
        place.child->size_allocate(at);
    }
}

void FileOutlineSummaryStatus::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // The callback may remove the child it is given, as destroying a container does, and that
    // changes children_ during the walk; hence the copy.
    const auto children = children_;
    for (auto* child : children) callback(GTK_WIDGET(child->gobj()), data);
}

void FileOutlineSummaryStatus::on_add(Gtk::Widget* widget) {
    widget->set_parent(*this);
    children_.push_back(widget);
}

void FileOutlineSummaryStatus::on_remove(Gtk::Widget* widget) {
    auto at = std::find(children_.begin(), children_.end(), widget);
    if (at == children_.end()) return;
    // Read before unparent(), which can drop the last reference to the widget.
    const bool visible = widget->get_visible();
    widget->unparent();
    children_.erase(at);
    if (visible) queue_resize();
}

GType FileOutlineSummaryStatus::child_type_vfunc() const { return Gtk::Widget::get_type(); }

}  // namespace vondi
