// Automatic labels, label classes and the composition of labels.
#include "render/auto_labels.h"

#include <cstring>
#include <new>

#include "geometry/find_construction.h"
#include "geometry/screen_geometry.h"
#include "model/dravel.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/region_redraw.h"
#include "model/render_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/draw_object.h"
#include "render/markup/markup_syntax.h"
#include "render/markup/text_device.h"
#include "render/name_builders.h"
#include "render/selection_marks.h"
#include "render/text_styles.h"

namespace vistrel {

LabelClassBlock DefaultLabelClasses{};
// Nonzero when string 3050 is not empty. Classes that do not count in digits then use
// UpperAlphabet or LowerAlphabet, otherwise a string of their own.
uint8_t CustomAlphabets = 0;
std::string UpperAlphabet;
std::string LowerAlphabet;
std::string SubscriptOpen;
std::string SubscriptClose;

namespace {

// A string-table text up to its first zero byte ("\0" is an empty text).
std::string TextOf(int32_t id)
{
    std::string s = ResString(id);
    s.resize(std::strlen(s.c_str()));
    return s;
}

// The prefix of a class, even when a damaged file left it unterminated.
std::string_view PrefixOf(const LabelClass& c)
{
    return std::string_view(c.prefix, strnlen(c.prefix, kLabelTextMax));
}

void CopyText(char* dest, size_t capacity, std::string text)
{
    // One byte is kept for the terminator, so capacity must be at least 1 or the subtraction wraps
    // around.
    CutGbkText(text, capacity - 1);
    std::memcpy(dest, text.data(), text.size());
    dest[text.size()] = 0;
}

std::string Escaped(std::string_view text)
{
    std::string s(text);
    if (HasMarkupBraces(s))
        EscapeMarkupBraces(s);
    return s;
}

} // namespace

void CutGbkText(std::string& text, size_t max)
{
    if (text.size() <= max)
        return;
    size_t i = 0;
    while (i < text.size()) {
        size_t n = GbkCharLength(text, i);
        // A character that would straddle max is dropped whole: two hanzi (4 bytes) cut to 3 leave
        // 2 bytes.
        if (i + n > max)
            break;
        i += n;
    }
    text.resize(i);
}

bool InitLabelClasses()
{
    CustomAlphabets = !TextOf(kLabelClassTextBase).empty();
    if (CustomAlphabets) {
        UpperAlphabet = TextOf(kUpperAlphabetString);
        LowerAlphabet = TextOf(kLowerAlphabetString);
        CutGbkText(UpperAlphabet, kAlphabetMax);
        CutGbkText(LowerAlphabet, kAlphabetMax);
    }
    SubscriptOpen = TextOf(kLabelClassTextBase + 1);
    SubscriptClose = TextOf(kLabelClassTextBase + 2);
    CutGbkText(SubscriptOpen, kSubscriptBracketMax);
    CutGbkText(SubscriptClose, kSubscriptBracketMax);
    // Both strings hold one character per class, at the class's index. A class past the end of its
    // string gets no subscript and is treated like one whose alphabet character is neither '0' nor
    // '1'.
    const std::string alphabets = TextOf(kLabelClassTextBase + 3);
    const std::string subscripts = TextOf(kLabelClassTextBase + 4);
    DefaultLabelClasses = LabelClassBlock{};
    for (int c = 0; c <= lcText; ++c) {
        LabelClass& lc = DefaultLabelClasses[c];
        lc.subscript = c < static_cast<int>(subscripts.size()) && subscripts[c] == '1';
        char a = c < static_cast<int>(alphabets.size()) ? alphabets[c] : 0;
        if (a == '0')
            lc.alphabet = laDigits;
        else if (CustomAlphabets)
            lc.alphabet = a == '1' ? laUpper : laLower;
        else
            lc.alphabet = laClassString;
        const std::string first = TextOf(kLabelClassTextBase + 11 + c);
        int64_t v = 0;
        for (char ch : first) {
            // Tested before multiplying, so v is at most 100000000 here and the result at most
            // 1000000009, which fits int32_t. An empty text or one that starts with a non-digit
            // gives 0.
            if (ch < '0' || ch > '9' || v > 100000000)
                break;
            v = v * 10 + (ch - '0');
        }
        lc.nextNumber = static_cast<int32_t>(v);
        CopyText(lc.prefix, sizeof lc.prefix, TextOf(kLabelClassTextBase + 5 + c));
        // Needed only for subscript classes: MakeClassLabel reads the flag just when it builds
        // markup, to decide whether the prefix must be escaped.
        if (lc.subscript)
            lc.prefixHasMarkup = lc.prefix[0] && HasMarkupBraces(lc.prefix);
    }
    return true;
}

// InitLabelClasses must have run first, since this copies whatever DefaultLabelClasses holds at
// the time.
void ResetLabelClasses(LabelClassBlock& classes) { classes = DefaultLabelClasses; }

int LabelClassOfKind(uint8_t kind)
{
    switch (kind) {
    case okText:
        return lcText;
    case okPoint:
        return lcPoint;
    case okStraight:
        return lcStraight;
    case okCircle:
        return lcCircle;
    case okArc:
        return lcArc;
    case okInterior:
    // Both interior kinds draw on one class, so their numbers run on together.
    case okArcInterior:
        return lcInterior;
    default:
        return -1;
    }
}

void MakeDefaultLabel(uint8_t kind, ObjectLabel& label, LabelClassBlock& classes)
{
    int c = LabelClassOfKind(kind);
    if (c < 0)
        return;
    // Made in copies: without memory for the texts the object keeps the label
    // it has and the class its next number (the failure is counted and the
    // operation that asked is taken back).
    ObjectLabel made = label;
    LabelClass next = classes[c];
    try {
        MakeClassLabel(made, next, c);
    } catch (const std::bad_alloc&) {
        return;
    }
    label = made;
    classes[c] = next;
}

std::string AlphabetOf(uint8_t alphabet, int classIndex)
{
    switch (alphabet) {
    case laUpper:
        return UpperAlphabet;
    case laLower:
        return LowerAlphabet;
    case laClassString: {
        // Each class has its own string, counted from 3067, and it is read again at each call. The
        // cut keeps the number base at 50 or below.
        std::string s = TextOf(kClassAlphabetStringBase + classIndex);
        CutGbkText(s, kAlphabetMax);
        return s;
    }
    default:
        return {};
    }
}

std::string NumberToAlphabetText(std::string_view alphabet, int32_t number)
{
    int64_t n = number < 0 ? 0 : number;
    const int64_t base = static_cast<int64_t>(alphabet.size());
    if (base == 0)
        return std::to_string(n);
    std::string text(1, alphabet[static_cast<size_t>(n % base)]);
    while (n >= base) {
        // The - 1 leaves no zero digit, so each text stands for one number. Over 26 letters, 26
        // gives remainder 0 (A), then 26 / 26 - 1 = 0 puts another A in front: AA. In the same way
        // 701 is ZZ and 702 is AAA.
        n = n / base - 1;
        text.insert(text.begin(), alphabet[static_cast<size_t>(n % base)]);
    }
    return text;
}

std::string LabelNumberText(int32_t number, uint8_t alphabet, int classIndex)
{
    if (alphabet > laDigits || alphabet == laDigits)
        return std::to_string(number);
    return NumberToAlphabetText(AlphabetOf(alphabet, classIndex), number);
}

void MakeClassLabel(ObjectLabel& label, LabelClass& labelClass, int classIndex)
{
    const std::string number = LabelNumberText(labelClass.nextNumber, labelClass.alphabet, classIndex);
    const std::string_view prefix = PrefixOf(labelClass);
    std::string plain;
    // The label passed in may still hold an earlier markup, so the subscript fields are cleared
    // before either branch fills them.
    label.markup[0] = 0;
    label.hasSubscript = 0;
    label.subscriptPos = 0;
    if (labelClass.subscript) {
        std::string markup = labelClass.prefixHasMarkup ? Escaped(prefix) : std::string(prefix);
        markup += "{l:" + number + "}";
        // Index of the subscript's first byte in the plain text: with prefix "c" and bracket "("
        // it is 1 + 1 = 2, the '1' of "c(1)".
        label.subscriptPos = static_cast<int16_t>(SubscriptOpen.size() + prefix.size());
        plain = std::string(prefix) + SubscriptOpen + number + SubscriptClose;
        // Markup that does not fit is left out whole, because a cut could lose the closing brace.
        // The label then has only its plain text, with hasSubscript 0.
        if (markup.size() <= static_cast<size_t>(kLabelMarkupMax)) {
            std::memcpy(label.markup, markup.data(), markup.size());
            label.markup[markup.size()] = 0;
            label.hasSubscript = 1;
        }
    } else {
        plain = std::string(prefix) + number;
    }
    CopyText(label.text, sizeof label.text, plain);
    // The number stays at INT32_MAX instead of overflowing.
    if (labelClass.nextNumber < INT32_MAX)
        ++labelClass.nextNumber;
}

bool ParseLabelNumber(uint8_t alphabet, int classIndex, std::string_view text, int32_t& value)
{
    std::string chars;
    int64_t base = 10;
    int64_t offset = 0;
    if (alphabet >= laDigits) {
        chars = "0123456789";
    } else {
        chars = AlphabetOf(alphabet, classIndex);
        base = static_cast<int64_t>(chars.size());
        offset = 1;
        if (base == 0)
            return false;
    }
    int64_t v = 0;
    bool counted = false;
    // The limit is tested before each character, so the result may pass it by one step. With a
    // base of 50 that is at most (99999 + 1) * 50 + 49 = 5000049, still well inside int32_t.
    for (size_t i = 0; i < text.size() && v <= kLabelNumberLimit;) {
        size_t len = GbkCharLength(text, i);
        // Two-byte characters and those outside the alphabet are skipped rather than refused, so
        // "P12" read as digits gives 12.
        size_t j = len == 1 ? chars.find(text[i]) : std::string::npos;
        i += len;
        if (j == std::string::npos)
            continue;
        // Inverse of NumberToAlphabetText, where offset 1 undoes its - 1. "AB" over 26 letters is
        // (0 + 1) * 26 + 1 = 27; for digits the offset is 0 and "12" is 1 * 10 + 2.
        if (counted)
            v = (v + offset) * base;
        v += static_cast<int64_t>(j);
        counted = true;
    }
    // Written even when no character counted, as 0; only an empty alphabet returns earlier and
    // leaves value alone.
    value = static_cast<int32_t>(v);
    return counted;
}

bool DetectLabelNumber(int classIndex, std::string& text, uint8_t& alphabet, int32_t& value)
{
    if (text.empty())
        return false;
    const unsigned char last = static_cast<unsigned char>(text.back());
    if (last >= '0' && last <= '9') {
        alphabet = laDigits;
    } else if (!CustomAlphabets) {
        alphabet = laClassString;
    } else if (!LowerAlphabet.empty() && last >= static_cast<unsigned char>(LowerAlphabet.front()) &&
               last <= static_cast<unsigned char>(LowerAlphabet.back())) {
        // Chosen when the last byte lies between the first and last bytes of LowerAlphabet. The
        // caller's text is folded to lower case so that earlier capitals count too: over a to z,
        // "Ab" becomes "ab", which is 27.
        alphabet = laLower;
        for (size_t i = 0; i < text.size();) {
            // Steps by whole characters, since a trail byte can equal a letter and changing it
            // would turn the hanzi into another.
            size_t n = GbkCharLength(text, i);
            if (n == 1 && text[i] >= 'A' && text[i] <= 'Z')
                text[i] = static_cast<char>(text[i] - 'A' + 'a');
            i += n;
        }
    } else {
        // Takes whatever is left, including a last byte that is in neither alphabet.
        alphabet = laUpper;
        for (size_t i = 0; i < text.size();) {
            size_t n = GbkCharLength(text, i);
            if (n == 1 && text[i] >= 'a' && text[i] <= 'z')
                text[i] = static_cast<char>(text[i] - 'a' + 'A');
            i += n;
        }
    }
    return ParseLabelNumber(alphabet, classIndex, text, value);
}

void MakePrimedLabel(const GeoObject* source)
{
    if (!source)
        return;
    // Copied whole first, so fields not rewritten below, hasSubscript among them, stay as in the
    // source.
    PendingLabel = source->label;
    const std::string prime = TextOf(kPrimeString);
    const std::string text(source->label.text, strnlen(source->label.text, kLabelTextMax));
    const int pos = source->label.subscriptPos;
    // A position that does not fit the text is treated as no subscript, and the prime goes at the
    // very end. The test against SubscriptOpen also keeps the subtraction for main below from
    // going under zero.
    if (pos <= 0 || pos > static_cast<int>(text.size()) ||
        pos < static_cast<int>(SubscriptOpen.size())) {
        CopyText(PendingLabel.text, sizeof PendingLabel.text, text + prime);
        return;
    }
    std::string sub = text.substr(static_cast<size_t>(pos));
    if (sub.size() >= SubscriptClose.size() && sub.compare(sub.size() - SubscriptClose.size(), std::string::npos,
                                                           SubscriptClose) == 0)
        sub.resize(sub.size() - SubscriptClose.size());
    std::string main = text.substr(0, static_cast<size_t>(pos) - SubscriptOpen.size());
    // The prime belongs to the main text, so with a prime of ' the label c(1) becomes c'(1), in
    // markup c'{l:1}. When space is short main gives way first, since room is what the subscript,
    // brackets and prime leave over.
    int room = kLabelTextMax -
               static_cast<int>(sub.size() + SubscriptOpen.size() + SubscriptClose.size() + prime.size());
    if (room <= 0)
        main.clear();
    else
        CutGbkText(main, static_cast<size_t>(room));
    main += prime;
    std::string markup = main + "{l:" + sub + "}";
    CopyText(PendingLabel.markup, sizeof PendingLabel.markup, markup);
    // The subscript has moved right by the prime's length: from 2 in c(1) to 3 in c'(1).
    PendingLabel.subscriptPos = static_cast<int16_t>(SubscriptOpen.size() + main.size());
    CopyText(PendingLabel.text, sizeof PendingLabel.text, main + SubscriptOpen + sub + SubscriptClose);
}

void ParseLabelSubscript(ObjectLabel& label)
{
    // Cleared before any test, so each early return leaves a label without a subscript.
    label.subscriptPos = 0;
    label.hasSubscript = 0;
    label.markup[0] = 0;
    const std::string text(label.text, strnlen(label.text, kLabelTextMax));
    if (SubscriptOpen.empty())
        return;
    // Search character by character: a bracket never matches a trail byte.
    size_t open = std::string::npos;
    for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i))
        if (text.compare(i, SubscriptOpen.size(), SubscriptOpen) == 0) {
            open = i;
            break;
        }
    // A bracket at the very start has no main text before it, so "(3)" stays a plain label.
    if (open == std::string::npos || open == 0)
        return;
    const std::string rest = text.substr(open + SubscriptOpen.size());
    // The closing bracket must end the text and have something before it: with round brackets,
    // "P()" and "P(3)x" both stay plain.
    if (rest.size() <= SubscriptClose.size() ||
        rest.compare(rest.size() - SubscriptClose.size(), std::string::npos, SubscriptClose) != 0)
        return;
    const std::string sub = rest.substr(0, rest.size() - SubscriptClose.size());
    const std::string main = text.substr(0, open);
    label.hasSubscript = 1;
    label.subscriptPos = static_cast<int16_t>(SubscriptOpen.size() + main.size());
    CopyText(label.markup, sizeof label.markup, main + "{l:" + sub + "}");
}

void TrimLeadingBlanks(std::string& text)
{
    size_t i = text.find_first_not_of(' ');
    // A text of blanks alone becomes empty, which ComposeObjectLabel relies on to recognise a
    // missing main or subscript text.
    text.erase(0, i == std::string::npos ? text.size() : i);
}

bool ComposeObjectLabel(const GeoObject* obj, std::string_view mainText, std::string_view subscriptText,
                        bool useSubscript, ObjectLabel& label, int16_t& length)
{
    std::string main(mainText.substr(0, 255));
    std::string sub(subscriptText.substr(0, 255));
    TrimLeadingBlanks(main);
    TrimLeadingBlanks(sub);
    const size_t limit = obj && obj->kind == okTable ? kLabelTextMax - 1 : kLabelTextMax;
    // A subscript typed without a main text becomes the main text: "" and "3" give the plain label
    // "3".
    if (useSubscript && main.empty()) {
        main = sub;
        useSubscript = false;
    }
    if (sub.empty())
        useSubscript = false;
    std::string plain;
    if (useSubscript) {
        std::string m = Escaped(main) + "{l:" + Escaped(sub) + "}";
        if (m.size() <= static_cast<size_t>(kLabelMarkupMax)) {
            std::memcpy(label.markup, m.data(), m.size());
            label.markup[m.size()] = 0;
            label.hasSubscript = 1;
        } else {
            label.markup[0] = 0;
            label.hasSubscript = 0;
        }
        plain = main + SubscriptOpen + sub + SubscriptClose;
        label.subscriptPos = static_cast<int16_t>(SubscriptOpen.size() + main.size());
    } else {
        plain = main;
        label.hasSubscript = 0;
        label.subscriptPos = 0;
        label.markup[0] = 0;
    }
    // Set before the tests, so the caller also learns the length of a text that is refused. On
    // false the subscript fields have already been rewritten while label.text is still the old
    // one, so the label must not be used as it stands.
    length = static_cast<int16_t>(plain.size() > 32767 ? 32767 : plain.size());
    if (plain.empty() || plain.size() > limit)
        return false;
    std::memcpy(label.text, plain.data(), plain.size());
    label.text[plain.size()] = 0;
    return true;
}

// Relabelling on the screen --------------------------------------------------------

VISTREL_SERVICE_TABLE(LabelServiceHooks, GetLabelServiceHooks)

void ApplyObjectLabel(GeoObject* obj, const ObjectLabel& label, const TextStyle& style, int16_t styleMask)
{
    if (!obj)
        return;
    // Noted while the object still has its old label, for RebuildDependentNames to use once the
    // new one is in place.
    const DependentNames names = NoteDependentNames(obj);
    // Paired with the same call at the end; a return added between the two would break the pair.
    render::HiliteSelection();
    uint8_t shown = obj->labelShown;
    if (obj->kind == okButton) {
        const uint8_t erase = EraseMode;
        EraseMode = 1;
        // With EraseMode set, DrawObject paints the button in the window's colour. This must come
        // before hidden is set, because DrawObject skips hidden objects; hiding then keeps the
        // button out of the redraw of its own rectangle.
        DrawObject(obj);
        EraseMode = erase;
        const uint8_t hidden = obj->hidden;
        obj->hidden = 1;
        RedrawObjectsInRect(obj->bounds, false);
        obj->hidden = hidden;
        shown = 1;
    } else if (obj->labelShown) {
        // The old label is painted over in white and its rectangle taken before obj->label
        // changes, as the new text may cover a different area.
        SetDrawTextColor(Rgb(255, 255, 255));
        DrawLabel(obj);
        SetDrawTextColor(kBlack);
        RECT r;
        GetLabelRect(*obj, r);
        // DrawObject draws the label of an object whose labelShown is set, so the flag is cleared
        // for the redraw and restored from shown afterwards.
        obj->labelShown = 0;
        RedrawObjectsInRect(r, false);
    }
    obj->labelShown = shown;
    obj->label = label;
    // Compared here because the next step hands obj->textStyle to TakeChosenStyle together with
    // the new style.
    if (IsSelected(obj) && !(obj->textStyle == style))
        SelectionChanged = 1;
    TakeChosenStyle(obj->textStyle, style, styleMask);
    if (auto& f = GetLabelServiceHooks().setPreferenceLabelStyle)
        f(obj->textStyle);
    // Measured once both text and style are in place, and before the button is sized from
    // labelWidth and labelHeight.
    MeasureLabel(obj);
    if (obj->kind == okButton) {
        RECT& b = obj->bounds;
        // The top left corner stays put. A label 40 wide and 12 high with ButtonIconWidth 16 gives
        // a width of 62 and a height of 17; the icon would need only 15. A thick outline makes the
        // height 18.
        b.right = static_cast<int16_t>(b.left + obj->labelWidth + ButtonIconWidth + 6);
        int h = obj->labelHeight + 5;
        if (ButtonIconWidth - 1 > h)
            h = ButtonIconWidth - 1;
        if (obj->lineWeight == lwThick)
            ++h;
        b.bottom = static_cast<int16_t>(b.top + h);
        DrawObject(obj);
    } else if (obj->labelShown) {
        DrawLabel(obj);
    }
    MarkDocumentModified();
    RebuildDependentNames(names);
    render::HiliteSelection();
}

void UpdateScriptGivenLabel(GeoObject* obj, bool givensOnly)
{
    if (auto& f = GetLabelServiceHooks().updateScriptGivenLabel)
        f(obj, givensOnly);
}

void SetLabelCommandText(int32_t command, bool optionsForm, bool enabled, std::string_view typeName)
{
    // The options form is its string alone. The relabel form is the command, a blank and the type
    // name, then the suffix; while disabled it leaves out the blank and the type name.
    std::string text = TextOf(optionsForm ? kLabelOptionsCommandString : kRelabelCommandString);
    if (!optionsForm) {
        if (enabled) {
            text += ' ';
            text += typeName;
        }
        text += TextOf(kRelabelSuffixString);
    }
    if (auto& f = GetLabelServiceHooks().setMenuCommandText)
        f(command, text, enabled);
}

std::string LoadLabelClassTypeName(int classIndex)
{
    // Indexed directly by class number, so the order must follow the lc constants. The text class
    // has no entry: an index past lcInterior, like the -1 of LabelClassOfKind, gives an empty
    // name.
    static const int16_t kTypes[] = {tiPoint, tiStraight, tiCircle, tiAnyArc, tiInterior};
    if (classIndex < 0 || classIndex > lcInterior)
        return {};
    return LoadTypeName(kTypes[classIndex], true);
}

void InstallAutoLabelHooks()
{
    // Neither function captures anything, so installing them a second time changes nothing.
    RenderHooks& hooks = GetRenderHooks();
    hooks.makeDefaultLabel = [](uint8_t kind, ObjectLabel& label, LabelClassBlock& classes) {
        MakeDefaultLabel(kind, label, classes);
    };
    hooks.resetLabelClasses = [](LabelClassBlock& classes) { ResetLabelClasses(classes); };
}

} // namespace vistrel
