/*
 * Shows an Office document in one of several hosted viewers or in a built-in fallback, with a row
 * of buttons to switch between them. load() fetches the viewer list, and show() rebuilds the box
 * from the current state: a spinner while loading, the fallback alone when the list is empty,
 * otherwise the row above the chosen content. A selected index of -1 stands for the built-in view.
 * Clicks and frame failures rebuild through a single idle slot, so widgets are not destroyed
 * inside their own handlers. A generation counter discards answers from superseded loads and
 * frames.
 */
#include "vondi_common/widgets/files/office/office_document_view.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/office/office_viewer_frame.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

namespace vondi {

OfficeDocumentView::OfficeDocumentView(engine::Ref ref, OfficeDocumentViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("office_document_view");
    set_hexpand(true);
    set_vexpand(true);
    // show() calls the chrome and frame builders without checking them, so both defaults must be
    // in place before it runs. The fallback builder may stay empty and is checked at each use.
    if (!inputs_.chromeBuilder) inputs_.chromeBuilder = &OfficeDocumentView::switcherRowChrome;
    if (!inputs_.frameBuilder) {
        inputs_.frameBuilder = [this](const std::string& url, std::function<void()> onFailed) -> Gtk::Widget* {
            return Gtk::manage(new OfficeViewerFrame(this->ref(), {.url = url, .onFailed = std::move(onFailed)}));
        };
    }
    show();
}

// The frame is a child: the box's own teardown destroys it.
OfficeDocumentView::~OfficeDocumentView() { pending_.disconnect(); }

Gtk::Widget* OfficeDocumentView::switcherRowChrome(Gtk::Widget& row, bool) {
    row.set_halign(Gtk::ALIGN_END);
    row.set_margin_start(12);
    row.set_margin_end(12);
    row.set_margin_top(6);
    row.set_margin_bottom(6);
    return &row;
}

void OfficeDocumentView::onMount() { spawn(load(std::nullopt)); }

// No value means either that the list is still loading or that the built-in view is chosen.
std::optional<std::size_t> OfficeDocumentView::selected() const {
    if (loading_ || selectedIndex_ < 0) return std::nullopt;
    return static_cast<std::size_t>(selectedIndex_);
}

void OfficeDocumentView::reload() {
    std::optional<OfficeViewerProvider> keep;
    // Remembers the provider rather than the index, as the new list may be ordered differently. It
    // must be read before load() clears the list. From the built-in view nothing is kept, so
    // load() selects the first hosted viewer.
    if (!loading_ && selectedIndex_ >= 0) keep = viewers_[static_cast<std::size_t>(selectedIndex_)].provider;
    spawn(load(keep));
}

void OfficeDocumentView::select(std::optional<std::size_t> index) {
    if (loading_ || viewers_.empty()) return;
    // An index past the end counts as the built-in view: with two viewers, select(5) gives -1.
    // Failed viewers are not refused here; the switcher disables their buttons instead.
    const int wanted = index && *index < viewers_.size() ? static_cast<int>(*index) : -1;
    if (wanted == selectedIndex_) return;
    selectedIndex_ = wanted;
    show();
}

engine::Future<void> OfficeDocumentView::load(std::optional<OfficeViewerProvider> keep) {
    // Makes every earlier load, and the failure callback of every earlier frame, out of date.
    const std::uint64_t generation = ++generation_;
    ++loads_;
    // Until the answer arrives selectedIndex_ keeps its old value while viewers_ is empty, so
    // whatever indexes the list must check loading_ first.
    loading_ = true;
    failed_.clear();
    viewers_.clear();
    // Besides showing the spinner this drops the current frame, so a reload fetches the page anew
    // even when its address is unchanged.
    show();
    std::vector<OfficeViewer> viewers;
    try {
        viewers = co_await inputs_.loadViewers();
    } catch (...) {
        // The list stays empty after a failure, which makes show() use the fallback.
        logWarning("Hosted Office viewers unavailable, using the built-in renderer: " +
                   errorText(std::current_exception()));
    }
    // A reload pressed meanwhile: its answer is the one shown.
    if (generation != generation_) co_return;
    loading_ = false;
    viewers_ = std::move(viewers);
    // The first viewer is the default and stays selected if the kept provider is no longer
    // offered.
    selectedIndex_ = viewers_.empty() ? -1 : 0;
    if (keep) {
        for (std::size_t i = 0; i < viewers_.size(); ++i) {
            if (viewers_[i].provider == *keep) {
                selectedIndex_ = static_cast<int>(i);
                break;
            }
        }
    }
    show();
}

void OfficeDocumentView::frameFailed(std::size_t index) {
    // A repeated report for the same viewer is ignored, so it cannot move the selection twice.
    if (loading_ || index >= viewers_.size() || failed(index)) return;
    failed_.insert(index);
    // Only later viewers are tried. With three viewers, a failure of 0 moves to 1, or to 2 if 1
    // has failed already; a failure of 2 goes to the built-in view. If the failed viewer is not
    // the selected one, only its button changes.
    if (selectedIndex_ == static_cast<int>(index)) {
        selectedIndex_ = -1;
        for (std::size_t i = index + 1; i < viewers_.size(); ++i) {
            if (!failed(i)) {
                selectedIndex_ = static_cast<int>(i);
                break;
            }
        }
    }
    // The frame reports from its own handler: it is replaced once that returns.
    pending_.disconnect();
    pending_ = Glib::signal_idle().connect([this] {
        show();
        return false;
    });
}

Gtk::Widget* OfficeDocumentView::switcherRow() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("office_viewer_switcher_row");
    // The built-in view has no hosted page to reload, so it gets no reload button.
    if (selectedIndex_ >= 0) {
        auto* reloadButton = Gtk::manage(new Gtk::Button());
        reloadButton->set_name("office_viewer_reload");
        reloadButton->set_image(*Gtk::manage(Glib::wrap(materialIcon("refresh", 18))));
        reloadButton->set_tooltip_text("Reload viewer");
        reloadButton->set_relief(Gtk::RELIEF_NONE);
        reloadButton->set_valign(Gtk::ALIGN_CENTER);
        reloadButton->signal_clicked().connect([this] {
            // The rebuild replaces this button; leave its handler first.
            pending_.disconnect();
            pending_ = Glib::signal_idle().connect([this] {
                reload();
                return false;
            });
        });
        row->pack_start(*reloadButton, false, false);
    }
    auto* segments = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    segments->set_name("office_viewer_switcher");
    segments->get_style_context()->add_class("linked");
    auto segment = [this, segments](const std::string& name, const std::string& label, int index, bool enabled) {
        auto* button = Gtk::manage(new Gtk::ToggleButton(label));
        button->set_name(name);
        button->set_active(index == selectedIndex_);
        button->set_sensitive(enabled);
        button->signal_clicked().connect([this, index, button] {
            // A click on the active button has already toggled it off, so it is switched back on.
            // That emits clicked once more, but by then the button is active and the second call
            // changes nothing.
            if (index == selectedIndex_) {
                button->set_active(true);
                return;
            }
            pendingSelection_ = index < 0 ? std::nullopt : std::optional<std::size_t>(index);
            // One slot holds the queued rebuild, so of several quick clicks only the last takes
            // effect.
            pending_.disconnect();
            pending_ = Glib::signal_idle().connect([this] {
                select(pendingSelection_);
                return false;
            });
        });
        segments->pack_start(*button, false, false);
    };
    for (std::size_t i = 0; i < viewers_.size(); ++i) {
        segment(std::string("office_viewer_segment_") + officeViewerProviderName(viewers_[i].provider),
                viewers_[i].label(), static_cast<int>(i), !failed(i));
    }
    // Index -1 matches the selected index of the built-in view, and the button is always enabled,
    // so there is a choice left when every hosted viewer has failed.
    segment("office_viewer_segment_builtin", "Built-in", -1, true);
    row->pack_start(*segments, false, false);
    return row;
}

void OfficeDocumentView::dropFrame() {
    if (!frame_) return;
    // Deleting a child takes it out of this box too.
    delete std::exchange(frame_, nullptr);
    frameUrl_.clear();
}

Gtk::Widget* OfficeDocumentView::content() {
    if (selectedIndex_ < 0) {
        dropFrame();
        return inputs_.fallbackBuilder ? inputs_.fallbackBuilder() : nullptr;
    }
    const auto index = static_cast<std::size_t>(selectedIndex_);
    const std::string& url = viewers_[index].url;
    // The same address keeps its frame (and its loaded page); another one gets a new frame.
    if (frame_ && frameUrl_ == url) return frame_;
    dropFrame();
    // The index is only meaningful for the list it came from, so the callback carries the
    // generation and a late report from before a reload is dropped.
    frame_ = inputs_.frameBuilder(url, [this, index, generation = generation_] {
        if (generation == generation_) frameFailed(index);
    });
    frameUrl_ = url;
    return frame_;
}

void OfficeDocumentView::show() {
    pending_.disconnect();
    // The kept frame stays packed; everything else is made again.
    for (auto* child : get_children()) {
        // Deleting the frame here would lose its loaded page. content() or dropFrame() decides
        // later whether it stays.
        if (child == frame_) continue;
        remove(*child);
        delete child;
    }
    if (loading_) {
        dropFrame();
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("office_viewer_loading");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        pack_start(*spinner, true, true);
    } else if (viewers_.empty()) {
        dropFrame();
        if (auto* builtIn = inputs_.fallbackBuilder ? inputs_.fallbackBuilder() : nullptr) pack_start(*builtIn, true, true);
    } else {
        const bool builtIn = selectedIndex_ < 0;
        // The row is built afresh each time, so its active and disabled buttons follow the current
        // selection and failures.
        if (auto* chrome = inputs_.chromeBuilder(*switcherRow(), builtIn)) pack_start(*chrome, false, false);
        if (auto* shown = content()) {
            // The kept frame is still packed: it only moves below the new chrome.
            if (shown->get_parent() == this) {
                // With a kept frame the children are now frame, chrome; moving the frame to the
                // last place gives chrome, frame. A new frame is packed after the chrome anyway.
                reorder_child(*shown, -1);
            } else {
                pack_start(*shown, true, true);
            }
        }
    }
    // GTK 3 widgets start hidden, so the newly made children need this to appear.
    show_all();
}

}  // namespace vondi
