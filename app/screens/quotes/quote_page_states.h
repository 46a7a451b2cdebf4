#pragma once

// The loading and failure views the quote pages show in place of their body.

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

}  // namespace quillory
