#include "vondi_common/widgets/files/file_outline_summary_status.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/theme/theme_roles.h"

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>

namespace vondi {

std::optional<FileStageLabel> FileOutlineSummaryStatus::stageLabel(const std::string& stage,
                                                                   const std::optional<std::string>& status) {
    if (!status || *status == "not_applicable") return std::nullopt;
    const std::string& value = *status;
    if (value == "built" || value == "done") return FileStageLabel{stage + " ready"};
    if (value == "running" || value == "pending" || value == "stale") return FileStageLabel{stage + " " + value};
    if (value == "failed") return FileStageLabel{stage + " failed", true};
    return FileStageLabel{stage + " " + value};
}

bool FileOutlineSummaryStatus::shows(const AssessmentFile& file) {
    return file.status && *file.status == ProcessingStatus::succeeded && (file.outlineStatus || file.summaryStatus);
}

FileOutlineSummaryStatus::FileOutlineSummaryStatus(const AssessmentFile& file) {
    set_name("file_outline_summary_status");
    set_selection_mode(Gtk::SELECTION_NONE);
    set_column_spacing(4);
    set_row_spacing(2);
    set_homogeneous(false);
    set_halign(Gtk::ALIGN_START);
    set_max_children_per_line(2);
    if (!shows(file)) {
        // Takes no room in the row.
        set_no_show_all(true);
        hide();
        return;
    }
    const std::pair<const char*, const std::optional<std::string>*> stages[] = {{"Outline", &file.outlineStatus},
                                                                                 {"Summary", &file.summaryStatus}};
    for (const auto& [stage, status] : stages) {
        auto label = stageLabel(stage, *status);
        if (!label) continue;
        auto* text = Gtk::manage(new Gtk::Label(label->text));
        text->set_name(std::string("file_stage_") + (stage[0] == 'O' ? "outline" : "summary"));
        // Flush left when the stages wrap, under the file's name.
        text->set_xalign(0);
        text->set_halign(Gtk::ALIGN_START);
        Pango::AttrList attributes;
        auto size = Pango::Attribute::create_attr_size_absolute(11 * PANGO_SCALE);
        attributes.insert(size);
        text->set_attributes(attributes);
        applyThemeRole(GTK_WIDGET(text->gobj()), label->failed ? ThemeRole::error : ThemeRole::onSurfaceVariant);
        add(*text);
    }
    show_all_children();
}

}  // namespace vondi
