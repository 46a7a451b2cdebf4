#include "engine/ui/pdf/document_ref.h"

#include "engine/ui/pdf/pdf_document.h"

#include <unordered_map>
#include <vector>

namespace engine::ui::pdf {

namespace {

std::unordered_map<std::string, std::weak_ptr<SharedDocument>>& sharedDocuments() {
    static auto* documents = new std::unordered_map<std::string, std::weak_ptr<SharedDocument>>();
    return *documents;
}

}  // namespace

BytesDocumentRef::BytesDocumentRef(std::string key, std::shared_ptr<const std::string> bytes)
    : DocumentRef(std::move(key)), bytes_(std::move(bytes)) {}

Future<std::shared_ptr<Document>> BytesDocumentRef::loadDocument(ReadProgress progress, AbortSignal) {
    if (progress) progress(static_cast<std::int64_t>(bytes_->size()), static_cast<std::int64_t>(bytes_->size()));
    return Document::openBytes(bytes_);
}

UrlDocumentRef::UrlDocumentRef(std::string key, std::string url, bool useRanges)
    : DocumentRef(std::move(key)), url_(std::move(url)), useRanges_(useRanges) {}

Future<std::shared_ptr<Document>> UrlDocumentRef::loadDocument(ReadProgress progress, AbortSignal signal) {
    return Document::openUrl(url_, useRanges_, std::move(progress), std::move(signal));
}

SharedDocument::SharedDocument(std::shared_ptr<DocumentRef> ref)
    : ref_(std::move(ref)) {}

SharedDocument::~SharedDocument() {
    if (loading_) loading_->abort("the document is no longer used");
    auto& documents = sharedDocuments();
    auto found = documents.find(ref_->key());
    if (found != documents.end() && found->second.expired()) documents.erase(found);
}

std::shared_ptr<SharedDocument> SharedDocument::acquire(std::shared_ptr<DocumentRef> ref) {
    auto& slot = sharedDocuments()[ref->key()];
    if (auto existing = slot.lock()) {
        // A document that failed opens again through the newer reference.
        if (existing->status() == Status::failed) {
            existing->ref_ = std::move(ref);
            unawaited(existing->reload(true));
        }
        return existing;
    }
    std::shared_ptr<SharedDocument> created(new SharedDocument(std::move(ref)));
    slot = created;
    unawaited(created->reload(true));
    return created;
}

std::shared_ptr<SharedDocument> SharedDocument::find(const std::string& key) {
    auto& documents = sharedDocuments();
    auto found = documents.find(key);
    return found == documents.end() ? nullptr : found->second.lock();
}

Subscription SharedDocument::listen(std::function<void()> listener) { return listeners_.add(std::move(listener)); }

void SharedDocument::notify() { listeners_.notify(); }

Future<void> SharedDocument::reload(bool force) {
    Completer<void> landed;
    if (!force && status_ == Status::ready) {
        landed.complete();
        return landed.future();
    }
    const auto generation = ++generation_;
    std::weak_ptr<SharedDocument> weak = weak_from_this();
    status_ = Status::loading;
    error_.clear();
    stackText_.clear();
    received_ = 0;
    total_.reset();
    notify();
    auto progress = [weak, generation](std::int64_t received, std::optional<std::int64_t> total) {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->received_ = received;
        self->total_ = total;
        self->notify();
    };
    if (loading_) loading_->abort("the document reloads");
    loading_ = std::make_unique<AbortController>();
    Future<std::shared_ptr<Document>> opening;
    try {
        opening = ref_->loadDocument(progress, loading_->signal());
    } catch (...) {
        Completer<std::shared_ptr<Document>> failed;
        failed.completeError(std::current_exception());
        opening = failed.future();
    }
    if (!opening.valid()) {
        Completer<std::shared_ptr<Document>> failed;
        failed.completeError(std::make_exception_ptr(DocumentReadError("the document did not open")));
        opening = failed.future();
    }
    // The outcome lands through a callback, not a suspended frame: whoever awaits
    // the reload may go (its task ended) while others still share the document.
    opening.onComplete([weak, generation, opening, landed] {
        opening.ignoreError();
        auto self = weak.lock();
        if (self && self->generation_ == generation) {
            if (opening.hasError()) {
                self->status_ = Status::failed;
                try {
                    std::rethrow_exception(opening.error());
                } catch (const std::exception& error) {
                    self->error_ = error.what();
                } catch (...) {
                    self->error_ = "the document did not open";
                }
                self->stackText_ = opening.stackText();
            } else {
                self->document_ = opening.value();
                self->status_ = Status::ready;
            }
            self->notify();
        }
        landed.complete();
    });
    return landed.future();
}

}  // namespace engine::ui::pdf
