#include "shell/command_enabling.h"

#include <cmath>
#include <cstdlib>

#include "model/dravel.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/type_tree.h"
#include "model/undo_records.h"
#include "render/object_names.h"
#include "resources/resources.h"
#include "shell/app_globals.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"

namespace vistrel {

std::vector<CommandRule> CommandRules;

GeoObject* SelectedPoint1 = nullptr;
GeoObject* SelectedPoint2 = nullptr;
GeoObject* SelectedPoint3 = nullptr;
GeoObject* SelectedSegment1 = nullptr;
GeoObject* SelectedSegment2 = nullptr;
GeoObject* SelectedRatioMeasure = nullptr;
uint8_t VectorMarkMode = 0;
uint8_t PointWithStraights = 0;
uint8_t MarkRatioOfPoints = 0;
uint8_t MovePairsAllowed = 0;
uint8_t AnimateAllowed = 0;
uint8_t TraceAll = 0;
uint8_t TraceAllDots = 0;
uint8_t LabelsAllShown = 0;

bool DecodeCommandRules(std::span<const uint8_t> bytes, std::vector<CommandRule>& rules)
{
    if (bytes.size() < static_cast<size_t>(kCommandRulesLoadSize))
        return false;
    std::vector<CommandRule> decoded(kCommandRuleRows);
    for (int r = 0; r < kCommandRuleRows; ++r) {
        const uint8_t* row = bytes.data() + r * kCommandRuleRowSize;
        decoded[r].command = static_cast<int16_t>(row[0] | (row[1] << 8));
        decoded[r].orElse = row[2];
        for (int t = 0; t < kCommandRuleConditions; ++t)
            decoded[r].conditions[t] = row[3 + t];
    }
    rules = std::move(decoded);
    return true;
}

bool LoadCommandRules()
{
    auto data = res::FindRcdata(kCommandRuleResource);
    return data && DecodeCommandRules(*data, CommandRules);
}

void CountSelectedType(SelectionTypeCounts& counts, int16_t t)
{
    // The parents have smaller ids, so the walk ends; the bound guards a damaged table.
    for (int steps = 0; t >= 1 && t <= kTypeCount && steps <= kTypeCount; ++steps) {
        ++counts[t];
        int16_t parent = ParentType(t);
        if (parent >= t)
            break;
        t = parent;
    }
}

bool RuleConditionHolds(uint8_t condition, int count)
{
    if (condition < 0x80)
        return count == condition;
    return count >= 255 - condition;
}

bool RuleRowHolds(const CommandRule& rule, const SelectionTypeCounts& counts)
{
    for (int t = 0; t < kCommandRuleConditions; ++t)
        if (!RuleConditionHolds(rule.conditions[t], counts[t + 1]))
            return false;
    return true;
}

namespace {

bool IsBelowType(int16_t t, int16_t ancestor)
{
    for (int steps = 0; t >= 1 && t <= kTypeCount && steps <= kTypeCount; ++steps, t = ParentType(t))
        if (t == ancestor)
            return true;
    return false;
}

bool IsMeasurementObject(const GeoObject* o)
{
    return o->kind == okText && static_cast<const TextObject*>(o)->isMeasurement;
}

bool IsAnimatableKind(const GeoObject* o)
{
    switch (o->kind) {
    case okPoint: case okStraight: case okCircle: case okArc: case okAxis:
        return true;
    default:
        return o->typeId == tiPolygon || o->typeId == tiPointLocus;
    }
}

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

std::string Quoted(std::string_view inner)
{
    return " " + StringText(2480) + std::string(inner) + StringText(2481);
}

// The command's text as the menu resource gives it.
std::string CachedText(int32_t id)
{
    static const MenuHandle source = LoadMenuResource(100);
    const MenuItem* item = source ? FindMenuCommand(*source, id) : nullptr;
    return item ? item->text : std::string();
}

void SetInteriorItem(const SelectionSummary& s)
{
    if (!ConstructPopup)
        return;
    Menu& popup = *ConstructPopup;
    Menu& root = MainMenu && FindSubMenuPosition(*MainMenu, &popup) ? *MainMenu : popup;
    std::string text413 = CachedText(413);
    constexpr size_t kInteriorPosition = 14;
    while (popup.items.size() > kInteriorPosition && !popup.items[kInteriorPosition].IsSeparator())
        DeleteMenuItem(root, popup, kInteriorPosition);
    auto item = [](int32_t id, std::string text, bool enabled) {
        MenuItem m;
        m.id = id;
        m.text = std::move(text);
        m.flags = enabled ? 0 : mfGrayed;
        return m;
    };
    const bool onlyPoints = s.geometricCount == s.pointCount && s.objectCount == s.pointCount;
    const bool onlyCircles = s.circleCount > 0 && s.objectCount == s.circleCount;
    const bool onlyArcs = s.arcCount > 0 && s.objectCount == s.arcCount;
    if (s.geometricCount > 0 && onlyPoints && s.pointCount > 2) {
        InsertMenuItem(root, popup, kInteriorPosition, item(414, StringText(2142), true));
    } else if (s.geometricCount > 0 && onlyCircles) {
        InsertMenuItem(root, popup, kInteriorPosition, item(415, StringText(2143), true));
    } else if (s.geometricCount > 0 && onlyArcs) {
        InsertMenuItem(root, popup, kInteriorPosition, item(417, StringText(2145), true));
        InsertMenuItem(root, popup, kInteriorPosition, item(416, StringText(2144), true));
    } else {
        InsertMenuItem(root, popup, kInteriorPosition, item(413, text413, false));
    }
}

} // namespace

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
    int centre = 0;
    for (int i = 0; i < 3; ++i)
        if (objs[i]->kind == okCircle) {
            centre = i;
            break;
        }
    GeoObject* c = objs[centre];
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

bool MenuEnableCommand(int32_t id, bool enabled)
{
    Menu* root = RootOf(id);
    return root && EnableMenuCommand(*root, id, enabled);
}

bool MenuCheckCommand(int32_t id, bool ticked)
{
    Menu* root = RootOf(id);
    return root && CheckMenuCommand(*root, id, ticked);
}

bool MenuSetCommandText(int32_t id, std::string_view text, bool enabled)
{
    Menu* root = RootOf(id);
    if (!root)
        return false;
    SetMenuCommandText(*root, id, text);
    return EnableMenuCommand(*root, id, enabled);
}

const MenuItem* MenuFindCommand(int32_t id) { return FindAnywhere(id); }

std::string InsertBeforeAccelerator(std::string_view text, std::string_view part)
{
    size_t tab = text.find('\t');
    if (tab == std::string_view::npos)
        return std::string(text) + std::string(part);
    return std::string(text.substr(0, tab)) + std::string(part) + std::string(text.substr(tab));
}

SelectionSummary SummariseSelection(GeoObject* head)
{
    SelectionSummary s;
    int distances = 0;
    for (GeoObject* o = head; o; o = o->selNext) {
        ++s.objectCount;
        MergeCommonType(o, s.commonType, s.plural);
        CountSelectedType(s.counts, o->typeId);
        if (!IsAnimatableKind(o))
            s.animatable = false;
        switch (o->kind) {
        case okPoint:
            if (s.pointCount < 3)
                s.points[s.pointCount] = o;
            ++s.pointCount;
            if (o->traced != 3)
                s.traceAllDots = false;
            break;
        case okStraight:
        case okAxis:
            if (!s.straight)
                s.straight = o;
            ++s.straightCount;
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
        if (o->kind != okPoint && o->kind != okStraight)
            s.onlyPointsAndStraights = false;
        if (o->kind == okCurveLocus || o->typeId == tiPointLocus || o->typeId == tiCurveLocus)
            ++s.locusCount;
        const bool geometric = IsBelowType(o->typeId, tiGeometric);
        if (geometric) {
            ++s.geometricCount;
            if (!(o->traced & 1))
                s.traceAll = false;
        }
        const bool labelled = o->kind == okPoint || o->kind == okStraight || o->kind == okCircle ||
                              o->kind == okTable || o->kind == okInterior || o->kind == okArc ||
                              o->kind == okArcInterior || o->kind == okAxis;
        if (labelled && !o->labelShown)
            s.labelsAllShown = false;
        if (IsMeasurementObject(o)) {
            ++s.measurementCount;
            UnitDimension dim;
            GetMeasureDimension(o, dim);
            if (dim.anglePower == 1 && dim.lengthPower == 0) {
                if (!s.angleMeasure) {
                    s.angleMeasure = o;
                    if (distances == 1)
                        s.secondDistanceBeforeAngle = false;
                }
            } else if (dim.lengthPower == 1 && dim.anglePower == 0) {
                if (distances < 2) {
                    if (distances == 1) {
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
    if (s.objectCount == 0) {
        s.traceAll = s.traceAllDots = s.labelsAllShown = false;
        s.onlyPointsAndStraights = s.animatable = false;
    }
    return s;
}

void ApplySelectionToMenus(const SelectionSummary& s)
{
    SelectedPoint1 = s.points[0];
    SelectedPoint2 = s.points[1];
    SelectedPoint3 = s.points[2];
    SelectedSegment1 = s.segments[0];
    SelectedSegment2 = s.segments[1];
    SelectedRatioMeasure = s.ratioMeasure;
    TraceAll = s.traceAll && s.geometricCount > 0;
    TraceAllDots = s.traceAllDots;
    LabelsAllShown = s.labelsAllShown;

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

    // Labels
    MenuEnableCommand(618, false);
    if (s.geometricCount > 0 || s.tableCount > 0) {
        // The plural texts fall back to the singular ones where the table has none.
        const unsigned shownPart = s.labelsAllShown ? 1 : 0;
        std::string text = StringText(2099 + 2 * s.plural + shownPart);
        if (text.empty())
            text = StringText(2099 + shownPart);
        MenuSetCommandText(308, text, true);
    } else {
        LabelsAllShown = 0;
        MenuEnableCommand(308, false);
    }

    // Transform commands
    const bool transformable = s.geometricCount > 0 && s.textCount == 0;
    if (s.geometricCount == 0)
        TraceAll = 0;
    for (int32_t id = 501; id <= 504; ++id)
        MenuEnableCommand(id, transformable);

    SetInteriorItem(s);
    ApplyCommandRules(CommandRules, s.counts, [](int32_t id, bool on) { MenuEnableCommand(id, on); });

    if (s.geometricCount > 31)
        for (int32_t id : {404, 414, 602, 603, 604, 605, 606, 607, 609, 610, 612, 613})
            MenuEnableCommand(id, false);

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

    // Define Transformation: two objects, and the first counted type among 3..12 has both.
    bool define = false;
    if (s.objectCount == 2)
        for (int t = 3; t <= 12; ++t)
            if (s.counts[t] != 0) {
                define = s.counts[t] == 2;
                break;
            }
    MenuEnableCommand(513, define);

    AnimateAllowed = s.animatable && s.pointCount >= 1 && s.pointCount <= 10 && s.pointCount < s.objectCount;
    MenuEnableCommand(312, AnimateAllowed);
    MenuEnableCommand(2101, AnimateAllowed);
    MovePairsAllowed = s.objectCount == s.pointCount && s.pointCount >= 2 && s.pointCount % 2 == 0;
    MenuEnableCommand(2100, MovePairsAllowed);
    if (s.objectCount == 2 && s.pointCount == 1 && s.straightCount == 1)
        MenuEnableCommand(601, true);

    // Tabulate
    if (s.objectCount == 1 && s.tableCount == 1) {
        MenuSetCommandText(617, StringText(2123), true);
        MenuEnableCommand(618, true);
    } else if (any && s.measurementCount == s.objectCount) {
        MenuSetCommandText(617, StringText(2122), true);
        MenuEnableCommand(704, s.measurementCount <= 2);
    } else {
        MenuSetCommandText(617, StringText(2122), false);
    }
    MenuEnableCommand(2108, s.objectCount == 1 && s.buttonCount == 1);
    MenuEnableCommand(2105, s.objectCount > 1 && s.buttonCount + s.pastedCount == s.objectCount);
}

void ApplyShiftTexts(const SelectionSummary& s, bool shift)
{
    ShiftDown = shift;
    // Undo and Redo
    if (Dravel* d = CurrentDravel) {
        if (shift) {
            MenuSetCommandText(24325, StringText(2096), d->undoList != nullptr);
            MenuSetCommandText(201, StringText(2097), d->redoList != nullptr);
        } else {
            MenuSetCommandText(24325, InsertBeforeAccelerator(StringText(2108), d->undoList ? FormatUndoActionText(d->undoList) : std::string()),
                               d->undoList != nullptr);
            MenuSetCommandText(201, InsertBeforeAccelerator(StringText(2109), d->redoList ? FormatUndoActionText(d->redoList) : std::string()),
                               d->redoList != nullptr);
        }
    }
    // Mark Ratio of three points
    MarkRatioOfPoints = 0;
    if (shift && s.pointCount >= 3) {
        const std::string c = LabelOf(s.points[0]), b = LabelOf(s.points[1]), a = LabelOf(s.points[2]);
        MenuSetCommandText(511, CachedText(511) + Quoted(c + a + StringText(2483) + c + b), true);
        MenuEnableCommand(611, s.objectCount == 3 && s.pointCount == 3);
        MarkRatioOfPoints = 1;
    } else if (!shift && s.segmentCount >= 2) {
        MenuSetCommandText(511, CachedText(511) + Quoted(LabelOf(s.segments[1]) + StringText(2483) +
                                                         LabelOf(s.segments[0])),
                           true);
        MenuEnableCommand(611, s.objectCount == 2 && s.segmentCount == 2);
    } else if (!s.ratioMeasure) {
        MenuSetCommandText(511, CachedText(511), false);
        MenuEnableCommand(611, false);
    }
    for (int32_t i = 0; i < 4; ++i) {
        const MenuItem* item = FindAnywhere(501 + i);
        MenuSetCommandText(501 + i, StringText((shift ? 2084 : 2080) + i), item && item->IsEnabled());
    }
    if (const MenuItem* item = FindAnywhere(800))
        MenuSetCommandText(800, StringText(shift ? 2141 : 2140), item->IsEnabled());
    MenuSetCommandText(2101, StringText(shift ? 2127 : 2126), AnimateAllowed);
    MenuSetCommandText(312, StringText(shift ? 2133 : 2132), AnimateAllowed);
    MenuSetCommandText(2100, StringText(shift ? 2135 : 2134), MovePairsAllowed);
    // Trace
    const bool dots = shift && s.pointCount > 0;
    std::string trace = StringText(dots ? 2137 : 2136);
    if (s.geometricCount > 0) {
        MenuSetCommandText(310, trace, true);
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
SelectionSummary CurrentSummary()
{
    return SummariseSelection(CurrentDravel ? CurrentDravel->selection : nullptr);
}
} // namespace

void RefreshMenusForSelection()
{
    SelectionChanged = 0;
    if (CommandRules.empty())
        LoadCommandRules();
    if (!CurrentDravel)
        return;
    MenuSetCommandText(704, StringText(3291), false);
    SelectionSummary s = CurrentSummary();
    ApplySelectionToMenus(s);
}

void ApplyShiftMenuTexts(bool shift)
{
    if (SelectionChanged)
        RefreshMenusForSelection();
    ApplyShiftTexts(CurrentSummary(), shift);
}

void UpdateUndoRedoEnable()
{
    Dravel* d = CurrentDravel;
    MenuEnableCommand(24325, d && d->undoList);
    MenuEnableCommand(201, d && d->redoList);
}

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

} // namespace vistrel
