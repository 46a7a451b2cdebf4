#pragma once

// The parts both pickers of existing files are made of: the header with its
// close button, the empty view and the error view with "Retry".

#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace vondi {

class ExistingFilePickerHeader : public Gtk::Box {
public:
    ExistingFilePickerHeader(char32_t icon, const std::string& title, std::function<void()> onClose);
};

class ExistingFilePickerEmpty : public Gtk::Box {
public:
    ExistingFilePickerEmpty(char32_t icon, const std::string& message);
};

class ExistingFilePickerError : public Gtk::Box {
public:
    ExistingFilePickerError(const std::string& message, std::function<void()> onRetry);
};

}  // namespace vondi
