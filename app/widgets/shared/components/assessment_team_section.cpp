/*
 * Shows the company's users as a scrolling list of check rows and reports each tick to the owner
 * through a callback. Once mounted, the section listens to the company members; show() turns each
 * state into a progress bar, an error box, an empty notice or the list. The rows are built on
 * demand from two shared pieces of state: users_, which gives the order, and chosen_, the set of
 * ticked ids. Ticks travel from the row through toggle() to the owner, and setChosen() brings the
 * owner's choice back without reporting it again. Whenever the content changes height, the forms
 * around are asked to lay themselves out anew.
 */
#include "app/widgets/shared/components/assessment_team_section.h"

#include "app/services/providers/company_providers.h"
#include "app/widgets/shared/components/assessment_team_rules.h"
#include "engine/state/async_value.h"
#include "engine/ui/virtual_list.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/separator.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillory {

namespace {

// Bounds the list in two places, the scroller's maximum content height and the minimum that
// fitList() sets. Both must use the same value, because GTK requires the minimum not to exceed the
// maximum.
constexpr int kTeamListMaxHeight = 220;
constexpr int kTeamAvatarSize = 32;

// A round avatar with one letter, drawn in the primary colour.
class LetterAvatar : public Gtk::DrawingArea {
public:
    LetterAvatar() {
        set_size_request(kTeamAvatarSize, kTeamAvatarSize);
        set_valign(Gtk::ALIGN_CENTER);
    }

    // An unchanged letter causes no redraw, so refilling a row with the same user costs nothing
    // here.
    void setLetter(const std::string& letter) {
        if (letter == letter_) return;
        letter_ = letter;
        queue_draw();
    }
    const std::string& letter() const { return letter_; }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double width = get_allocated_width();
        const double height = get_allocated_height();
        const double radius = std::min(width, height) / 2;
        Gdk::RGBA primary;
        // A theme need not define this colour name; the lookup then fails and a fixed blue stands
        // in.
        if (!get_style_context()->lookup_color("theme_selected_bg_color", primary)) primary.set_rgba(0.2, 0.4, 0.8);
        cr->arc(width / 2, height / 2, radius, 0, 2 * M_PI);
        cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 0.18);
        cr->fill();
        // Plain text: a name's first letter is never read as markup.
        auto layout = create_pango_layout(letter_);
        Pango::FontDescription font = get_style_context()->get_font(get_state_flags());
        font.set_weight(Pango::WEIGHT_BOLD);
        // The size is absolute, in Pango units, so the letter is 14 device units high whatever the
        // font resolution. PANGO_SCALE converts to those units.
        font.set_absolute_size(14 * PANGO_SCALE);
        layout->set_font_description(font);
        int textWidth = 0;
        int textHeight = 0;
        layout->get_pixel_size(textWidth, textHeight);
        // Centres the letter by its measured size: in a 32 by 32 area, a letter measuring 10 by 18
        // starts at (11, 7).
        cr->move_to((width - textWidth) / 2, (height - textHeight) / 2);
        cr->set_source_rgba(primary.get_red(), primary.get_green(), primary.get_blue(), 1);
        layout->show_in_cairo_context(cr);
        return true;
    }

private:
    std::string letter_;
};

// One user's check row with a thin divider under it (none under the last row).
class TeamRow : public Gtk::Box {
public:
    // The row starts blank and is of use only after set(), which gives it a user. The same widget
    // can be filled again for another user, so the toggle handler reads user_ at the time of the
    // click and captures no user of its own.
    explicit TeamRow(std::function<void(const vondi::UserPtr&, bool)> onToggle)
        : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), onToggle_(std::move(onToggle)) {
        check_ = Gtk::manage(new Gtk::CheckButton());
        check_->set_margin_start(12);
        check_->set_margin_end(12);
        check_->set_margin_top(6);
        check_->set_margin_bottom(6);
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12));
        avatar_ = Gtk::manage(new LetterAvatar());
        line->pack_start(*avatar_, false, false);
        auto* texts = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2));
        texts->set_valign(Gtk::ALIGN_CENTER);
        title_ = vondi::plainLabel("", "");
        title_->set_xalign(0);
        title_->set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle_ = vondi::plainLabel("", "");
        subtitle_->set_xalign(0);
        subtitle_->set_ellipsize(Pango::ELLIPSIZE_END);
        subtitle_->get_style_context()->add_class("dim-label");
        texts->pack_start(*title_, false, false);
        texts->pack_start(*subtitle_, false, false);
        line->pack_start(*texts, true, true);
        check_->add(*line);
        check_->signal_toggled().connect([this] {
            // Reports only what the user does: syncing_ filters out changes made by setTicked(),
            // and a row that was never filled has no user to report.
            if (!syncing_ && onToggle_ && user_) onToggle_(user_, check_->get_active());
        });
        pack_start(*check_, false, false);
        divider_ = Gtk::manage(new Gtk::Separator(Gtk::ORIENTATION_HORIZONTAL));
        vondi::setSharedStylesheet(*divider_, "assessment-team-divider",
                                   "separator { min-height: 1px; background-color: alpha(@theme_fg_color, 0.12); }");
        pack_start(*divider_, false, false);
        show_all();
    }

    // Needs a non-null user. The record is replaced even when the id is the same, so a later
    // toggle hands out the newest one. Names and texts are written only where they differ, which
    // spares needless widget updates on a refill.
    void set(const vondi::UserPtr& user, bool ticked, bool last) {
        user_ = user;
        if (id_ != user->id) {
            id_ = user->id;
            check_->set_name("assessment_team_user_" + id_);
            title_->set_name("assessment_team_user_title_" + id_);
            subtitle_->set_name("assessment_team_user_subtitle_" + id_);
            avatar_->set_name("assessment_team_avatar_" + id_);
        }
        const std::string title = shareUserTitle(*user);
        if (title_->get_text() != title) title_->set_text(title);
        const std::string subtitle = shareUserSubtitle(*user);
        if (subtitle_->get_text() != subtitle) subtitle_->set_text(subtitle);
        avatar_->setLetter(shareUserAvatarLetter(*user));
        setTicked(ticked);
        // The divider should be visible exactly when the row is not the last, so the two flags
        // being equal means it is wrong. A visible divider on a row that has become the last is
        // hidden.
        if (divider_->get_visible() == last) divider_->set_visible(!last);
    }

    // set_active() emits the toggled signal before it returns, so raising syncing_ around the call
    // is enough to keep a change made by the program from reaching onToggle_.
    void setTicked(bool ticked) {
        if (check_->get_active() == ticked) return;
        syncing_ = true;
        check_->set_active(ticked);
        syncing_ = false;
    }

private:
    std::function<void(const vondi::UserPtr&, bool)> onToggle_;
    vondi::UserPtr user_;
    // The id that the widget names were last built from; empty until the first set().
    std::string id_;
    Gtk::CheckButton* check_ = nullptr;
    LetterAvatar* avatar_ = nullptr;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* subtitle_ = nullptr;
    Gtk::Separator* divider_ = nullptr;
    bool syncing_ = false;
};

}  // namespace

// Builds every part once, with the four alternatives (progress bar, error box, empty notice, list)
// hidden. show() later switches between them and never rebuilds them.
AssessmentTeamSection::AssessmentTeamSection(engine::Ref ref, const std::vector<vondi::UserPtr>& chosen,
                                             OnToggle onToggle)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), onToggle_(std::move(onToggle)) {
    set_name("assessment_team_section");
    for (const auto& user : chosen) {
        if (user) chosen_.insert(user->id);
    }
    auto* header = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon("group", 20)));
    vondi::setOwnStylesheet(*icon, "assessment-team-icon", "* { color: @theme_selected_bg_color; }");
    header->pack_start(*icon, false, false);
    Gtk::Label* heading = vondi::plainLabel("Share with Team", "assessment_team_heading");
    heading->set_halign(Gtk::ALIGN_START);
    vondi::setOwnStylesheet(*heading, "assessment-team-heading",
                            "label { font-weight: 600; color: @theme_selected_bg_color; }");
    header->pack_start(*heading, false, false);
    pack_start(*header, false, false);
    Gtk::Label* about =
        vondi::plainLabel("Optionally give company users admin access after this assessment is created.",
                          "assessment_team_about");
    about->set_xalign(0);
    about->set_line_wrap(true);
    about->get_style_context()->add_class("dim-label");
    pack_start(*about, false, false);

    loading_ = Gtk::manage(new Gtk::ProgressBar());
    loading_->set_name("assessment_team_loading");
    // Keeps a show_all() on an ancestor from revealing this part; the same goes for the error box,
    // the empty notice and the scroller.
    loading_->set_no_show_all(true);
    pack_start(*loading_, false, false);

    errorBox_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    errorBox_->set_name("assessment_team_error");
    errorBox_->set_no_show_all(true);
    error_ = vondi::plainLabel("", "assessment_team_error_text");
    error_->set_xalign(0);
    error_->set_line_wrap(true);
    // The label needs its own show(): show_all() skips the box, and showing the box later does not
    // show its children.
    error_->show();
    errorBox_->pack_start(*error_, true, true);
    vondi::setOwnStylesheet(*errorBox_, "assessment-team-error",
                            "box { background-color: alpha(@error_color, 0.12); border-radius: 8px; padding: 12px; }"
                            " label { color: @error_color; }");
    pack_start(*errorBox_, false, false);

    empty_ = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    empty_->set_name("assessment_team_empty");
    empty_->set_no_show_all(true);
    Gtk::Label* none = vondi::plainLabel("No company users available to share with.", "assessment_team_empty_text");
    none->set_xalign(0);
    none->set_line_wrap(true);
    none->show();
    empty_->pack_start(*none, true, true);
    vondi::setOwnStylesheet(*empty_, "assessment-team-empty",
                            "box { background-color: alpha(@theme_fg_color, 0.05); border-radius: 8px; padding: 16px; }");
    pack_start(*empty_, false, false);

    // Uses this->ref() because the plain name ref means the constructor's parameter, which was
    // already moved into the base class.
    list_ = Gtk::manage(new engine::ui::VirtualList(
        this->ref(), [this](std::size_t index) { return buildRow(index); }, {.estimatedRowHeight = 57}));
    list_->set_name("assessment_team_list");
    // Rows that already exist are refilled through the same function that fills new ones, so both
    // take their content from users_ and chosen_.
    list_->setUpdater([this](Gtk::Widget& widget, std::size_t index) { fillRow(widget, index); });
    // The list takes its rows' height, up to its bound.
    list_->onRowMeasured([this](std::size_t, double) { fitList(); });
    scroller_ = Gtk::manage(new Gtk::ScrolledWindow());
    scroller_->set_name("assessment_team_scroller");
    scroller_->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Lets the scroller ask for its content's natural height, up to the maximum set next, instead
    // of a fixed height.
    scroller_->set_propagate_natural_height(true);
    scroller_->set_max_content_height(kTeamListMaxHeight);
    scroller_->set_shadow_type(Gtk::SHADOW_NONE);
    vondi::setOwnStylesheet(*scroller_, "assessment-team-scroller",
                            "scrolledwindow { border: 1px solid alpha(@theme_fg_color, 0.2); border-radius: 8px; }");
    scroller_->add(*list_);
    scroller_->set_no_show_all(true);
    list_->show();
    pack_start(*scroller_, false, false);
}

AssessmentTeamSection::~AssessmentTeamSection() = default;

// Firing immediately passes the present state to show() at once, so one of the four alternatives
// appears without waiting for the next change.
void AssessmentTeamSection::onMount() {
    listen(companyMembersProvider,
           [this](const engine::AsyncValue<std::vector<vondi::UserRolePtr>>& members) { show(members); },
           {.fireImmediately = true});
}

void AssessmentTeamSection::show(const engine::AsyncValue<std::vector<vondi::UserRolePtr>>& members) {
    // Runs resizeForm() on every way out, including the early return, and only after the parts
    // have been shown or hidden.
    struct Resize {
        AssessmentTeamSection& section;
        ~Resize() { section.resizeForm(); }
    } resize{*this};
    // A value comes before the other states: whenever there is one, the list or the empty notice
    // is shown, even if the state also reports loading or an error.
    if (const std::vector<vondi::UserRolePtr>* roles = members.valueOrNull()) {
        loading_->hide();
        errorBox_->hide();
        // Read without waiting: while the sign-in loads nobody is left out.
        std::optional<std::string> signedIn;
        if (const vondi::UserPtr* user = read(vondi::authControllerProvider).valueOrNull()) {
            // Two levels can be empty: the state may hold no value, or hold a null user. In both
            // cases signedIn stays unset and no user is filtered out.
            if (*user) signedIn = (*user)->id;
        }
        // Must be replaced before setRows(), because the row callbacks look up their index in
        // users_.
        users_ = availableShareUsers(*roles, signedIn);
        std::vector<std::string> keys;
        keys.reserve(users_.size());
        for (const auto& user : users_) keys.push_back(user->id);
        // User ids serve as row keys. They are unique, since availableShareUsers() keeps one
        // record per id, and setChosen() finds a row's widget by the same key.
        list_->setRows(keys);
        fitList();
        empty_->set_visible(users_.empty());
        scroller_->set_visible(!users_.empty());
        return;
    }
    empty_->hide();
    scroller_->hide();
    // An error that comes with a new load under way shows the progress bar, not the old message.
    if (members.hasError() && !members.isLoading()) {
        loading_->hide();
        error_->set_text("Unable to load company users: " + vondi::errorText(members.error()));
        errorBox_->show();
    } else {
        errorBox_->hide();
        loading_->show();
        loading_->pulse();
    }
}

// The row is filled before it is handed over, so its first measurement already includes its texts.
Gtk::Widget* AssessmentTeamSection::buildRow(std::size_t index) {
    auto* row = Gtk::manage(new TeamRow([this](const vondi::UserPtr& user, bool ticked) { toggle(user, ticked); }));
    fillRow(*row, index);
    return row;
}

// A foreign widget or an index beyond the present users is ignored. The last row is found by
// position: with 3 users, index 2 gives 2 + 1 == 3 and gets no divider.
void AssessmentTeamSection::fillRow(Gtk::Widget& widget, std::size_t index) {
    auto* row = dynamic_cast<TeamRow*>(&widget);
    if (!row || index >= users_.size()) return;
    const vondi::UserPtr& user = users_[index];
    row->set(user, chosen_.count(user->id) > 0, index + 1 == users_.size());
}

// chosen_ is updated before the callback, so an owner that answers with setChosen() and the same
// choice meets an equal set and no row is refilled.
void AssessmentTeamSection::toggle(const vondi::UserPtr& user, bool ticked) {
    if (ticked) {
        chosen_.insert(user->id);
    } else {
        chosen_.erase(user->id);
    }
    // The check button shows its own new state: no other row changes.
    if (onToggle_) onToggle_(user, ticked);
}

// Compares ids as sets, so a different order, a repeated user or a null entry alone changes
// nothing.
void AssessmentTeamSection::setChosen(const std::vector<vondi::UserPtr>& chosen) {
    std::unordered_set<std::string> next;
    for (const auto& user : chosen) {
        if (user) next.insert(user->id);
    }
    if (next == chosen_) return;
    // Must be stored before the loop, as fillRow() reads the ticks from it.
    chosen_ = std::move(next);
    for (std::size_t i = 0; i < users_.size(); ++i) {
        // A row without a widget is skipped; it takes its tick from chosen_ when it is built.
        if (Gtk::Widget* widget = list_->widgetFor(users_[i]->id)) fillRow(*widget, i);
    }
}

// Walks from the section up through its ancestors and stops after the first scrolled window around
// it, or at the top if there is none. The section's own scroller lies below the starting point and
// so does not end the walk.
void AssessmentTeamSection::resizeForm() {
    // GTK drops a resize while one is pending: the form around would keep an old height.
    for (Gtk::Widget* at = this; at; at = at->get_parent()) {
        engine::ui::queueResizeAfterChildChange(*at);
        if (at != this && dynamic_cast<Gtk::ScrolledWindow*>(at)) break;
    }
}

// Sets the scroller's height to that of the rows, rounded up and capped: content of 169.5 gives
// 170, and content of 570 gives 220. It runs after the rows are set and after each row
// measurement, as measured heights replace the estimate. Returning early on an unchanged height
// keeps measurements from causing endless new layouts.
void AssessmentTeamSection::fitList() {
    const int height = static_cast<int>(std::ceil(std::min<double>(list_->contentHeight(), kTeamListMaxHeight)));
    // The form's viewport gives its sections their minimum height: the scroller asks for the rows'.
    if (scroller_->get_min_content_height() == height) return;
    scroller_->set_min_content_height(height);
    resizeForm();
}

}  // namespace quillory
