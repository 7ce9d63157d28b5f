/*
 * Turns the selection of the current drawing into menu state: which commands are enabled or ticked
 * and what their texts say. SummariseSelection walks the selection once into a SelectionSummary,
 * and ApplyDrawingTicks and ApplySelectionToMenus write that summary to the menus. ApplyShiftTexts
 * comes after them, because it reads flags such as TraceAll and AnimateAllowed that they leave in
 * the globals here. A table of type counts gives the general enabling rules, and the code that
 * runs after it overrides single commands. Commands are looked up in the menu bar and in the
 * popups a preference keeps out of it, so both stay up to date. The last part moves those popups
 * in and out of the bar and adapts the menus to the active window.
 */
#include "shell/command_enabling.h"

#include "model/edit_commands.h"

#include <cmath>
#include <cstdlib>

#include "commands/commands_services.h"
#include "commands/marks.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "render/object_names.h"
#include "render/text_styles.h"
#include "resources/resources.h"
#include "shell/app_globals.h"
#include "shell/command_dispatch.h"
#include "shell/ini_profile.h"
#include "shell/interaction_modes.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"

namespace vistrel {

// Empty means not loaded: RefreshMenusForSelection loads the table when it finds it so, and
// FreeMenuCaches empties it again.
std::vector<CommandRule> CommandRules;

// These pointers are rewritten by ApplySelectionToMenus and point into the drawing without owning
// anything. A place is null when the selection has fewer objects of that sort.
GeoObject* SelectedPoint1 = nullptr;
GeoObject* SelectedPoint2 = nullptr;
GeoObject* SelectedPoint3 = nullptr;
GeoObject* SelectedSegment1 = nullptr;
GeoObject* SelectedSegment2 = nullptr;
GeoObject* SelectedRatioMeasure = nullptr;
uint8_t PointWithStraights = 0;
// The two Allowed flags keep the enabled state of their commands for ApplyShiftTexts, which sets
// text and state together and would otherwise have to work the state out again.
uint8_t MovePairsAllowed = 0;
uint8_t AnimateAllowed = 0;
uint8_t TraceAll = 0;
uint8_t TraceAllDots = 0;
// Where the selected texts differ, a field holds a mark instead of a value: font index -1, point
// size 0, and only the style bits that all of them share.
TextStyle CommonTextStyle{};
std::string TraceTypeName;
// The state EnableMenusByWindowKind applied last. It compares against this and rewrites the popups
// only when a drawing window gives way to another kind, or the reverse.
uint8_t MenusForDrawing = 1;
// Shares its index with kDetachable. A popup out of the bar has no menu item to hold its title, so
// the title waits here until the popup is put back.
std::array<std::string, 4> DetachedTitles;

// Every hook of this table is tested before it is called, so one that is not installed just leaves
// its part of the menus as it was.
VISTREL_SERVICE_TABLE(MenuRuleHooks, GetMenuRuleHooks)

bool DecodeCommandRules(std::span<const uint8_t> bytes, std::vector<CommandRule>& rules)
{
    // A short block is refused before anything is read, and the rows are decoded into a local
    // vector, so rules keeps its old content on failure.
    if (bytes.size() < static_cast<size_t>(kCommandRulesLoadSize))
        return false;
    std::vector<CommandRule> decoded(kCommandRuleRows);
    for (int r = 0; r < kCommandRuleRows; ++r) {
        const uint8_t* row = bytes.data() + r * kCommandRuleRowSize;
        // The command id is stored low byte first: the bytes 0x95 0x01 give 0x195, command 405.
        // The orElse byte follows it, and the conditions start at byte 3.
        decoded[r].command = static_cast<int16_t>(row[0] | (row[1] << 8));
        decoded[r].orElse = row[2];
        for (int t = 0; t < kCommandRuleConditions; ++t)
            decoded[r].conditions[t] = row[3 + t];
    }
    rules = std::move(decoded);
    return true;
}

// Returns false when the resource is missing or too short; CommandRules is then left as it was.
bool LoadCommandRules()
{
    auto data = res::FindRcdata(kCommandRuleResource);
    return data && DecodeCommandRules(*data, CommandRules);
}

// Raises the count of the type itself and of each of its ancestors, so that a rule on a general
// type also sees its special forms. If type 9 had parent 4 and that had parent 1, one such object
// would raise counts 9, 4 and 1.
void CountSelectedType(SelectionTypeCounts& counts, int16_t t)
{
    // The parents have smaller ids, so the walk ends; the bound guards a damaged table.
    for (int steps = 0; t >= 1 && t <= kTypeCount && steps <= kTypeCount; ++steps) {
        ++counts[t];
        int16_t parent = ParentType(t);
        // A parent that is not smaller than its child ends the walk at once, before the step bound
        // is needed.
        if (parent >= t)
            break;
        t = parent;
    }
}

// Bytes below 0x80 ask for an exact count, so 0 means none of this type and 2 means exactly two.
// From 0x80 on they ask for a minimum, counted down from 255: 254 is at least one, 253 at least
// two, and 255 holds for any count.
bool RuleConditionHolds(uint8_t condition, int count)
{
    if (condition < 0x80)
        return count == condition;
    return count >= 255 - condition;
}

bool RuleRowHolds(const CommandRule& rule, const SelectionTypeCounts& counts)
{
    // Type ids start at 1, so condition t belongs to count t + 1. One failing condition rejects
    // the row.
    for (int t = 0; t < kCommandRuleConditions; ++t)
        if (!RuleConditionHolds(rule.conditions[t], counts[t + 1]))
            return false;
    return true;
}

namespace {

// A type counts as below itself. The walk has the same step bound as CountSelectedType, and an id
// outside 1..kTypeCount gives false.
bool IsBelowType(int16_t t, int16_t ancestor)
{
    for (int steps = 0; t >= 1 && t <= kTypeCount && steps <= kTypeCount; ++steps, t = ParentType(t))
        if (t == ancestor)
            return true;
    return false;
}

bool IsMeasurementObject(const GeoObject* o)
{
    // The flag can be read only after the kind test, since only okText objects may be cast to
    // TextObject.
    return o->kind == okText && static_cast<const TextObject*>(o)->isMeasurement;
}

// Shown labels, tables and text objects carry a text style the text popup shows.
bool IsTextLike(const GeoObject* o) { return o->kind == okText || o->kind == okTable || o->labelShown; }

bool IsTraceableType(int16_t t)
{
    switch (t) {
    case tiPoint: case tiInterior: case tiMidpoint: case tiLine: case tiRay: case tiSegment: case tiPolygon:
    case tiCircleInterior: case tiCircle: case tiArc: case tiSector: case tiArcSegment:
        return true;
    default:
        return false;
    }
}

// Decides whose styleByte takes part in the common colour. Texts and axes are left out, so
// selecting one beside a red line does not make the colour mixed.
bool IsColouredKind(uint8_t kind)
{
    switch (kind) {
    case okPoint: case okStraight: case okCircle: case okTable: case okInterior: case okButton: case okArc:
    case okArcInterior: case okCurveLocus: case okPointLocus:
        return true;
    default:
        return false;
    }
}

// Points and interiors are missing here, though they have a colour: a selection of only these
// yields no common weight, and the drawing's default weight is ticked.
bool IsWeightedKind(uint8_t kind)
{
    switch (kind) {
    case okStraight: case okCircle: case okTable: case okButton: case okArc: case okCurveLocus: case okPointLocus:
        return true;
    default:
        return false;
    }
}

// SummariseSelection asks this of each object, and a single no rules out animation for the whole
// selection. Polygons and point loci are accepted by type, whatever their kind.
bool IsAnimatableKind(const GeoObject* o)
{
    switch (o->kind) {
    case okPoint: case okStraight: case okCircle: case okArc: case okAxis:
        return true;
    default:
        return o->typeId == tiPolygon || o->typeId == tiPointLocus;
    }
}

// A missing string gives an empty text rather than a failure. The label command relies on this to
// notice that a plural text does not exist.
std::string StringText(unsigned id)
{
    auto s = res::FindString(id);
    return s ? std::string(*s) : std::string();
}

// The menus a preference keeps out of the bar, in search order.
std::vector<Menu*> DetachedPopups()
{
    std::vector<Menu*> v;
    const std::pair<uint8_t, MenuHandle*> popups[] = {
        {Prefs.constructMenuEnabled, &ConstructPopup},
        {Prefs.transformMenuEnabled, &TransformPopup},
        {Prefs.measureMenuEnabled, &MeasurePopup},
        {Prefs.graphMenuEnabled, &GraphPopup},
    };
    // The preference alone is not enough: after it changes, the popup still stands in the bar
    // until ApplyMenuEnablingOptions removes it. Until then it is found through MainMenu and must
    // not be listed a second time.
    for (auto& [inBar, popup] : popups)
        if (!inBar && *popup && (!MainMenu || !FindSubMenuPosition(*MainMenu, popup->get())))
            v.push_back(popup->get());
    return v;
}

MenuItem* FindAnywhere(int32_t id)
{
    if (MainMenu)
        if (MenuItem* item = FindMenuCommand(*MainMenu, id))
            return item;
    for (Menu* m : DetachedPopups())
        if (MenuItem* item = FindMenuCommand(*m, id))
            return item;
    return nullptr;
}

// Finds the top menu to hand to the menu functions, which need the root besides the command id.
// The order of search is that of FindAnywhere, so both settle on the same item.
Menu* RootOf(int32_t id)
{
    if (MainMenu && FindMenuCommand(*MainMenu, id))
        return MainMenu.get();
    for (Menu* m : DetachedPopups())
        if (FindMenuCommand(*m, id))
            return m;
    return nullptr;
}

std::string LabelOf(const GeoObject* o) { return o ? std::string(o->label.text) : std::string(); }

// The leading blank parts the name from the command text it is appended to.
std::string Quoted(std::string_view inner)
{
    return " " + StringText(2480) + std::string(inner) + StringText(2481);
}

// Texts of the commands whose items the refresh rewrites, as the menu
// resource gives them.
constexpr int32_t kCachedCommands[] = {413, 506, 507, 508, 510, 511};
// The refresh adds object names to these texts. It has to start from the unchanged text each time,
// or the names of earlier selections would pile up in the item.
std::vector<std::pair<int32_t, std::string>> MenuTextCache;

std::string CachedText(int32_t id)
{
    for (const auto& [command, text] : MenuTextCache)
        if (command == id)
            return text;
    // Reached when the cache has no entry for the id, as before LoadMenuCaches or after
    // FreeMenuCaches. The menu resource is loaded once and kept for later calls.
    static const MenuHandle source = LoadMenuResource(100);
    const MenuItem* item = source ? FindMenuCommand(*source, id) : nullptr;
    return item ? item->text : std::string();
}

// Items from this position to the end of the Transform popup are enabled by place, not by id, so
// inserting or removing an item before them requires a change here.
constexpr size_t kFirstCustomTransformPosition = 16;
constexpr size_t kColourPopupPosition = 1;   // of the Display menu

// The menu whose revision a change of popup raises: the main menu while the
// popup stands in it, else the popup itself.
Menu& RootOfPopup(Menu& popup)
{
    if (MainMenu && (FindSubMenuPosition(*MainMenu, &popup) || MainMenu.get() == &popup))
        return *MainMenu;
    // Looks one level further down, for a popup that hangs in one of the bar's own popups.
    if (MainMenu)
        for (const MenuItem& item : MainMenu->items)
            if (item.popup && FindSubMenuPosition(*item.popup, &popup))
                return *MainMenu;
    return popup;
}

void SetItemFlag(Menu& root, MenuItem& item, uint16_t flag, bool on)
{
    const uint16_t flags = on ? static_cast<uint16_t>(item.flags | flag) : static_cast<uint16_t>(item.flags & ~flag);
    // The menu is touched only on a real change, so a refresh that alters nothing leaves its
    // revision alone.
    if (flags != item.flags) {
        item.flags = flags;
        TouchMenu(root);
    }
}

// Enables the item (or popup) at a position; separators are left alone.
void EnableAtPosition(Menu& menu, size_t position, bool on)
{
    if (position >= menu.items.size() || menu.items[position].IsSeparator())
        return;
    Menu& root = RootOfPopup(menu);
    MenuItem& item = menu.items[position];
    // Enabling clears both the greyed and the disabled flag, since either one would keep the item
    // from being chosen; disabling sets only the greyed one.
    const uint16_t flags = on ? static_cast<uint16_t>(item.flags & ~(mfGrayed | mfDisabled))
                              : static_cast<uint16_t>(item.flags | mfGrayed);
    if (flags != item.flags) {
        item.flags = flags;
        TouchMenu(root);
    }
}

// A GBK text cut to at most max bytes without splitting a character.
std::string CutText(std::string text, size_t max)
{
    size_t at = 0;
    while (at < text.size()) {
        // With max 20, nineteen single bytes followed by a two-byte character stop the loop at 19,
        // because 19 + 2 exceeds the limit. The result is then one byte short of the limit, but no
        // character is halved.
        const size_t n = GbkCharLength(text, at);
        if (at + n > max)
            break;
        at += n;
    }
    text.resize(at);
    return text;
}

// Rebuilds the slot for the interior commands, which offers a different command for points,
// circles and arcs. It can hold one or two items, so its old content is removed up to the next
// separator and not by count.
void SetInteriorItem(const SelectionSummary& s)
{
    if (!ConstructPopup)
        return;
    Menu& popup = *ConstructPopup;
    Menu& root = MainMenu && FindSubMenuPosition(*MainMenu, &popup) ? *MainMenu : popup;
    std::string text413 = CachedText(413);
    constexpr size_t kInteriorPosition = 14;
    // Each deletion moves the following items up, so the same position is tested until a separator
    // or the end of the popup stands there.
    while (popup.items.size() > kInteriorPosition && !popup.items[kInteriorPosition].IsSeparator())
        DeleteMenuItem(root, popup, kInteriorPosition);
    auto item = [](int32_t id, std::string text, bool enabled) {
        MenuItem m;
        m.id = id;
        m.text = std::move(text);
        m.flags = enabled ? 0 : mfGrayed;
        return m;
    };
    // Comparing with objectCount as well shuts out selections that contain something not
    // geometric: three points and a text have a pointCount of 3 but an objectCount of 4.
    const bool onlyPoints = s.geometricCount == s.pointCount && s.objectCount == s.pointCount;
    const bool onlyCircles = s.circleCount > 0 && s.objectCount == s.circleCount;
    const bool onlyArcs = s.arcCount > 0 && s.objectCount == s.arcCount;
    if (s.geometricCount > 0 && onlyPoints && s.pointCount > 2) {
        InsertMenuItem(root, popup, kInteriorPosition, item(414, StringText(2142), true));
    } else if (s.geometricCount > 0 && onlyCircles) {
        InsertMenuItem(root, popup, kInteriorPosition, item(415, StringText(2143), true));
    } else if (s.geometricCount > 0 && onlyArcs) {
        // Both items go in at the same position, so the second insertion pushes the first down and
        // 416 ends up above 417.
        InsertMenuItem(root, popup, kInteriorPosition, item(417, StringText(2145), true));
        InsertMenuItem(root, popup, kInteriorPosition, item(416, StringText(2144), true));
    } else {
        // A greyed item keeps the slot filled when no interior can be built, so the popup does not
        // lose its entry.
        InsertMenuItem(root, popup, kInteriorPosition, item(413, text413, false));
    }
}

} // namespace

// Accepts exactly three selected objects: a circle with two points, or three points. The result is
// written to out as centre, first point, second point, and out may be null when only the answer is
// wanted. With check set, the points must also lie on a common circle on the screen.
bool ArcOnCircleSelection(GeoObject* head, bool check, GeoObject* out[3])
{
    GeoObject* objs[3] = {};
    int n = 0;
    for (GeoObject* o = head; o; o = o->selNext) {
        if (n == 3)
            return false;
        objs[n++] = o;
    }
    if (n != 3)
        return false;
    // Without a circle this stays 0, so of three points the first in the selection list is taken
    // as the centre.
    int centre = 0;
    for (int i = 0; i < 3; ++i)
        if (objs[i]->kind == okCircle) {
            centre = i;
            break;
        }
    GeoObject* c = objs[centre];
    // Picks the two places other than the centre, in list order: centre 0 leaves 1 and 2, centre 1
    // leaves 0 and 2, centre 2 leaves 0 and 1. A second circle lands in one of them and is refused
    // by the kind test below.
    GeoObject* p1 = objs[centre == 0 ? 1 : 0];
    GeoObject* p2 = objs[centre == 2 ? 1 : 2];
    if (p1->kind != okPoint || p2->kind != okPoint || (c->kind != okCircle && c->kind != okPoint))
        return false;
    if (check) {
        const POINT at = c->kind == okCircle ? static_cast<CircleObject*>(c)->screenPos
                                             : static_cast<PointObject*>(c)->screenPos;
        auto distance = [&](GeoObject* p) {
            const POINT q = static_cast<PointObject*>(p)->screenPos;
            const double dx = double(q.x) - at.x, dy = double(q.y) - at.y;
            return static_cast<long>(std::lround(std::sqrt(dx * dx + dy * dy)));
        };
        // Distances are whole pixels and may differ by up to 3, which allows for rounded screen
        // positions. From a centre at 0,0 the point 30,40 is 50 away; 0,53 passes beside it and
        // 0,54 does not. With a circle, the first distance must also be within 3 of the radius.
        const long d1 = distance(p1), d2 = distance(p2);
        if (std::labs(d1 - d2) > 3)
            return false;
        if (c->kind == okCircle && std::labs(d1 - static_cast<CircleObject*>(c)->screenRadius) >= 4)
            return false;
    }
    if (out) {
        out[0] = c;
        out[1] = p1;
        out[2] = p2;
    }
    return true;
}

// Also reaches popups out of the bar, so their commands have the right state when the popup is put
// back. Returns false when no menu has the command.
bool MenuEnableCommand(int32_t id, bool enabled)
{
    Menu* root = RootOf(id);
    return root && EnableMenuCommand(*root, id, enabled);
}

bool MenuCheckCommand(int32_t id, bool ticked)
{
    // Of the popups out of the bar only the Graph menu has ticks.
    if (MainMenu && CheckMenuCommand(*MainMenu, id, ticked))
        return true;
    for (Menu* m : DetachedPopups())
        if (m == GraphPopup.get())
            return CheckMenuCommand(*m, id, ticked);
    return false;
}

// Sets text and state together, so a caller that changes only the text must pass the present state
// along, as ApplyShiftTexts does for 501 to 504.
bool MenuSetCommandText(int32_t id, std::string_view text, bool enabled)
{
    Menu* root = RootOf(id);
    if (!root)
        return false;
    SetMenuCommandText(*root, id, text);
    return EnableMenuCommand(*root, id, enabled);
}

const MenuItem* MenuFindCommand(int32_t id) { return FindAnywhere(id); }

// The accelerator follows a tab and must stay last: "Undo\tCtrl+Z" with " Move" becomes "Undo
// Move\tCtrl+Z". Without a tab the part goes at the end.
std::string InsertBeforeAccelerator(std::string_view text, std::string_view part)
{
    size_t tab = text.find('\t');
    if (tab == std::string_view::npos)
        return std::string(text) + std::string(part);
    return std::string(text.substr(0, tab)) + std::string(part) + std::string(text.substr(tab));
}

// Gathers in one pass everything the menus need to know and changes nothing itself. The order of
// the list matters: points, segments and distances keep the first ones met, and mark texts are
// built from their places.
SelectionSummary SummariseSelection(GeoObject* head)
{
    SelectionSummary s;
    int distances = 0;
    // Here -1 means no value yet and -2 means mixed. The colours 3, 3, 5 take it from -1 to 3, 3
    // and then -2, where it stays.
    auto merge = [](int& common, int v) {
        if (common == -1)
            common = v;
        else if (common != v)
            common = -2;
    };
    // Works like merge, but a mixed result is 0: the forms 1 and 2 give 0, and further objects
    // leave it there.
    auto mergeForm = [](int& form, int v) { form = form == -1 ? v : (form == v ? form : 0); };
    for (GeoObject* o = head; o; o = o->selNext) {
        ++s.objectCount;
        if (IsTextLike(o)) {
            if (s.textLikeCount++ == 0) {
                s.commonTextStyle = o->textStyle;
            } else {
                // The first text's style was copied whole; each later one can only take away.
                // Style bits 3 and 2 leave 2, the one bit both have set.
                if (s.commonTextStyle.fontIndex != o->textStyle.fontIndex)
                    s.commonTextStyle.fontIndex = -1;
                if (s.commonTextStyle.pointSize != o->textStyle.pointSize)
                    s.commonTextStyle.pointSize = 0;
                s.commonTextStyle.styleBits = static_cast<int16_t>(s.commonTextStyle.styleBits & o->textStyle.styleBits);
            }
        }
        MergeCommonType(o, s.commonType, s.plural);
        if (IsMeasurementObject(o)) {
            const int form = static_cast<const Measurement*>(o)->form;
            if (o->typeId == tiCoordinates)
                mergeForm(s.coordinatesForm, form);
            else if (o->typeId == tiLineEquation)
                mergeForm(s.lineEquationForm, form);
            else if (o->typeId == tiCircleEquation)
                mergeForm(s.circleEquationForm, form);
        }
        CountSelectedType(s.counts, o->typeId);
        if (!IsAnimatableKind(o))
            s.animatable = false;
        switch (o->kind) {
        case okPoint:
            // Only the first three points are stored, but the count goes on, since other rules
            // need the full number.
            if (s.pointCount < 3)
                s.points[s.pointCount] = o;
            ++s.pointCount;
            break;
        case okStraight:
        case okAxis:
            if (!s.straight)
                s.straight = o;
            ++s.straightCount;
            // Axes and all straights share straightCount, while the segment places take only real
            // segments, which have a length for a ratio.
            if (o->typeId == tiSegment) {
                if (s.segmentCount < 2)
                    s.segments[s.segmentCount] = o;
                ++s.segmentCount;
            }
            break;
        case okCircle:
            ++s.circleCount;
            break;
        case okArc:
            ++s.arcCount;
            break;
        case okTable:
            ++s.tableCount;
            if (!s.table)
                s.table = o;
            break;
        case okButton:
            ++s.buttonCount;
            break;
        case okPicture:
            ++s.pastedCount;
            break;
        case okText:
            ++s.textCount;
            break;
        default:
            break;
        }
        // Axes fail this test although they are counted as straights above, so a point with two
        // axes does not set PointWithStraights.
        if (o->kind != okPoint && o->kind != okStraight)
            s.onlyPointsAndStraights = false;
        if (o->kind != okPoint && o->kind != okStraight && o->kind != okInterior && o->kind != okArc &&
            o->kind != okArcInterior && o->kind != okCircle)
            s.relabelable = false;
        if (o->kind == okCurveLocus || o->typeId == tiPointLocus || o->typeId == tiCurveLocus)
            ++s.locusCount;
        if (IsBelowType(o->typeId, tiGeometric))
            ++s.geometricCount;
        if (o->kind != okText && o->kind != okCoordSystem && o->kind != okReserved6) {
            if (IsTraceableType(o->typeId)) {
                ++s.traceableCount;
                MergeCommonType(o, s.traceType, s.tracePlural);
                // The low bit of traced says that the object is traced. A point must hold 3 to
                // keep traceAllDots; objects of other kinds do not affect that flag.
                if (!(o->traced & 1))
                    s.traceAll = false;
                if (o->kind == okPoint && o->traced != 3)
                    s.traceAllDots = false;
            }
            const bool labelled = o->kind == okPoint || o->kind == okStraight || o->kind == okCircle ||
                                  o->kind == okTable || o->kind == okInterior || o->kind == okArc ||
                                  o->kind == okArcInterior || o->kind == okAxis;
            if (labelled && !o->labelShown)
                s.labelsAllShown = false;
            if (IsColouredKind(o->kind)) {
                merge(s.commonColour, o->styleByte);
                // One interior is enough to bring up the interior colour popup for the whole
                // selection.
                if (o->kind == okInterior || o->kind == okArcInterior)
                    s.interiorColour = true;
            }
            if (IsWeightedKind(o->kind))
                merge(s.commonWeight, o->lineWeight);
        }
        if (IsMeasurementObject(o)) {
            ++s.measurementCount;
            if (o->typeId == tiMeasurement)
                ++s.plainMeasurementCount;
            UnitDimension dim;
            GetMeasureDimension(o, dim);
            // The powers tell what was measured: angle 1 and length 0 is an angle, length 1 and
            // angle 0 a distance, both 0 a plain ratio. An area, with length 2, fits none of these
            // and is only counted.
            if (dim.anglePower == 1 && dim.lengthPower == 0) {
                if (!s.angleMeasure) {
                    s.angleMeasure = o;
                    if (distances == 1)
                        s.secondDistanceBeforeAngle = false;
                }
            } else if (dim.lengthPower == 1 && dim.anglePower == 0) {
                if (distances < 2) {
                    if (distances == 1) {
                        // Records whether two distances were met before the first angle, which
                        // decides between two ways of marking a vector. The order distance, angle,
                        // distance leaves secondDistanceBeforeAngle false; distance, distance,
                        // angle sets it, and the later angle no longer clears it because distances
                        // is then 2.
                        s.angleBeforeSecondDistance = s.angleMeasure != nullptr;
                        s.secondDistanceBeforeAngle = s.angleMeasure == nullptr;
                    }
                    s.distanceMeasures[distances++] = o;
                }
            } else if (dim.lengthPower == 0 && dim.anglePower == 0 && !s.ratioMeasure) {
                s.ratioMeasure = o;
            }
        }
    }
    // These flags mean "no object spoke against it", which would hold for an empty selection too,
    // so they are cleared here.
    if (s.objectCount == 0) {
        s.traceAll = s.traceAllDots = s.labelsAllShown = false;
        s.onlyPointsAndStraights = s.animatable = s.relabelable = false;
    }
    return s;
}

// Writes a summary to the menus. The order carries meaning: defaults first, then the rule table,
// then the exceptions, and a later call for the same command wins.
void ApplySelectionToMenus(const SelectionSummary& s)
{
    SelectedPoint1 = s.points[0];
    SelectedPoint2 = s.points[1];
    SelectedPoint3 = s.points[2];
    SelectedSegment1 = s.segments[0];
    SelectedSegment2 = s.segments[1];
    SelectedRatioMeasure = s.ratioMeasure;
    TraceAll = s.traceAll && s.geometricCount > 0;
    // The name is kept for ApplyShiftTexts, which puts it into the trace command. Its limit of 80
    // bytes falls on a character boundary.
    TraceTypeName = s.traceableCount > 0 ? CutText(LoadTypeName(s.traceType, s.tracePlural != 0), 80) : std::string();
    TraceAllDots = s.traceAllDots;
    SelectionLabelsShown = s.labelsAllShown;

    const bool any = s.objectCount > 0;
    for (int32_t id : {2102, 212, 213})
        MenuEnableCommand(id, any);
    if (any) {
        std::string name = LoadTypeName(s.commonType, s.plural);
        MenuSetCommandText(306, InsertBeforeAccelerator(StringText(2105), name), true);
    } else {
        MenuSetCommandText(306, StringText(2105), false);
    }
    MenuEnableCommand(800, any && s.geometricCount + s.locusCount + s.tableCount + s.measurementCount > 1);
    if (!any)
        SetLabelCommandText(309, true, true, {});
    else if (s.relabelable)
        SetLabelCommandText(309, false, true, LoadTypeName(s.commonType, s.plural));
    else
        SetLabelCommandText(309, false, false, {});

    // Labels
    MenuEnableCommand(618, false);
    if (s.geometricCount > 0 || s.tableCount > 0) {
        // The plural texts fall back to the singular ones where the table has none.
        const unsigned shownPart = s.labelsAllShown ? 1 : 0;
        // The four texts lie in pairs: with plural 0 the ids are 2099 and 2100, with plural 1 they
        // are 2101 and 2102, the second of each pair for labels already shown.
        std::string text = StringText(2099 + 2 * s.plural + shownPart);
        if (text.empty())
            text = StringText(2099 + shownPart);
        MenuSetCommandText(308, text, true);
    } else {
        SelectionLabelsShown = 0;
        MenuEnableCommand(308, false);
    }

    // Transform commands
    const bool transformable = s.geometricCount > 0 && s.textCount == 0;
    if (s.geometricCount == 0)
        TraceAll = 0;
    for (int32_t id = 501; id <= 504; ++id)
        MenuEnableCommand(id, transformable);

    // Has to run before the rules and the limit below, because it inserts a fresh item 414 that is
    // enabled; run later, it would undo the limit.
    SetInteriorItem(s);
    ApplyCommandRules(CommandRules, s.counts, [](int32_t id, bool on) { MenuEnableCommand(id, on); });

    // Beyond 31 geometric objects these commands are closed whatever the rules said, the same
    // bound as kMaxMeasuredEach.
    if (s.geometricCount > 31)
        for (int32_t id : {404, 414, 602, 603, 604, 605, 606, 607, 609, 610, 612, 613})
            MenuEnableCommand(id, false);

    // One point with at least two straights and nothing else opens 405 and 406 in addition to what
    // the rules allow.
    PointWithStraights = s.onlyPointsAndStraights && s.pointCount == 1 && s.straightCount > 1;
    if (PointWithStraights) {
        MenuEnableCommand(405, true);
        MenuEnableCommand(406, true);
    }

    // Mark texts
    if (s.straight)
        MenuSetCommandText(507, InsertBeforeAccelerator(CachedText(507), Quoted(LabelOf(s.straight))), true);
    else
        MenuSetCommandText(507, CachedText(507), false);
    if (s.points[0])
        MenuSetCommandText(506, InsertBeforeAccelerator(CachedText(506), Quoted(LabelOf(s.points[0]))), true);
    else
        MenuSetCommandText(506, CachedText(506), false);
    const std::string dash = StringText(2484);
    // A measured angle goes before three points. The points are named from the last place to the
    // first, so with the list C, B, A the text reads A, B, C, with B in the middle as the vertex.
    if (s.angleMeasure)
        MenuSetCommandText(510, StringText(2146), true);
    else if (s.pointCount >= 3)
        MenuSetCommandText(510, CachedText(510) + Quoted(LabelOf(s.points[2]) + dash + LabelOf(s.points[1]) +
                                                         dash + LabelOf(s.points[0])),
                           true);
    else
        MenuSetCommandText(510, CachedText(510), false);
    MenuEnableCommand(611, false);
    if (s.ratioMeasure)
        MenuSetCommandText(511, StringText(2149), true);
    else if (s.segmentCount >= 2)
        MenuSetCommandText(511, CachedText(511) + Quoted(LabelOf(s.segments[1]) + StringText(2483) +
                                                         LabelOf(s.segments[0])),
                           true);
    else
        MenuSetCommandText(511, CachedText(511), false);
    if (s.segmentCount >= 2)
        MenuEnableCommand(611, true);
    MenuEnableCommand(509, s.distanceMeasures[0] != nullptr);
    // VectorMarkMode records which of the three sources the text announces: 0 a distance with an
    // angle, 1 two distances, 2 two points. When none fits, the command is greyed and the mode
    // keeps its old value.
    if (s.distanceMeasures[0] && s.angleMeasure && !s.secondDistanceBeforeAngle) {
        MenuSetCommandText(508, StringText(2147), true);
        VectorMarkMode = 0;
    } else if (s.distanceMeasures[1]) {
        MenuSetCommandText(508, StringText(2148), true);
        VectorMarkMode = 1;
    } else if (s.pointCount >= 2) {
        MenuSetCommandText(508, CachedText(508) + Quoted(LabelOf(s.points[1]) + StringText(2482) +
                                                         LabelOf(s.points[0])),
                           true);
        VectorMarkMode = 2;
    } else {
        MenuSetCommandText(508, CachedText(508), false);
    }

    MenuEnableCommand(412, ArcOnCircleSelection(CurrentDravel ? CurrentDravel->selection : nullptr, true, nullptr));
    // A transformation needs its mark, and not as the only object it would move.
    if (Dravel* d = CurrentDravel) {
        // A mark is unusable when it is missing, undefined or deleted, or when it is itself the
        // one selected geometric object. A non-null selPrev tells that it is in the selection.
        auto unusable = [&](GeoObject* mark) {
            return !mark || !mark->defined || mark->deletedTag != 0 ||
                   (s.geometricCount == 1 && mark->selPrev != nullptr && IsBelowType(mark->typeId, tiGeometric));
        };
        // Commands 502 and 503 work about the centre and 504 needs the mirror. This comes after
        // the general enabling of 501 to 504 and only takes away.
        if (unusable(d->marks[msCentre])) {
            MenuEnableCommand(502, false);
            MenuEnableCommand(503, false);
        }
        if (unusable(d->marks[msMirror]))
            MenuEnableCommand(504, false);
    }

    // Define Transformation: two objects, and the first counted type among 3..12 has both.
    bool define = false;
    // The first non-zero count decides. Two objects with counts[3] at 1 fail even if a later type
    // has 2, because they already differ there; counts[3] at 0 and counts[4] at 2 pass.
    if (s.objectCount == 2)
        for (int t = 3; t <= 12; ++t)
            if (s.counts[t] != 0) {
                define = s.counts[t] == 2;
                break;
            }
    MenuEnableCommand(513, define);
    if (TransformPopup) {
        const bool allGeometric = any && s.geometricCount == s.objectCount;
        for (size_t i = kFirstCustomTransformPosition; i < TransformPopup->items.size(); ++i)
            EnableAtPosition(*TransformPopup, i, allGeometric);
    }

    // Needs something besides the points: two points and a circle pass, two points alone do not.
    // One to ten points are allowed.
    AnimateAllowed = s.animatable && s.pointCount >= 1 && s.pointCount <= 10 && s.pointCount < s.objectCount;
    MenuEnableCommand(312, AnimateAllowed);
    MenuEnableCommand(2101, AnimateAllowed);
    // Points are moved in pairs, so nothing but points may be selected and their number must be
    // even: 4 passes, 3 does not.
    MovePairsAllowed = s.objectCount == s.pointCount && s.pointCount >= 2 && s.pointCount % 2 == 0;
    MenuEnableCommand(2100, MovePairsAllowed);
    if (s.objectCount == 2 && s.pointCount == 1 && s.straightCount == 1)
        MenuEnableCommand(601, true);

    // Tabulate
    MenuSetCommandText(617, StringText(2122), false);
    if (s.objectCount == 1 && s.tableCount == 1) {
        MenuSetCommandText(617, StringText(2123), true);
        const UndoRecord* newest = CurrentDravel ? CurrentDravel->undoList : nullptr;
        // True while the newest undo record is an entry added to this very table, which keeps 618
        // grey until another action heads the list. The count is tested before the first element
        // is read.
        const bool justAdded = newest && newest->action == uaAddEntry && newest->count > 0 &&
                               newest->plain()[0] == s.table;
        MenuEnableCommand(618, !justAdded);
        if (AsTable(s.table)->columnCount == 2) {
            SetPlotCommandText();
            MenuEnableCommand(704, true);
        }
    } else if (any && s.measurementCount == s.objectCount) {
        MenuEnableCommand(617, true);
        // A single measurement enables 704 but keeps the text RefreshMenusForSelection gave it;
        // only a pair gets the plot text.
        if (s.plainMeasurementCount == s.objectCount && s.objectCount <= 2) {
            if (s.objectCount == 2)
                SetPlotCommandText();
            MenuEnableCommand(704, true);
        }
    }
    MenuEnableCommand(2108, s.objectCount == 1 && s.buttonCount == 1);
    MenuEnableCommand(2105, s.objectCount > 1 && s.buttonCount + s.pastedCount == s.objectCount);
    if (auto& f = GetMenuRuleHooks().axesCommandText) {
        bool enabled = false;
        if (auto text = f(enabled))
            MenuSetCommandText(700, *text, enabled);
    }
}

// Rewrites the texts that depend on the shift key. It runs on each change of the key and must be
// able to undo its own effect, so each command has a branch for the released key or a text for
// both states.
void ApplyShiftTexts(const SelectionSummary& s, bool shift)
{
    ShiftDown = shift;
    // Undo and Redo
    if (InteractionModes & imTextEditing) {
        // The caption editor undoes its own typing.
        MenuSetCommandText(24325, StringText(2108), true);
        MenuSetCommandText(201, StringText(2109), false);
    } else if (Dravel* d = CurrentDravel) {
        if (shift) {
            MenuSetCommandText(24325, StringText(2096), d->undoList != nullptr);
            MenuSetCommandText(201, StringText(2097), d->redoList != nullptr);
        } else {
            // Without shift the text names the action at the head of the list; an empty list adds
            // nothing and greys the command.
            MenuSetCommandText(24325, InsertBeforeAccelerator(StringText(2108), d->undoList ? FormatUndoActionText(d->undoList) : std::string()),
                               d->undoList != nullptr);
            MenuSetCommandText(201, InsertBeforeAccelerator(StringText(2109), d->redoList ? FormatUndoActionText(d->redoList) : std::string()),
                               d->redoList != nullptr);
        }
    }
    // Mark Ratio of three points
    MarkRatioOfPoints = 0;
    if (shift && s.pointCount >= 3) {
        // With the list C, B, A the text names CA and CB, both measured from the first point in
        // the list. MarkRatioOfPoints tells the command that points and not segments are meant.
        const std::string c = LabelOf(s.points[0]), b = LabelOf(s.points[1]), a = LabelOf(s.points[2]);
        MenuSetCommandText(511, CachedText(511) + Quoted(c + a + StringText(2483) + c + b), true);
        MenuEnableCommand(611, s.objectCount == 3 && s.pointCount == 3);
        MarkRatioOfPoints = 1;
    } else if (!shift && s.segmentCount >= 2) {
        MenuSetCommandText(511, CachedText(511) + Quoted(LabelOf(s.segments[1]) + StringText(2483) +
                                                         LabelOf(s.segments[0])),
                           true);
        MenuEnableCommand(611, s.objectCount == 2 && s.segmentCount == 2);
    } else {
        // A ratio measurement has already given 511 its text and enabled it, so both are left
        // alone in that case.
        if (!s.ratioMeasure)
            MenuSetCommandText(511, CachedText(511), false);
        MenuEnableCommand(611, false);
    }
    for (int32_t i = 0; i < 4; ++i) {
        const MenuItem* item = FindAnywhere(501 + i);
        // The present state is read back from the item and passed on, since setting the text sets
        // the state as well. For 502, i is 1, giving text 2085 with shift and 2081 without.
        MenuSetCommandText(501 + i, StringText((shift ? 2084 : 2080) + i), item && item->IsEnabled());
    }
    if (auto& f = GetMenuRuleHooks().analyseLocusSelection)
        MenuEnableCommand(419, f(shift));
    UpdateWorkMenuShiftTexts(shift);
    MenuSetCommandText(2101, StringText(shift ? 2127 : 2126), AnimateAllowed);
    MenuSetCommandText(312, StringText(shift ? 2133 : 2132), AnimateAllowed);
    MenuSetCommandText(2100, StringText(shift ? 2135 : 2134), MovePairsAllowed);
    // Trace
    const bool dots = shift && s.pointCount > 0;
    std::string trace = StringText(dots ? 2137 : 2136);
    if (s.geometricCount > 0) {
        MenuSetCommandText(310, InsertBeforeAccelerator(trace, TraceTypeName), true);
        // With shift the command is about the points' dots, so the tick then needs TraceAllDots as
        // well.
        MenuCheckCommand(310, TraceAll && (!shift || TraceAllDots));
    } else {
        MenuSetCommandText(310, trace, false);
        MenuCheckCommand(310, false);
    }
    if (!shift)
        MenuEnableCommand(412, ArcOnCircleSelection(CurrentDravel ? CurrentDravel->selection : nullptr, true,
                                                    nullptr));
}

namespace {
// Walks the selection anew at each call, so no summary outlives a change that removes one of its
// objects.
SelectionSummary CurrentSummary()
{
    return SummariseSelection(CurrentDravel ? CurrentDravel->selection : nullptr);
}
} // namespace

// With on false all ticks are removed; with true they follow CommonTextStyle.
void UpdateTextFormatChecks(bool on)
{
    // Entry i belongs to command 3350 + i. Style bits 5 are 1 and 4, so 3350 and 3352 are ticked.
    static constexpr int16_t kStyleBits[6] = {1, 2, 4, 32, 64, 128};
    for (int i = 0; i < 6; ++i)
        MenuCheckCommand(3350 + i, on && (CommonTextStyle.styleBits & kStyleBits[i]));
    bool listed = false;
    for (int i = 0; i < 7; ++i) {
        const bool match = on && TextSizeTable[i] == CommonTextStyle.pointSize;
        listed = listed || match;
        MenuCheckCommand(3300 + i, match);
    }
    // The last size item stands for a size outside the table. A size of 0 means the selected texts
    // differ, and then nothing is ticked.
    MenuCheckCommand(3307, on && !listed && CommonTextStyle.pointSize != 0);
    if (FontPopup) {
        Menu& root = RootOfPopup(*FontPopup);
        for (MenuItem& item : FontPopup->items)
            if (!item.IsSeparator() && !item.popup && item.id >= kFirstFontCommand)
                SetItemFlag(root, item, mfChecked, on && item.id == kFirstFontCommand + CommonTextStyle.fontIndex);
    }
}

// Both colour popups share one position of the Display menu. Puts the wanted one there and ticks
// the colour in it.
void ShowColourSubmenu(uint8_t colour, uint8_t interior)
{
    const MenuHandle& wanted = interior ? InteriorColourPopup : LineColourPopup;
    if (!wanted || !DisplayMenu || DisplayMenu->items.size() <= kColourPopupPosition)
        return;
    Menu& root = RootOfPopup(*DisplayMenu);
    MenuItem& slot = DisplayMenu->items[kColourPopupPosition];
    // The exchange is made only when one of the two popups really stands in that position, so any
    // other item there is never overwritten.
    const bool colourSlot = slot.popup && (slot.popup == InteriorColourPopup || slot.popup == LineColourPopup);
    if (colourSlot && slot.popup != wanted) {
        // The one shown goes aside; the wanted one takes its place under the same title.
        CurrentColourPopup = slot.popup;
        slot.popup = wanted;
        TouchMenu(root);
    }
    // Item i of the interior popup is colour i, item i of the line popup colour 4i:
    // in both the id is 3020 + the style byte.
    for (MenuItem& item : wanted->items)
        if (!item.IsSeparator() && !item.popup)
            SetItemFlag(root, item, mfChecked, item.id - kFirstColourCommand == colour);
}

// A drawing with a polar grid has its own text; otherwise the hook supplies one. An empty text
// leaves the item's wording alone and just enables the command.
void SetPlotCommandText()
{
    std::string text;
    if (CurrentDravel && CurrentDravel->polarGrid)
        text = StringText(3295);
    else if (auto& f = GetMenuRuleHooks().plotCommandText)
        text = f();
    if (text.empty())
        MenuEnableCommand(704, true);
    else
        MenuSetCommandText(704, text, true);
}

namespace {

// The ticks and popups that follow the selection and the drawing's defaults.
void ApplyDrawingTicks(const SelectionSummary& s, Dravel& d)
{
    // Without a selected text the default title style is shown. While a caption is edited, the
    // editor's own style goes before both.
    CommonTextStyle = s.textLikeCount > 0 ? s.commonTextStyle : Prefs.titleStyle;
    if (InteractionModes & imTextEditing)
        if (auto& f = GetMenuRuleHooks().captionEditorStyle)
            if (auto style = f())
                CommonTextStyle = *style;
    UpdateTextFormatChecks(true);

    // A value of -1 means the selection has no say, so the drawing's default for new objects is
    // ticked. The mixed value -2 is not replaced by the default.
    const int weight = s.commonWeight == -1 ? d.newLineWeight : s.commonWeight;
    MenuCheckCommand(3000, weight == lwThick);
    MenuCheckCommand(3001, weight == lwThin);
    MenuCheckCommand(3002, weight == lwDashed);
    MenuCheckCommand(730, !d.polarGrid);
    MenuCheckCommand(731, d.polarGrid != 0);
    const int coordinates = s.coordinatesForm == -1 ? d.coordinatesForm : s.coordinatesForm;
    const int line = s.lineEquationForm == -1 ? d.lineEquationForm : s.lineEquationForm;
    const int circle = s.circleEquationForm == -1 ? d.circleEquationForm : s.circleEquationForm;
    MenuCheckCommand(740, coordinates == efRectangular);
    MenuCheckCommand(741, coordinates == efPolar);
    MenuCheckCommand(750, line == efSlopeIntercept);
    MenuCheckCommand(751, line == efStandardLine);
    MenuCheckCommand(755, circle == efCircleCentreRadius);
    MenuCheckCommand(756, circle == efCircleGeneral);

    const bool twoColumnTable = s.objectCount == 1 && s.tableCount == 1 && AsTable(s.table)->columnCount == 2;
    MenuSetCommandText(705, StringText(twoColumnTable ? 2151 : 2150), true);

    if (s.commonColour == -1)
        ShowColourSubmenu(d.newObjectStyle, 1);
    else
        ShowColourSubmenu(static_cast<uint8_t>(s.commonColour), s.interiorColour);

    // The Edit item of objects: a pasted object's verbs, else Insert Object.
    const bool onePicture = s.objectCount == 1 && s.pastedCount == 1;
    auto& verbs = GetMenuRuleHooks().buildObjectVerbMenu;
    // The hook is asked only for a single picture, and its true means that it has built the item.
    // In every other case the item is put back below.
    if (!(onePicture && verbs && verbs(d.selection))) {
        MenuEnableCommand(219, true);
        if (EditPopup && EditPopup->items.size() > kObjectItemPosition) {
            MenuItem& item = EditPopup->items[kObjectItemPosition];
            if (!item.popup) {
                // An object's verb stood here: the greyed popup of the menu comes back.
                static const MenuHandle source = LoadMenuResource(100);
                const MenuHandle edit = source ? SubMenuAt(*source, 1) : nullptr;
                item = edit && edit->items.size() > kObjectItemPosition ? edit->items[kObjectItemPosition]
                                                                       : MenuItem{0, item.text, mfPopup, nullptr};
                // The copied item shares its popup with the menu kept in source. A new empty menu
                // breaks that link, so verbs added later cannot end up in the pattern.
                item.popup = std::make_shared<Menu>();
                item.flags |= mfPopup | mfGrayed;
                TouchMenu(RootOfPopup(*EditPopup));
            } else if (!item.popup->items.empty() || item.IsEnabled()) {
                item.popup->items.clear();
                item.flags |= mfGrayed;
                TouchMenu(RootOfPopup(*EditPopup));
            }
        }
    }
}

} // namespace

// The full refresh after a change of selection. Returning early because another kind of window is
// on top leaves SelectionChanged set, so the work is made up for later.
void RefreshMenusForSelection()
{
    // A failed load leaves the table empty, and the next refresh tries again.
    if (CommandRules.empty())
        LoadCommandRules();
    UpdateTextFormatChecks(false);
    // Only a drawing window, its pane or its caption editor shows the drawing's
    // menus. While no child is active (the program in the background) the
    // current drawing stands for it.
    if (WindowHandle top = shell::TopDocumentWindow()) {
        const WindowKind kind = WindowKindOf(top);
        if (kind != wkDravelWindow && kind != wkDravelPane && kind != wkEdit)
            return;
    }
    // Greyed with its basic text before the summary is applied, because ApplySelectionToMenus only
    // ever enables 704.
    MenuSetCommandText(704, StringText(3291), false);
    SelectionChanged = 0;
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    const SelectionSummary s = CurrentSummary();
    ApplyDrawingTicks(s, *d);
    ApplySelectionToMenus(s);
}

// A pending refresh must come first: it sets the flags and names that the shift texts are built
// from, which would otherwise belong to the previous selection.
void ApplyShiftMenuTexts(bool shift)
{
    if (SelectionChanged)
        RefreshMenusForSelection();
    ApplyShiftTexts(CurrentSummary(), shift);
}

// Cheap enough for every undo step, as it sets only the enabled state and does not walk the
// selection.
void UpdateUndoRedoEnable()
{
    Dravel* d = CurrentDravel;
    MenuEnableCommand(24325, d && d->undoList);
    MenuEnableCommand(201, d && d->redoList);
}

// The text follows the active tool, and for the straight tools the kind of straight being drawn.
// The command needs at least one object that is defined and not hidden.
void UpdateSelectAllText(bool enabled)
{
    Dravel* d = CurrentDravel;
    unsigned id = 2111;
    if (d) {
        switch (d->tool) {
        case tkPoint: id = 2112; break;
        case tkCompass: id = 2113; break;
        case tkSegment: case tkRay: case tkLine:
            id = d->straightKind == strLine ? 2114 : d->straightKind == strRay ? 2115 : 2116;
            break;
        case tkText: id = 2117; break;
        default: break;
        }
    }
    bool any = false;
    if (d)
        for (GeoObject* o = d->objects; o && !any; o = o->next)
            any = o->defined && !o->hidden;
    MenuSetCommandText(211, StringText(id), enabled && any);
}

// Start-up, preferences and window kinds ------------------------------------------

namespace {

// The pointer to member lets each loop read the preference as it is at that moment, instead of a
// copy taken at start-up.
struct DetachablePopup {
    int number;              // main popup number
    uint8_t Preferences::*shown;
    MenuHandle* popup;
};
// The rows stand in bar order, which ApplyMenuEnablingOptions depends on when it inserts them one
// after the other, and their index is also that of DetachedTitles.
const DetachablePopup kDetachable[4] = {
    {4, &Preferences::constructMenuEnabled, &ConstructPopup},
    {5, &Preferences::transformMenuEnabled, &TransformPopup},
    {6, &Preferences::measureMenuEnabled, &MeasurePopup},
    {7, &Preferences::graphMenuEnabled, &GraphPopup},
};

void RedrawMenuBar()
{
    if (auto& f = GetMenuRuleHooks().redrawMenuBar)
        f();
}

} // namespace

// Must run while the popups are still in the bar. It clears each title first, so for a popup
// already taken out the title would be lost.
void SaveDetachableTitles()
{
    for (int i = 0; i < 4; ++i) {
        DetachedTitles[i].clear();
        const MenuHandle& popup = *kDetachable[i].popup;
        if (!MainMenu || !popup)
            continue;
        if (auto pos = FindSubMenuPosition(*MainMenu, popup.get()))
            DetachedTitles[i] = CutText(MainMenu->items[*pos].text, 20);
    }
}

// Has to run before the first refresh, while the items still carry their original texts. A command
// in none of the menus takes its text from the resource.
void LoadMenuCaches()
{
    MenuTextCache.clear();
    for (int32_t id : kCachedCommands) {
        const MenuItem* item = MenuFindCommand(id);
        MenuTextCache.emplace_back(id, item ? item->text : CachedText(id));
    }
    LoadCommandRules();
}

void FreeMenuCaches()
{
    // The popups out of the bar are not freed with the menu; they go here.
    for (const DetachablePopup& p : kDetachable)
        if (*p.popup && !(Prefs.*p.shown))
            p.popup->get()->items.clear();
    MenuTextCache.clear();
    CommandRules.clear();
}

// Brings the bar in line with the preferences and returns whether anything moved. The popups
// belong directly after the Display menu, in table order.
bool ApplyMenuEnablingOptions()
{
    if (!MainMenu || !DisplayMenu)
        return false;
    auto display = FindSubMenuPosition(*MainMenu, DisplayMenu.get());
    if (!display)
        return false;
    // Counts only the popups that are shown. With Display at 3, a shown Construct takes 4; if
    // Transform is off, at stays 5 and Measure goes there.
    size_t at = *display + 1;
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        const MenuHandle& popup = *kDetachable[i].popup;
        if (!popup)
            continue;
        const auto pos = FindSubMenuPosition(*MainMenu, popup.get());
        if (Prefs.*kDetachable[i].shown) {
            if (!pos) {
                MenuItem item;
                item.text = DetachedTitles[i];
                // A popup that returns while another kind of window is active comes in greyed, as
                // EnableMenusByWindowKind has done with its neighbours.
                item.flags = static_cast<uint16_t>(mfPopup | (MenusForDrawing ? 0 : mfGrayed));
                item.popup = popup;
                InsertMenuItem(*MainMenu, *MainMenu, at, std::move(item));
                changed = true;
            }
            ++at;
        } else if (pos) {
            // Only the bar's item goes. The global handle still holds the popup, so its items and
            // their states survive until it is shown again.
            DeleteMenuItem(*MainMenu, *MainMenu, *pos);
            changed = true;
        }
    }
    if (changed)
        RedrawMenuBar();
    return changed;
}

// Turns a popup number counted from 1 into its place counted from 0, leaving out hidden popups
// before it. With popup 5 hidden, 7 becomes 7 - 1 - 1 = 5. A popup that is itself hidden gives -1.
int MenuBarPosition(int popup, bool ignoreMaximised)
{
    int position = popup;
    for (int i = 3; i >= 0; --i) {
        if (Prefs.*kDetachable[i].shown)
            continue;
        if (kDetachable[i].number == popup)
            return -1;
        if (kDetachable[i].number < popup)
            --position;
    }
    (void)ignoreMaximised;
    return position - 1;
}

// Saving also needs a change to save, while the other commands need only a suitable document.
void EnableDocumentCommands(bool ok, bool modified)
{
    MenuEnableCommand(cmSave, ok && modified);
    MenuEnableCommand(cmSaveAs, ok);
    MenuEnableCommand(110, ok);
    MenuEnableCommand(109, ok);
}

void EnableMenusByWindowKind(WindowKind kind)
{
    const uint8_t drawing = kind == wkDravelWindow;
    // Greying every popup and redrawing the bar is done only when the state really changes, so
    // moving between two drawings costs nothing here.
    if (drawing != MenusForDrawing && MainMenu) {
        if (DisplayMenu)
            if (auto pos = FindSubMenuPosition(*MainMenu, DisplayMenu.get()))
                EnableAtPosition(*MainMenu, *pos, drawing);
        for (const DetachablePopup& p : kDetachable)
            if (*p.popup)
                if (auto pos = FindSubMenuPosition(*MainMenu, p.popup->get()))
                    EnableAtPosition(*MainMenu, *pos, drawing);
        RedrawMenuBar();
        if (EditPopup)
            for (size_t i = 0; i < EditPopup->items.size(); ++i)
                EnableAtPosition(*EditPopup, i, drawing);
        // The loop above has set every Edit item alike; 216 is the one that stays available for
        // any window.
        MenuEnableCommand(216, true);
        MenuEnableCommand(800, drawing);
        MenusForDrawing = drawing;
    }
    MenuEnableCommand(218, false);
}

void EnableMenusForWindow(WindowHandle activated)
{
    // The script tool is ended before the menus change, as its work belongs to the window being
    // left.
    if (PointerMode == pmScriptTool && GetInteractionModeActions().endScriptTool)
        GetInteractionModeActions().endScriptTool(0);
    EnableMenusByWindowKind(activated ? WindowKindOf(activated) : wkNone);
    if (activated) {
        const WindowKind kind = WindowKindOf(activated);
        // A window without flags counts as unmodified, so saving is greyed for it.
        const uint8_t* flags = shell::DocFlags(activated);
        EnableDocumentCommands(kind == wkDravelWindow || kind == wkScriptWindow, flags && (*flags & dfModified));
        MenuEnableCommand(106, true);
        if (MainMenu && WorkPopup)
            if (auto pos = FindSubMenuPosition(*MainMenu, WorkPopup.get()))
                EnableAtPosition(*MainMenu, *pos, true);
        if (auto& f = GetMenuRuleHooks().rebuildWindowMenu)
            f();
    } else {
        EnableDocumentCommands(false, false);
        MenuEnableCommand(106, false);
        if (MainMenu && WorkPopup)
            if (auto pos = FindSubMenuPosition(*MainMenu, WorkPopup.get()))
                EnableAtPosition(*MainMenu, *pos, false);
    }
    RedrawMenuBar();
}

void UpdateWorkMenuShiftTexts(bool shift)
{
    if (const MenuItem* item = FindAnywhere(800))
        MenuSetCommandText(800, StringText(shift ? 2141 : 2140), item->IsEnabled());
    if (!WorkPopup)
        return;
    Menu& root = RootOfPopup(*WorkPopup);
    // The mark is a whole character ("》"), so a title's own characters, also
    // those whose first byte is 0xBB, are never taken for it.
    constexpr std::string_view kMark = "\xA1\xB7";
    // Only items of the form "&1 name" up to "&9 name" are document windows; anything else, the
    // first item included, is passed over.
    for (size_t i = 1; i < WorkPopup->items.size(); ++i) {
        MenuItem& item = WorkPopup->items[i];
        std::string& t = item.text;
        if (item.IsSeparator() || item.popup || t.size() < 2 || t[0] != '&' || t[1] < '1' || t[1] > '9')
            continue;
        // Everything from the first dot on must be the drawing extension, in upper or lower case,
        // so script windows get no mark.
        const size_t dot = t.find('.');
        if (dot == std::string::npos || !EqualsNoCase(t.substr(dot), ".qds"))
            continue;
        // The mark stands after "&n "; only a mark there is taken out again.
        const bool marked = t.size() >= 3 + kMark.size() && t.compare(3, kMark.size(), kMark) == 0;
        // The insertion point 3 lies behind the "&", the digit and the blank. Testing for an
        // existing mark lets the function run repeatedly with the same key state without adding a
        // second one.
        if (shift && !marked && t.size() >= 3) {
            t.insert(3, kMark);
            TouchMenu(root);
        } else if (!shift && marked) {
            t.erase(3, kMark.size());
            TouchMenu(root);
        }
    }
}

void DocWindowInitMenu(bool shift)
{
    ShiftDown = shift;
    UpdateWorkMenuShiftTexts(shift);
    MenuEnableCommand(800, false);
}

// Connects the undo engine and the label service to these functions, so they can reach the menus
// without knowing them. The lambdas capture nothing and stay valid for the whole run.
void InstallMenuHooks()
{
    UndoEngineHooks& u = GetUndoEngineHooks();
    u.checkMenuCommand = [](int32_t id, bool check) { MenuCheckCommand(id, check); };
    u.showColourSubmenu = [](int style, bool interior) {
        ShowColourSubmenu(static_cast<uint8_t>(style), interior ? 1 : 0);
    };
    GetLabelServiceHooks().setMenuCommandText = [](int32_t id, const std::string& text, bool enabled) {
        MenuSetCommandText(id, text, enabled);
    };
    // Every push, undo and redo names the next Undo and Redo at once.
    GetUndoServiceHooks().updateUndoRedoEnable = [] { UpdateUndoRedoEnable(); };
}

} // namespace vistrel
