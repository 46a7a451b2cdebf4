#include "vondi_common/widgets/document/math/tex_tree.h"

#include <cstdint>
#include <map>
#include <string_view>

namespace vondi::math {
namespace {

struct SymbolInfo {
    const char* text;
    TexAtom atom;
    bool italic = false;
};

const std::map<std::string_view, SymbolInfo>& symbolCommands() {
    static const std::map<std::string_view, SymbolInfo> table = [] {
        std::map<std::string_view, SymbolInfo> t = {
            {"times", {"\u00D7", TexAtom::bin}},     {"div", {"\u00F7", TexAtom::bin}},
            {"cdot", {"\u22C5", TexAtom::bin}},      {"pm", {"\u00B1", TexAtom::bin}},
            {"mp", {"\u2213", TexAtom::bin}},        {"circ", {"\u2218", TexAtom::bin}},
            {"le", {"\u2264", TexAtom::rel}},        {"leq", {"\u2264", TexAtom::rel}},
            {"ge", {"\u2265", TexAtom::rel}},        {"geq", {"\u2265", TexAtom::rel}},
            {"ne", {"\u2260", TexAtom::rel}},        {"neq", {"\u2260", TexAtom::rel}},
            {"approx", {"\u2248", TexAtom::rel}},    {"equiv", {"\u2261", TexAtom::rel}},
            {"sim", {"\u223C", TexAtom::rel}},       {"propto", {"\u221D", TexAtom::rel}},
            {"to", {"\u2192", TexAtom::rel}},        {"rightarrow", {"\u2192", TexAtom::rel}},
            {"leftarrow", {"\u2190", TexAtom::rel}}, {"Rightarrow", {"\u21D2", TexAtom::rel}},
            {"infty", {"\u221E", TexAtom::ord}},     {"partial", {"\u2202", TexAtom::ord, true}},
            {"degree", {"\u00B0", TexAtom::ord}},    {"%", {"%", TexAtom::ord}},
            {"{", {"{", TexAtom::open}},             {"}", {"}", TexAtom::close}},
            {"$", {"$", TexAtom::ord}},              {"&", {"&", TexAtom::ord}},
            {"#", {"#", TexAtom::ord}},              {"_", {"_", TexAtom::ord}},
            {"lceil", {"\u2308", TexAtom::open}},    {"rceil", {"\u2309", TexAtom::close}},
            {"lfloor", {"\u230A", TexAtom::open}},   {"rfloor", {"\u230B", TexAtom::close}},
        };
        static const std::pair<const char*, const char*> lower[] = {
            {"alpha", "\u03B1"}, {"beta", "\u03B2"},  {"gamma", "\u03B3"},   {"delta", "\u03B4"},
            {"epsilon", "\u03F5"}, {"varepsilon", "\u03B5"}, {"zeta", "\u03B6"}, {"eta", "\u03B7"},
            {"theta", "\u03B8"}, {"vartheta", "\u03D1"}, {"iota", "\u03B9"}, {"kappa", "\u03BA"},
            {"lambda", "\u03BB"}, {"mu", "\u03BC"},   {"nu", "\u03BD"},      {"xi", "\u03BE"},
            {"omicron", "\u03BF"}, {"pi", "\u03C0"},  {"varpi", "\u03D6"},   {"rho", "\u03C1"},
            {"varrho", "\u03F1"}, {"sigma", "\u03C3"}, {"varsigma", "\u03C2"}, {"tau", "\u03C4"},
            {"upsilon", "\u03C5"}, {"phi", "\u03D5"}, {"varphi", "\u03C6"},  {"chi", "\u03C7"},
            {"psi", "\u03C8"},   {"omega", "\u03C9"},
        };
        for (const auto& [name, text] : lower) t.emplace(name, SymbolInfo{text, TexAtom::ord, true});
        static const std::pair<const char*, const char*> upper[] = {
            {"Gamma", "\u0393"}, {"Delta", "\u0394"}, {"Theta", "\u0398"},   {"Lambda", "\u039B"},
            {"Xi", "\u039E"},    {"Pi", "\u03A0"},    {"Sigma", "\u03A3"},   {"Upsilon", "\u03A5"},
            {"Phi", "\u03A6"},   {"Psi", "\u03A8"},   {"Omega", "\u03A9"},
        };
        for (const auto& [name, text] : upper) t.emplace(name, SymbolInfo{text, TexAtom::ord, false});
        return t;
    }();
    return table;
}

double spaceOf(std::string_view name) {
    if (name == ",") return 3;
    if (name == ":") return 4;
    if (name == ";") return 5;
    if (name == "!") return -3;
    if (name == "quad") return 18;
    if (name == "qquad") return 36;
    if (name == " ") return 6;
    return 0;
}

bool isSpaceCommand(std::string_view name) { return spaceOf(name) != 0; }

bool isFunction(std::string_view name) {
    return name == "sin" || name == "cos" || name == "tan" || name == "log" || name == "ln" || name == "exp" ||
           name == "min" || name == "max";
}

// What stops a list: the caller looks at stop_ afterwards.
enum class Stop { end, brace, bracket, right, cell, row, endEnv };

class Parser {
public:
    explicit Parser(std::string_view source) : s_(source) {}

    TexNodePtr parseAll() {
        auto root = std::make_shared<TexNode>();
        root->kind = TexNode::Kind::group;
        root->children = list(Context::top);
        if (stop_ != Stop::end) fail("Unexpected end of group");
        return root;
    }

private:
    enum class Context { top, brace, bracket, leftRight, array };

    [[noreturn]] void fail(const std::string& why) const { throw TexError(why); }

    void enter() {
        if (++depth_ > kTexMaxNesting) fail("Nesting too deep");
    }
    void leave() { --depth_; }

    bool atEnd() const { return pos_ >= s_.size(); }
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

    void skipSpace() {
        while (!atEnd() && isSpace(s_[pos_])) ++pos_;
    }

    // After a backslash: a run of letters, or one character.
    std::string commandName() {
        if (atEnd()) fail("Lone backslash");
        const std::size_t start = pos_;
        if (isLetter(s_[pos_])) {
            while (!atEnd() && isLetter(s_[pos_])) ++pos_;
        } else {
            ++pos_;
        }
        return std::string(s_.substr(start, pos_ - start));
    }

    // The UTF-8 sequence starting at pos_, checked.
    std::string codePoint() {
        const unsigned char lead = static_cast<unsigned char>(s_[pos_]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        if (length == 0 || pos_ + length > s_.size()) fail("Invalid text");
        std::uint32_t value = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const unsigned char next = static_cast<unsigned char>(s_[pos_ + i]);
            if ((next & 0xC0) != 0x80) fail("Invalid text");
            value = (value << 6) | (next & 0x3F);
        }
        if (value < 0x20 || (value >= 0x7F && value < 0xA0) || (value >= 0xD800 && value < 0xE000) || value > 0x10FFFF ||
            (length == 2 && value < 0x80) || (length == 3 && value < 0x800) || (length == 4 && value < 0x10000)) {
            fail("Invalid character");
        }
        std::string out(s_.substr(pos_, length));
        pos_ += length;
        return out;
    }

    static TexNodePtr symbol(std::string text, TexAtom atom, bool italic = false) {
        auto node = std::make_shared<TexNode>();
        node->text = std::move(text);
        node->atom = atom;
        node->italic = italic;
        return node;
    }

    static TexNodePtr group(TexList children) {
        auto node = make(TexNode::Kind::group);
        node->children = std::move(children);
        return node;
    }

    TexList list(Context context) {
        TexList out;
        for (;;) {
            skipSpace();
            if (atEnd()) {
                if (context != Context::top) fail(context == Context::array ? "Missing \\end" : "Unbalanced braces");
                stop_ = Stop::end;
                return out;
            }
            const char c = peek();
            if (c == '}') {
                if (context != Context::brace) fail("Unbalanced braces");
                ++pos_;
                stop_ = Stop::brace;
                return out;
            }
            if (c == ']' && context == Context::bracket) {
                ++pos_;
                stop_ = Stop::bracket;
                return out;
            }
            if (c == '&') {
                if (context != Context::array) fail("Misplaced &");
                ++pos_;
                stop_ = Stop::cell;
                return out;
            }
            if (c == '^' || c == '_') {
                ++pos_;
                attachScript(out, c == '^');
                continue;
            }
            if (c == '\\') {
                ++pos_;
                const std::string name = commandName();
                if (name == "\\") {
                    if (context != Context::array) fail("Misplaced \\\\");
                    stop_ = Stop::row;
                    return out;
                }
                if (name == "right") {
                    if (context != Context::leftRight) fail("Extra \\right");
                    stop_ = Stop::right;
                    return out;
                }
                if (name == "end") {
                    if (context != Context::array) fail("Extra \\end");
                    stop_ = Stop::endEnv;
                    return out;
                }
                out.push_back(command(name));
                continue;
            }
            out.push_back(atom());
        }
    }

    void attachScript(TexList& out, bool sup) {
        TexNodePtr target;
        if (!out.empty() && out.back()->kind == TexNode::Kind::scripts) {
            target = out.back();
        } else {
            target = std::make_shared<TexNode>();
            target->kind = TexNode::Kind::scripts;
            if (out.empty() || out.back()->kind == TexNode::Kind::space) {
                target->a = group({});
            } else {
                target->a = out.back();
                out.pop_back();
            }
            out.push_back(target);
        }
        TexNodePtr& slot = sup ? target->b : target->c;
        if (slot) fail(sup ? "Double superscript" : "Double subscript");
        slot = argument();
    }

    // A braced group or one token.
    TexNodePtr argument() {
        skipSpace();
        if (atEnd()) fail("Missing argument");
        const char c = peek();
        if (c == '}' || c == '^' || c == '_' || c == '&' || c == ']') fail("Missing argument");
        if (c == '\\') {
            ++pos_;
            const std::string name = commandName();
            if (name == "\\" || name == "right" || name == "end" || name == "left") fail("Missing argument");
            return command(name);
        }
        // A braced group is an atom too.
        return atom();
    }

    TexNodePtr atom() {
        const char c = peek();
        if (c == '{') {
            ++pos_;
            enter();
            TexNodePtr node = group(list(Context::brace));
            leave();
            return node;
        }
        if (c == '~') {
            ++pos_;
            return space(6);
        }
        if (c == '\'') {
            ++pos_;
            return symbol("\u2032", TexAtom::ord);
        }
        if (isLetter(c)) {
            ++pos_;
            return symbol(std::string(1, c), TexAtom::ord, true);
        }
        if ((c >= '0' && c <= '9') || c == '.' || c == '/' || c == '|' || c == '@' || c == '"') {
            ++pos_;
            return symbol(std::string(1, c), TexAtom::ord);
        }
        switch (c) {
            case '+': ++pos_; return symbol("+", TexAtom::bin);
            case '-': ++pos_; return symbol("\u2212", TexAtom::bin);
            case '*': ++pos_; return symbol("\u2217", TexAtom::bin);
            case '=': ++pos_; return symbol("=", TexAtom::rel);
            case '<': ++pos_; return symbol("<", TexAtom::rel);
            case '>': ++pos_; return symbol(">", TexAtom::rel);
            case ':': ++pos_; return symbol(":", TexAtom::rel);
            case '(': ++pos_; return symbol("(", TexAtom::open);
            case '[': ++pos_; return symbol("[", TexAtom::open);
            case ')': ++pos_; return symbol(")", TexAtom::close);
            case ']': ++pos_; return symbol("]", TexAtom::close);
            case '!': ++pos_; return symbol("!", TexAtom::close);
            case '?': ++pos_; return symbol("?", TexAtom::close);
            case ',': ++pos_; return symbol(",", TexAtom::punct);
            case ';': ++pos_; return symbol(";", TexAtom::punct);
            default: break;
        }
        if (static_cast<unsigned char>(c) < 0x80) fail(std::string("Unsupported character ") + c);
        return symbol(codePoint(), TexAtom::ord);
    }

    static TexNodePtr make(TexNode::Kind kind, TexAtom atom = TexAtom::ord) {
        auto node = std::make_shared<TexNode>();
        node->kind = kind;
        node->atom = atom;
        return node;
    }

    static TexNodePtr space(double mu) {
        auto node = make(TexNode::Kind::space, TexAtom::none);
        node->mu = mu;
        return node;
    }

    // A delimiter after \left or \right: its drawn text ("" for ".").
    std::string delimiter() {
        skipSpace();
        if (atEnd()) fail("Missing delimiter");
        const char c = peek();
        if (c == '(' || c == ')' || c == '[' || c == ']' || c == '|') {
            ++pos_;
            return std::string(1, c);
        }
        if (c == '.') {
            ++pos_;
            return "";
        }
        if (c == '\\') {
            ++pos_;
            const std::string name = commandName();
            if (name == "{" || name == "}") return name;
            if (name == "lceil") return "\u2308";
            if (name == "rceil") return "\u2309";
            if (name == "lfloor") return "\u230A";
            if (name == "rfloor") return "\u230B";
        }
        fail("Unsupported delimiter");
    }

    // {name}
    std::string braceName() {
        skipSpace();
        if (peek() != '{') fail("Missing environment name");
        ++pos_;
        const std::size_t start = pos_;
        while (!atEnd() && s_[pos_] != '}') {
            if (!isLetter(s_[pos_]) && s_[pos_] != '*') fail("Bad environment name");
            ++pos_;
        }
        if (atEnd()) fail("Unbalanced braces");
        std::string name(s_.substr(start, pos_ - start));
        ++pos_;
        return name;
    }

    // The literal text of \text{...}, with the escapes the product writes.
    std::string textArgument() {
        skipSpace();
        if (peek() != '{') {
            // One character, as TeX takes it.
            if (atEnd() || peek() == '\\' || peek() == '}') fail("Missing argument");
            return codePoint();
        }
        ++pos_;
        std::string out;
        int braces = 0;
        for (;;) {
            if (atEnd()) fail("Unbalanced braces");
            const char c = s_[pos_];
            if (c == '}') {
                ++pos_;
                if (braces == 0) return out;
                --braces;
                leave();
                continue;
            }
            if (c == '{') {
                ++pos_;
                ++braces;
                enter();
                continue;
            }
            if (c == '\\') {
                ++pos_;
                const std::string name = commandName();
                if (name == "textbackslash") out += '\\';
                else if (name == "textasciicircum") out += '^';
                else if (name == "textasciitilde") out += '~';
                else if (name.size() == 1 && std::string_view("{}$&%#_").find(name[0]) != std::string_view::npos) out += name;
                else if (name == " ") out += ' ';
                else fail("Unknown command \\" + name + " in text");
                // "{}" after a named escape ends it without a space.
                if (name.size() > 1 && s_.substr(pos_, 2) == "{}") pos_ += 2;
                continue;
            }
            if (c == '$' || c == '^' || c == '_' || c == '&' || c == '#' || c == '%') fail("Unescaped special character in text");
            if (c == '~') {
                ++pos_;
                out += "\u00A0";
                continue;
            }
            if (c == '\n' || c == '\t' || c == '\r') {
                ++pos_;
                out += ' ';
                continue;
            }
            out += codePoint();
        }
    }

    TexNodePtr command(const std::string& name) {
        if (const auto it = symbolCommands().find(name); it != symbolCommands().end()) {
            return symbol(it->second.text, it->second.atom, it->second.italic);
        }
        if (isSpaceCommand(name)) return space(spaceOf(name));
        if (isFunction(name)) {
            auto node = make(TexNode::Kind::opName);
            node->text = name;
            node->atom = TexAtom::op;
            node->limits = name == "min" || name == "max";
            return node;
        }
        if (name == "operatorname") {
            auto node = make(TexNode::Kind::opName);
            node->text = textArgument();
            node->atom = TexAtom::op;
            return node;
        }
        if (name == "sum" || name == "prod" || name == "int") {
            auto node = make(TexNode::Kind::bigOp);
            node->text = name == "sum" ? "\u2211" : name == "prod" ? "\u220F" : "\u222B";
            node->atom = TexAtom::op;
            node->limits = name != "int";
            return node;
        }
        if (name == "frac" || name == "dfrac" || name == "tfrac") {
            enter();
            auto node = make(TexNode::Kind::frac, TexAtom::inner);
            node->fracStyle = name == "dfrac" ? 0 : name == "tfrac" ? 1 : -1;
            node->a = argument();
            node->b = argument();
            leave();
            return node;
        }
        if (name == "sqrt") {
            enter();
            auto node = make(TexNode::Kind::sqrt);
            skipSpace();
            if (peek() == '[') {
                ++pos_;
                node->children = list(Context::bracket);
            }
            node->a = argument();
            leave();
            return node;
        }
        if (name == "overline") {
            enter();
            auto node = make(TexNode::Kind::overline);
            node->a = argument();
            leave();
            return node;
        }
        if (name == "left") {
            enter();
            auto node = make(TexNode::Kind::leftRight, TexAtom::inner);
            node->text = delimiter();
            node->a = group(list(Context::leftRight));
            node->right = delimiter();
            leave();
            return node;
        }
        if (name == "text" || name == "textbf") {
            auto node = make(TexNode::Kind::text);
            node->bold = name == "textbf";
            node->text = textArgument();
            return node;
        }
        if (name == "mathrm" || name == "mathbf" || name == "mathit") {
            enter();
            TexNodePtr node = argument();
            leave();
            auto wrapper = group({node});
            wrapper->font = name == "mathrm" ? TexFont::roman : name == "mathbf" ? TexFont::bold : TexFont::italic;
            return wrapper;
        }
        if (name == "begin") {
            const std::string env = braceName();
            if (env != "aligned" && env != "cases") fail("Unsupported environment " + env);
            enter();
            auto node = make(TexNode::Kind::array, TexAtom::inner);
            node->cases = env == "cases";
            std::vector<TexList> row;
            for (;;) {
                row.push_back(list(Context::array));
                if (stop_ == Stop::cell) continue;
                node->rows.push_back(std::move(row));
                row.clear();
                if (stop_ == Stop::endEnv) break;
            }
            if (braceName() != env) fail("Mismatched \\end");
            leave();
            // A trailing "\\" leaves an empty last row.
            if (node->rows.size() > 1 && node->rows.back().size() == 1 && node->rows.back()[0].empty()) node->rows.pop_back();
            return node;
        }
        fail("Unknown command \\" + name);
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    Stop stop_ = Stop::end;
};

}  // namespace

std::shared_ptr<const TexNode> parseTex(std::string_view source) {
    if (source.size() > kTexMaxSource) throw TexError("Formula too long");
    return Parser(source).parseAll();
}

}  // namespace vondi::math
