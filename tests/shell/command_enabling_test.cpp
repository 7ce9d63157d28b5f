/*
 * Checks how the selection and the Shift state decide which menu commands are enabled and what
 * their texts say. The plain tests decode the rule table and evaluate its conditions and rows with
 * no menu at all. The fixture tests load the menu resource, add objects to a drawing, select some
 * of them, refresh, and read the items back by command id. They share global state: the menu and
 * its popups, the preferences, the shell hooks, SelectionChanged and the current drawing. A
 * selection has to be made before the refresh, since the items are computed from it at that
 * moment.
 */
#include "shell/command_enabling.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "model/dravel.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "platform/text_encoding.h"
#include "resources/resources.h"
#include "shell/app_globals.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"

namespace vistrel {
namespace {

// The Construct and Measure items the rule table decides.
const int32_t kRuleCommands[] = {400, 401, 402, 404, 405, 406, 407, 409, 410, 411, 414, 415, 416, 417,
                                 601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 612, 613};

// Sets up the menu, the rules and an empty current drawing for each test, and puts the globals
// back afterwards. The helpers add objects to that drawing, so they can only be used between SetUp
// and TearDown.
class CommandEnablingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed load here is fatal: the test body is then not run, though TearDown still is.
        // The type table is needed as well as the rules, because a selected object counts for its
        // ancestor types too.
        ASSERT_TRUE(LoadTypeTable());
        ASSERT_TRUE(LoadCommandRules());
        MainMenu = LoadMenuResource(100);
        ASSERT_TRUE(MainMenu);
        // Has to follow the menu load. The tests reach the popups through ConstructPopup and
        // MeasurePopup, even after one has been taken out of the bar.
        TakeMenuPopups();
        Prefs.constructMenuEnabled = Prefs.transformMenuEnabled = Prefs.measureMenuEnabled =
            Prefs.graphMenuEnabled = 1;
        // The refresh follows the drawing window on top.
        static int window;
        // The address of a static gives a non-null handle that outlives SetUp and needs no
        // capture. Together with the class name below it makes the drawing window appear to be on
        // top.
        GetShellHooks().topDocumentWindow = [] { return reinterpret_cast<WindowHandle>(&window); };
        GetShellHooks().windowClassName = [](WindowHandle) -> std::optional<std::string> { return "QDVDravelWindow"; };
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
    }
    void TearDown() override
    {
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        // The menu, popups and preferences are globals that outlive the fixture, so a test that
        // detaches a menu or turns a preference off would otherwise change the start of the next
        // one.
        MainMenu = ConstructPopup = TransformPopup = MeasurePopup = GraphPopup = nullptr;
        Prefs.constructMenuEnabled = Prefs.transformMenuEnabled = Prefs.measureMenuEnabled =
            Prefs.graphMenuEnabled = 1;
        SelectionChanged = 0;
        GetShellHooks() = {};
    }

    // Real and screen positions get the same numbers, so a test's coordinates can be read as
    // pixels too. A label longer than the buffer is cut, not overrun.
    GeoObject* Point(float x, float y, const char* label = "")
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->screenPos = POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        p->defined = 1;
        snprintf(p->label.text, sizeof p->label.text, "%s", label);
        AddObject(p);
        return p;
    }
    // The segments all lie on the same two ends. The tests using them depend on type, number,
    // label and selection order, not on position.
    GeoObject* Segment(const char* label = "")
    {
        StraightObject* s = NewStraight(RealPoint{0, 0}, RealPoint{10, 0}, strSegment, tiSegment, ckFree);
        snprintf(s->label.text, sizeof s->label.text, "%s", label);
        AddObject(s);
        return s;
    }
    GeoObject* Circle()
    {
        CircleObject* c = NewCircle(RealPoint{0, 0}, 5, 0, 0, RECT{}, tiCircle, ckFree);
        AddObject(c);
        return c;
    }
    // Objects selected in this order (the last one is the newest).
    void Select(const std::vector<GeoObject*>& objs)
    {
        // Clearing first makes a call replace the selection, so one test can go through many
        // selections in turn. Order matters to the callers: {a, b} marks the vector A->B, not
        // B->A.
        DeselectAll();
        for (GeoObject* o : objs)
            AddToSelection(o);
    }
    // Returns the whole set, so that a comparison also catches a command that is enabled when it
    // should not be. An id the menu lacks is left out like a greyed one.
    std::set<int32_t> EnabledRuleCommands()
    {
        std::set<int32_t> on;
        for (int32_t id : kRuleCommands) {
            const MenuItem* item = MenuFindCommand(id);
            if (item && item->IsEnabled())
                on.insert(id);
        }
        return on;
    }
    // False for a command that is not in the menu as well as for a greyed one.
    static bool Enabled(int32_t id)
    {
        const MenuItem* item = MenuFindCommand(id);
        return item && item->IsEnabled();
    }
    static std::string Text(int32_t id)
    {
        const MenuItem* item = MenuFindCommand(id);
        return item ? GbkToUtf8(item->text) : std::string("<none>");
    }

    Dravel dravel;
};

TEST(CommandRules, TheTableHas32RowsAndDecodesLittleEndian)
{
    auto data = res::FindRcdata(kCommandRuleResource);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->size(), static_cast<size_t>(kCommandRulesLoadSize));
    std::vector<CommandRule> rules;
    ASSERT_TRUE(DecodeCommandRules(*data, rules));
    ASSERT_EQ(rules.size(), 32u);
    EXPECT_EQ(rules[0].command, 400);
    EXPECT_EQ(rules[2].command, 402);
    EXPECT_EQ(rules[24].command, 609);
    // An or-else row is an alternative to the row before it. This one gives 609 a second way to be
    // enabled, while the row at index 23 is evaluated on its own.
    EXPECT_EQ(rules[24].orElse, 1);
    EXPECT_EQ(rules[23].orElse, 0);
    EXPECT_EQ(rules[31].command, 617);
    // Row 3: at least one segment (type 10).
    EXPECT_EQ(rules[2].conditions[tiSegment - 1], 0xFE);
    // A condition is stored at its type number less one, so segments, type 10, are at index 9. The
    // 0x00 for points demands that there be none: adding a point to selected segments turns 402
    // off.
    EXPECT_EQ(rules[2].conditions[tiPoint - 1], 0x00);
}

TEST(CommandRules, ShortTablesAreRefusedAndLeaveTheRulesAlone)
{
    std::vector<CommandRule> rules(1);
    rules[0].command = 7;
    // One byte short is enough for a refusal. The row with command 7 shows that a refused table
    // leaves the caller's rules as they were, neither emptied nor partly filled.
    std::vector<uint8_t> bytes(kCommandRulesLoadSize - 1, 0);
    EXPECT_FALSE(DecodeCommandRules(bytes, rules));
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].command, 7);
}

TEST(CommandRules, ConditionsExactAndAtLeast)
{
    // Small values ask for an exact number: 0x02 holds for 2 and fails for 3. The values at the
    // top are minimums, counted down from 0xFF: 0xFF - v objects or more. So 0xFE needs 1, 0xFD
    // needs 2 and 0xFC needs 3, while 0xFF accepts any number.
    struct Case {
        uint8_t v;
        int count;
        bool holds;
    } cases[] = {
        {0x00, 0, true},  {0x00, 1, false}, {0x02, 2, true},  {0x02, 3, false}, {0xFF, 0, true},
        {0xFF, 99, true}, {0xFE, 0, false}, {0xFE, 1, true},  {0xFD, 1, false}, {0xFD, 2, true},
        {0xFC, 2, false}, {0xFC, 3, true},  {0xFC, 40, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RuleConditionHolds(c.v, c.count), c.holds) << int(c.v) << " " << c.count;
}

TEST(CommandRules, OrElseRowsAreSkippedAfterASuccessfulRow)
{
    std::vector<CommandRule> rules(3);
    rules[0].command = 1;
    rules[0].conditions.fill(0xFF);
    rules[1].command = 1;
    rules[1].orElse = 1;  // would fail, but is skipped
    rules[1].conditions.fill(0xFE);
    rules[2].command = 2;
    rules[2].orElse = 1;  // skipped as well: row 1 was the last evaluated
    rules[2].conditions.fill(0xFF);
    // With all counts at zero, a row of 0xFF holds and a row of 0xFE fails. The first row
    // therefore reports (1, true) and the other two report nothing. The third is skipped although
    // its command differs, so a skipped row neither resets the last result nor compares commands.
    SelectionTypeCounts counts{};
    std::vector<std::pair<int32_t, bool>> calls;
    ApplyCommandRules(rules, counts, [&](int32_t id, bool on) { calls.emplace_back(id, on); });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(1, true));
}

TEST_F(CommandEnablingTest, CountsIncludeEveryAncestorType)
{
    // The two types share only their upper ancestors. The segment adds to straight and the
    // midpoint to point, once each, while geometric and object collect both and reach 2. The climb
    // ends without counting tiNone.
    SelectionTypeCounts counts{};
    CountSelectedType(counts, tiSegment);
    CountSelectedType(counts, tiMidpoint);
    EXPECT_EQ(counts[tiSegment], 1);
    EXPECT_EQ(counts[tiStraight], 1);
    EXPECT_EQ(counts[tiMidpoint], 1);
    EXPECT_EQ(counts[tiPoint], 1);
    EXPECT_EQ(counts[tiGeometric], 2);
    EXPECT_EQ(counts[tiObject], 2);
    EXPECT_EQ(counts[tiNone], 0);
    CountSelectedType(counts, 0);   // outside the tree: nothing counted
    CountSelectedType(counts, 99);
    EXPECT_EQ(counts[tiObject], 2);
}

TEST_F(CommandEnablingTest, ConstructAndMeasureItemsFollowTheRuleTable)
{
    GeoObject* a = Point(10, 10, "A");
    GeoObject* b = Point(50, 10, "B");
    GeoObject* c = Point(10, 80, "C");
    GeoObject* s = Segment("j");
    GeoObject* k = Circle();
    // The selections reuse the same five objects. A condition on one type can switch off what
    // another type allows: a segment alone enables 400 and 402, but with a point beside it both go
    // and 405, 406, 410 and 601 come on.
    struct Case {
        const char* name;
        std::vector<GeoObject*> selection;
        std::set<int32_t> enabled;
    } cases[] = {
        {"nothing", {}, {}},
        {"one point", {a}, {612}},
        {"two points", {a, b}, {404, 409, 601, 612}},
        {"a segment", {s}, {400, 402, 602, 603}},
        // Distance is also offered for one point and one straight object.
        {"a point and a segment", {a, s}, {405, 406, 410, 601}},
        {"three points", {a, b, c}, {404, 407, 411, 414, 608, 612}},
        {"a circle", {k}, {400, 415, 604, 605, 606, 613}},
        // Arc Angle and Arc Length: two points and a circle, or (the or-else
        // row) three points and a circle.
        {"two points and a circle", {a, b, k}, {609, 610}},
        {"three points and a circle", {a, b, c, k}, {609, 610}},
    };
    for (const Case& cs : cases) {
        Select(cs.selection);
        RefreshMenusForSelection();
        EXPECT_EQ(EnabledRuleCommands(), cs.enabled) << cs.name;
        EXPECT_EQ(SelectionChanged, 0) << cs.name;
    }
}

TEST_F(CommandEnablingTest, TheInteriorItemFollowsTheSelection)
{
    GeoObject* a = Point(10, 10);
    GeoObject* b = Point(50, 10);
    GeoObject* c = Point(10, 80);
    GeoObject* k = Circle();
    // Reads the item afresh at each call, because a refresh swaps the command at position 14
    // between 413, 414 and 415. The separator at 15 is checked each time to show that the item is
    // replaced in place: one inserted or removed would shift it.
    auto at14 = [&] { return ConstructPopup->items.at(14); };

    Select({a, b, c});
    RefreshMenusForSelection();
    EXPECT_EQ(at14().id, 414);
    EXPECT_TRUE(at14().IsEnabled());
    EXPECT_TRUE(ConstructPopup->items.at(15).IsSeparator());

    Select({k});
    RefreshMenusForSelection();
    EXPECT_EQ(at14().id, 415);
    EXPECT_EQ(GbkToUtf8(at14().text), "&N 圆内部\tCtrl+P");
    EXPECT_TRUE(ConstructPopup->items.at(15).IsSeparator());

    // Two points fit neither a polygon nor a circle, so the general item 413 comes back, greyed.
    Select({a, b});
    RefreshMenusForSelection();
    EXPECT_EQ(at14().id, 413);
    EXPECT_FALSE(at14().IsEnabled());
    EXPECT_EQ(GbkToUtf8(at14().text), "&N 内部\tCtrl+P");
    EXPECT_TRUE(ConstructPopup->items.at(15).IsSeparator());
}

TEST_F(CommandEnablingTest, MoreThan31GeometricObjectsGreyTheCountingCommands)
{
    // 32 is the first number over the limit. Commands 602 and 603 go grey although one segment is
    // enough for their rules; taking one away leaves 31 and brings 602 back.
    std::vector<GeoObject*> segments;
    for (int i = 0; i < 32; ++i)
        segments.push_back(Segment());
    Select(segments);
    RefreshMenusForSelection();
    EXPECT_FALSE(Enabled(602));
    EXPECT_FALSE(Enabled(603));
    EXPECT_TRUE(Enabled(402));  // not among the counting commands
    segments.pop_back();
    Select(segments);
    RefreshMenusForSelection();
    EXPECT_TRUE(Enabled(602));
}

TEST_F(CommandEnablingTest, DetachedMenusAreStillSearched)
{
    // The Measure menu out of the bar: its items still follow the selection.
    Prefs.measureMenuEnabled = 0;
    // The position must be looked up while the popup is still in the bar. MeasurePopup keeps the
    // popup itself alive once its item is deleted, and the failed search below proves that 612 can
    // then be reached only through it.
    auto pos = FindSubMenuPosition(*MainMenu, MeasurePopup.get());
    ASSERT_TRUE(pos);
    DeleteMenuItem(*MainMenu, *MainMenu, *pos);
    ASSERT_FALSE(FindMenuCommand(*MainMenu, 612));
    GeoObject* a = Point(1, 1);
    Select({a});
    RefreshMenusForSelection();
    const MenuItem* item = FindMenuCommand(*MeasurePopup, 612);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->IsEnabled());
    // With the preference on again a popup not in the bar is not searched.
    Prefs.measureMenuEnabled = 1;
    EXPECT_FALSE(MenuEnableCommand(612, false));
}

TEST_F(CommandEnablingTest, MarkTextsCarryTheLabels)
{
    GeoObject* a = Point(10, 10, "A");
    GeoObject* b = Point(50, 10, "B");
    GeoObject* c = Point(10, 80, "C");
    GeoObject* j = Segment("j");
    GeoObject* k = Segment("k");
    // Selection order decides the labels. The last point, B, becomes the centre, and the vector
    // runs from the first to the last. With three points the second is the vertex of the angle. Of
    // two segments the last is the mirror, and the ratio is first over second.
    Select({a, b});
    RefreshMenusForSelection();
    EXPECT_EQ(Text(506), "&C 标记中心 “B”\tCtrl+F");
    EXPECT_EQ(Text(508), "&V 标记向量 “A->B”");
    EXPECT_EQ(VectorMarkMode, 2);
    EXPECT_FALSE(Enabled(507));
    EXPECT_EQ(Text(507), "&M 标记镜面\tCtrl+G");

    Select({a, b, c});
    RefreshMenusForSelection();
    EXPECT_EQ(Text(510), "&A 标记角 “A-B-C”");
    EXPECT_TRUE(Enabled(510));

    Select({j, k});
    RefreshMenusForSelection();
    EXPECT_EQ(Text(507), "&M 标记镜面 “k”\tCtrl+G");
    EXPECT_EQ(Text(511), "&O 标记比 “j/k”");
    EXPECT_TRUE(Enabled(611));

    // With nothing selected the labels must leave the texts again, or a greyed item would still
    // name an old object.
    Select({});
    RefreshMenusForSelection();
    EXPECT_EQ(Text(506), "&C 标记中心\tCtrl+F");
    EXPECT_FALSE(Enabled(506));
    EXPECT_FALSE(Enabled(508));
}

TEST_F(CommandEnablingTest, ShiftTextsForTransformsRatioAndUndo)
{
    GeoObject* a = Point(10, 10, "A");
    GeoObject* b = Point(50, 10, "B");
    GeoObject* c = Point(10, 80, "C");
    Select({a, b, c});
    // Raised by hand before each call made with Shift down, since the call itself lowers the flag,
    // as the check further on shows.
    SelectionChanged = 1;
    ApplyShiftMenuTexts(true);
    // Rotate needs a marked centre.
    EXPECT_FALSE(Enabled(502));
    GeoObject* centre = Point(90, 90, "O");
    dravel.marks[msCentre] = centre;
    SelectionChanged = 1;
    ApplyShiftMenuTexts(true);
    EXPECT_EQ(SelectionChanged, 0);
    EXPECT_EQ(Text(502), "&R 自旋转...");
    EXPECT_TRUE(Enabled(502));
    EXPECT_FALSE(Enabled(504));   // no mirror marked
    Select({centre});             // the centre cannot turn about itself
    RefreshMenusForSelection();
    EXPECT_FALSE(Enabled(502));
    Select({a, b, c});
    SelectionChanged = 1;
    ApplyShiftMenuTexts(true);
    // Three points give a ratio only while Shift is down. The last one selected, C, is the end
    // both lengths share, hence CA/CB.
    EXPECT_EQ(Text(511), "&O 标记比 “CA/CB”");
    EXPECT_EQ(MarkRatioOfPoints, 1);
    EXPECT_TRUE(Enabled(611));
    EXPECT_EQ(Text(24325), "&U 全部撤消\tShift+Ctrl+Z");
    EXPECT_FALSE(Enabled(24325));
    EXPECT_EQ(Text(310), "&T 不连续的轨迹 点\tShift+Ctrl+T");

    // Letting Shift go restores the plain texts. The three points no longer make a ratio, so 611
    // goes grey with the selection unchanged.
    ApplyShiftMenuTexts(false);
    EXPECT_EQ(Text(502), "&R 旋转...");
    EXPECT_EQ(MarkRatioOfPoints, 0);
    EXPECT_FALSE(Enabled(611));
    EXPECT_EQ(Text(511), "&O 标记比");
    EXPECT_FALSE(Enabled(24325));
    EXPECT_FALSE(Enabled(201));
}

TEST_F(CommandEnablingTest, ArcOnCircleNeedsEqualDistancesFromTheCentre)
{
    GeoObject* p = Point(30, 0);
    GeoObject* q = Point(0, 31);
    GeoObject* far = Point(0, 60);
    GeoObject* centre = Point(0, 0);
    // The distances from the centre are 30 and 31, and that difference of one still passes as
    // equal. The point at 60 does not, unless the second argument is false, which leaves the
    // distances out. Two points are refused even then.
    Select({p, q, centre});  // the newest point is the centre
    EXPECT_TRUE(ArcOnCircleSelection(dravel.selection, true, nullptr));
    RefreshMenusForSelection();
    EXPECT_TRUE(Enabled(412));
    Select({p, far, centre});
    EXPECT_FALSE(ArcOnCircleSelection(dravel.selection, true, nullptr));
    EXPECT_TRUE(ArcOnCircleSelection(dravel.selection, false, nullptr));
    RefreshMenusForSelection();
    EXPECT_FALSE(Enabled(412));
    Select({p, q});
    EXPECT_FALSE(ArcOnCircleSelection(dravel.selection, false, nullptr));
}

TEST_F(CommandEnablingTest, SelectAllNamesTheToolsObjects)
{
    Point(1, 1);
    // The drawing holds one point and no circle, yet 211 is enabled: the argument decides that,
    // and the tool only the wording. For the segment tool the kind of straight object counts too,
    // so strRay gives the text for rays.
    dravel.tool = tkCompass;
    UpdateSelectAllText(true);
    EXPECT_EQ(Text(211), "&A 选择所有圆\tCtrl+A");
    EXPECT_TRUE(Enabled(211));
    dravel.tool = tkSegment;
    dravel.straightKind = strRay;
    UpdateSelectAllText(false);
    EXPECT_EQ(Text(211), "&A 选择所有射线\tCtrl+A");
    EXPECT_FALSE(Enabled(211));
}

} // namespace
} // namespace vistrel
