#pragma once

// The loading and failure views the quote pages show in place of their body.

#include "vondi_common/widgets/confirmation_dialogs.h"

#include <exception>
#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// A centred spinner named name.
Gtk::Widget* quotePageLoading(const std::string& name);

// The centred failure: icon, title, the failure's text and "Retry". Its parts are
// named prefix + "-error", "-error-icon", "-error-title", "-error-text" and "-retry".
Gtk::Widget* quotePageError(const Gtk::Widget& themed, const std::string& prefix, const std::string& title,
                            const std::exception_ptr& failure, std::function<void()> onRetry);

// The questions asked before a quote request is closed or deleted, from its page or its tab.
vondi::OverlayConfirmation closeQuoteRequestQuestion(const std::string& title);
vondi::OverlayConfirmation deleteQuoteRequestQuestion(const std::string& title);
// The question before a contractor is taken off a quote request.
vondi::OverlayConfirmation removeContractorQuestion(const std::string& contractorName);

}  // namespace quillory
