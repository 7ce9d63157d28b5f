/*
 * Turns a calculator's key list into markup text by recursive descent. RenderKeys reads the keys
 * through one shared position and either renders a whole group up to its closing key or, in single
 * mode, one operand. Each round builds an item's text and appends it, and a division reaches back
 * to wrap the term already written as its numerator. The insertion box goes in once, in the
 * innermost unfinished place, and openKey then keeps naming the bracket or function around it.
 */
#include "render/markup/expression_markup.h"

namespace vistrel {

namespace {

constexpr int16_t kAdd = -1, kSubtract = -2, kMultiply = -3, kDivide = -4, kNegate = -5, kPower = -6;
constexpr int16_t kCloseFunction = -7, kPi = -8, kOpenBracket = -9, kCloseBracket = -10, kDecimalPoint = -11;
constexpr int16_t kDigit0 = -12, kDigit9 = -21, kAngleUnit = -22, kDistanceUnit = -23, kReal = -24;
constexpr int16_t kAngleConstant = -25, kDistanceConstant = -26, kE = -27, kConstantWithUnit = -28;
constexpr int16_t kSqrt = -203, kAbs = -202;

// Key codes run downwards, so digit 0 is the upper bound and digit 9 the lower: -15 is the digit
// 3.
bool IsDigitKey(int16_t k) { return (k <= kDigit0 && k >= kDigit9) || k == kDecimalPoint; }
bool IsNumberRunKey(int16_t k) { return IsDigitKey(k) || k == kAngleUnit || k == kDistanceUnit; }

std::string Res(int32_t id)
{
    auto& f = GetExpressionMarkupHooks().resString;
    return f ? f(id) : std::string();
}
std::string KeyText(int16_t key)
{
    auto& f = GetExpressionMarkupHooks().keyText;
    return f ? f(key) : std::string();
}

struct ExpressionRenderState {
    std::span<const int16_t> keys;
    size_t pos = 0;
    size_t limit = 0;
    ExpressionLookup lookup = nullptr;
    void* context = nullptr;
    bool showBox = false;
    bool boxPlaced = false;
    int16_t openKey = 0;
    int depth = 0;

    bool AtEnd() const { return pos >= keys.size(); }
    // Past the end this gives 0, which is none of the codes tested here, so looking ahead needs no
    // bounds check.
    int16_t Key(size_t at) const { return at < keys.size() ? keys[at] : 0; }
    void Advance(size_t n) { pos = pos + n > keys.size() ? keys.size() : pos + n; }
    void Append(std::string& dest, const std::string& text) const
    {
        size_t room = dest.size() < limit ? limit - dest.size() : 0;
        dest.append(text, 0, text.size() < room ? text.size() : room);
    }
    void AppendBox(std::string& dest)
    {
        if (!showBox)
            return;
        Append(dest, "{!:X}");
        boxPlaced = true;
        showBox = false;
    }
};

void RenderKeys(ExpressionRenderState& s, bool single, std::string& dest);

// Leaves pos on the operand's last key, not after it; the calling loop's own Advance steps past
// it.
std::string Operand(ExpressionRenderState& s)
{
    std::string w;
    RenderKeys(s, true, w);
    return w;
}

void RenderKeys(ExpressionRenderState& s, bool single, std::string& dest)
{
    // Kept so that a nested group can put the outer key back when it closes without the box. Once
    // the box is placed, the restoring stops and openKey stays at the innermost group.
    int16_t saved = s.openKey;
    dest.clear();
    size_t mark = 0;
    // Damaged lists may nest without end: the recursion is bounded.
    if (s.AtEnd() || ++s.depth > 64) {
        s.AppendBox(dest);
        // Jumping to the end of the list makes the loops of the enclosing calls stop as well.
        if (s.depth > 64)
            s.pos = s.keys.size();
        --s.depth;
        return;
    }
    for (;;) {
        int16_t key = s.Key(s.pos);
        std::string w;
        if (key <= -100 && key >= -199) {
            GeoObject* m = s.lookup ? s.lookup(key, s.context) : nullptr;
            auto& f = GetExpressionMarkupHooks().measureName;
            if (m && f)
                w = f(m);
        } else if (key == kConstantWithUnit) {
            // The key is followed by an operand and then a unit code. Units from 128 have their
            // own block of strings: 2 gives string 1064, 130 gives 1080.
            s.Advance(1);
            w = Operand(s);
            s.Advance(1);
            int16_t u = s.Key(s.pos);
            w += u >= 128 ? Res(1078 + (u - 128)) : Res(1062 + u);
        } else if (key == kReal || key == kAngleConstant || key == kDistanceConstant) {
            auto& f = GetExpressionMarkupHooks().valueWithUnit;
            if (f)
                w = f(key, s.Key(s.pos + 1), s.Key(s.pos + 2));
            s.Advance(2);
        } else if (key == kMultiply) {
            w = "{!:*}";
        } else if (key == kOpenBracket || key == kSqrt || key == kAbs) {
            s.Advance(1);
            s.openKey = key;
            RenderKeys(s, false, w);
            if (!s.boxPlaced)
                s.openKey = saved;
            s.Append(dest, key == kOpenBracket ? "{(:" : key == kSqrt ? "{V:" : "{@:");
            w += "}";
        } else if (key == kPower) {
            s.Advance(1);
            w = Operand(s);
            // A raised exponent shows its grouping without parentheses. With the box placed they
            // stay, since the bracket may still be open.
            if (!s.boxPlaced)
                StripOuterParens(w);
            s.Append(dest, "{u:");
            w += "}";
        } else if (key == kDivide) {
            // The mark is where the current term starts, just after the last plus or minus. In 1 +
            // 6 × 2 ÷ 3 the text 6{!:*}2 is cut from dest and becomes the numerator. A second
            // division takes the whole first fraction as its numerator, so division groups from
            // the left.
            std::string numerator = dest.substr(mark < dest.size() ? mark : dest.size());
            StripOuterParens(numerator);
            dest.resize(mark < dest.size() ? mark : dest.size());
            s.Append(dest, "{D:" + numerator + "}{");
            s.Advance(1);
            w = Operand(s);
            if (!s.boxPlaced)
                StripOuterParens(w);
            w += "}";
        } else if (IsDigitKey(key)) {
            w = KeyText(key);
            while (s.pos + 1 < s.keys.size() && IsNumberRunKey(s.Key(s.pos + 1))) {
                s.Advance(1);
                w += KeyText(s.Key(s.pos));
            }
            // In single mode pos stays on the last digit, so the end test after the loop would not
            // fire. Placing the box here keeps it beside the number, inside the denominator or
            // exponent being typed.
            if (s.pos + 1 >= s.keys.size())
                s.AppendBox(w);
        } else if (key == kPi) {
            w = "{!:P}";
        } else {
            w = KeyText(key);
            if (key == kE && s.pos + 1 < s.keys.size() &&
                (s.Key(s.pos + 1) == kAngleUnit || s.Key(s.pos + 1) == kDistanceUnit)) {
                s.Advance(1);
                w += KeyText(s.Key(s.pos));
            } else if (key == kNegate && s.pos + 1 < s.keys.size()) {
                s.Advance(1);
                w += Operand(s);
            } else if (key <= -300) {
                s.Append(dest, key == -304 ? std::string("{!:T}") : w);
                s.Advance(1);
                GeoObject* m = s.lookup ? s.lookup(s.Key(s.pos), s.context) : nullptr;
                auto& f = GetExpressionMarkupHooks().componentObjectName;
                w = "{l:" + (m && f ? f(m) : std::string()) + "}";
            } else if (key <= -200 && key >= -299) {
                if (key == -208 || key == -209 || key == -210)
                    w = Res(2346 + (-208 - key));
                if (!w.empty())
                    w.pop_back();  // the "[" that ends function names
                s.Append(dest, w + "{(:");
                s.openKey = key;
                s.Advance(1);
                RenderKeys(s, false, w);
                if (!s.boxPlaced)
                    s.openKey = saved;
                w += "}";
            }
        }
        s.Append(dest, w);
        if (!s.boxPlaced && (s.Key(s.pos) == kAdd || s.Key(s.pos) == kSubtract))
            mark = dest.size();
        if (single) {
            // A power binds tighter than whatever asked for the operand: in a ÷ b^2 the exponent
            // joins the denominator.
            if (s.pos + 1 < s.keys.size() && s.Key(s.pos + 1) == kPower) {
                s.Advance(1);
                std::string power;
                RenderKeys(s, true, power);
                s.Append(dest, power);
            }
            break;
        }
        s.Advance(1);
        if (s.AtEnd() || s.Key(s.pos) == kCloseBracket || s.Key(s.pos) == kCloseFunction)
            break;
    }
    if (s.AtEnd())
        s.AppendBox(dest);
    --s.depth;
}

} // namespace

VISTREL_SERVICE_TABLE(ExpressionMarkupHooks, GetExpressionMarkupHooks)

void StripOuterParens(std::string& text)
{
    if (text.size() <= 3 || text.compare(0, 3, "{(:") != 0)
        return;
    int depth = 1;
    for (size_t i = 3; i < text.size(); ++i) {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0) {
            // The group must close at the very last byte: {(:x+1} becomes x+1, while {(:a}+{(:b}
            // is left as it is.
            if (i == text.size() - 1) {
                text.pop_back();
                text.erase(0, 3);
            }
            return;
        }
    }
}

void RenderExpressionMarkup(bool showBox, std::span<const int16_t> keys, int16_t limit, std::string& dest,
                            ExpressionLookup lookup, void* context, int16_t& openKey)
{
    ExpressionRenderState s;
    s.keys = keys;
    s.limit = limit > 0 ? static_cast<size_t>(limit) : 0;
    s.lookup = lookup;
    s.context = context;
    s.showBox = showBox;
    RenderKeys(s, false, dest);
    if (dest.size() > s.limit)
        dest.resize(s.limit);
    openKey = s.openKey;
}

void FormatBracketExitPrompt(int16_t key, std::string& dest)
{
    std::string name = key == kOpenBracket ? Res(3151) : Res(2952 - key);
    std::string templ = Res(3150);
    size_t at = templ.find("^0");
    dest = at == std::string::npos ? templ : templ.replace(at, 2, name);
}

} // namespace vistrel
