#pragma once

// The outline and summary stages of a processed file, as one wrapping line of
// small labels ("Outline ready", "Summary failed"); nothing for a file that is
// not processed or has neither stage. The texts come from fileStageLabels.

#include <gtkmm/flowbox.h>

namespace vondi {

class AssessmentFile;

class FileOutlineSummaryStatus : public Gtk::FlowBox {
public:
    explicit FileOutlineSummaryStatus(const AssessmentFile& file);
};

}  // namespace vondi
