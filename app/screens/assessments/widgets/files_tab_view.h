#pragma once

// The Files tab of the damage screen: the assessment's file list, or an
// empty state while there is no assessment. It stays built while the user
// visits other tabs.

#include "engine/ui/view.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/theme/app_theme.h"

#include <gtkmm/box.h>

#include <optional>

namespace quillory {

class FilesTabView : public engine::ui::View<Gtk::Box> {
public:
    // theme: the look of the empty state; none reads the theme the view is in.
    FilesTabView(engine::Ref ref, vondi::AssessmentPtr assessment, std::optional<vondi::AppThemeData> theme = {});
    ~FilesTabView() override;

    // Another assessment (or none) builds the content anew; the same one keeps it.
    void setAssessment(vondi::AssessmentPtr assessment);

    Gtk::Widget* content() const { return content_; }

private:
    void onMount() override;
    void rebuild();
    Gtk::Widget* buildEmptyState();

    vondi::AssessmentPtr assessment_;
    std::optional<vondi::AppThemeData> theme_;
    Gtk::Widget* content_ = nullptr;
};

}  // namespace quillory
