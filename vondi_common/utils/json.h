#pragma once

// The JSON value of the records and replies. Objects keep insertion order and
// look keys up by hash; integers (signed and unsigned 64-bit) and reals stay
// apart. Text is read with Boost.JSON's parser (json.cpp) and written by our
// own writer, whose number and escape forms are the wire's.
//
// Integers beyond the 64-bit range are reals (is_number_float) that also keep
// the decimal digits they were read from: bigIntegerDigits() gives them, the
// writer writes them back unchanged, and two such numbers compare by digits.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vondi {

class Json;
class JsonObject;

namespace json_detail {

class InitRef;

template <typename T>
concept Text = std::is_convertible_v<const T&, std::string_view>;

template <typename T>
concept Range = requires(const T& t) {
    t.begin();
    t.end();
    typename T::value_type;
} && !Text<T> && !std::is_same_v<std::remove_cvref_t<T>, Json>;

template <typename T>
concept PairRange = Range<T> && requires(const typename T::value_type& v) {
    v.first;
    v.second;
} && Text<std::remove_cvref_t<decltype(std::declval<typename T::value_type>().first)>>;

}  // namespace json_detail

// Limits for text from outside: containers nested maxDepth levels deep or more,
// or objects with more than maxKeys keys, make the text unreadable.
// skipDepth, when set, leaves containers at that depth or deeper out instead
// (an array drops them, an object keeps the key with null).
struct JsonLimits {
    int maxDepth = 1 << 30;
    std::size_t maxKeys = static_cast<std::size_t>(-1);
    int skipDepth = -1;
};

class Json {
public:
    enum class value_t : std::uint8_t {
        null,
        object,
        array,
        string,
        boolean,
        number_integer,
        number_unsigned,
        number_float,
        binary,
        discarded
    };
    enum class error_handler_t { strict, replace, ignore };

    using object_t = JsonObject;
    using array_t = std::vector<Json>;
    using string_t = std::string;

    class exception : public std::exception {
    public:
        explicit exception(int id, const std::string& message);
        const char* what() const noexcept override { return message_.c_str(); }
        const int id;

    private:
        std::string message_;
    };
    class parse_error : public exception {
    public:
        parse_error(int id, const std::string& message) : exception(id, message) {}
    };
    class type_error : public exception {
    public:
        type_error(int id, const std::string& message) : exception(id, message) {}
    };
    class out_of_range : public exception {
    public:
        out_of_range(int id, const std::string& message) : exception(id, message) {}
    };
    class invalid_iterator : public exception {
    public:
        invalid_iterator(int id, const std::string& message) : exception(id, message) {}
    };

    template <bool Const>
    class basic_iterator;
    using iterator = basic_iterator<false>;
    using const_iterator = basic_iterator<true>;
    template <bool Const>
    class item;
    template <bool Const>
    class items_range;

    // --- Construction ---
    Json() noexcept : type_(value_t::null) { v_.u = 0; }
    Json(std::nullptr_t) noexcept : Json() {}
    Json(value_t type);
    Json(bool value) noexcept : type_(value_t::boolean) { v_.b = value; }
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    Json(T value) noexcept {
        if constexpr (std::is_signed_v<T>) {
            type_ = value_t::number_integer;
            v_.i = value;
        } else {
            type_ = value_t::number_unsigned;
            v_.u = value;
        }
    }
    template <typename T>
        requires std::is_floating_point_v<T>
    Json(T value) noexcept : type_(value_t::number_float) {
        v_.d = static_cast<double>(value);
    }
    Json(const char* text);
    Json(std::string_view text);
    Json(const std::string& text);
    Json(std::string&& text);
    Json(array_t array);
    Json(object_t object);
    template <json_detail::PairRange R>
    Json(const R& range);
    template <json_detail::Range R>
        requires(!json_detail::PairRange<R>)
    Json(const R& range) : Json(value_t::array) {
        for (const auto& element : range) push_back(Json(element));
    }
    // {{"key", value}, ...} is an object when every element is a two-element
    // array whose first element is text; otherwise an array.
    // Elements given as temporaries are moved in, not copied.
    Json(std::initializer_list<json_detail::InitRef> init);

    Json(const Json& other);
    Json(Json&& other) noexcept : type_(other.type_), big_(other.big_), v_(other.v_) {
        other.type_ = value_t::null;
        other.big_ = false;
        other.v_.u = 0;
    }
    Json& operator=(const Json& other);
    Json& operator=(Json&& other) noexcept;
    ~Json() {
        if (ownsHeap()) destroy();
    }

    static Json object() { return Json(value_t::object); }
    static Json object(std::initializer_list<json_detail::InitRef> init);
    static Json array() { return Json(value_t::array); }
    static Json array(std::initializer_list<json_detail::InitRef> init);
    // A real read from integer digits beyond 64 bits, keeping the digits.
    static Json bigInteger(double value, std::string digits);

    // --- Parsing: text that is not JSON raises parse_error ---
    static Json parse(std::string_view text);
    static Json parse(const std::string& text) { return parse(std::string_view(text)); }
    static Json parse(const char* text) { return parse(std::string_view(text)); }
    template <typename It>
        requires(!std::is_convertible_v<It, std::string_view>)
    static Json parse(It begin, It end) {
        if constexpr (std::is_pointer_v<It>) {
            return parse(std::string_view(reinterpret_cast<const char*>(begin),
                                          static_cast<std::size_t>(end - begin)));
        } else {
            return parse(std::string(begin, end));
        }
    }
    // Without exceptions: text that is not JSON gives a discarded value.
    static Json parse(std::string_view text, std::nullptr_t, bool allowExceptions);
    // With limits for text from outside; throws parse_error like parse.
    static Json parse(std::string_view text, const JsonLimits& limits);
    // What check found: the root's kind and, when it is an array, how many
    // of its elements are objects.
    struct CheckedText {
        value_t type = value_t::null;
        std::size_t objectElements = 0;
    };
    // Reads text as parse(text, limits) would, failing where it fails, but
    // builds no value. Limits past 399 levels read as 399.
    static CheckedText check(std::string_view text, const JsonLimits& limits);
    // Reads an array's text element by element: each element is handed to
    // `each` as soon as it is complete and freed before the next one is read,
    // so a long list never stands whole as a value tree. Limits and errors are
    // those of parse; on an error, the elements before it have been handed
    // over. Text whose value is not an array raises type_error.
    template <typename F>
    static void forEachElement(std::string_view text, const JsonLimits& limits, F&& each) {
        using Callable = std::remove_reference_t<F>;
        forEachElement(text, limits, [](void* f, Json& element) { (*static_cast<Callable*>(f))(element); },
                       const_cast<void*>(static_cast<const void*>(&each)));
    }
    static void forEachElement(std::string_view text, const JsonLimits& limits, void (*each)(void*, Json&),
                               void* context);

    // --- Writing ---
    std::string dump(int indent = -1, char indentChar = ' ', bool ensureAscii = false,
                     error_handler_t errors = error_handler_t::strict) const;
    // Appends the compact wire form (invalid UTF-8 replaced) to out.
    void writeTo(std::string& out) const;

    // --- Kind ---
    value_t type() const noexcept { return type_; }
    const char* type_name() const noexcept;
    bool is_null() const noexcept { return type_ == value_t::null; }
    bool is_boolean() const noexcept { return type_ == value_t::boolean; }
    bool is_number() const noexcept {
        return type_ == value_t::number_integer || type_ == value_t::number_unsigned || type_ == value_t::number_float;
    }
    bool is_number_integer() const noexcept {
        return type_ == value_t::number_integer || type_ == value_t::number_unsigned;
    }
    bool is_number_unsigned() const noexcept { return type_ == value_t::number_unsigned; }
    bool is_number_float() const noexcept { return type_ == value_t::number_float; }
    bool is_string() const noexcept { return type_ == value_t::string; }
    bool is_array() const noexcept { return type_ == value_t::array; }
    bool is_object() const noexcept { return type_ == value_t::object; }
    bool is_structured() const noexcept { return is_array() || is_object(); }
    bool is_primitive() const noexcept { return !is_structured() && type_ != value_t::discarded; }
    bool is_binary() const noexcept { return type_ == value_t::binary; }
    bool is_discarded() const noexcept { return type_ == value_t::discarded; }
    // The decimal digits of an integer read beyond the 64-bit range, else null.
    const std::string* bigIntegerDigits() const noexcept { return big_ ? &v_.big->digits : nullptr; }

    // --- Reading values ---
    template <typename T>
    T get() const;
    template <typename T>
    void get_to(T& out) const { out = get<T>(); }
    template <typename T>
    T get_ref() const;
    template <typename T>
    T get_ref();
    const std::vector<std::uint8_t>& get_binary() const;
    // A text member reads as a std::string without get (type_error otherwise).
    template <typename T>
        requires std::is_same_v<T, std::string>
    operator T() const {
        return get<std::string>();
    }

    template <typename T>
        requires(!std::is_same_v<std::remove_cvref_t<T>, Json> && !std::is_same_v<std::remove_cvref_t<T>, std::string> &&
                 !std::is_convertible_v<T, const char*>)
    T value(std::string_view key, T fallback) const {
        const Json* found = findMember(key);
        return found ? found->get<T>() : fallback;
    }
    std::string value(std::string_view key, const char* fallback) const;
    std::string value(std::string_view key, const std::string& fallback) const;
    Json value(std::string_view key, const Json& fallback) const;

    // --- Members and elements ---
    Json& operator[](std::string_view key);
    Json& operator[](const char* key) { return (*this)[std::string_view(key)]; }
    Json& operator[](const std::string& key) { return (*this)[std::string_view(key)]; }
    const Json& operator[](std::string_view key) const;
    const Json& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    const Json& operator[](const std::string& key) const { return (*this)[std::string_view(key)]; }
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    Json& operator[](T index) {
        return element(static_cast<std::size_t>(index));
    }
    template <typename T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    const Json& operator[](T index) const {
        return element(static_cast<std::size_t>(index));
    }
    Json& at(std::string_view key);
    const Json& at(std::string_view key) const;
    Json& at(std::size_t index);
    const Json& at(std::size_t index) const;

    // The member's value, or null when this is no object or has no such key.
    const Json* findMember(std::string_view key) const noexcept;
    Json* findMember(std::string_view key) noexcept;

    iterator find(std::string_view key);
    const_iterator find(std::string_view key) const;
    bool contains(std::string_view key) const noexcept { return findMember(key) != nullptr; }
    std::size_t count(std::string_view key) const noexcept { return contains(key) ? 1 : 0; }

    std::size_t size() const noexcept;
    bool empty() const noexcept;
    void clear() noexcept;

    void push_back(const Json& value);
    void push_back(Json&& value);
    void push_back(std::initializer_list<json_detail::InitRef> init);
    template <typename... Args>
    Json& emplace_back(Args&&... args) {
        push_back(Json(std::forward<Args>(args)...));
        return back();
    }
    // Adds key unless present; the bool tells whether it was added.
    std::pair<iterator, bool> emplace(std::string_view key, Json value);
    std::pair<iterator, bool> insert(std::string_view key, Json value);
    // Members of other overwrite or join this object's.
    void update(const Json& other);

    // Removing keeps the order of the rest.
    std::size_t erase(std::string_view key);
    std::size_t erase(const char* key) { return erase(std::string_view(key)); }
    std::size_t erase(const std::string& key) { return erase(std::string_view(key)); }
    void erase(std::size_t index);
    iterator erase(const_iterator position);
    iterator erase(iterator position);

    Json& front();
    const Json& front() const;
    Json& back();
    const Json& back() const;

    iterator begin() noexcept;
    iterator end() noexcept;
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;
    const_iterator cbegin() const noexcept;
    const_iterator cend() const noexcept;
    items_range<false> items() noexcept;
    items_range<true> items() const noexcept;

    void swap(Json& other) noexcept {
        std::swap(type_, other.type_);
        std::swap(big_, other.big_);
        std::swap(v_, other.v_);
    }

    friend bool operator==(const Json& a, const Json& b) noexcept;
    friend bool operator<(const Json& a, const Json& b) noexcept;
    friend bool operator!=(const Json& a, const Json& b) noexcept { return !(a == b); }
    friend bool operator==(const Json& a, const char* b) noexcept { return a.is_string() && *a.v_.s == b; }
    friend bool operator==(const Json& a, const std::string& b) noexcept { return a.is_string() && *a.v_.s == b; }

private:
    struct BigInteger {
        double value;
        std::string digits;
    };
    value_t type_;
    bool big_ = false;
    union Payload {
        bool b;
        std::int64_t i;
        std::uint64_t u;
        double d;
        std::string* s;
        array_t* a;
        object_t* o;
        std::vector<std::uint8_t>* bin;
        BigInteger* big;
    } v_;

    bool ownsHeap() const noexcept {
        return big_ || type_ == value_t::object || type_ == value_t::array || type_ == value_t::string ||
               type_ == value_t::binary;
    }
    void destroy() noexcept;
    void copyFrom(const Json& other);
    Json& element(std::size_t index);
    const Json& element(std::size_t index) const;
    double number() const;
    [[noreturn]] void wrongType(const char* wanted) const;
    friend class JsonObject;
    friend struct JsonBuilder;

public:
    // Raw access for the writer and the parser (json.cpp).
    const std::string& stringRef() const noexcept { return *v_.s; }
    const array_t& arrayRef() const noexcept { return *v_.a; }
    array_t& arrayRef() noexcept { return *v_.a; }
    const object_t& objectRef() const noexcept { return *v_.o; }
    object_t& objectRef() noexcept { return *v_.o; }
    bool boolean() const noexcept { return v_.b; }
    std::int64_t int64() const noexcept { return v_.i; }
    std::uint64_t uint64() const noexcept { return v_.u; }
    double real() const noexcept { return big_ ? v_.big->value : v_.d; }
};

namespace json_detail {

// One element of a braced list: a temporary is held and moved out when the
// list is read, a named value is referred to and copied.
class InitRef {
public:
    InitRef() = default;
    InitRef(Json&& value) : owned_(std::move(value)) {}
    InitRef(const Json& value) : ref_(&value) {}
    InitRef(std::initializer_list<InitRef> init) : owned_(init) {}
    template <typename... Args>
        requires(sizeof...(Args) > 0 && std::is_constructible_v<Json, Args && ...> &&
                 !(sizeof...(Args) == 1 && (std::is_same_v<std::remove_cvref_t<Args>, Json> && ...)))
    InitRef(Args&&... args) : owned_(std::forward<Args>(args)...) {}

    const Json& get() const { return ref_ ? *ref_ : owned_; }
    Json take() const { return ref_ ? Json(*ref_) : std::move(owned_); }

private:
    mutable Json owned_;
    const Json* ref_ = nullptr;
};

}  // namespace json_detail

// An object's members in insertion order, with a hash index once it is large.
class JsonObject {
public:
    using value_type = std::pair<std::string, Json>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    JsonObject() = default;
    JsonObject(const JsonObject& other) : members_(other.members_), index_(other.index_) {}
    JsonObject(JsonObject&&) noexcept = default;
    JsonObject& operator=(const JsonObject&) = default;
    JsonObject& operator=(JsonObject&&) noexcept = default;

    iterator begin() noexcept { return members_.begin(); }
    iterator end() noexcept { return members_.end(); }
    const_iterator begin() const noexcept { return members_.begin(); }
    const_iterator end() const noexcept { return members_.end(); }
    std::size_t size() const noexcept { return members_.size(); }
    bool empty() const noexcept { return members_.empty(); }
    void reserve(std::size_t n) { members_.reserve(n); }
    value_type& operator[](std::size_t i) noexcept { return members_[i]; }
    const value_type& operator[](std::size_t i) const noexcept { return members_[i]; }

    // The position of key, or size() when absent.
    std::size_t indexOf(std::string_view key) const noexcept;
    // Appends without looking for key: the caller knows it is new.
    void emplace_back(std::string key, Json value);
    // The position of key, added with null when absent; the bool tells whether it was.
    std::pair<std::size_t, bool> findOrAdd(std::string_view key);
    // Takes the members of [first, last) in order, as the parser read them.
    void assignFrom(value_type* first, value_type* last);
    // Removes the member at position, keeping the order of the rest.
    void eraseAt(std::size_t position);
    void clear() noexcept {
        members_.clear();
        index_.clear();
    }

private:
    std::vector<value_type> members_;
    // Open addressing over positions + 1 (0 is empty), built from 9 members on.
    std::vector<std::uint32_t> index_;

    void addToIndex(std::size_t position);
    void rebuildIndex();
};

template <json_detail::PairRange R>
Json::Json(const R& range) : Json(value_t::object) {
    for (const auto& [key, value] : range) (*this)[std::string_view(key)] = Json(value);
}

template <bool Const>
class Json::basic_iterator {
    using Owner = std::conditional_t<Const, const Json, Json>;

public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = Json;
    using difference_type = std::ptrdiff_t;
    using pointer = Owner*;
    using reference = Owner&;

    basic_iterator() = default;
    basic_iterator(Owner* owner, std::size_t position) : owner_(owner), position_(position) {}
    operator basic_iterator<true>() const { return basic_iterator<true>(owner_, position_); }

    reference operator*() const { return value(); }
    pointer operator->() const { return &value(); }
    basic_iterator& operator++() {
        ++position_;
        return *this;
    }
    basic_iterator operator++(int) {
        basic_iterator old = *this;
        ++position_;
        return old;
    }
    basic_iterator& operator--() {
        --position_;
        return *this;
    }
    basic_iterator operator--(int) {
        basic_iterator old = *this;
        --position_;
        return old;
    }
    basic_iterator operator+(difference_type n) const { return basic_iterator(owner_, position_ + n); }
    basic_iterator operator-(difference_type n) const { return basic_iterator(owner_, position_ - n); }
    difference_type operator-(const basic_iterator& other) const {
        return static_cast<difference_type>(position_) - static_cast<difference_type>(other.position_);
    }
    friend bool operator==(const basic_iterator& a, const basic_iterator& b) {
        return a.owner_ == b.owner_ && a.position_ == b.position_;
    }
    friend bool operator<(const basic_iterator& a, const basic_iterator& b) { return a.position_ < b.position_; }

    // An object member's key.
    const std::string& key() const {
        if (!owner_->is_object()) throw invalid_iterator(207, "[json.exception.invalid_iterator.207] cannot use key() for non-object iterators");
        return owner_->objectRef()[position_].first;
    }
    reference value() const {
        if (owner_->is_array()) return owner_->arrayRef()[position_];
        if (owner_->is_object()) return owner_->objectRef()[position_].second;
        return *owner_;
    }
    Owner* owner() const { return owner_; }
    std::size_t position() const { return position_; }

private:
    Owner* owner_ = nullptr;
    std::size_t position_ = 0;
};

// One member (or element, keyed by its index) of items().
template <bool Const>
class Json::item {
    using Owner = std::conditional_t<Const, const Json, Json>;

public:
    explicit item(basic_iterator<Const> it) : it_(it) {
        if (!it.owner()->is_object()) indexKey_ = it.owner()->is_array() ? std::to_string(it.position()) : "";
    }
    const std::string& key() const { return it_.owner()->is_object() ? it_.key() : indexKey_; }
    Owner& value() const { return it_.value(); }
    template <std::size_t N>
    decltype(auto) get() const {
        if constexpr (N == 0) {
            return key();
        } else {
            return value();
        }
    }

private:
    basic_iterator<Const> it_;
    std::string indexKey_;
};

template <bool Const>
class Json::items_range {
    using Owner = std::conditional_t<Const, const Json, Json>;

public:
    class iterator {
    public:
        explicit iterator(basic_iterator<Const> it) : it_(it) {}
        item<Const> operator*() const { return item<Const>(it_); }
        iterator& operator++() {
            ++it_;
            return *this;
        }
        friend bool operator==(const iterator& a, const iterator& b) { return a.it_ == b.it_; }

    private:
        basic_iterator<Const> it_;
    };
    explicit items_range(Owner* owner) : owner_(owner) {}
    iterator begin() const { return iterator(owner_->begin()); }
    iterator end() const { return iterator(owner_->end()); }

private:
    Owner* owner_;
};

inline Json::iterator Json::begin() noexcept { return iterator(this, 0); }
inline Json::iterator Json::end() noexcept { return iterator(this, type_ == value_t::null ? 0 : size()); }
inline Json::const_iterator Json::begin() const noexcept { return const_iterator(this, 0); }
inline Json::const_iterator Json::end() const noexcept { return const_iterator(this, type_ == value_t::null ? 0 : size()); }
inline Json::const_iterator Json::cbegin() const noexcept { return begin(); }
inline Json::const_iterator Json::cend() const noexcept { return end(); }
inline std::pair<Json::iterator, bool> Json::insert(std::string_view key, Json value) {
    return emplace(key, std::move(value));
}
inline Json::items_range<false> Json::items() noexcept { return items_range<false>(this); }
inline Json::items_range<true> Json::items() const noexcept { return items_range<true>(this); }

template <typename T>
T Json::get() const {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Json>) {
        return *this;
    } else if constexpr (std::is_same_v<U, bool>) {
        if (!is_boolean()) wrongType("boolean");
        return v_.b;
    } else if constexpr (std::is_integral_v<U>) {
        switch (type_) {
            case value_t::number_integer: return static_cast<U>(v_.i);
            case value_t::number_unsigned: return static_cast<U>(v_.u);
            case value_t::number_float: return static_cast<U>(real());
            default: wrongType("number");
        }
    } else if constexpr (std::is_floating_point_v<U>) {
        return static_cast<U>(number());
    } else if constexpr (std::is_same_v<U, std::string>) {
        if (!is_string()) wrongType("string");
        return *v_.s;
    } else if constexpr (std::is_same_v<U, array_t>) {
        if (!is_array()) wrongType("array");
        return *v_.a;
    } else if constexpr (std::is_same_v<U, object_t>) {
        if (!is_object()) wrongType("object");
        return *v_.o;
    } else if constexpr (requires(U u) {
                             u.push_back(std::declval<typename U::value_type>());
                         }) {
        if (!is_array()) wrongType("array");
        U out;
        for (const Json& element : *v_.a) out.push_back(element.get<typename U::value_type>());
        return out;
    } else {
        static_assert(sizeof(U) == 0, "no conversion from Json");
    }
}

template <typename T>
T Json::get_ref() const {
    using U = std::remove_cvref_t<T>;
    static_assert(std::is_const_v<std::remove_reference_t<T>>, "a const value gives const references");
    if constexpr (std::is_same_v<U, std::string>) {
        if (!is_string()) wrongType("string");
        return *v_.s;
    } else if constexpr (std::is_same_v<U, array_t>) {
        if (!is_array()) wrongType("array");
        return *v_.a;
    } else {
        static_assert(std::is_same_v<U, object_t>);
        if (!is_object()) wrongType("object");
        return *v_.o;
    }
}

template <typename T>
T Json::get_ref() {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, std::string>) {
        if (!is_string()) wrongType("string");
        return *v_.s;
    } else if constexpr (std::is_same_v<U, array_t>) {
        if (!is_array()) wrongType("array");
        return *v_.a;
    } else {
        static_assert(std::is_same_v<U, object_t>);
        if (!is_object()) wrongType("object");
        return *v_.o;
    }
}

std::ostream& operator<<(std::ostream& out, const Json& value);

}  // namespace vondi

template <bool Const>
struct std::tuple_size<vondi::Json::item<Const>> : std::integral_constant<std::size_t, 2> {};
template <bool Const>
struct std::tuple_element<0, vondi::Json::item<Const>> {
    using type = const std::string&;
};
template <bool Const>
struct std::tuple_element<1, vondi::Json::item<Const>> {
    using type = std::conditional_t<Const, const vondi::Json&, vondi::Json&>;
};
