#include "app/widgets/interactive_html/html_summary_view.h"

#include "app/widgets/interactive_html/html_document_rules.h"
#include "app/widgets/interactive_html/interactive_html_view.h"
#include "app/widgets/markdown/app_markdown_body.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/widgets/html/summary_html_body.h"

#include <gtkmm/scrolledwindow.h>

namespace quillory {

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

void HtmlSummaryView::rebuild() {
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
    case HtmlSummaryRoute::markdown:
        content_ = makeAppMarkdownBody({.data = inputs_.text, .selectable = true});
        break;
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
