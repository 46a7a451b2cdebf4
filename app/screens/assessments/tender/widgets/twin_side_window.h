#pragma once

// The window beside the 3D model for the mark a picked element was built
// from: its drawing page, ready for editing in the document viewer, or the
// properties of its component in the in-place card.

#include "app/widgets/twin_viewer/twin_element_selection.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {
class AssessmentFile;
}

namespace quillory {

struct ComponentSectionEdit;
using ComponentPropertiesEdit = ComponentSectionEdit;
struct TakeoffScheduleMark;

enum class TwinSideTool { drawing, properties };

struct TwinSideWindowInputs {
    std::string assessmentId;
    TwinSideTool tool = TwinSideTool::drawing;
    TwinElementSelection selection;
    std::string markId;
    // Zero-based page the drawing tool shows.
    int pageIndex = 0;
    std::function<void(int pageIndex)> onPageChanged;
    std::function<void()> onClose;
    std::function<void()> onOpenInDocument;
};

class TwinSideWindow : public engine::ui::View<Gtk::Box> {
public:
    TwinSideWindow(engine::Ref ref, TwinSideWindowInputs inputs);
    ~TwinSideWindow() override;

    // Another mark or tool reads again; the same ones keep the body.
    void update(TwinSideWindowInputs inputs);

    const TwinSideWindowInputs& inputs() const { return inputs_; }
    bool saving() const { return saving_; }
    // Times the mark was read (for the host's tests).
    int reads() const { return reads_; }

private:
    void onMount() override;
    void buildHeader();
    void buildBody();
    void showDrawing();
    void showProperties();
    void showMessage(const std::string& text);
    void setBody(Gtk::Widget* body);
    engine::Future<void> readMark();
    engine::Future<void> save(ComponentPropertiesEdit edit);
    void setSaving(bool saving);

    TwinSideWindowInputs inputs_;
    Gtk::Box* header_ = nullptr;
    Gtk::Box* body_ = nullptr;
    Gtk::Widget* card_ = nullptr;
    // The drawing shown, to tell a new file from a reload of the list.
    std::shared_ptr<const vondi::AssessmentFile> file_;
    bool fileKnown_ = false;
    std::unique_ptr<TakeoffScheduleMark> mark_;
    bool saving_ = false;
    int reads_ = 0;
    // Raised by every read, so an older read's answer is dropped.
    int readGeneration_ = 0;
};

}  // namespace quillory
