#include "app/widgets/interactive_html/html_summary_view.h"

#include "app/widgets/interactive_html/html_document_rules.h"
#include "app/widgets/interactive_html/interactive_html_view.h"
#include "vondi_common/widgets/markdown/markdown_blocks.h"
#include "vondi_common/widgets/markdown/markdown_view.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/widgets/html/summary_html_body.h"

#include <gtkmm/scrolledwindow.h>

namespace quillory {

namespace {

// About a screenful of text before the first frame, then growing slices.
constexpr std::size_t kFirstSummarySlice = 8000;
constexpr std::size_t kMaxSummarySlice = 32000;

}  // namespace

HtmlSummaryRoute htmlSummaryRoute(const std::string& text) {
    if (isStandaloneHtmlDocument(text)) return HtmlSummaryRoute::document;
    const auto first = text.find_first_not_of(" \t\r\n\f");
    if (first != std::string::npos && text[first] == '<') return HtmlSummaryRoute::fragment;
    return HtmlSummaryRoute::markdown;
}

HtmlSummaryView::HtmlSummaryView(engine::Ref ref, HtmlSummaryViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("html_summary_view");
    set_vexpand(true);
    rebuild();
}

void HtmlSummaryView::setInputs(HtmlSummaryViewInputs inputs) {
    const bool same = inputs.text == inputs_.text && inputs.ownScrolling == inputs_.ownScrolling;
    inputs_ = std::move(inputs);
    if (!same) rebuild();
}

static std::size_t summaryBlockWeight(const vondi::MarkdownBlock& block) {
    std::size_t weight = 40 + block.text.size();
    for (const auto& child : block.children) weight += summaryBlockWeight(child);
    for (const auto& row : block.rows) {
        for (const auto& cell : row) weight += summaryBlockWeight(cell);
    }
    return weight;
}

bool HtmlSummaryView::fullyBuilt() const { return !document_ || builtBlocks_ >= document_->blocks.size(); }

void HtmlSummaryView::buildSlice(std::size_t budget) {
    const auto& blocks = document_->blocks;
    std::size_t end = builtBlocks_;
    for (std::size_t weight = 0; end < blocks.size() && weight < budget; ++end) weight += summaryBlockWeight(blocks[end]);
    vondi::appendMarkdownBlocks(*content_, *document_, builtBlocks_, end, *options_);
    builtBlocks_ = end;
    if (builtBlocks_ < blocks.size()) {
        nextSlice_ = afterFrame([this, budget] { buildSlice(std::min(budget * 2, kMaxSummarySlice)); });
    }
}

void HtmlSummaryView::rebuild() {
    nextSlice_.cancel();
    document_.reset();
    engine::ui::destroyChildrenOnIdle(*this);
    scroller_ = nullptr;
    route_ = htmlSummaryRoute(inputs_.text);
    switch (route_) {
    case HtmlSummaryRoute::document:
        content_ = Gtk::manage(new InteractiveHtmlView(ref(), inputs_.text));
        break;
    case HtmlSummaryRoute::fragment:
        content_ = Gtk::manage(new vondi::SummaryHtmlBody(ref(), inputs_.text, false));
        break;
    case HtmlSummaryRoute::markdown: {
        // The markdown body's subset, built a slice per frame: a long summary paints its first screen at once.
        auto options = std::make_shared<vondi::MarkdownViewOptions>();
        options->syntax.strikethrough = false;
        options->syntax.tables = false;
        options->syntax.autolinks = false;
        options->syntax.taskLists = false;
        options->syntax.footnotes = false;
        options->syntax.maxNesting = 16;
        options->namePrefix = "app_markdown";
        options->selectable = true;
        document_ = std::make_shared<const vondi::MarkdownDocument>(
            vondi::parseMarkdown(inputs_.text, options->syntax, options->styleSheet));
        options_ = std::move(options);
        content_ = vondi::makeMarkdownView(vondi::MarkdownDocument{}, *options_);
        builtBlocks_ = 0;
        buildSlice(kFirstSummarySlice);
        break;
    }
    }
    content_->set_name("html_summary_" + std::string(route_ == HtmlSummaryRoute::document   ? "document"
                                                      : route_ == HtmlSummaryRoute::fragment ? "fragment"
                                                                                             : "markdown"));
    if (!inputs_.ownScrolling) {
        pack_start(*content_, true, true);
    } else {
        auto* padded = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
        for (auto set : {&Gtk::Widget::set_margin_top, &Gtk::Widget::set_margin_bottom, &Gtk::Widget::set_margin_start,
                         &Gtk::Widget::set_margin_end}) {
            (padded->*set)(12);
        }
        padded->pack_start(*content_, false, false);
        scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
        scroller_->set_name("html_summary_scroller");
        scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
        scroller_->add(*padded);
        pack_start(*scroller_, true, true);
    }
    show_all();
}

}  // namespace quillory
