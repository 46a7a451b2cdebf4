#pragma once

// The modal notice shown while a recording is being saved.

#include <gtkmm/box.h>

namespace quillory {

class SavingRecordingDialog : public Gtk::Box {
public:
    SavingRecordingDialog();
};

}  // namespace quillory
