#include "app/widgets/shared/components/price_list_picker_dialog.h"

#include "vondi_common/pricing/price_list_chip.h"
#include "vondi_common/pricing/price_lists_providers.h"
#include "vondi_common/theme/theme_roles.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/widgets/confirmation_dialogs.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/listbox.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/spinner.h>
#include <gtkmm/stack.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <utility>

namespace quillory {

namespace {

constexpr int kContentWidth = 460;
constexpr int kResultsHeight = 320;

void markSelected(Gtk::ListBoxRow& row) {
    row.get_style_context()->add_class("selected");
    vondi::setOwnStylesheet(row, "price-list-picker-selected",
                            "row { background-color: alpha(@theme_selected_bg_color, 0.22); border-radius: 8px; }");
}

}  // namespace

engine::Future<std::optional<PriceListSelection>> PriceListPickerDialog::show(Gtk::Widget& context, engine::Ref ref,
                                                                              Options options) {
    using Complete = std::function<void(std::optional<PriceListSelection>)>;
    PriceListPicker* picker = nullptr;
    auto answer = vondi::showOverlayDialog<PriceListSelection>(
        context,
        [&](Complete complete) -> Gtk::Widget* {
            picker = Gtk::manage(new PriceListPicker(ref, std::move(options), std::move(complete)));
            picker->show_all();
            return picker;
        },
        {.barrierDismissible = true, .name = "price_list_picker_overlay"});
    if (picker && !answer.isDone()) picker->search().grab_focus();
    return answer;
}

PriceListPicker::PriceListPicker(engine::Ref ref, PriceListPickerDialog::Options options, Answer answer)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12), options_(std::move(options)), answer_(std::move(answer)) {
    set_name("price_list_picker");
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    vondi::setOwnStylesheet(*this, "price-list-picker",
                            "box#price_list_picker { background-color: @theme_base_color; border-radius: 28px;"
                            " padding: 24px; box-shadow: 0 3px 6px rgba(0,0,0,0.23), 0 6px 18px rgba(0,0,0,0.19); }");

    Gtk::Label* title = vondi::plainLabel(options_.title, "price_list_picker_title");
    title->set_line_wrap(true);
    vondi::setOwnStylesheet(*title, "price-list-picker-title", "label { font-size: 22px; }");
    pack_start(*title, false, false);

    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    content->set_size_request(kContentWidth, -1);
    search_ = Gtk::manage(new Gtk::Entry());
    search_->set_name("price_list_picker_search");
    search_->set_placeholder_text("Search price lists");
    search_->set_icon_from_icon_name("system-search-symbolic", Gtk::ENTRY_ICON_PRIMARY);
    content->pack_start(*search_, false, false);

    if (options_.allowGeneral) {
        auto* general = Gtk::manage(new Gtk::ListBox());
        general->set_name("price_list_picker_general_list");
        general->set_selection_mode(Gtk::SELECTION_NONE);
        general->set_activate_on_single_click(true);
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->set_name("price_list_picker_general");
        auto* lines = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        lines->set_margin_start(12);
        lines->set_margin_end(12);
        lines->set_margin_top(6);
        lines->set_margin_bottom(6);
        lines->pack_start(*vondi::plainLabel("General (no price list)", "price_list_picker_general_title"), false, false);
        Gtk::Label* subtitle = vondi::plainLabel("Keep the rate in the general rate book", "price_list_picker_general_subtitle");
        vondi::applyThemeRole(GTK_WIDGET(subtitle->gobj()), vondi::ThemeRole::onSurfaceVariant);
        lines->pack_start(*subtitle, false, false);
        row->add(*lines);
        if (!options_.currentId) markSelected(*row);
        general->append(*row);
        general->signal_row_activated().connect([this](Gtk::ListBoxRow*) { answer_(PriceListSelection{}); });
        content->pack_start(*general, false, false);
    }

    results_ = Gtk::manage(new Gtk::Stack());
    results_->set_name("price_list_picker_results");
    results_->set_size_request(-1, kResultsHeight);
    results_->set_transition_type(Gtk::STACK_TRANSITION_TYPE_NONE);
    spinner_ = Gtk::manage(new Gtk::Spinner());
    spinner_->set_name("price_list_picker_spinner");
    spinner_->set_halign(Gtk::ALIGN_CENTER);
    spinner_->set_valign(Gtk::ALIGN_CENTER);
    spinner_->set_size_request(32, 32);
    spinner_->start();
    results_->add(*spinner_, "loading");
    message_ = Gtk::manage(new Gtk::Label());
    message_->set_name("price_list_picker_message");
    message_->set_use_markup(false);
    message_->set_line_wrap(true);
    message_->set_justify(Gtk::JUSTIFY_CENTER);
    results_->add(*message_, "message");
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    list_ = Gtk::manage(new Gtk::ListBox());
    list_->set_name("price_list_picker_list");
    list_->set_selection_mode(Gtk::SELECTION_NONE);
    list_->set_activate_on_single_click(true);
    scroller_->add(*list_);
    results_->add(*scroller_, "lists");
    results_->set_visible_child("loading");
    content->pack_start(*results_, true, true);
    pack_start(*content, true, true);

    auto* actions = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    actions->set_halign(Gtk::ALIGN_END);
    auto* cancel = Gtk::manage(new Gtk::Button("Cancel"));
    cancel->set_name("price_list_picker_cancel");
    cancel->set_relief(Gtk::RELIEF_NONE);
    cancel->signal_clicked().connect([this] { answer_(std::nullopt); });
    actions->pack_start(*cancel, false, false);
    pack_start(*actions, false, false);
}

PriceListPicker::~PriceListPicker() = default;

void PriceListPicker::onMount() {
    search_->signal_changed().connect([this] { setQuery(search_->get_text().raw()); });
    list_->signal_row_activated().connect([this](Gtk::ListBoxRow* row) {
        const int index = row->get_index();
        if (index < 0 || static_cast<std::size_t>(index) >= built_) return;
        answer_(PriceListSelection{lists_[matches_[static_cast<std::size_t>(index)]]});
    });
    // Rows are built a page at a time, the next when the list is scrolled to its end.
    scroller_->signal_edge_reached().connect([this](Gtk::PositionType edge) {
        if (edge == Gtk::POS_BOTTOM) appendRows();
    });
    // Every list of the company: no customer filter.
    listen(
        vondi::priceListsProvider(vondi::PriceListFilters{}),
        [this](const engine::AsyncValue<std::vector<vondi::PriceList>>& lists) {
            if (lists.hasError() && !lists.isLoading()) {
                showMessage("Could not load price lists: " + lists.errorText());
            } else if (const auto* loaded = lists.valueOrNull(); loaded && !lists.hasError()) {
                showLists(*loaded);
            } else {
                results_->set_visible_child("loading");
            }
        },
        {.fireImmediately = true});
}

void PriceListPicker::setQuery(const std::string& text) {
    query_ = vondi::lowerCaseForMatching(vondi::trimWhitespace(text));
    if (loaded_) applyQuery();
}

void PriceListPicker::showLists(const std::vector<vondi::PriceList>& lists) {
    loaded_ = true;
    lists_.clear();
    loweredNames_.clear();
    // What is excluded never matches: left out once here.
    for (const vondi::PriceList& list : lists) {
        if (options_.excludedIds.contains(list.id)) continue;
        lists_.push_back(list);
        loweredNames_.push_back(vondi::lowerCaseForMatching(list.name));
    }
    applyQuery();
}

void PriceListPicker::applyQuery() {
    matches_.clear();
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        if (query_.empty() || loweredNames_[i].find(query_) != std::string::npos) matches_.push_back(i);
    }
    for (Gtk::Widget* row : list_->get_children()) {
        list_->remove(*row);
        delete row;
    }
    built_ = 0;
    if (matches_.empty()) {
        showMessage("No price lists found.");
        return;
    }
    scroller_->get_vadjustment()->set_value(0);
    appendRows();
    results_->set_visible_child("lists");
}

void PriceListPicker::appendRows() {
    const std::size_t end = std::min(built_ + kRowsPerPage, matches_.size());
    for (; built_ < end; ++built_) {
        const vondi::PriceList& list = lists_[matches_[built_]];
        auto* row = Gtk::manage(new Gtk::ListBoxRow());
        row->set_name("price_list_picker_row_" + list.id);
        auto* chip = Gtk::manage(new vondi::PriceListChip(list, options_.referenceDate));
        chip->set_halign(Gtk::ALIGN_START);
        chip->set_margin_start(8);
        chip->set_margin_top(4);
        chip->set_margin_bottom(4);
        chip->set_can_focus(false);
        row->add(*chip);
        if (options_.currentId && *options_.currentId == list.id) markSelected(*row);
        row->show_all();
        list_->append(*row);
    }
}

void PriceListPicker::showMessage(const std::string& text) {
    message_->set_text(text);
    results_->set_visible_child("message");
}

std::vector<std::string> PriceListPicker::shownIds() const {
    std::vector<std::string> ids;
    for (std::size_t index : matches_) ids.push_back(lists_[index].id);
    return ids;
}

}  // namespace quillory
