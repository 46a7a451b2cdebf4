#pragma once

// The file types an upload accepts, and the filter that splits picked or
// dropped items into accepted ones and the names it refused, with the
// message callers show as a warning. Refusing a file is never an error.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vondi {

// "" for none; "<name> is not a supported file type. Supported: <S>." for
// one; "Skipped <n> unsupported files: <first three>[ and <n - 3> more].
// Supported: <S>." for more.
std::string uploadRejectionMessage(const std::vector<std::string>& rejected, std::string_view supportedSummary);

// The outcome of one filtering, fixed once built.
template <typename T>
class UploadFileFilterResult {
public:
    UploadFileFilterResult() = default;
    UploadFileFilterResult(std::vector<T> accepted, std::vector<std::string> rejected, std::string supportedSummary)
        : accepted_(std::move(accepted)), rejected_(std::move(rejected)), supportedSummary_(std::move(supportedSummary)) {}

    // In input order.
    const std::vector<T>& accepted() const { return accepted_; }
    // The refused names exactly as given (not trimmed), in input order.
    const std::vector<std::string>& rejected() const { return rejected_; }
    const std::string& supportedSummary() const { return supportedSummary_; }

    bool isEmpty() const { return accepted_.empty(); }
    bool hasRejections() const { return !rejected_.empty(); }
    std::string rejectionMessage() const { return uploadRejectionMessage(rejected_, supportedSummary_); }

private:
    std::vector<T> accepted_;
    std::vector<std::string> rejected_;
    std::string supportedSummary_;
};

// Whether a name's type is accepted: its extension (after the last ".", not
// at the start or the end of the trimmed name, compared lower-case) is one of
// the table's, and in the allowed set when one is given.
class UploadTypeMatcher {
public:
    // Allowed entries are lower-cased as given ("." kept, so ".pdf" matches nothing).
    explicit UploadTypeMatcher(const std::optional<std::vector<std::string>>& allowedExtensions);
    bool accepts(std::string_view name) const;

private:
    bool restricted_ = false;
    std::vector<std::string> allowed_;
};

// The warning one filtering with refusals logs.
void logUploadRejections(const std::vector<std::string>& rejected, std::size_t acceptedCount);

class SupportedUploadTypes {
public:
    SupportedUploadTypes() = delete;

    // The 48 accepted extensions, lower case, no dot, in the order the dialog gets them.
    static const std::vector<std::string>& extensions();
    // What rejection messages quote by default.
    static const std::string& summary();

    // nameOf gives an item's file name; allowedExtensions can only narrow the table.
    template <typename T, typename NameOf>
    static UploadFileFilterResult<T> filter(std::vector<T> items, NameOf&& nameOf,
                                            const std::optional<std::vector<std::string>>& allowedExtensions,
                                            std::string supportedSummary) {
        const UploadTypeMatcher matcher(allowedExtensions);
        std::vector<T> accepted;
        std::vector<std::string> rejected;
        accepted.reserve(items.size());
        for (T& item : items) {
            decltype(auto) name = nameOf(std::as_const(item));
            if (matcher.accepts(name)) {
                accepted.push_back(std::move(item));
            } else {
                rejected.emplace_back(name);
            }
        }
        if (!rejected.empty()) logUploadRejections(rejected, accepted.size());
        return UploadFileFilterResult<T>(std::move(accepted), std::move(rejected), std::move(supportedSummary));
    }
};

}  // namespace vondi
