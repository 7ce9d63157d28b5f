/*
 * Turns keys typed into a drawing window into a command line and works out what that line means.
 * Each accepted character or construction key changes the current record and parses the whole line
 * again, which refreshes the status text and the ready flag but holds the result code back. The
 * execute key parses once more and lets the code through to the caller. Parsing splits the line
 * into words, looks the words up as labels in CurrentDravel and checks whether the construction
 * already exists; in the menu state it searches the menus instead. InitTypedCommands must come
 * first, since the parser works on the record it allocates and on the key string it loads.
 */
#include "shell/typed_commands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "geometry/find_construction.h"
#include "model/dravel.h"
#include "model/geo_object.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "shell/app_globals.h"
#include "shell/menu_model.h"

namespace vistrel {

// Both records are allocated by InitTypedCommands and freed by DoneTypedCommands.
// ResetTypedCommand copies the current one into the previous one before clearing it.
TypedCommandRecord* TypedCommandCurrent = nullptr;
TypedCommandRecord* TypedCommandPrevious = nullptr;
// Zero means that no earlier key counts, so a backspace cannot pair with one.
uint32_t LastTypedKeyTick = 0;

namespace {

// Positions in string 4050 (0-based here).
enum KeyPosition {
    kpExecute = 0,
    kpSeparator = 1,
    kpPoint = 2,
    kpStraight = 3,
    kpCircle = 4,
    kpArc = 5,
    kpInterior = 6,
    kpBackspace = 7,
    kpBackspace2 = 8,
    // Positions 9 to 13 have no name here, yet the string must still have all 17 characters.
    kpTab = 14,
    kpMenuLookup = 15,
    kpEscape = 16,
    kKeyCount = 17,
};

// Empty until InitTypedCommands loads it. With any length but 17, IsKey matches nothing and the
// separator is a space.
std::string TypedCommandKeys;

// Each value is an offset from kTypedCommandWordsBase, so the order must match strings 4051 to
// 4060.
enum WordText {
    wtSelect = 0,
    wtDraw = 1,
    wtShow = 2,
    wtFrom = 3,
    wtThrough = 4,
    wtCentreAt = 5,
    wtTo = 6,
    wtComma = 7,
    wtDrawPoint = 8,
    wtCommand = 9,
};

std::string Word(WordText w) { return ResString(kTypedCommandWordsBase + w); }

char Separator() { return TypedCommandKeys.size() == kKeyCount ? TypedCommandKeys[kpSeparator] : ' '; }

bool IsKey(int c, KeyPosition position)
{
    // The cast matters for characters above 127: where char is signed they would be negative and
    // never equal c, which runs up to 255.
    return TypedCommandKeys.size() == kKeyCount && static_cast<unsigned char>(TypedCommandKeys[position]) == c;
}

unsigned char FoldCase(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// Compares two GBK texts ignoring the case of single-byte letters; a trail
// byte is compared as it is, since it can look like a letter.
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size();) {
        const size_t n = GbkCharLength(a, i);
        if (n == 2) {
            if (a.substr(i, 2) != b.substr(i, 2))
                return false;
        } else if (FoldCase(static_cast<unsigned char>(a[i])) != FoldCase(static_cast<unsigned char>(b[i]))) {
            return false;
        }
        i += n;
    }
    return true;
}

// The byte length of text cut at a character boundary no longer than max.
size_t CharBoundaryAtOrAfter(std::string_view text, size_t max)
{
    // Steps over whole characters until max is reached. With two-byte characters and max 3 the
    // result is 4, so no character is split; the final min keeps it within the text.
    size_t i = 0;
    while (i < text.size() && i < max)
        i += GbkCharLength(text, i);
    return std::min(i, text.size());
}

std::string LabelText(const GeoObject* o)
{
    // The length is bounded by the field, so a label that fills it without a terminating zero is
    // still read correctly.
    return std::string(o->label.text, strnlen(o->label.text, sizeof o->label.text));
}

// Neither accessor tests for null, so callers must make sure that the record exists.
TypedCommandRecord& Current() { return *TypedCommandCurrent; }
TypedCommandResult& Result() { return TypedCommandCurrent->result; }

// Words of the line: runs of characters other than the separator. Keeps at
// most 31 of at most 32 characters each; the line is rebuilt whenever it
// held more than that or separators beyond one between words, keeping one
// that ends the line (a construction key puts it there).
int SplitWords()
{
    TypedCommandRecord& r = Current();
    const char sep = Separator();
    std::vector<std::string> words;
    bool rebuild = false;
    size_t i = 0;
    const std::string& text = r.text;
    while (i < text.size()) {
        if (text[i] == sep) {
            // A separator at the start or after another one is surplus: "  A  B " is rebuilt as "A
            // B ".
            if (i == 0 || text[i - 1] == sep)
                rebuild = true;
            ++i;
            continue;
        }
        size_t start = i;
        // Stepping by whole characters keeps a trail byte from being taken for the separator.
        while (i < text.size() && text[i] != sep)
            i += GbkCharLength(text, i);
        i = std::min(i, text.size());
        std::string w = text.substr(start, i - start);
        if (w.size() > kTypedWordLength) {
            CutGbkText(w, kTypedWordLength);
            rebuild = true;
        }
        if (static_cast<int>(words.size()) < kTypedWordsMax)
            words.push_back(std::move(w));
        else
            rebuild = true;
    }
    if (rebuild) {
        // Taken before r.text is replaced, because text refers to that same string.
        const bool trailing = !text.empty() && text.back() == sep;
        std::string joined;
        for (size_t k = 0; k < words.size(); ++k) {
            if (k)
                joined += sep;
            joined += words[k];
        }
        if (trailing && !joined.empty())
            joined += sep;
        r.text = joined;
    }
    TypedCommandResult& res = Result();
    // All 31 entries are rewritten, so no word or object of the previous parse survives behind the
    // new ones.
    for (int k = 0; k < kTypedWordsMax; ++k) {
        res.words[static_cast<size_t>(k)] = k < static_cast<int>(words.size()) ? words[static_cast<size_t>(k)] : "";
        res.wordObjects[static_cast<size_t>(k)] = nullptr;
    }
    return static_cast<int>(words.size());
}

// The number of words the construction takes. A result above n means words are still to come: a
// segment with one word gives 2. One below n means there are too many: a circle with three words
// gives 2. Straight objects and interiors accept any number from their minimum up.
int NeededWords(int16_t state, int n)
{
    switch (state) {
    case tsPoint: return 1;
    case tsLine:
    case tsRay:
    case tsSegment: return std::max(2, n);
    case tsPolygonInterior: return std::max(3, n);
    case tsCircle: return 2;
    case tsArc: return 3;
    default: return n;
    }
}

bool IsStraightState(int16_t s) { return s == tsLine || s == tsRay || s == tsSegment; }

uint8_t StraightKindOf(int16_t s) { return s == tsLine ? strLine : s == tsRay ? strRay : strSegment; }

// The object the construction would give when it exists already; looked up
// while new objects are hidden, so that a hidden match is not shown again.
GeoObject* FindTypedConstruction(int16_t state, const std::array<GeoObject*, kTypedWordsMax>& p, int n)
{
    // The flag is global, so it is put back at the end; a return added in between would leave new
    // objects hidden.
    const uint8_t savedHidden = NewObjectsHidden;
    NewObjectsHidden = 1;
    GeoObject* found = nullptr;
    // Only a single straight object is looked up; with three or more words no existing one is
    // sought.
    if (IsStraightState(state) && n == 2) {
        // The keys as the straight-object construction builds them.
        DuplicateKey key;
        key.anchor = p[0];
        key.code = ckJoin;
        key.parent1 = p[1];
        key.parent2 = p[0];
        key.matchType = mtStraightSubtype;
        key.subtype = StraightKindOf(state);
        found = FindExistingConstruction(key);
        // A line or segment through the same two points may have been built in either order, so
        // the parents are swapped for a second try. A ray depends on which point it starts from
        // and is left out.
        if (!found && state != tsRay) {
            key.parent1 = p[0];
            key.parent2 = p[1];
            found = FindExistingConstruction(key);
        }
    } else if (state == tsPolygonInterior) {
        // In the order the keyboard construction passes them: the last word first.
        std::vector<GeoObject*> v(p.begin(), p.begin() + n);
        std::reverse(v.begin(), v.end());
        // The vertices are linked through their scratchNext fields, overwriting what was there;
        // the null at the end closes the chain.
        for (size_t i = 0; i + 1 < v.size(); ++i)
            v[i]->scratchNext = v[i + 1];
        v.back()->scratchNext = nullptr;
        DuplicateKey key;
        key.anchor = v[0];
        key.code = ckPolygonInterior;
        key.matchType = mtVertexList;
        found = FindExistingConstruction(key);
    } else if (state == tsCircle) {
        DuplicateKey key;
        key.anchor = p[0];
        key.code = ckCircleByPoint;
        key.parent2 = p[1];
        found = FindExistingConstruction(key);
    } else if (state == tsArc) {
        DuplicateKey key;
        key.anchor = p[0];
        key.code = ckArcThroughPoints;
        key.parent1 = p[2];
        key.parent2 = p[1];
        key.SetParent3(p[0]);
        found = FindExistingConstruction(key);
        // The same arc may have been built from its other end: first and last point are swapped,
        // the middle one stays.
        if (!found) {
            key.parent1 = p[0];
            key.SetParent3(p[2]);
            found = FindExistingConstruction(key);
        }
        // The last try is for an arc built on a circle, with the three words as parents in typed
        // order.
        if (!found) {
            DuplicateKey onCircle;
            onCircle.anchor = p[0];
            onCircle.code = ckArcOnCircle;
            onCircle.parent1 = p[0];
            onCircle.parent2 = p[1];
            onCircle.SetParent3(p[2]);
            found = FindExistingConstruction(onCircle);
        }
    }
    NewObjectsHidden = savedHidden;
    return found;
}

// Appends each word with the joining text that fits its place. For a segment the first word gets
// wtFrom and the second wtTo; for an interior the first gets wtThrough and the later ones wtComma.
// A word that names an object is shown by that object's label, so the user sees the label's own
// case.
void DescribeWords(int16_t state, int n)
{
    TypedCommandResult& res = Result();
    for (int k = 0; k < n; ++k) {
        const std::string& w = res.words[static_cast<size_t>(k)];
        if (w.empty())
            continue;
        WordText join = wtFrom;
        if (IsStraightState(state))
            join = k == 0 ? wtFrom : state == tsSegment ? wtTo : wtThrough;
        else if (state == tsPolygonInterior)
            join = k == 0 ? wtThrough : wtComma;
        else if (state == tsCircle)
            join = k == 0 ? wtCentreAt : wtThrough;
        else if (state == tsArc)
            join = k == 0 ? wtFrom : k == 1 ? wtThrough : wtTo;
        GeoObject* o = res.wordObjects[static_cast<size_t>(k)];
        res.statusText += Word(join) + (o ? LabelText(o) : w);
    }
}

void ParseMenuLookup()
{
    TypedCommandRecord& r = Current();
    TypedCommandResult& res = r.result;
    res.statusText = Word(wtCommand);
    if (r.text.empty())
        return;
    // The text has already been through SplitWords, so surplus separators are gone before the
    // comparison.
    if (auto match = FindTypedMenuCommand(r.text)) {
        res.code = tcMenuCommand;
        res.menuCommand = static_cast<int16_t>(match->id);
        // The typed part of the item comes first in the item's own spelling; the rest follows
        // between strings 2492 and 2493.
        const size_t shown = CharBoundaryAtOrAfter(match->text, r.text.size());
        res.statusText += match->text.substr(0, shown);
        if (shown < match->text.size())
            res.statusText += ResString(2492) + match->text.substr(shown) + ResString(2493);
    } else {
        res.statusText += r.text;
    }
}

void ParseTypedCommand()
{
    TypedCommandRecord& r = Current();
    TypedCommandResult& res = r.result;
    // Must come first: it may rewrite r.text, which the menu lookup reads, and it clears the words
    // and objects of the last parse.
    int n = SplitWords();
    res.namedObject = nullptr;
    res.statusText.clear();
    res.code = tcNothing;
    if (r.state == tsMenuLookup) {
        ParseMenuLookup();
        return;
    }
    // A local copy is refined below while r.state stays tsWords, so the guess is made afresh with
    // every key: one word may be a point, two a segment, three an interior.
    int16_t state = r.state;
    if (state == tsWords) {
        if (n == 0)
            return;
        if (n == 1) {
            if (GeoObject* o = FindNamedObject(tiGeometric, false, res.words[0])) {
                res.code = tcSelectObject;
                res.namedObject = o;
                res.statusText = Word(wtSelect) + GetObjectLabel(o);
                return;
            }
            state = tsPoint;
        } else {
            state = n == 2 ? tsSegment : tsPolygonInterior;
        }
    }
    const int needed = NeededWords(state, n);
    if (n > needed) {
        // The newest word replaces the last one that fits. With a circle, "A B C" becomes "A C",
        // and the beep reports the lost word.
        res.words[static_cast<size_t>(needed - 1)] = res.words[static_cast<size_t>(n - 1)];
        for (int k = needed; k < n; ++k)
            res.words[static_cast<size_t>(k)].clear();
        std::string joined;
        for (int k = 0; k < needed; ++k) {
            if (k)
                joined += Separator();
            joined += res.words[static_cast<size_t>(k)];
        }
        if (!r.text.empty() && r.text.back() == Separator())
            joined += Separator();
        r.text = joined;
        res.beep = 1;
        n = needed;
    }
    res.constructState = state;
    // Words without a point of that name leave a null in wordObjects. That does not stop the
    // command; it only rules out the search for an existing construction.
    bool allNamed = true;
    for (int k = 0; k < needed; ++k) {
        GeoObject* p = k < n ? FindNamedObject(tiPoint, true, res.words[static_cast<size_t>(k)]) : nullptr;
        if (k >= n)
            res.words[static_cast<size_t>(k)].clear();
        res.wordObjects[static_cast<size_t>(k)] = p;
        allNamed = allNamed && p;
    }
    res.wordCount = static_cast<int16_t>(needed);
    res.statusText = LoadTypeName(state, IsStraightState(state) && n > 2);
    res.code = tcConstruct;
    if (state == tsPoint) {
        GeoObject* o = res.wordObjects[0];
        // A visible point is selected. A hidden one or an unused name stays tcConstruct, with the
        // object, if there is one, in wordObjects[0].
        if (o && !o->hidden) {
            res.code = tcSelectObject;
            res.namedObject = o;
            res.statusText = Word(wtSelect) + GetObjectLabel(o);
        } else {
            res.statusText = Word(wtDrawPoint) + res.words[0];
        }
        return;
    }
    // One point named twice builds nothing.
    for (int a = 0; a < needed; ++a)
        for (int b = a + 1; b < needed; ++b)
            if (res.wordObjects[static_cast<size_t>(a)] &&
                res.wordObjects[static_cast<size_t>(a)] == res.wordObjects[static_cast<size_t>(b)]) {
                // With tcNothing the line is not ready, so Enter will refuse it.
                res.code = tcNothing;
                res.beep = 1;
            }
    WordText verb = wtDraw;
    // A shown and defined match turns the command into a selection. Any other match keeps
    // tcConstruct, but namedObject is set and the status text says show instead of draw.
    if (allNamed && res.code == tcConstruct) {
        if (GeoObject* found = FindTypedConstruction(state, res.wordObjects, needed)) {
            res.namedObject = found;
            if (!found->hidden && found->defined) {
                verb = wtSelect;
                res.code = tcSelectObject;
            } else {
                verb = wtShow;
            }
        }
    }
    // The verb goes in front of the type name set earlier, and the words follow, so this order
    // makes the sentence.
    res.statusText = Word(verb) + res.statusText;
    DescribeWords(state, needed);
}

// Parses as a preview: a code other than tcNothing becomes the ready flag and is then withdrawn,
// so that the caller does not act before the execute key.
void Reparse()
{
    ParseTypedCommand();
    TypedCommandResult& res = Result();
    if (res.code != tcNothing) {
        res.ready = 1;
        res.code = tcNothing;
    } else {
        res.ready = 0;
    }
}

void SetTypedState(int16_t state)
{
    TypedCommandRecord& r = Current();
    r.state = state;
    // Ends the word being typed, so that the next character starts a new one. On a full line the
    // separator is left out.
    if (!r.text.empty() && r.text.back() != Separator() && r.text.size() < kTypedTextMax)
        r.text += Separator();
    Reparse();
    LastTypedKeyTick = shell::TickCount();
}

// The last character of the line, stepping over two-byte characters.
void DeleteLastCharacter(std::string& text)
{
    // The scan runs from the start because a trail byte cannot be told from a single-byte
    // character when read backwards. For one letter and a two-byte character, last ends at 1 and
    // both bytes go.
    size_t last = 0;
    for (size_t i = 0; i < text.size(); i += GbkCharLength(text, i))
        last = i;
    text.erase(last);
}

// Menus in the order the lookup walks them.
std::vector<Menu*> SearchedMenus()
{
    std::vector<Menu*> menus;
    for (const MenuHandle& m : {GraphPopup, MeasurePopup, TransformPopup, ConstructPopup, DisplayMenu,
                                ActionButtonPopup, LineStylePopup, FontPopup, TextFormatPopup, EditPopup, FilePopup,
                                WorkPopup})
        if (m)
            menus.push_back(m.get());
    return menus;
}

// Walks the items in order and enters submenus where they stand, so the first match wins. A
// disabled item is passed over together with its submenu.
bool SearchMenu(const Menu& menu, std::string_view typed, bool wholeText, TypedMenuMatch& match)
{
    for (const MenuItem& item : menu.items) {
        if (item.IsSeparator() || (item.flags & mfDisabled))
            continue;
        if (item.popup) {
            if (SearchMenu(*item.popup, typed, wholeText, match))
                return true;
            continue;
        }
        if (item.id == 0)
            continue;
        const std::string clean = CleanTypedMenuText(item.text);
        // With wholeText the lengths must agree too; otherwise only the beginning of the item is
        // compared.
        if (wholeText ? !EqualsIgnoringCase(clean, typed)
                      : clean.size() < typed.size() || !EqualsIgnoringCase(clean.substr(0, typed.size()), typed))
            continue;
        match.id = item.id;
        match.text = clean;
        return true;
    }
    return false;
}

} // namespace

bool InitTypedCommands()
{
    // Frees the records of an earlier call, so that a second start does not leak them.
    DoneTypedCommands();
    TypedCommandCurrent = new (std::nothrow) TypedCommandRecord;
    TypedCommandPrevious = new (std::nothrow) TypedCommandRecord;
    if (!TypedCommandCurrent || !TypedCommandPrevious) {
        DoneTypedCommands();
        return false;
    }
    ResetTypedCommand();
    // The second reset copies the cleared current record over the previous one, so both start out
    // in the same state.
    ResetTypedCommand();
    TypedCommandKeys = ResString(kTypedCommandKeysString);
    return TypedCommandKeys.size() == kKeyCount;
}

void DoneTypedCommands()
{
    delete TypedCommandCurrent;
    delete TypedCommandPrevious;
    // Nulling the pointers makes a second call harmless and lets ResetTypedCommand and
    // TypeCommandKey return early.
    TypedCommandCurrent = TypedCommandPrevious = nullptr;
}

// Clears what a new line depends on. Words, objects and wordCount keep their values until the next
// parse. Since the tick is zeroed here, callers that want this key to count must set it
// afterwards.
void ResetTypedCommand()
{
    LastTypedKeyTick = 0;
    if (!TypedCommandCurrent)
        return;
    if (TypedCommandPrevious)
        *TypedCommandPrevious = *TypedCommandCurrent;
    TypedCommandRecord& r = Current();
    r.text.clear();
    r.state = tsWords;
    r.result.code = tcNothing;
    r.result.statusText.clear();
    r.result.ready = 0;
    r.result.beep = 0;
}

TypedCommandResult TypeCommandKey(int c)
{
    if (!TypedCommandCurrent)
        return {};
    TypedCommandRecord& r = Current();
    TypedCommandResult& res = r.result;
    // A beep belongs to one key only. The record itself stays in place through a reset, so r and
    // res remain valid in all branches.
    res.beep = 0;
    if (IsKey(c, kpEscape)) {
        ResetTypedCommand();
        LastTypedKeyTick = shell::TickCount();
    } else if (IsKey(c, kpBackspace) || IsKey(c, kpBackspace2)) {
        const uint32_t now = shell::TickCount();
        if (!r.text.empty()) {
            DeleteLastCharacter(r.text);
            // The separator before a deleted one-letter word goes too: "AB C" becomes "AB", and
            // the next letter typed extends AB.
            if (!r.text.empty() && r.text.back() == Separator())
                r.text.pop_back();
            Reparse();
        } else if (LastTypedKeyTick != 0 && now - LastTypedKeyTick < kDoubleBackspaceTicks && r.state == tsWords) {
            res.code = tcClearSelection;
            res.beepInstead = 0;
            return res;
        } else {
            // Also drops a construction or menu state chosen before any word was typed.
            ResetTypedCommand();
        }
        LastTypedKeyTick = now;
    } else if (IsKey(c, kpExecute)) {
        if (res.ready) {
            // The preview withdrew the code, so the line is parsed again and this time the code
            // stays in the result. The beep is cleared because the parse may have set it anew.
            ParseTypedCommand();
            res.statusText.clear();
            res.ready = 0;
            res.beep = 0;
        } else {
            ResetTypedCommand();
            res.beep = 1;
        }
    } else if (IsKey(c, kpMenuLookup)) {
        SetTypedState(tsMenuLookup);
    } else if (IsKey(c, kpPoint)) {
        SetTypedState(tsPoint);
    } else if (IsKey(c, kpCircle)) {
        SetTypedState(tsCircle);
    } else if (IsKey(c, kpArc)) {
        SetTypedState(tsArc);
    } else if (IsKey(c, kpInterior)) {
        SetTypedState(tsPolygonInterior);
    } else if (IsKey(c, kpStraight)) {
        // Repeated presses go round from segment to ray to line and back to segment.
        SetTypedState(r.state == tsSegment ? tsRay : r.state == tsRay ? tsLine : tsSegment);
    } else if (IsKey(c, kpTab)) {
        ResetTypedCommand();
        // Set after the reset, which would have put tcNothing in its place.
        res.code = tcTab;
    } else if (c < 32 || c > 255) {
        res.beep = 1;
    } else if (r.text.size() >= kTypedTextMax) {
        res.beep = 1;   // the line is full
    } else {
        r.text += static_cast<char>(c);
        LastTypedKeyTick = shell::TickCount();
        Reparse();
    }
    return res;
}

GeoObject* FindNamedObject(int16_t typeId, bool hiddenAllowed, std::string_view word)
{
    if (!CurrentDravel || word.empty())
        return nullptr;
    const RECT& v = CurrentDravel->visibleRect;
    // The sums and squares are formed in 64 bits, since two 32-bit coordinates could overflow when
    // added.
    const int64_t cx = (int64_t{v.left} + v.right) / 2, cy = (int64_t{v.top} + v.bottom) / 2;
    auto distance = [&](const GeoObject* o) {
        const int64_t x = (int64_t{o->bounds.left} + o->bounds.right) / 2 - cx;
        const int64_t y = (int64_t{o->bounds.top} + o->bounds.bottom) / 2 - cy;
        return x * x + y * y;
    };
    GeoObject* best = nullptr;
    for (GeoObject* o = CurrentDravel->objects; o; o = o->next) {
        if (!o->defined || !IsTypeOrSubtype(o->typeId, typeId) || (o->hidden && !hiddenAllowed))
            continue;
        const std::string label = LabelText(o);
        if (!EqualsIgnoringCase(label, word))
            continue;
        if (best) {
            // A difference in visibility decides first, then an exact match of case, then
            // distance. For the word "a", a shown "A" beats a hidden "a", but a shown "a" beats a
            // shown "A".
            if (best->hidden != o->hidden) {
                if (o->hidden)
                    continue;
            } else {
                const bool bestExact = LabelText(best) == word, exact = label == word;
                if (bestExact != exact) {
                    if (!exact)
                        continue;
                } else if (distance(o) > distance(best)) {
                    continue;
                }
            }
        }
        best = o;
    }
    return best;
}

std::string CleanTypedMenuText(std::string_view text)
{
    std::string clean;
    for (size_t i = 0; i < text.size();) {
        const size_t n = GbkCharLength(text, i);
        const char c = text[i];
        // "&Open...\tCtrl+O" ends as "Open". Only single-byte characters are tested, so a trail
        // byte cannot cut the text.
        if (n == 1 && (c == '\t' || c == '.'))
            break;
        if (n == 1 && c == '&') {
            // A doubled ampersand stands for a real one, "A&&B" giving "A&B"; a single one is the
            // mnemonic mark and is dropped.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                clean += '&';
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        clean.append(text.substr(i, n));
        i += n;
    }
    return clean;
}

std::optional<TypedMenuMatch> FindTypedMenuCommand(std::string_view typed)
{
    // An empty text would be the beginning of every item and match the first one.
    if (typed.empty())
        return std::nullopt;
    TypedMenuMatch match;
    for (Menu* m : SearchedMenus())
        if (SearchMenu(*m, typed, false, match))
            return match;
    // The developer's commands answer to their whole text only, so that no
    // beginning of an ordinary command can reach one of them.
    if (HiddenMenu && SearchMenu(*HiddenMenu, typed, true, match))
        return match;
    return std::nullopt;
}

} // namespace vistrel
