#pragma once

// The full-screen page on which a memory is added, edited or read: its name,
// its markdown in the rich editor, a new memory's scope, and the links to
// other memories. It saves nothing itself: it closes with what was entered.

#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/memory/memory.h"

#include <gtkmm/box.h>

#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Entry;
class Label;
}  // namespace Gtk

namespace quillory {

class MarkdownRichEditorController;

struct MemoryEditScreenInputs {
    std::string title;
    std::string name;
    std::string content;
    vondi::MemoryScope scope = vondi::MemoryScope::user;
    bool scopeChoosable = false;
    // Empty for a memory not stored yet.
    std::string uid;
    bool readOnly = false;
};

struct MemoryEditResult {
    std::string content;
    std::string name;
    vondi::MemoryScope scope = vondi::MemoryScope::user;
};

// Where the page is pushed, with its inputs as the extra value.
inline constexpr const char* kMemoryEditLocation = "/memory-editor";

class MemoryEditScreen : public engine::ui::View<Gtk::Box> {
public:
    MemoryEditScreen(engine::Ref ref, MemoryEditScreenInputs inputs);
    ~MemoryEditScreen() override;

    const MemoryEditScreenInputs& inputs() const { return inputs_; }
    vondi::MemoryScope scope() const { return scope_; }

protected:
    void onMount() override;

private:
    Gtk::Widget* buildTopBar();
    void save();
    void openLinked(const vondi::Memory& memory);

    MemoryEditScreenInputs inputs_;
    vondi::MemoryScope scope_;
    std::unique_ptr<MarkdownRichEditorController> editor_;
    Gtk::Entry* name_ = nullptr;
    Gtk::Label* title_ = nullptr;
};

// Pushes the page over what the navigator of context shows and gives what it
// closed with: none when it was left without saving.
engine::Future<std::optional<MemoryEditResult>> openMemoryEditScreen(Gtk::Widget& context,
                                                                     MemoryEditScreenInputs inputs);

}  // namespace quillory
