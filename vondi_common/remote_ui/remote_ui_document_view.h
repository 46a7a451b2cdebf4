#pragma once

// The renderer of compiled documents: checks the envelope, loads the local
// library "quillory" and the compiled one as "document", shows "root" of
// "document" over the host's datasets, and passes the events the envelope
// declares to the host. Any failure shows the error view instead.

#include "engine/ui/view.h"
#include "vondi_common/models/remote_ui_document.h"
#include "vondi_common/remote_ui/remote_ui_host_value.h"
#include "vondi_common/remote_ui/remote_ui_widget_library.h"
#include "vondi_common/widgets/document/doc_references.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <exception>
#include <functional>
#include <memory>

namespace vondi {

class DocThemeFollow;
class RemoteUiMountTree;

struct RemoteUiDocumentViewInputs {
    RemoteUiDocument document;
    // The same pointer is the same data: nothing is updated.
    RemoteUiHostDataPtr data;
    RemoteUiEventCallback onEvent;
    std::shared_ptr<const DocResolve> references;
    // Makes the local library of a load; createWidgetLibrary when not given.
    std::function<RemoteUiWidgetLibrary(const RemoteUiRenderConfig&)> localLibrary;
};

// The triangle alert in the error colour and "This assessment document could
// not be rendered.", 20 units in from every side. The error is not shown.
class DocumentErrorView : public Gtk::Box {
public:
    DocumentErrorView();
    ~DocumentErrorView() override;
    static constexpr const char* kText = "This assessment document could not be rendered.";

private:
    Gtk::Widget* icon_;
    Gtk::Label label_;
    std::unique_ptr<DocThemeFollow> follow_;
};

class RemoteUiDocumentView : public engine::ui::View<Gtk::Box> {
public:
    RemoteUiDocumentView(engine::Ref ref, RemoteUiDocumentViewInputs inputs);
    ~RemoteUiDocumentView() override;

    // The host's new configuration: another digest loads again; other data
    // (another pointer) replaces the store's keys it has, one by one;
    // anything else changes nothing.
    void update(RemoteUiDocumentViewInputs inputs);

    bool showingError() const { return error_ != nullptr; }
    // How often a blob was decoded and how often the document was evaluated.
    int loadCount() const { return loads_; }
    int renderCount() const { return renders_; }

private:
    void load();
    void render();
    void showError();
    void clearContent();

    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<RemoteUiRuntime> runtime_;
    std::shared_ptr<RemoteUiDataStore> store_;
    std::shared_ptr<const RemoteUiSession> session_;
    std::shared_ptr<const RemoteUiWidgetLibrary> library_;
    std::exception_ptr loadError_;
    std::unique_ptr<RemoteUiMountTree> tree_;
    Gtk::Box document_;
    std::unique_ptr<DocumentErrorView> error_;
    int loads_ = 0;
    int renders_ = 0;
};

}  // namespace vondi
