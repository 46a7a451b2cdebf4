#pragma once

// What an operation started from a screen may ask of that screen after it
// has been waiting: whether the screen is still shown, and a modal notice on
// it. State holders get this, never a widget, so a late step cannot touch a
// window that is gone.

#include "engine/async/future.h"

#include <cstdint>
#include <string>

namespace quillory {

enum class ViewToastLevel : std::uint8_t { info, success, warning, error };

class ViewContext {
public:
    virtual ~ViewContext() = default;

    // False once the screen that started the operation is gone.
    virtual bool mounted() const = 0;
    // A modal notice with a title, a text and one filled button that closes
    // it; completes when it closes. Callers check mounted() first.
    virtual engine::Future<void> showNotice(std::string title, std::string text, std::string buttonLabel) = 0;
    // A plain-text toast over the screen; nothing once it is gone. A context
    // without a screen of its own shows none.
    virtual void showToast(ViewToastLevel level, const std::string& text) {
        (void)level;
        (void)text;
    }
};

}  // namespace quillory
