#include "vondi_common/widgets/files/file_outline_summary_status.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/widgets/files/file_tile_texts.h"

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

namespace vondi {

FileOutlineSummaryStatus::FileOutlineSummaryStatus(const AssessmentFile& file) {
    set_name("file_outline_summary_status");
    set_selection_mode(Gtk::SELECTION_NONE);
    set_column_spacing(4);
    set_row_spacing(2);
    set_homogeneous(false);
    set_halign(Gtk::ALIGN_START);
    set_max_children_per_line(2);
    const auto labels = fileStageLabels(file);
    if (labels.empty()) {
        // Takes no room in the row.
        set_no_show_all(true);
        hide();
        return;
    }
    for (const auto& label : labels) {
        auto* text = Gtk::manage(new Gtk::Label(label.text));
        text->set_use_markup(false);
        text->set_name(label.text.rfind("Outline", 0) == 0 ? "file_stage_outline" : "file_stage_summary");
        // Flush left when the stages wrap, under the file's name.
        text->set_xalign(0);
        text->set_halign(Gtk::ALIGN_START);
        Pango::AttrList attributes;
        auto size = Pango::Attribute::create_attr_size_absolute(11 * PANGO_SCALE);
        attributes.insert(size);
        text->set_attributes(attributes);
        applyThemeRole(GTK_WIDGET(text->gobj()), label.failed ? ThemeRole::error : ThemeRole::onSurfaceVariant);
        add(*text);
    }
    show_all_children();
}

}  // namespace vondi
