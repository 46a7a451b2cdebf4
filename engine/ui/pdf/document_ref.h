#pragma once

// Document references keyed by name: references with equal keys share one
// loaded document, which reloads in place and closes (cancelling its reads)
// once nobody holds it.

#include "engine/async/abort.h"
#include "engine/async/future.h"
#include "engine/async/subscription.h"
#include "engine/ui/pdf/listener_list.h"
#include "engine/ui/pdf/range_reader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine::ui::pdf {

class Document;

class DocumentRef {
public:
    explicit DocumentRef(std::string key) : key_(std::move(key)) {}
    virtual ~DocumentRef() = default;
    const std::string& key() const { return key_; }
    // Opens the document; progress hears bytes received and the total when known.
    // An abort (the document went unused, or reloads) stops the reads.
    virtual Future<std::shared_ptr<Document>> loadDocument(ReadProgress progress, AbortSignal signal = {}) = 0;

private:
    std::string key_;
};

// Bytes already in memory.
class BytesDocumentRef : public DocumentRef {
public:
    BytesDocumentRef(std::string key, std::shared_ptr<const std::string> bytes);
    Future<std::shared_ptr<Document>> loadDocument(ReadProgress progress, AbortSignal signal = {}) override;
    const std::shared_ptr<const std::string>& bytes() const { return bytes_; }

private:
    std::shared_ptr<const std::string> bytes_;
};

// A signed address: fetched with no token and no cookies, by range requests or in one GET.
class UrlDocumentRef : public DocumentRef {
public:
    UrlDocumentRef(std::string key, std::string url, bool useRanges);
    Future<std::shared_ptr<Document>> loadDocument(ReadProgress progress, AbortSignal signal = {}) override;
    const std::string& url() const { return url_; }
    bool useRanges() const { return useRanges_; }

protected:
    std::string url_;
    bool useRanges_;
};

// The document of one key, shared by everyone who holds it.
class SharedDocument : public std::enable_shared_from_this<SharedDocument> {
public:
    enum class Status { loading, ready, failed };

    // The shared document of ref's key, loading it on first use; a later ref
    // with the same key joins the first one (whose reference stays), unless
    // that one failed: then it loads again through the later one.
    static std::shared_ptr<SharedDocument> acquire(std::shared_ptr<DocumentRef> ref);
    // The one held for key, if anyone holds it.
    static std::shared_ptr<SharedDocument> find(const std::string& key);

    ~SharedDocument();

    const std::shared_ptr<DocumentRef>& ref() const { return ref_; }
    Status status() const { return status_; }
    // While loading or once ready; none before the first open and after a failure.
    std::shared_ptr<Document> document() const { return document_; }
    const std::string& error() const { return error_; }
    const std::string& stackText() const { return stackText_; }
    std::int64_t received() const { return received_; }
    std::optional<std::int64_t> total() const { return total_; }

    // Heard on every change of status, document or progress.
    Subscription listen(std::function<void()> listener);
    // Opens again through the reference (which may have changed its address);
    // without force, a ready document stays as it is.
    Future<void> reload(bool force);

private:
    explicit SharedDocument(std::shared_ptr<DocumentRef> ref);
    void notify();

    std::shared_ptr<DocumentRef> ref_;
    Status status_ = Status::loading;
    std::shared_ptr<Document> document_;
    std::string error_;
    std::string stackText_;
    std::int64_t received_ = 0;
    std::optional<std::int64_t> total_;
    std::uint64_t generation_ = 0;
    std::unique_ptr<AbortController> loading_;
    ListenerList listeners_;
};

}  // namespace engine::ui::pdf
