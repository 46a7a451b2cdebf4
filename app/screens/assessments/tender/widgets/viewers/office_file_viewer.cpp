#include "app/screens/assessments/tender/widgets/viewers/office_file_viewer.h"

#include "app/screens/assessments/tender/widgets/viewers/file_viewer_toolbar.h"
#include "app/screens/assessments/tender/widgets/viewers/viewer_texts.h"
#include "app/widgets/cad_viewer/viewer_page_view.h"
#include "engine/async/task_scope.h"
#include "plugins/web_view/client/web_view.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/widgets/files/office/office_document_view.h"
#include "vondi_common/widgets/files/office/office_viewers.h"

#include <gtkmm/spinner.h>

#include <algorithm>
#include <cctype>

namespace quillory {

std::string officeViewerRequestName(const FileViewerItem& item, vondi::SupportedFileType type) {
    std::string name = viewers::trimmedText(item.name.value_or(""));
    if (name.empty()) name = item.id;
    return vondi::officeViewerFilename(name, type);
}

OfficeFileViewer::OfficeFileViewer(engine::Ref ref, OfficeFileViewerInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("office_file_viewer");
    set_hexpand(true);
    set_vexpand(true);
    build();
}

OfficeFileViewer::~OfficeFileViewer() = default;

void OfficeFileViewer::setInputs(OfficeFileViewerInputs inputs) {
    const bool otherItem = inputs.item.id != inputs_.item.id || inputs.fileType != inputs_.fileType;
    inputs_ = std::move(inputs);
    if (otherItem) build();
}

void OfficeFileViewer::build() {
    for (auto* child : get_children()) {
        remove(*child);
        delete child;
    }
    vondi::OfficeDocumentViewInputs office;
    office.loadViewers = [resolve = inputs_.resolveViewers,
                          name = officeViewerRequestName(inputs_.item, inputs_.fileType)] { return resolve(name); };
    office.buildBuiltIn = [this] { return inputs_.fallbackBuilder(); };
    office.buildHeader = [this](Gtk::Widget& switcher, bool builtInSelected) -> Gtk::Widget* {
        if (builtInSelected) {
            auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
            row->set_name("office_viewer_builtin_header");
            switcher.set_halign(Gtk::ALIGN_END);
            switcher.set_margin_end(8);
            switcher.set_margin_top(4);
            switcher.set_margin_bottom(4);
            row->pack_end(switcher, false, false);
            return row;
        }
        std::string badge = vondi::supportedFileTypeName(inputs_.fileType);
        std::transform(badge.begin(), badge.end(), badge.begin(), [](unsigned char c) { return std::toupper(c); });
        return Gtk::manage(new FileViewerToolbar({.fileUid = inputs_.item.id,
                                                  .fileName = inputs_.item.name,
                                                  .fallbackTitle = "Document",
                                                  .fileType = inputs_.fileType,
                                                  .badge = badge,
                                                  .actions = std::vector<Gtk::Widget*>{&switcher}}));
    };
    office.buildHostedPage = [this](const vondi::OfficeViewer& viewer, std::function<void()> onFailed) -> Gtk::Widget* {
        return Gtk::manage(new HostedOfficePage(ref(), viewer.url, std::move(onFailed)));
    };
    view_ = Gtk::manage(new vondi::OfficeDocumentView(ref(), std::move(office)));
    pack_start(*view_, true, true);
    show_all();
}

HostedOfficePage::HostedOfficePage(engine::Ref ref, std::string url, std::function<void()> onFailed)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), url_(std::move(url)), onFailed_(std::move(onFailed)) {
    set_name("office_hosted_page");
    set_hexpand(true);
    set_vexpand(true);
    auto* spinner = Gtk::manage(new Gtk::Spinner());
    spinner->set_size_request(32, 32);
    spinner->set_halign(Gtk::ALIGN_CENTER);
    spinner->set_valign(Gtk::ALIGN_CENTER);
    spinner->start();
    pack_start(*spinner, true, true);
}

HostedOfficePage::~HostedOfficePage() {
    events_.cancel();
    if (platform_) web_view::handBackWebView(platform_, viewId_, creating_, GTK_WIDGET(gobj()));
}

void HostedOfficePage::onMount() { spawn(start()); }

engine::Future<void> HostedOfficePage::start() {
    // The hosted page needs its scripts and the network; where it goes is decided here.
    web_view::WebViewCreateOptions options{.javaScriptEnabled = true,
                                           .networkEnabled = true,
                                           .forwardNavigation = true};
    try {
        platform_ = web_view::WebViewPlatform::instance();
        events_ = platform_->events().listen([this](const web_view::WebViewEvent& event) {
            if (viewId_ && event.viewId == *viewId_) onEvent(event);
        });
        creating_ = engine::outlivingTheCaller(platform_->create(options));
        viewId_ = co_await creating_;
        creating_ = {};
        for (auto* child : get_children()) {
            remove(*child);
            delete child;
        }
        if (GtkWidget* web = platform_->widget(*viewId_)) {
            gtk_box_pack_start(GTK_BOX(gobj()), web, TRUE, TRUE, 0);
            gtk_widget_show(web);
        }
        co_await platform_->loadUrl(*viewId_, url_);
    } catch (...) {
        // The address is a signed link: it stays out of the log.
        vondi::logWarning("Hosted office viewer could not start: " + vondi::errorText(std::current_exception()));
        if (!failed_ && onFailed_) {
            failed_ = true;
            onFailed_();
        }
    }
}

void HostedOfficePage::onEvent(const web_view::WebViewEvent& event) {
    using Type = web_view::WebViewEvent::Type;
    switch (event.type) {
        case Type::navigationRequest:
            spawn(platform_->decideNavigation(event.viewId, event.requestId,
                                              ViewerPageView::staysOnPage(event.url, url_)));
            return;
        case Type::newWindowRequest:
            spawn(platform_->decideNavigation(event.viewId, event.requestId, false));
            return;
        case Type::loadFailed:
            vondi::logWarning("Hosted office viewer page failed to load");
            if (!failed_ && onFailed_) {
                failed_ = true;
                onFailed_();
            }
            return;
        default: return;
    }
}

}  // namespace quillory
