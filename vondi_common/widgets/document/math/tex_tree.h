#pragma once

// The parsed form the layout reads: one node type with the fields its kind uses.

#include "vondi_common/widgets/document/math/tex.h"

#include <memory>
#include <string>
#include <vector>

namespace vondi::math {

enum class TexAtom { ord, op, bin, rel, open, close, punct, inner, none };

enum class TexFont { normal, roman, bold, italic };

struct TexNode;
using TexNodePtr = std::shared_ptr<TexNode>;
using TexList = std::vector<TexNodePtr>;

struct TexNode {
    enum class Kind { symbol, group, scripts, frac, sqrt, leftRight, overline, bigOp, text, space, array, opName };
    Kind kind = Kind::symbol;
    // symbol, bigOp, opName, text: what is drawn; leftRight: the delimiters.
    std::string text;
    std::string right;
    TexAtom atom = TexAtom::ord;
    bool italic = false;
    bool bold = false;
    bool limits = false;
    TexFont font = TexFont::normal;
    // group: its list; sqrt: index in children when given.
    TexList children;
    // scripts: base, sup, sub; frac: num, den; sqrt, overline, leftRight: body.
    TexNodePtr a, b, c;
    // frac: 0 display, 1 text, -1 the surrounding style.
    int fracStyle = -1;
    // space: in mu (1/18 em).
    double mu = 0;
    // array: rows of cells; cases draws a brace on the left.
    std::vector<std::vector<TexList>> rows;
    bool cases = false;
};

}  // namespace vondi::math
