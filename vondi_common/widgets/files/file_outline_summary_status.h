#pragma once

// The outline and summary stages of a processed file, as one wrapping line of
// small labels ("Outline ready", "Summary failed"); nothing for a file that is
// not processed or has neither stage.

#include <gtkmm/flowbox.h>

#include <optional>
#include <string>

namespace vondi {

class AssessmentFile;

struct FileStageLabel {
    std::string text;
    bool failed = false;
};

class FileOutlineSummaryStatus : public Gtk::FlowBox {
public:
    explicit FileOutlineSummaryStatus(const AssessmentFile& file);

    // The label of one stage: none when the status is missing or "not_applicable".
    static std::optional<FileStageLabel> stageLabel(const std::string& stage, const std::optional<std::string>& status);
    // Whether the file shows any line at all.
    static bool shows(const AssessmentFile& file);
};

}  // namespace vondi
