#pragma once

// What an operation started from a screen may ask of that screen after it
// has been waiting: whether the screen is still shown, and a modal notice on
// it. State holders get this, never a widget, so a late step cannot touch a
// window that is gone.

#include "engine/async/future.h"

#include <string>

namespace quillory {

class ViewContext {
public:
    virtual ~ViewContext() = default;

    // False once the screen that started the operation is gone.
    virtual bool mounted() const = 0;
    // A modal notice with a title, a text and one filled button that closes
    // it; completes when it closes. Callers check mounted() first.
    virtual engine::Future<void> showNotice(std::string title, std::string text, std::string buttonLabel) = 0;
};

}  // namespace quillory
