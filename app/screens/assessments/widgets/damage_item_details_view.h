#pragma once

// One damage item's details: its title, fact cards, code compliance, and its
// description and explanation (or the server's details HTML in their place),
// or the item's compiled document when it has one. Edits go to the host as
// maps of changed fields; the view saves nothing itself.

#include "engine/ui/view.h"
#include "vondi_common/models/line_item_citation.h"
#include "vondi_common/models/model_fwd.h"
#include "vondi_common/remote_ui/remote_ui_value.h"
#include "vondi_common/utils/json.h"

#include <gtkmm/box.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Gtk {
class Button;
class Label;
class ScrolledWindow;
}  // namespace Gtk

namespace quillory {

using FieldChanges = std::map<std::string, vondi::Json>;

struct DamageItemDetailsViewInputs {
    vondi::DamageItemPtr damageItem;
    std::function<void(FieldChanges)> onUpdate;
    std::function<void()> onShowCodeCompliance;
    std::function<void()> onClose;
    bool readOnly = false;
    std::function<void(const vondi::LineItemCitation&)> onJumpToCitation;
};

class DamageItemDetailsView : public engine::ui::View<Gtk::Box> {
public:
    DamageItemDetailsView(engine::Ref ref, DamageItemDetailsViewInputs inputs);
    ~DamageItemDetailsView() override;

    // Sections whose values are unchanged stay as they are; the web view and
    // the document view take new inputs in place.
    void setInputs(DamageItemDetailsViewInputs inputs);
    const DamageItemDetailsViewInputs& inputs() const { return inputs_; }

    bool isEditingTitle() const { return editingTitle_; }
    // The names of the sections shown, top to bottom.
    std::vector<std::string> sectionKeys() const;

    // What the compiled document's events and the details HTML's links do.
    void handleDocumentEvent(const std::string& name, const vondi::RemoteUiMap& args);
    void handleLink(const std::string& link);

private:
    struct Section {
        std::string key;
        std::string signature;
        Gtk::Widget* widget = nullptr;
        Gtk::Box* slot = nullptr;  // in the column, holding widget
        // A fact card's rows and its value labels, to change the texts in place.
        std::string shape;
        std::vector<Gtk::Label*> texts;
    };

    void onMount() override;
    void refresh();
    void followParent();
    Gtk::Widget* buildSection(Section& section);
    bool updateInPlace(Section& section);
    Gtk::Widget* buildTitle();
    Gtk::Widget* buildFacts(const std::string& key, std::vector<Gtk::Label*>& values);
    Gtk::Widget* buildCompliance(const std::string& key);
    Gtk::Widget* buildProse(const std::string& key, bool description);
    Gtk::Widget* buildEvidence();
    Gtk::Widget* buildHtml();
    Gtk::Widget* buildDocument();
    void startTitleEdit();
    void endTitleEdit();
    void saveTitle();
    void openProseEditor(bool description);

    DamageItemDetailsViewInputs inputs_;
    std::vector<Section> sections_;
    Gtk::ScrolledWindow* scroller_ = nullptr;
    Gtk::Box* column_ = nullptr;
    Gtk::Box* footer_ = nullptr;
    bool unbounded_ = false;
    bool mountedHere_ = false;
    bool editingTitle_ = false;
    std::string titleText_;  // the field's text while editing
    std::string editedItemId_;
    engine::Subscription theme_;
};

}  // namespace quillory
