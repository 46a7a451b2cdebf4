#include "vondi_common/widgets/files/office/office_document_view.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"

#include <glibmm/main.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>
#include <gtkmm/togglebutton.h>

namespace vondi {

OfficeDocumentView::OfficeDocumentView(engine::Ref ref, OfficeDocumentViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("office_document_view");
    set_hexpand(true);
    set_vexpand(true);
}

OfficeDocumentView::~OfficeDocumentView() { pending_.disconnect(); }

void OfficeDocumentView::onMount() { spawn(load()); }

std::optional<std::size_t> OfficeDocumentView::selected() const {
    if (loading_ || selected_ >= viewers_.size()) return std::nullopt;
    return selected_;
}

void OfficeDocumentView::reload() {
    if (selected_ < viewers_.size()) keptProvider_ = viewers_[selected_].provider;
    spawn(load());
}

void OfficeDocumentView::select(std::optional<std::size_t> index) {
    const std::size_t wanted = index && *index < viewers_.size() ? *index : viewers_.size();
    if (wanted < viewers_.size() && failed(wanted)) return;
    if (wanted == selected_) return;
    selected_ = wanted;
    show();
}

engine::Future<void> OfficeDocumentView::load() {
    const std::uint64_t generation = ++generation_;
    ++loads_;
    loading_ = true;
    failed_.clear();
    viewers_.clear();
    show();
    std::vector<OfficeViewer> viewers;
    try {
        viewers = co_await inputs_.loadViewers();
    } catch (...) {
        logWarning("Hosted Office viewers unavailable, using the built-in renderer: " +
                   errorText(std::current_exception()));
    }
    if (generation != generation_) co_return;
    loading_ = false;
    viewers_ = std::move(viewers);
    selected_ = 0;
    if (keptProvider_) {
        for (std::size_t i = 0; i < viewers_.size(); ++i) {
            if (viewers_[i].provider == *keptProvider_) selected_ = i;
        }
        keptProvider_.reset();
    }
    show();
}

void OfficeDocumentView::pageFailed(std::size_t index) {
    if (index >= viewers_.size() || failed(index)) return;
    failed_.insert(index);
    if (selected_ == index) {
        std::size_t next = viewers_.size();
        for (std::size_t i = index + 1; i < viewers_.size(); ++i) {
            if (!failed(i)) {
                next = i;
                break;
            }
        }
        selected_ = next;
    }
    // The failing page reports from its own handler: it is replaced once that returns.
    later();
}

void OfficeDocumentView::later() {
    pending_.disconnect();
    pending_ = Glib::signal_idle().connect([this] {
        show();
        return false;
    });
}

Gtk::Widget* OfficeDocumentView::switcherRow() {
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    row->set_name("office_viewer_switcher");
    if (selected_ < viewers_.size()) {
        auto* reloadButton = Gtk::manage(new Gtk::Button());
        reloadButton->set_name("office_viewer_reload");
        reloadButton->set_image_from_icon_name("view-refresh-symbolic");
        reloadButton->set_tooltip_text("Reload viewer");
        reloadButton->set_relief(Gtk::RELIEF_NONE);
        reloadButton->signal_clicked().connect([this] { reload(); });
        row->pack_start(*reloadButton, false, false);
    }
    auto* segments = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0));
    segments->get_style_context()->add_class("linked");
    auto segment = [this, segments](const std::string& name, const std::string& label, std::size_t index,
                                    bool enabled) {
        auto* button = Gtk::manage(new Gtk::ToggleButton(label));
        button->set_name(name);
        button->set_active(index == selected_);
        button->set_sensitive(enabled);
        button->signal_clicked().connect([this, index, button] {
            if (index == selected_) {
                button->set_active(true);
                return;
            }
            const std::optional<std::size_t> wanted =
                index < viewers_.size() ? std::optional<std::size_t>(index) : std::nullopt;
            // The rebuild replaces this button; leave the handler first.
            pendingSelection_ = wanted;
            pending_.disconnect();
            pending_ = Glib::signal_idle().connect([this] {
                select(pendingSelection_);
                return false;
            });
        });
        segments->pack_start(*button, false, false);
    };
    for (std::size_t i = 0; i < viewers_.size(); ++i) {
        segment("office_viewer_segment_" + viewers_[i].provider, viewers_[i].label, i, !failed(i));
    }
    segment("office_viewer_segment_builtin", "Built-in", viewers_.size(), true);
    row->pack_start(*segments, false, false);
    return row;
}

void OfficeDocumentView::show() {
    pending_.disconnect();
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    if (loading_) {
        auto* spinner = Gtk::manage(new Gtk::Spinner());
        spinner->set_name("office_viewer_loading");
        spinner->set_size_request(32, 32);
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        pack_start(*spinner, true, true);
    } else if (viewers_.empty()) {
        if (auto* builtIn = inputs_.buildBuiltIn()) pack_start(*builtIn, true, true);
    } else {
        const bool builtIn = selected_ >= viewers_.size();
        if (auto* header = inputs_.buildHeader(*switcherRow(), builtIn)) pack_start(*header, false, false);
        Gtk::Widget* content = nullptr;
        if (builtIn) {
            content = inputs_.buildBuiltIn();
        } else {
            const std::size_t index = selected_;
            content = inputs_.buildHostedPage(viewers_[index], [this, index, generation = generation_] {
                if (generation == generation_) pageFailed(index);
            });
        }
        if (content) pack_start(*content, true, true);
    }
    show_all();
}

}  // namespace vondi
