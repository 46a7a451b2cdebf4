#pragma once

// The panels, badges and figures the site-visit views are built from.

#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <memory>
#include <optional>
#include <string>

namespace quillory {

struct InspectionPanelOptions {
    // A Material icon name; none shows no header icon.
    std::optional<std::string> icon{};
    std::optional<std::string> title{};
    // Shown at the end of the header row (only with a title).
    Gtk::Widget* trailing = nullptr;
    // In the primary container colours rather than the neutral surface.
    bool emphasised = false;
};

// A rounded panel with an optional header row over its content.
class InspectionPanel : public vondi::DocBox {
public:
    explicit InspectionPanel(InspectionPanelOptions options = {});
    // Where the panel's content goes.
    Gtk::Box& content() { return content_; }

private:
    Gtk::Box content_{Gtk::ORIENTATION_VERTICAL, 8};
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

enum class InspectionTone { primary, secondary, tertiary, error, neutral };

// A tone's fill and the ink drawn on it.
struct InspectionTint {
    vondi::Argb fill;
    vondi::Argb ink;
};
InspectionTint inspectionTint(const vondi::AppThemeData& theme, InspectionTone tone);

// A round tinted badge with an icon in its centre.
class InspectionBadge : public vondi::DocBox {
public:
    explicit InspectionBadge(const std::string& icon, InspectionTone tone = InspectionTone::primary, int diameter = 36);

private:
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

// A badge beside a value over a one-line caption.
class InspectionStat : public Gtk::Box {
public:
    InspectionStat(const std::string& icon, const std::string& value, const std::string& caption,
                   InspectionTone tone = InspectionTone::primary);

private:
    Gtk::Label value_;
    Gtk::Label caption_;
    std::unique_ptr<vondi::DocThemeFollow> follow_;
};

}  // namespace quillory
