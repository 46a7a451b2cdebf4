/*
 * Shows the result of a finished export in a modal card and lets the user open its link, copy
 * values or close it. The static show creates the view, hands it to the dialog layer and waits
 * until the card closes. When the view is mounted, it turns the response into rows through
 * exportSuccessContent and builds its widgets from them once. Clicks start coroutines that open a
 * URL or copy a text, and opening passes through a scheme check first.
 */
#include "app/screens/assessments/widgets/integrations/export_success_dialog.h"

#include "app/core/build_context_extensions.h"
#include "app/core/send_from/clipboard_copy.h"
#include "app/screens/assessments/widgets/integrations/export_look.h"
#include "app/screens/assessments/widgets/integrations/export_options.h"
#include "plugins/url_launcher/client/url_launcher.h"
#include "vondi_common/models/integrations/export_response.h"
#include "vondi_common/theme/theme_scope.h"

#include <glib.h>
#include <gtkmm.h>

namespace quillory {

namespace {

bool allowedScheme(const std::string& url) {
    char* scheme = g_uri_parse_scheme(url.c_str());
    if (!scheme) return false;
    const std::string lower = g_ascii_strdown(scheme, -1);
    g_free(scheme);
    return lower == "http" || lower == "https" || lower == "mailto";
}

}  // namespace

// Takes the url by value because the coroutine still needs it after its first suspension, when the
// caller's string may be gone. A refused scheme ends quietly, just like a failed launch, so
// callers get no sign of whether anything opened.
engine::Future<void> launchExportUrl(std::string url) {
    if (!allowedScheme(url)) co_return;
    try {
        if (co_await url_launcher::canLaunchUrl(url)) co_await url_launcher::launchUrl(url);
    } catch (...) {
        // Nothing opens: the desktop could not, or refused the address.
    }
}

// Only stores its arguments; the widgets are built in onMount. The response must not be null, as
// it is dereferenced there without a check, while close may be an empty function.
ExportSuccessDialog::ExportSuccessDialog(engine::Ref ref, std::string integrationId,
                                         std::shared_ptr<const vondi::ExportResponse> response,
                                         std::function<void()> close)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 12),
      integrationId_(std::move(integrationId)),
      response_(std::move(response)),
      close_(std::move(close)) {
    set_name("export-success-dialog-content");
}

void ExportSuccessDialog::onMount() {
    const auto& scheme = vondi::appThemeOf(*this).colorScheme;
    const auto semantic = vondi::semanticColors(*this);
    // A local that ends with onMount, so click handlers below must hold their own copies of the
    // texts they use.
    const auto content = exportSuccessContent(integrationId_, *response_);

    auto* title = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10));
    title->pack_start(*export_look::icon("check_circle", 28, semantic.success), false, false);
    title->pack_start(*export_look::label("Export Successful", "export-success-title", 20, PANGO_WEIGHT_MEDIUM,
                                          scheme.onSurface),
                      false, false);
    pack_start(*title, false, false);

    auto* body = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8));
    body->set_name("export-success-body");
    body->pack_start(*export_look::label(content.message, "export-success-message", 14, PANGO_WEIGHT_NORMAL,
                                         scheme.onSurface),
                     false, false);

    // label two fifths, value three fifths, then the copy button.
    auto infoRow = [this, &scheme](Gtk::Box& into, const ExportInfoRow& row, bool link) {
        auto* line = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
        line->set_name("export-row-" + row.key);
        auto* grid = Gtk::manage(new Gtk::Grid());
        // Equal columns turn the spans into shares: the label covers columns 0 and 1, the value 2
        // to 4. Rows with a copy button have a narrower grid, as the button sits beside it.
        grid->set_column_homogeneous(true);
        grid->set_column_spacing(8);
        grid->set_hexpand(true);
        auto* label = export_look::label(row.label, "export-row-label", 12, PANGO_WEIGHT_MEDIUM,
                                         vondi::withOpacity(scheme.onSurface, 0.7));
        grid->attach(*label, 0, 0, 2, 1);
        Gtk::Widget* valueWidget = nullptr;
        if (link) {
            auto* button = Gtk::manage(new Gtk::Button());
            button->set_name("export-row-link");
            button->set_relief(Gtk::RELIEF_NONE);
            auto* text = export_look::label(row.value, "export-row-value", 12, PANGO_WEIGHT_NORMAL, scheme.primary);
            auto attributes = Pango::AttrList();
            auto underline = Pango::Attribute::create_attr_underline(Pango::UNDERLINE_SINGLE);
            attributes.insert(underline);
            text->set_attributes(attributes);
            // A link stays on one line and is cut with an ellipsis, while plain values below may
            // use two lines. The click uses the full address, not the shortened text.
            text->set_line_wrap(false);
            text->set_ellipsize(Pango::ELLIPSIZE_END);
            button->add(*text);
            const std::string url = row.value;
            button->signal_clicked().connect([this, url] { spawn(launch(url)); });
            valueWidget = button;
        } else {
            auto* text = export_look::label(row.value, "export-row-value", 12, PANGO_WEIGHT_NORMAL, scheme.onSurface);
            text->set_lines(2);
            text->set_ellipsize(Pango::ELLIPSIZE_END);
            valueWidget = text;
        }
        grid->attach(*valueWidget, 2, 0, 3, 1);
        line->pack_start(*grid, true, true);
        if (row.copyable) {
            auto* copyButton = Gtk::manage(new Gtk::Button());
            copyButton->set_name("export-row-copy");
            copyButton->set_relief(Gtk::RELIEF_NONE);
            copyButton->set_tooltip_text("Copy");
            copyButton->add(*export_look::icon("content_copy", 14, scheme.onSurfaceVariant));
            // Copied into the handler, because the row belongs to content and is gone when the
            // user clicks.
            const std::string value = row.value;
            copyButton->signal_clicked().connect([this, value] { spawn(copy(value)); });
            line->pack_start(*copyButton, false, false);
        }
        into.pack_start(*line, false, false);
    };

    // The link row is built by hand, as it is not part of content.rows, and it is not copyable. It
    // appears only when an address remained after trimming.
    if (content.externalUrl) infoRow(*body, {"link", content.linkLabel, *content.externalUrl, false}, true);
    for (const auto& row : content.rows) infoRow(*body, row, false);
    // Metadata goes into a collapsed section, so the main rows stay prominent, and no empty
    // expander is shown when there is none.
    if (!content.details.empty()) {
        auto* expander = Gtk::manage(new Gtk::Expander());
        expander->set_name("export-additional-details");
        expander->set_expanded(false);
        expander->set_label_widget(*export_look::label("Additional Details", "export-additional-details-label", 13,
                                                       PANGO_WEIGHT_MEDIUM, scheme.onSurface));
        auto* details = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
        details->set_margin_top(6);
        for (const auto& row : content.details) infoRow(*details, row, false);
        expander->add(*details);
        body->pack_start(*expander, false, false);
    }
    auto* scroller = Gtk::manage(new Gtk::ScrolledWindow());
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    // Lets the area take its content's height up to the limit set next: a body of 300 pixels gets
    // 300, one of 900 gets 420 and scrolls. The title and buttons are packed outside it and stay
    // visible.
    scroller->set_propagate_natural_height(true);
    scroller->set_max_content_height(420);
    scroller->add(*body);
    pack_start(*scroller, false, false);

    auto* buttons = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    buttons->set_halign(Gtk::ALIGN_END);
    if (content.externalUrl) {
        auto* open = export_look::button("", "export-success-open", false, *this);
        auto* face = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 6));
        face->pack_start(*export_look::icon("open_in_new", 16, scheme.primary), false, false);
        face->pack_start(*Gtk::manage(new Gtk::Label("Open")), false, false);
        open->add(*face);
        const std::string url = *content.externalUrl;
        open->signal_clicked().connect([this, url] { spawn(launch(url)); });
        buttons->pack_start(*open, false, false);
    }
    auto* closeButton = export_look::button("Close", "export-success-close", true, *this);
    closeButton->signal_clicked().connect([this] {
        // Only asks for closing; the card itself is taken down by whoever supplied the callback.
        if (close_) close_();
    });
    buttons->pack_start(*closeButton, false, false);
    pack_start(*buttons, false, false);
    // GTK 3 widgets start hidden, so the tree built above would not appear without this call. It
    // has to come after the last widget is packed.
    show_all();
}

// The toast follows the awaited copy, so it does not appear if the copy throws. The text is taken
// by value to last through the suspension.
engine::Future<void> ExportSuccessDialog::copy(std::string text) {
    co_await copyToClipboard(text);
    BuildContextExtensions::showInfoToast(*this, "Copied to clipboard");
}

engine::Future<void> ExportSuccessDialog::launch(std::string url) { co_await launchExportUrl(std::move(url)); }

engine::Future<void> ExportSuccessDialog::show(Gtk::Widget& context, engine::Ref ref, std::string integrationId,
                                               std::shared_ptr<const vondi::ExportResponse> response) {
    // Solves a circular need: the view wants its close callback when it is constructed, but that
    // callback exists only once the card holding the view has been opened. Both sides share this
    // initially empty function, which is filled in afterwards; a call before then does nothing.
    auto closer = std::make_shared<std::function<void()>>();
    auto* dialog = Gtk::manage(
        new ExportSuccessDialog(std::move(ref), std::move(integrationId), std::move(response), [closer] {
            if (*closer) (*closer)();
        }));
    auto entry = export_look::openExportEntry(context, *dialog, "export-success-dialog", 500);
    *closer = entry.close;
    // Completes however the card was closed, not only through the Close button, and at once if
    // there was no layer to show it on.
    co_await entry.closed;
}

}  // namespace quillory
