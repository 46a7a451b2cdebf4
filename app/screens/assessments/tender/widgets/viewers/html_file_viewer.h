#pragma once

// An HTML file or inline HTML text: a whole document in the interactive
// view, a fragment in the summary view, other text as markdown. Scripts and
// network stay off and the document is sanitised before it is shown.

#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "app/screens/assessments/tender/widgets/viewers/file_transfer_loading.h"
#include "app/widgets/interactive_html/interactive_html_view.h"
#include "app/screens/files/file_viewer_item.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {
struct HtmlSanitizeOptions;
}

namespace quillory {

struct HtmlFileViewerInputs {
    FileViewerItem item;
};

class HtmlFileViewer : public engine::ui::View<Gtk::Box> {
public:
    HtmlFileViewer(engine::Ref ref, HtmlFileViewerInputs inputs);
    ~HtmlFileViewer() override;

    void setInputs(HtmlFileViewerInputs inputs);

    bool loading() const { return loading_; }
    const std::optional<std::string>& content() const { return content_; }
    const std::optional<std::string>& error() const { return error_; }

private:
    void onMount() override;
    void startLoad();
    engine::Future<void> loadContent(std::uint64_t generation);
    void showContent();

    HtmlFileViewerInputs inputs_;
    bool loading_ = false;
    std::optional<std::string> content_;
    std::optional<std::string> error_;
    TransferCounts transfer_;
    std::uint64_t generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Gtk::Box* area_ = nullptr;
};

}  // namespace quillory
