#include "vondi_common/remote_ui/remote_ui_document_view.h"

#include "vondi_common/remote_ui/remote_ui_limits.h"
#include "vondi_common/remote_ui/remote_ui_mount.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <glibmm/main.h>

#include <algorithm>

namespace vondi {

namespace {
constexpr char32_t kTriangleAlert = 0xE193;
}  // namespace

DocumentErrorView::DocumentErrorView() : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 10) {
    set_name("remote_ui_document_error");
    set_margin_start(20);
    set_margin_end(20);
    set_margin_top(20);
    set_margin_bottom(20);
    set_valign(Gtk::ALIGN_START);
    icon_ = docIcon(kTriangleAlert, 24);
    icon_->set_valign(Gtk::ALIGN_START);
    pack_start(*icon_, false, false);
    label_.set_text(kText);
    label_.set_xalign(0);
    label_.set_line_wrap(true);
    label_.set_hexpand(true);
    pack_start(label_, true, true);
    follow_ = std::make_unique<DocThemeFollow>(*this, [this](const AppThemeData& theme) {
        setDocInk(*icon_, theme.colorScheme.error);
        setLabelTextStyle(label_, theme.textTheme.bodyMedium, theme.colorScheme.onSurface);
    });
    show_all();
}

DocumentErrorView::~DocumentErrorView() {
    // Leaving the parent restyles through follow_: do it while follow_ lives,
    // not in the toolkit's dispose after the members are gone.
    if (Gtk::Container* parent = get_parent()) parent->remove(*this);
}

// What events and late failures reach through: the view's current inputs, while it lives.
struct RemoteUiDocumentView::Shared {
    RemoteUiDocumentViewInputs inputs;
    RemoteUiDocumentView* view = nullptr;
};

RemoteUiDocumentView::RemoteUiDocumentView(engine::Ref ref, RemoteUiDocumentViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), shared_(std::make_shared<Shared>()),
      document_(Gtk::ORIENTATION_VERTICAL) {
    set_name("remote_ui_document_view");
    document_.set_name("remote_ui_document");
    shared_->inputs = std::move(inputs);
    shared_->view = this;
    load();
    render();
}

RemoteUiDocumentView::~RemoteUiDocumentView() {
    shared_->view = nullptr;
    if (runtime_) runtime_->dispose();
    tree_.reset();
}

void RemoteUiDocumentView::update(RemoteUiDocumentViewInputs inputs) {
    const RemoteUiDocumentViewInputs previous = std::exchange(shared_->inputs, std::move(inputs));
    const RemoteUiDocumentViewInputs& next = shared_->inputs;
    if (next.document.compiledSHA256 != previous.document.compiledSHA256) {
        load();
        render();
        return;
    }
    if (next.data != previous.data && store_) {
        if (next.data) {
            for (auto& [key, value] : sanitizeRemoteUiMap(*next.data)) store_->replace(key, std::move(value));
        }
        render();
        return;
    }
    if (next.references != previous.references && !error_) render();
}

void RemoteUiDocumentView::load() {
    if (runtime_) runtime_->dispose();
    clearContent();
    tree_.reset();
    runtime_.reset();
    store_.reset();
    session_.reset();
    library_.reset();
    loadError_ = nullptr;
    ++loads_;
    try {
        const RemoteUiDocument& document = shared_->inputs.document;
        // A blob whose text alone passes the size bound is neither decoded nor hashed.
        if (document.compiledBlob.size() / 4 * 3 > remote_ui::kMaxLibraryBytes + 2) {
            throw RemoteUiLimitError("the library is too large");
        }
        document.validate();
        const std::vector<std::uint8_t> bytes = decodeBase64Strict(document.compiledBlob);
        auto runtime = std::make_shared<RemoteUiRuntime>();
        const RemoteUiRenderConfig config = RemoteUiRenderConfig::forSurface(document.surface);
        auto library = std::make_shared<const RemoteUiWidgetLibrary>(
            shared_->inputs.localLibrary ? shared_->inputs.localLibrary(config) : createWidgetLibrary(config));
        runtime->registerLocalLibrary("quillory", remoteUiComponentNames(*library));
        runtime->registerLibrary("document", bytes);
        auto store = std::make_shared<RemoteUiDataStore>(
            shared_->inputs.data ? sanitizeRemoteUiMap(*shared_->inputs.data) : RemoteUiMap{});

        auto session = std::make_shared<RemoteUiSession>();
        session->runtime = runtime;
        session->store = store;
        const std::weak_ptr<Shared> weak = shared_;
        session->onEvent = [weak](const std::string& name, const RemoteUiMap& args) {
            const auto shared = weak.lock();
            if (!shared || !shared->view) return;
            // The configuration current when the event arrives.
            const RemoteUiDocumentViewInputs& inputs = shared->inputs;
            const auto& declared = inputs.document.events;
            if (std::find(declared.begin(), declared.end(), name) == declared.end() || !inputs.onEvent) return;
            // Copies: the host may rebuild this view from inside its callback,
            // which replaces the callback and drops the widget that fired.
            const RemoteUiEventCallback callback = inputs.onEvent;
            const std::string event = name;
            const RemoteUiMap fresh = args;
            callback(event, fresh);
        };
        session->onFailure = [weak](const RemoteUiError&) {
            // Not from inside the handler that failed: its widget may go.
            Glib::signal_idle().connect_once([weak] {
                const auto shared = weak.lock();
                if (shared && shared->view) shared->view->showError();
            });
        };
        runtime_ = std::move(runtime);
        store_ = std::move(store);
        library_ = std::move(library);
        session_ = std::move(session);
        tree_ = std::make_unique<RemoteUiMountTree>(library_, *this, ref());
    } catch (...) {
        // Nothing of a failed load is kept, and the error is neither shown nor logged.
        if (runtime_) runtime_->dispose();
        runtime_.reset();
        store_.reset();
        session_.reset();
        library_.reset();
        tree_.reset();
        loadError_ = std::current_exception();
    }
}

void RemoteUiDocumentView::render() {
    if (loadError_ || !runtime_ || !store_ || !tree_) {
        showError();
        return;
    }
    ++renders_;
    try {
        Gtk::Widget* root = tree_->render(session_, "document", "root");
        if (error_) {
            remove(*error_);
            error_.reset();
        }
        if (!document_.get_parent()) pack_start(document_, true, true);
        provideDocSelectionArea(document_);
        if (shared_->inputs.references) provideDocReferences(document_, shared_->inputs.references);
        const std::vector<Gtk::Widget*> current = document_.get_children();
        if (!root || current.size() != 1 || current.front() != root) {
            for (Gtk::Widget* child : current) document_.remove(*child);
            if (root) document_.pack_start(*root, true, true);
        }
        document_.show();
    } catch (...) {
        showError();
    }
}

void RemoteUiDocumentView::clearContent() {
    for (Gtk::Widget* child : document_.get_children()) document_.remove(*child);
    if (document_.get_parent()) remove(document_);
}

void RemoteUiDocumentView::showError() {
    if (tree_) tree_->clear();
    clearContent();
    if (error_) return;
    error_ = std::make_unique<DocumentErrorView>();
    pack_start(*error_, true, true);
    error_->show();
}

}  // namespace vondi
