#pragma once

// A summary given as text: a whole HTML document in the interactive view, a
// fragment in the summary web view, anything else as markdown. A render
// payload is kept for the report renderer, which does not draw one yet.

#include "app/services/report_renderer/render_payloads.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"

#include <gtkmm/box.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class ScrolledWindow;
}

namespace vondi {
struct MarkdownDocument;
struct MarkdownViewOptions;
}

namespace quillory {

struct AssessmentSummaryAnchoredEdit;
using SummaryAnchoredEditCallback = std::function<void(const AssessmentSummaryAnchoredEdit&)>;

struct HtmlSummaryViewInputs {
    std::string text;
    std::optional<SummaryHtmlRenderPayload> renderPayload;
    SummaryAnchoredEditCallback onAnchoredEdit;
    // In a scroll area of its own, inset 12.
    bool ownScrolling = false;
};

enum class HtmlSummaryRoute { document, fragment, markdown };

// Which view shows the text.
HtmlSummaryRoute htmlSummaryRoute(const std::string& text);

class HtmlSummaryView : public engine::ui::View<Gtk::Box> {
public:
    HtmlSummaryView(engine::Ref ref, HtmlSummaryViewInputs inputs);

    // The same text and scrolling keep the content view and its scroll position.
    void setInputs(HtmlSummaryViewInputs inputs);

    const HtmlSummaryViewInputs& inputs() const { return inputs_; }
    HtmlSummaryRoute route() const { return route_; }
    Gtk::Widget* content() const { return content_; }
    Gtk::ScrolledWindow* scroller() const { return scroller_; }

    // Every block of a markdown summary is built (a long one takes a few frames).
    bool fullyBuilt() const;

private:
    void rebuild();
    void buildSlice(std::size_t budget);

    HtmlSummaryViewInputs inputs_;
    HtmlSummaryRoute route_ = HtmlSummaryRoute::markdown;
    Gtk::Widget* content_ = nullptr;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    std::shared_ptr<const vondi::MarkdownDocument> document_;
    std::shared_ptr<const vondi::MarkdownViewOptions> options_;
    std::size_t builtBlocks_ = 0;
    engine::Subscription nextSlice_;
};

}  // namespace quillory
