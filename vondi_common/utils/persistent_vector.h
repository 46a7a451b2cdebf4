#pragma once

// An immutable list whose changes share what they did not touch. The items
// live in chunks of kChunk (every chunk full but the last); a changed copy
// copies the chunk pointers and the one chunk that changed, so replacing an
// item of a long list costs a chunk, not the list.
//
// It reads like the pointer to a const std::vector it stands in for: the
// handle may be null (a change not given), `list->size()` and `*list` read
// the items (a null handle reads as empty), and == tells the same list from
// another by identity, so selectors see an unchanged list as unchanged.

#include <algorithm>
#include <cassert>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vondi {

template <typename T>
class PersistentVector {
    using Chunk = std::vector<T>;
    using ChunkPtr = std::shared_ptr<const Chunk>;
    struct Rep {
        std::vector<ChunkPtr> chunks;
        std::size_t size = 0;
    };

public:
    static constexpr std::size_t kChunk = 16;

    using value_type = T;
    using size_type = std::size_t;
    using const_reference = const T&;
    using reference = const T&;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        reference operator*() const { return (*chunks_[index_ / kChunk])[index_ % kChunk]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() { return ++index_, *this; }
        const_iterator operator++(int) { return const_iterator(chunks_, index_++); }
        const_iterator& operator--() { return --index_, *this; }
        const_iterator operator--(int) { return const_iterator(chunks_, index_--); }
        const_iterator& operator+=(difference_type n) { return index_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return index_ -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.index_ == b.index_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.index_ <=> b.index_; }

    private:
        friend class PersistentVector;
        const_iterator(const ChunkPtr* chunks, std::size_t index) : chunks_(chunks), index_(index) {}
        const ChunkPtr* chunks_ = nullptr;
        std::size_t index_ = 0;
    };
    using iterator = const_iterator;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    // Null: no list (reads as empty).
    PersistentVector() = default;
    PersistentVector(std::nullptr_t) {}
    // The items, taken over.
    explicit PersistentVector(std::vector<T> items) : rep_(std::make_shared<Rep>()) {
        Rep& rep = const_cast<Rep&>(*rep_);
        rep.size = items.size();
        rep.chunks.reserve((items.size() + kChunk - 1) / kChunk);
        for (std::size_t begin = 0; begin < items.size(); begin += kChunk) {
            const std::size_t end = std::min(begin + kChunk, items.size());
            Chunk chunk;
            chunk.reserve(kChunk);
            chunk.insert(chunk.end(), std::make_move_iterator(items.begin() + begin),
                         std::make_move_iterator(items.begin() + end));
            rep.chunks.push_back(std::make_shared<const Chunk>(std::move(chunk)));
        }
    }
    // A copy of a shared list; null stays null.
    PersistentVector(const std::shared_ptr<const std::vector<T>>& list) {
        if (list) *this = PersistentVector(std::vector<T>(*list));
    }

    explicit operator bool() const { return rep_ != nullptr; }
    // Pointer-style reads: list->size(), *list.
    const PersistentVector* operator->() const { return this; }
    const PersistentVector& operator*() const { return *this; }

    std::size_t size() const { return rep_ ? rep_->size : 0; }
    bool empty() const { return size() == 0; }
    const T& operator[](std::size_t i) const {
        assert(i < size());
        return (*rep_->chunks[i / kChunk])[i % kChunk];
    }
    const T& at(std::size_t i) const {
        if (i >= size()) throw std::out_of_range("PersistentVector::at");
        return (*this)[i];
    }
    const T& front() const { return (*this)[0]; }
    const T& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(rep_ ? rep_->chunks.data() : nullptr, 0); }
    const_iterator end() const { return const_iterator(rep_ ? rep_->chunks.data() : nullptr, size()); }

    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

    std::vector<T> toVector() const { return std::vector<T>(begin(), end()); }

    // A list with item i replaced; every other chunk is shared.
    PersistentVector set(std::size_t i, T value) const {
        if (i >= size()) throw std::out_of_range("PersistentVector::set");
        PersistentVector next = withChunks(rep_->chunks, rep_->size);
        const Chunk& old = *rep_->chunks[i / kChunk];
        Chunk chunk;
        chunk.reserve(kChunk);
        for (std::size_t k = 0; k < old.size(); ++k) {
            if (k == i % kChunk) {
                chunk.push_back(std::move(value));
            } else {
                chunk.push_back(old[k]);
            }
        }
        next.mutableRep().chunks[i / kChunk] = std::make_shared<const Chunk>(std::move(chunk));
        return next;
    }

    // A list with the item added at the end; the full chunks are shared.
    PersistentVector pushBack(T value) const {
        const std::size_t n = size();
        if (n % kChunk == 0) {
            std::vector<ChunkPtr> chunks;
            chunks.reserve(n / kChunk + 1);
            if (rep_) chunks = rep_->chunks;
            Chunk chunk;
            chunk.reserve(kChunk);
            chunk.push_back(std::move(value));
            chunks.push_back(std::make_shared<const Chunk>(std::move(chunk)));
            return withChunks(std::move(chunks), n + 1);
        }
        PersistentVector next = withChunks(rep_->chunks, n + 1);
        Chunk chunk;
        chunk.reserve(kChunk);
        chunk = *rep_->chunks.back();
        chunk.push_back(std::move(value));
        next.mutableRep().chunks.back() = std::make_shared<const Chunk>(std::move(chunk));
        return next;
    }

    // Identity: the same list, or both null.
    friend bool operator==(const PersistentVector& a, const PersistentVector& b) { return a.rep_ == b.rep_; }
    friend bool operator==(const PersistentVector& a, std::nullptr_t) { return !a.rep_; }

    // How many chunks two lists hold in common (at the same places).
    std::size_t sharedChunks(const PersistentVector& other) const {
        if (!rep_ || !other.rep_) return 0;
        std::size_t shared = 0;
        for (std::size_t c = 0; c < rep_->chunks.size() && c < other.rep_->chunks.size(); ++c) {
            if (rep_->chunks[c] == other.rep_->chunks[c]) ++shared;
        }
        return shared;
    }

private:
    static PersistentVector withChunks(std::vector<ChunkPtr> chunks, std::size_t size) {
        PersistentVector list;
        list.rep_ = std::make_shared<Rep>(Rep{std::move(chunks), size});
        return list;
    }
    // Only on a list just made and not yet shared.
    Rep& mutableRep() { return const_cast<Rep&>(*rep_); }

    std::shared_ptr<const Rep> rep_;
};

template <typename T>
PersistentVector<T> makePersistentVector(std::vector<T> items) {
    return PersistentVector<T>(std::move(items));
}

}  // namespace vondi
