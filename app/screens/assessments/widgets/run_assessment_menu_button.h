#pragma once

// The run control: any face (a pill, a bar) that runs the assessment at
// once, or, when the user has saved prompts, opens a small anchored menu to
// run with the default instructions or with one of the prompts. With the
// anchored menu itself, the header's pill face and the chat's call-to-action.

#include "app/models/custom_prompt.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/view.h"
#include "vondi_common/providers/chat/global_chat_context.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Label;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory {

struct OverlayMenuItem {
    // What the menu gives when the entry is chosen.
    std::any value{};
    // The entry's row, managed; none for a divider.
    Gtk::Widget* child = nullptr;
    bool isDivider = false;
    // A disabled entry is shown dimmed and cannot be chosen.
    bool enabled = true;
};

struct MenuOffset {
    double x = 0;
    double y = 0;
};

// An open anchored menu. Its result completes once: the chosen value, or
// none when closed otherwise.
class OverlayMenu : public std::enable_shared_from_this<OverlayMenu> {
public:
    static constexpr double kWidth = 300;
    static constexpr double kEdge = 8;
    static constexpr double kGap = 4;

    OverlayMenu();
    ~OverlayMenu();
    engine::Future<std::optional<std::any>> result() const;
    // Only the first call counts: it completes the result, then removes the menu.
    void close(std::optional<std::any> value = std::nullopt);
    bool isOpen() const;

private:
    friend std::shared_ptr<OverlayMenu> showOverlayMenu(Gtk::Widget&, std::vector<OverlayMenuItem>, MenuOffset,
                                                        bool);
    struct State;
    std::unique_ptr<State> state_;
};

// Opens the menu in the nearest dialog layer beside anchor's box moved by
// offset: 300 px wide, kept 8 px inside the layer, 4 px below the box (or
// above it when openUpward). A tap outside the panel closes it with none.
// Without a layer the result is none at once.
std::shared_ptr<OverlayMenu> showOverlayMenu(Gtk::Widget& anchor, std::vector<OverlayMenuItem> entries,
                                             MenuOffset offset, bool openUpward);

class RunAssessmentMenuButton : public engine::ui::View<Gtk::Button> {
public:
    static constexpr const char* kRunAssessment = "run-assessment";
    static constexpr const char* kCustomizePrompts = "customize-prompts";

    // trigger is managed and becomes the control's face.
    RunAssessmentMenuButton(engine::Ref ref, std::string assessmentId, std::optional<std::string> category,
                            Gtk::Widget& trigger, bool enabled = true, MenuOffset menuOffset = {},
                            bool openUpward = false);
    ~RunAssessmentMenuButton() override;

    bool menuOpen() const { return menu_ && menu_->isOpen(); }

protected:
    // Out of sight, the control's menu goes: it would hang over whatever is shown instead.
    void on_unmap() override;

private:
    void onMount() override;
    void open();
    std::vector<OverlayMenuItem> buildItems() const;
    engine::Future<void> awaitChoice(std::shared_ptr<OverlayMenu> menu);
    void onSelected(const std::any& value);

    std::string assessmentId_;
    std::optional<std::string> category_;
    bool enabled_;
    MenuOffset menuOffset_;
    bool openUpward_;
    std::vector<CustomPrompt> prompts_;
    std::shared_ptr<OverlayMenu> menu_;
};

// The compact "Run" pill of the headers; coloured by the theme it is shown under.
class RunMenuTrigger : public Gtk::EventBox {
public:
    explicit RunMenuTrigger(bool busy = false);

private:
    void paint(const vondi::AppThemeData& theme);

    bool busy_;
    Gtk::Box* pill_ = nullptr;
    Gtk::Widget* play_ = nullptr;
    Gtk::Label* label_ = nullptr;
    Gtk::Widget* chevron_ = nullptr;
    engine::Subscription themeListener_;
};

// The "Run Assessment" bar above the chat input, shown while the chat is
// empty and idle and the assessment has no line items.
class AssessmentChatRunCta : public engine::ui::View<Gtk::Box> {
public:
    AssessmentChatRunCta(engine::Ref ref, std::string assessmentId,
                         vondi::ChatPanelMode panelMode = vondi::ChatPanelMode::primary);

private:
    void onMount() override;
    void rebuild();

    std::string assessmentId_;
    vondi::ChatPanelMode panelMode_;
    std::unique_ptr<engine::ListenerScope> watches_;
    std::optional<std::string> shownCategory_;
    bool shown_ = false;
};

}  // namespace quillory
