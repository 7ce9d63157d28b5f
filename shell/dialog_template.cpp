/*
 * Turns the line-based text of a dialog resource into a DialogTemplate, filters the typing in
 * number fields and places a dialog next to a rectangle. LoadDialogResource looks the text up and
 * hands it to ParseDialogSource, which reads one statement per line through a ResourceLexer and
 * gives up at the first bad one, so the caller gets a whole template or none. The other two
 * functions calculate from their arguments alone and share no state with the parser.
 */
#include "shell/dialog_template.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/text_encoding.h"
#include "resources/resources.h"
#include "shell/resource_lexer.h"

namespace vistrel {

namespace {

std::optional<ControlKind> KindOf(const std::string& w)
{
    struct Named {
        const char* name;
        ControlKind kind;
    };
    static const Named kinds[] = {
        {"static", ControlKind::Static}, {"button", ControlKind::Button}, {"defbutton", ControlKind::DefaultButton},
        {"check", ControlKind::Check},   {"radio", ControlKind::Radio},   {"edit", ControlKind::Edit},
        {"shade", ControlKind::Shade},   {"box", ControlKind::Box},       {"ownerbutton", ControlKind::OwnerButton},
        {"icon", ControlKind::Icon},     {"list", ControlKind::List},     {"combo", ControlKind::Combo},
        {"scrollbar", ControlKind::ScrollBar},
        {"vscroll", ControlKind::VScroll},
    };
    for (const Named& n : kinds)
        if (w == n.name)
            return n.kind;
    return std::nullopt;
}

} // namespace

const DialogControl* DialogTemplate::Find(int32_t controlId) const
{
    // With a repeated id the first control in source order wins. The pointer leads into controls,
    // so it holds only until that vector changes.
    for (const DialogControl& c : controls)
        if (c.id == controlId)
            return &c;
    return nullptr;
}

std::optional<DialogTemplate> ParseDialogSource(std::string_view source, std::string* error)
{
    DialogTemplate t;
    int n = 0;
    size_t at = 0;
    auto fail = [&](const char* what) -> std::optional<DialogTemplate> {
        if (error)
            *error = "line " + std::to_string(n) + ": " + what;
        return std::nullopt;
    };
    while (at < source.size()) {
        size_t nl = source.find('\n', at);
        std::string_view line = source.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        at = nl == std::string_view::npos ? source.size() : nl + 1;
        // Counted before blank lines are skipped, so the number in an error matches the line in
        // the source.
        ++n;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ResourceLexer w{line};
        if (w.AtEnd())
            continue;
        const std::string op = w.Word();
        if (op == "caption") {
            if (!w.Quoted(t.caption))
                return fail("bad caption");
        } else if (op == "font") {
            t.fontName.clear();
            if (!w.Quoted(t.fontName) || !w.Int16(t.fontSize) || t.fontSize <= 0)
                return fail("bad font");
        } else if (op == "size") {
            if (!w.Int16(t.width) || !w.Int16(t.height) || t.width <= 0 || t.height <= 0)
                return fail("bad size");
        } else if (op == "control") {
            DialogControl c;
            // -1 is accepted besides the 16-bit range, and repeated ids are not rejected.
            if (!w.Int(c.id, -1, 0xFFFF))
                return fail("bad control id");
            auto kind = KindOf(w.Word());
            if (!kind)
                return fail("unknown control kind");
            c.kind = *kind;
            // Unlike the dialog's own size, a control's width and height may be 0, and its x and y
            // may be negative.
            if (!w.Int16(c.x) || !w.Int16(c.y) || !w.Int16(c.width) || !w.Int16(c.height) || c.width < 0 ||
                c.height < 0)
                return fail("bad control position");
            // The text is optional; a control line may end after its four numbers.
            if (!w.AtEnd() && !w.Quoted(c.text))
                return fail("bad control text");
            if (!w.AtEnd())
                return fail("text after the control");
            t.controls.push_back(c);
        } else {
            return fail("unknown line");
        }
        if (!w.AtEnd())
            return fail("text after the line");
    }
    // The size stays 0 x 0 until a size line sets it, so this rejects a source without one.
    if (t.width <= 0 || t.height <= 0)
        return fail("no size");
    return t;
}

std::optional<DialogTemplate> LoadDialogResource(unsigned id)
{
    auto source = res::FindDialogSource(id);
    if (!source)
        return std::nullopt;
    // No error string is passed, so the caller sees nullopt for a malformed source just as for a
    // missing one.
    auto t = ParseDialogSource(*source);
    if (t)
        t->id = static_cast<int32_t>(id);
    return t;
}

bool NumberEditAccepts(std::string_view text, size_t selStart, size_t selEnd, char c, char decimalSeparator,
                       double limit)
{
    if (selStart > selEnd)
        std::swap(selStart, selEnd);
    selEnd = std::min(selEnd, text.size());
    selStart = std::min(selStart, selEnd);
    // Backspace and the like pass before any other test. The cast matters where char is signed: a
    // byte of 128 or more would be negative and pass as a control character.
    if (static_cast<unsigned char>(c) < 32)
        return true;
    // The field without its selection. With the separator of "3.14" selected, typing a separator
    // is accepted because it replaces the old one.
    const std::string rest = std::string(text.substr(0, selStart)) + std::string(text.substr(selEnd));
    bool ok = false;
    if (c >= '0' && c <= '9')
        ok = true;
    else if (c == '-')
        ok = selStart == 0;
    else if (c == decimalSeparator)
        ok = rest.find(decimalSeparator) == std::string::npos;
    if (!ok)
        return false;
    if (limit > 0) {
        // The text as it would be after the key. With "36", the caret at the end, the key '0' and
        // a limit of 359, this is "360" and the key is refused.
        std::string after = std::string(text.substr(0, selStart)) + c + std::string(text.substr(selEnd));
        for (char& ch : after)
            if (ch == decimalSeparator)
                ch = '.';
        // strtod expects a point in the C locale, hence the replacement above. A lone minus sign
        // reads as 0 and passes.
        const double v = std::strtod(after.c_str(), nullptr);
        if (std::fabs(v) > limit)
            return false;
    }
    return true;
}

ScreenPoint PlaceBesideContent(const ScreenRect& screen, const ScreenRect& content, int w, int h)
{
    ScreenPoint p;
    // Tried in the order right, left, below, above, then the lower right corner of the content.
    // With screen.right 1000, content.right 700 and w 300, the room is 320, so the dialog goes to
    // x 680.
    if (screen.right - content.right + 20 >= w)
        p = {content.right - 20, content.top + 20};
    else if (content.left >= w)
        p = {content.left - w, content.top + 20};
    else if (screen.bottom - content.bottom + 20 >= h)
        p = {content.left + 20, content.bottom - 20};
    else if (content.top >= h)
        p = {content.left + 20, content.top - h};
    else
        p = {content.right, content.bottom};
    // The outer max wins: a dialog wider than the screen starts at 0 and runs over the right edge,
    // not the left.
    p.x = std::max(0, std::min(p.x, screen.right - w));
    p.y = std::max(0, std::min(p.y, screen.bottom - h));
    return p;
}

} // namespace vistrel
