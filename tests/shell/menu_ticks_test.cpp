// Ticks, popups and texts of the main menu that follow the selection, the
// drawing's defaults, the window kind and the preferences that take popups
// out of the bar.
#include "shell/command_enabling.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "commands/construct_commands.h"
#include "geometry/points_on_paths.h"
#include "model/dravel.h"
#include "model/object_list.h"
#include "model/payload_records.h"
#include "model/shell_hooks.h"
#include "model/type_tree.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/text_encoding.h"
#include "render/auto_labels.h"
#include "shell/app_globals.h"
#include "shell/preferences.h"
#include "shell/shell_services.h"

namespace vistrel {
namespace {

// Stand-ins for window handles: only compared, never used as windows.
int drawingWindowTag, scriptWindowTag;
// The handles are the addresses of two separate variables, so they differ from each other and from
// nullptr, which a later test passes when no window is left.
WindowHandle DrawingWindow() { return reinterpret_cast<WindowHandle>(&drawingWindowTag); }
WindowHandle ScriptWindow() { return reinterpret_cast<WindowHandle>(&scriptWindowTag); }

// Loads the real menu resource into the program's globals for each test and ties one drawing and
// two pretend windows to the shell's hooks. The tests change the selection, the drawing or Prefs,
// run a refresh, and read ticks, texts and enabling back by command id. The globals outlive a
// test, so SetUp fills them anew and TearDown empties the popup handles and the hooks.
class MenuTicksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes googletest skip the test body but still run TearDown,
        // which can therefore meet a half-finished setup.
        ASSERT_TRUE(LoadTypeTable());
        InstallPathHooks();
        InstallCommandsServices();
        InstallMenuHooks();
        MainMenu = LoadMenuResource(100);
        ASSERT_TRUE(MainMenu);
        // Has to follow the load of MainMenu and come before the lines below, which reach through
        // InteriorColourPopup and FontPopup.
        TakeMenuPopups();
        // The colour popups as the start-up makes them: the resource's popup
        // gets the 28 interior colours, the line popup is made aside.
        InteriorColourPopup->items.clear();
        // The items lie shade by shade, but an id is built as 4 * colour + shade. Colour 3 in
        // shade 1 has offset 13 and stands at index 10, so an item's index can't be taken for its
        // id.
        for (int shade = 0; shade < 4; ++shade)
            for (int c = 0; c < 7; ++c)
                InteriorColourPopup->items.push_back(Item(kFirstColourCommand + 4 * c + shade, ""));
        LineColourPopup = std::make_shared<Menu>();
        // Only shade 0 of each colour is here, so the offsets are 0, 4, 8 up to 24 and a style
        // byte with another shade finds no item.
        for (int c = 0; c < 7; ++c)
            LineColourPopup->items.push_back(Item(kFirstColourCommand + 4 * c, ""));
        // CurrentColourPopup holds the colour popup that is not in the menu. The resource starts
        // with the interior popup in place, so the line popup is the one that waits.
        CurrentColourPopup = LineColourPopup;
        // The font number of a text style is the offset from the first font id. The three items
        // share one text because the tests tell them apart by id only.
        for (int i = 0; i < 3; ++i)
            FontPopup->items.push_back(Item(kFirstFontCommand + i, "Face"));
        Prefs.constructMenuEnabled = Prefs.transformMenuEnabled = Prefs.measureMenuEnabled =
            Prefs.graphMenuEnabled = 1;
        // With no text selected this style supplies the text ticks: size 10 ticks 3303 and font 0
        // ticks 3400.
        Prefs.titleStyle = TextStyle{0, 0, 10};
        // Saved while every popup is still in the bar, so that one taken out later can come back
        // under its title.
        SaveDetachableTitles();
        LoadMenuCaches();
        MenusForDrawing = 1;

        ShellHooks& h = GetShellHooks();
        // Read at each call, so a test switches the top window just by assigning topWindow.
        h.topDocumentWindow = [this] { return topWindow; };
        h.windowClassName = [](WindowHandle w) -> std::optional<std::string> {
            if (w == DrawingWindow())
                return "QDVDravelWindow";
            if (w == ScriptWindow())
                return "QDVScriptWindow";
            return std::nullopt;
        };
        // Both windows share this one byte: a test has to set docState before it activates the
        // window the state is meant for.
        h.docFlags = [this](WindowHandle) { return &docState; };
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        UndoRecording = 1;
    }
    // The undo list goes before the drawing because a record can hold a pointer to one of its
    // objects, as the Add Entry record of the last test does.
    void TearDown() override
    {
        ClearUndoList();
        ClearDravel(dravel);
        SelectCurrentDravel(nullptr);
        FreeMenuCaches();
        MainMenu = EditPopup = DisplayMenu = TextFormatPopup = FontPopup = nullptr;
        ConstructPopup = TransformPopup = MeasurePopup = GraphPopup = WorkPopup = nullptr;
        InteriorColourPopup = LineColourPopup = CurrentColourPopup = nullptr;
        Prefs.constructMenuEnabled = Prefs.transformMenuEnabled = Prefs.measureMenuEnabled =
            Prefs.graphMenuEnabled = 1;
        // Some of the hooks capture this fixture, so they must be gone before it is destroyed; a
        // later call would reach a dead object.
        GetShellHooks() = {};
        GetMenuRuleHooks() = {};
        SelectionChanged = 0;
        MenusForDrawing = 1;
    }

    // Menu texts are held in GBK, while the literals in this source are UTF-8.
    static MenuItem Item(int32_t id, const char* text)
    {
        MenuItem m;
        m.id = id;
        m.text = Utf8ToGbk(text);
        return m;
    }
    GeoObject* Point(float x, float y)
    {
        PointObject* p = NewPoint(RealPoint{x, y}, tiPoint, ckFree);
        p->defined = 1;
        p->labelShown = 0;
        AddObject(p);
        return p;
    }
    // Labels hidden: a shown label would bring its text style to the text popup.
    GeoObject* Segment(float y, uint8_t weight)
    {
        GeoObject* s = nullptr;
        bool swapped = false;
        // The end points join the drawing as well but stay unselected. EXPECT is used since a
        // googletest ASSERT can't stand in a function that returns a value; if the construction
        // failed, s would still be null at the next line.
        EXPECT_TRUE(ConstructStraightObject(Point(10, y), Point(200, y), strSegment, nullptr, s, swapped));
        s->lineWeight = weight;
        s->labelShown = 0;
        return s;
    }
    // Builds a circle of radius 40 first and returns only its interior, so that selecting the
    // result leaves the circle and its points out of the selection.
    GeoObject* CircleInterior()
    {
        GeoObject* circle = nullptr;
        GeoObject* interior = nullptr;
        uint8_t outcome = 0;
        EXPECT_TRUE(ConstructCircleByPoint(Point(300, 300), Point(340, 300), &outcome, circle));
        circle->scratchNext = nullptr;
        EXPECT_TRUE(ConstructCircleInterior(circle, interior));
        interior->labelShown = 0;
        return interior;
    }
    // The style holds the style bits, the font number and the size, in that order: {1 | 2, 1, 12}
    // sets two bits, font 1 and size 12.
    GeoObject* Caption(TextStyle style)
    {
        CaptionObject* c = NewCaption(tiCaption, ckFree);
        c->textStyle = style;
        c->defined = 1;
        AddObject(c);
        return c;
    }
    void Select(const std::vector<GeoObject*>& objs)
    {
        DeselectAll();
        for (GeoObject* o : objs)
            AddToSelection(o);
    }
    // A command that isn't found counts as unticked, so expecting false here does not prove that
    // the item exists.
    static bool Ticked(int32_t id)
    {
        const MenuItem* item = MenuFindCommand(id);
        return item && (item->flags & mfChecked);
    }
    static std::set<int32_t> TickedOf(std::initializer_list<int32_t> ids)
    {
        std::set<int32_t> on;
        for (int32_t id : ids)
            if (Ticked(id))
                on.insert(id);
        return on;
    }
    // Looks at the menu's own items only and does not go down into nested popups. Unlike TickedOf,
    // it also catches a tick on an item the test did not think of.
    static std::set<int32_t> TickedIn(const Menu& menu)
    {
        std::set<int32_t> on;
        for (const MenuItem& item : menu.items)
            if (item.flags & mfChecked)
                on.insert(item.id);
        return on;
    }
    // Style, size and font ticks are spread over two popups; they are joined so that one expected
    // set covers them.
    static std::set<int32_t> TextTicks()
    {
        std::set<int32_t> on;
        for (const MenuHandle& popup : {TextFormatPopup, FontPopup})
            for (int32_t id : TickedIn(*popup))
                on.insert(id);
        return on;
    }
    // The placeholder makes a missing command show up as a plain mismatch instead of a null
    // access.
    static std::string Text(int32_t id)
    {
        const MenuItem* item = MenuFindCommand(id);
        return item ? GbkToUtf8(item->text) : std::string("<none>");
    }
    static bool Enabled(int32_t id)
    {
        const MenuItem* item = MenuFindCommand(id);
        return item && item->IsEnabled();
    }

    Dravel dravel;
    WindowHandle topWindow = DrawingWindow();
    uint8_t docState = 0;
};

// A style byte is 4 * colour + shade and its tick is at 3020 plus that byte: the segments' 8 gives
// 3028, the red point's 4 gives 3024 and the interior's 22 gives 3042. Objects that disagree leave
// the group without a tick. A group for which the selection has no say falls back on the drawing's
// defaults or the title style.
TEST_F(MenuTicksTest, WeightColourAndTextTicksFollowTheSelection)
{
    GeoObject* thick = Segment(50, lwThick);
    GeoObject* thin = Segment(90, lwThin);
    thick->styleByte = 8;
    thin->styleByte = 8;
    GeoObject* red = Point(20, 200);
    red->styleByte = 4;
    GeoObject* interior = CircleInterior();
    interior->styleByte = 4 * 5 + 2;
    GeoObject* bold12 = Caption(TextStyle{1 | 2, 1, 12});
    GeoObject* bold11 = Caption(TextStyle{1, 1, 11});
    GeoObject* other = Caption(TextStyle{1, 2, 11});
    // Neither segment is dashed and no object has style 13, so a tick at 3002 or 3033 can only
    // have come from the drawing's defaults.
    dravel.newLineWeight = lwDashed;
    dravel.newObjectStyle = 4 * 3 + 1;

    struct Case {
        const char* name;
        std::vector<GeoObject*> selection;
        std::set<int32_t> weight;      // of 3000, 3001, 3002
        bool interiorPopup;            // the popup at Display position 1
        std::set<int32_t> colour;      // ticked in it
        std::set<int32_t> text;        // style, size and font items
    } cases[] = {
        // Nothing selected: the drawing's defaults, the title style of the preferences.
        {"nothing", {}, {3002}, true, {3020 + 13}, {3303, 3400}},
        {"a thick segment", {thick}, {3000}, false, {3028}, {3303, 3400}},
        {"a thin and a thick segment", {thin, thick}, {}, false, {3028}, {3303, 3400}},
        {"an interior", {interior}, {3002}, true, {3042}, {3303, 3400}},
        // Back to the line popup; no weighted object leaves the default weight.
        {"a red point", {red}, {3002}, false, {3024}, {3303, 3400}},
        {"a red point and a segment", {red, thick}, {3000}, false, {}, {3303, 3400}},
        {"a point and an interior", {red, interior}, {3002}, true, {}, {3303, 3400}},
        {"a bold italic caption of 12", {bold12}, {3002}, true, {3020 + 13}, {3350, 3351, 3304, 3401}},
        {"a caption of an odd size", {bold11}, {3002}, true, {3020 + 13}, {3350, 3307, 3401}},
        // Mixed sizes tick no size, mixed fonts no font; only the common bits stay.
        {"two sizes", {bold12, bold11}, {3002}, true, {3020 + 13}, {3350, 3401}},
        {"two fonts", {bold11, other}, {3002}, true, {3020 + 13}, {3350, 3307}},
    };
    // The cases run on one menu without a reset, so each also shows that the ticks and the popup
    // of the case before are gone. Their order matters: the red point after the interior is what
    // brings the line popup back.
    for (const Case& c : cases) {
        Select(c.selection);
        RefreshMenusForSelection();
        EXPECT_EQ(TickedOf({3000, 3001, 3002}), c.weight) << c.name;
        const MenuHandle shown = DisplayMenu->items.at(1).popup;
        // Fatal, because the lines below read through the handle.
        ASSERT_TRUE(shown) << c.name;
        EXPECT_EQ(shown == InteriorColourPopup, c.interiorPopup) << c.name;
        EXPECT_EQ(shown->items.size(), c.interiorPopup ? 28u : 7u) << c.name;
        // A swap replaces the popup under the item and must leave the item's title as it was.
        EXPECT_EQ(GbkToUtf8(DisplayMenu->items.at(1).text), "&C 颜色") << c.name;
        // The two popups trade places, so the one not shown has to be the one kept in
        // CurrentColourPopup; losing it would leave nothing to swap back.
        EXPECT_EQ(CurrentColourPopup, c.interiorPopup ? LineColourPopup : InteriorColourPopup) << c.name;
        EXPECT_EQ(TickedIn(*shown), c.colour) << c.name;
        EXPECT_EQ(TextTicks(), c.text) << c.name;
    }
}

TEST_F(MenuTicksTest, TheColourPopupSwapsOnlyWhenTheOtherIsWanted)
{
    // The first call asks for the popup that is already in place, yet the revision has to rise
    // because a tick changes.
    const uint64_t before = MainMenu->revision;
    ShowColourSubmenu(8, 1);
    EXPECT_EQ(DisplayMenu->items.at(1).popup, InteriorColourPopup);
    EXPECT_EQ(TickedIn(*InteriorColourPopup), std::set<int32_t>{3028});
    EXPECT_GT(MainMenu->revision, before);
    ShowColourSubmenu(9, 0);   // a shade of an interior: no line colour matches
    EXPECT_EQ(DisplayMenu->items.at(1).popup, LineColourPopup);
    EXPECT_TRUE(TickedIn(*LineColourPopup).empty());
    // The cast turns -2 into 254, far beyond the last colour offset, so no item can match.
    ShowColourSubmenu(static_cast<uint8_t>(-2), 0);   // mixed colours
    EXPECT_TRUE(TickedIn(*LineColourPopup).empty());
    // 24 is 4 * 6 + 0, the last line colour, hence 3044.
    ShowColourSubmenu(24, 0);
    EXPECT_EQ(TickedIn(*LineColourPopup), std::set<int32_t>{3044});
    // The undo engine and the colour command reach it through their hook.
    GetUndoEngineHooks().showColourSubmenu(27, true);
    EXPECT_EQ(DisplayMenu->items.at(1).popup, InteriorColourPopup);
    // 27 is 4 * 6 + 3, the last of the 28 interior items, hence 3047.
    EXPECT_EQ(TickedIn(*InteriorColourPopup), std::set<int32_t>{3047});
}

// With no measurement of a kind selected, the drawing's own form is ticked; with some selected,
// their common form is. Two coordinates in different forms tick neither 740 nor 741, while the
// equations keep the drawing's forms.
TEST_F(MenuTicksTest, GridAndFormTicksFollowTheDrawingAndTheSelectedMeasurements)
{
    auto measure = [&](int16_t type, uint8_t form) {
        Measurement* m = NewMeasurementRecord(type, ckMeasurement, -1);
        m->form = form;
        m->defined = 1;
        AddObject(m);
        return static_cast<GeoObject*>(m);
    };
    GeoObject* polar = measure(tiCoordinates, efPolar);
    GeoObject* rect = measure(tiCoordinates, efRectangular);
    GeoObject* standard = measure(tiLineEquation, efStandardLine);
    GeoObject* general = measure(tiCircleEquation, efCircleGeneral);
    // The ids come in pairs of alternatives: grid, coordinates, line equation and circle equation.
    // At most one of each pair is ticked.
    const std::initializer_list<int32_t> ids = {730, 731, 740, 741, 750, 751, 755, 756};
    struct Case {
        const char* name;
        uint8_t polarGrid;
        std::vector<GeoObject*> selection;
        std::set<int32_t> ticked;
    } cases[] = {
        {"the drawing's forms", 0, {}, {730, 740, 750, 755}},
        {"a polar grid", 1, {}, {731, 740, 750, 755}},
        {"polar coordinates", 0, {polar}, {730, 741, 750, 755}},
        {"coordinates of two forms", 0, {polar, rect}, {730, 750, 755}},
        {"a line and a circle equation", 0, {standard, general}, {730, 740, 751, 756}},
    };
    for (const Case& c : cases) {
        // Set in every turn, since the cases share one drawing and a polar grid would otherwise
        // carry over into the next.
        dravel.polarGrid = c.polarGrid;
        Select(c.selection);
        RefreshMenusForSelection();
        EXPECT_EQ(TickedOf(ids), c.ticked) << c.name;
    }
}

// The text names what is selected: points, a segment, or plain objects when kinds are mixed.
// Without Shift the tick needs every selected object to be traced. In the points' trace byte, 1
// stands for a trace in lines and 3 for one in dots.
TEST_F(MenuTicksTest, TraceTextAndTickFollowTheTracedObjectsAndShift)
{
    GeoObject* p = Point(10, 10);
    GeoObject* q = Point(50, 10);
    GeoObject* s = Segment(90, lwThin);
    struct Case {
        const char* name;
        std::vector<GeoObject*> selection;
        uint8_t pointTrace, segmentTrace;
        bool shift;
        std::string text;
        bool enabled, ticked;
    } cases[] = {
        {"nothing", {}, 0, 0, false, "&T 追踪 \tCtrl+T", false, false},
        {"traced points", {p, q}, 1, 0, false, "&T 追踪 点\tCtrl+T", true, true},
        {"a traced point and an untraced segment", {p, s}, 1, 0, false, "&T 追踪 对象\tCtrl+T", true, false},
        {"a traced point and segment", {p, s}, 1, 1, false, "&T 追踪 对象\tCtrl+T", true, true},
        // With Shift and points the dots text; ticked only when every point is traced as dots.
        {"shift, points traced as lines", {p, q}, 1, 0, true, "&T 不连续的轨迹 点\tShift+Ctrl+T", true, false},
        {"shift, points traced as dots", {p, q}, 3, 0, true, "&T 不连续的轨迹 点\tShift+Ctrl+T", true, true},
        {"shift without points", {s}, 0, 1, true, "&T 追踪 线段\tCtrl+T", true, true},
    };
    for (const Case& c : cases) {
        // Both points get the value even when only one is selected; the unselected one must have
        // no influence on the result.
        p->traced = q->traced = c.pointTrace;
        s->traced = c.segmentTrace;
        Select(c.selection);
        SelectionChanged = 1;
        ApplyShiftMenuTexts(c.shift);
        EXPECT_EQ(Text(310), c.text) << c.name;
        EXPECT_EQ(Enabled(310), c.enabled) << c.name;
        EXPECT_EQ(Ticked(310), c.ticked) << c.name;
    }
}

// Taking a popup out of the bar does not destroy it: GraphPopup still holds it, the refresh still
// ticks it, and the preference puts it back in its old place.
TEST_F(MenuTicksTest, TheGraphMenuOutOfTheBarIsStillTickedAndComesBackUnderItsTitle)
{
    Prefs.graphMenuEnabled = 0;
    EXPECT_TRUE(ApplyMenuEnablingOptions());
    ASSERT_FALSE(FindSubMenuPosition(*MainMenu, GraphPopup.get()));
    EXPECT_EQ(MainMenu->items.size(), 8u);
    EXPECT_FALSE(ApplyMenuEnablingOptions());   // nothing left to change

    dravel.polarGrid = 1;
    dravel.coordinatesForm = efPolar;
    RefreshMenusForSelection();
    // The ticks are read through the handle, as the popup can't be reached from the bar now. Its
    // submenus at positions 3 and 5 hold the grid and the coordinate forms.
    EXPECT_EQ(TickedIn(*SubMenuAt(*GraphPopup, 3)), std::set<int32_t>{731});
    EXPECT_EQ(TickedIn(*SubMenuAt(*GraphPopup, 5)), std::set<int32_t>{741});
    // The result tells whether the command was found, not whether it is now ticked, so true is
    // right even when a tick is taken away.
    EXPECT_TRUE(MenuCheckCommand(741, false));
    EXPECT_FALSE(Ticked(741));
    // The other detached menus have no ticks to find.
    Prefs.measureMenuEnabled = 0;
    ApplyMenuEnablingOptions();
    // The two searches reach differently far: ticking looks into the detached Graph popup but not
    // into Measure, while enabling finds 612 there too.
    EXPECT_FALSE(MenuCheckCommand(612, true));
    EXPECT_TRUE(MenuEnableCommand(612, true));

    Prefs.graphMenuEnabled = Prefs.measureMenuEnabled = 1;
    EXPECT_TRUE(ApplyMenuEnablingOptions());
    // Fatal, because the lines below index the bar. Both popups return in one call and must land
    // in front of Work, each at its own position.
    ASSERT_EQ(MainMenu->items.size(), 9u);
    EXPECT_EQ(MainMenu->items[mpMeasure].popup, MeasurePopup);
    EXPECT_EQ(MainMenu->items[mpGraph].popup, GraphPopup);
    EXPECT_EQ(GbkToUtf8(MainMenu->items[mpGraph].text), "&G 图表");
    EXPECT_EQ(MainMenu->items[mpWork].popup, WorkPopup);
}

// Popup numbers count from 1 and bar positions from 0, with -1 for a popup that is out. Popups 4
// and 7 are out here, so 5 gives 5 - 1 - 1 = 3 and 8 gives 8 - 1 - 2 = 5. The options are not
// applied to the bar, so the answers have to come from the preferences and not from MainMenu's
// items.
TEST_F(MenuTicksTest, BarPositionsSkipThePopupsOutOfTheBar)
{
    // A maximised document window keeps its controls out of the bar's items:
    // its state never moves a position.
    Prefs.constructMenuEnabled = 0;
    Prefs.graphMenuEnabled = 0;
    struct Case {
        int popup;
        bool ignoreMaximised, maximised;
        int position;
    } cases[] = {
        {1, true, false, 0},  {3, true, false, 2},  {4, true, false, -1}, {5, true, false, 3},
        {7, true, false, -1}, {8, true, false, 5},  {9, true, false, 6},  {8, false, true, 5},
        {8, true, true, 5},   {4, false, true, -1}, {2, false, false, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MenuBarPosition(c.popup, c.ignoreMaximised), c.position)
            << c.popup << " " << c.ignoreMaximised << " " << c.maximised;
    }
}

TEST_F(MenuTicksTest, WindowKindsGreyTheDrawingMenusAndTheRefreshWaitsForADrawing)
{
    // A popup that is not in the bar counts as not enabled, so a true result proves both that it
    // is there and that it can be opened.
    auto popupEnabled = [&](const MenuHandle& p) {
        auto pos = FindSubMenuPosition(*MainMenu, p.get());
        return pos && MainMenu->items[*pos].IsEnabled();
    };
    EnableMenusByWindowKind(wkScriptWindow);
    EXPECT_FALSE(popupEnabled(DisplayMenu));
    EXPECT_FALSE(popupEnabled(ConstructPopup));
    EXPECT_FALSE(popupEnabled(GraphPopup));
    EXPECT_TRUE(popupEnabled(WorkPopup));
    EXPECT_FALSE(Enabled(211));
    EXPECT_FALSE(Enabled(24325));
    EXPECT_TRUE(Enabled(216));
    EXPECT_FALSE(Enabled(218));
    EXPECT_FALSE(Enabled(800));

    // A script window on top: the selection's ticks wait for a drawing window.
    topWindow = ScriptWindow();
    GeoObject* thick = Segment(40, lwThick);
    Select({thick});
    SelectionChanged = 1;
    RefreshMenusForSelection();
    // The refresh leaves the flag set when no drawing is on top. That keeps the change pending, so
    // the same call catches up once the drawing window returns.
    EXPECT_EQ(SelectionChanged, 1);
    EXPECT_FALSE(Ticked(3000));
    topWindow = DrawingWindow();
    RefreshMenusForSelection();
    EXPECT_EQ(SelectionChanged, 0);
    EXPECT_TRUE(Ticked(3000));

    EnableMenusByWindowKind(wkDravelWindow);
    EXPECT_TRUE(popupEnabled(DisplayMenu));
    EXPECT_TRUE(popupEnabled(ConstructPopup));
    EXPECT_TRUE(Enabled(211));
    // 218 is grey for both window kinds; going back to a drawing must not switch on everything.
    EXPECT_FALSE(Enabled(218));

    // Activation: Save follows the window's modified flag; none left greys Close and Work.
    docState = dfModified;
    EnableMenusForWindow(DrawingWindow());
    EXPECT_TRUE(Enabled(24333));
    EXPECT_TRUE(Enabled(106));
    // The script window is activated as an unmodified one: Save goes grey, while Close stays
    // enabled because a window is still open.
    docState = 0;
    EnableMenusForWindow(ScriptWindow());
    EXPECT_FALSE(Enabled(24333));
    EXPECT_TRUE(Enabled(24334));
    EnableMenusForWindow(nullptr);
    EXPECT_FALSE(Enabled(106));
    EXPECT_FALSE(Enabled(24334));
    EXPECT_FALSE(Enabled(110));
    EXPECT_FALSE(popupEnabled(WorkPopup));
}

// Shift marks the scripts' entries with "》" after their number; titles
// whose characters hold the byte 0xBB (绘 begins with it) come back whole.
TEST_F(MenuTicksTest, ShiftMarksTheScriptFilesOfTheWorkMenu)
{
    // The mark needs both a number such as "&1 " and the ending .qds in either case. So "A.qdv"
    // and the unnumbered "x c.qds" stay as they are. The texts are raw GBK bytes and are stored
    // without conversion.
    const std::string titles[] = {"&1 c.qds", "&2 A.qdv", "&3 \xB0\xBB.QDS", "x c.qds", "&4 \xBB\xE6\xCD\xBC.qds"};
    for (size_t i = 0; i < std::size(titles); ++i) {
        MenuItem item;
        item.id = 5001 + static_cast<int32_t>(i);
        item.text = titles[i];
        WorkPopup->items.push_back(item);
    }
    auto textOf = [&](int32_t id) { return FindMenuCommand(*WorkPopup, id)->text; };
    UpdateWorkMenuShiftTexts(true);
    // The literal is split because a hex escape takes in every hex digit that follows: without the
    // break, the c of "c.qds" would become part of \xB7.
    EXPECT_EQ(textOf(5001), "&1 \xA1\xB7" "c.qds");
    EXPECT_EQ(textOf(5002), "&2 A.qdv");
    EXPECT_EQ(textOf(5003), "&3 \xA1\xB7\xB0\xBB.QDS");
    EXPECT_EQ(textOf(5004), "x c.qds");
    EXPECT_EQ(textOf(5005), "&4 \xA1\xB7\xBB\xE6\xCD\xBC.qds");
    EXPECT_EQ(Text(800), "&S 生成录制的记录");
    UpdateWorkMenuShiftTexts(true);   // marked once only
    EXPECT_EQ(textOf(5001), "&1 \xA1\xB7" "c.qds");
    UpdateWorkMenuShiftTexts(false);
    // Taking the mark away must give back the original bytes of each title, including those that
    // never had one.
    for (size_t i = 0; i < std::size(titles); ++i)
        EXPECT_EQ(textOf(5001 + static_cast<int32_t>(i)), titles[i]);
    EXPECT_EQ(Text(800), "&S 生成记录");
}

TEST_F(MenuTicksTest, PlotRelabelAndTableTexts)
{
    // This text is expected only for the table in a rectangular grid. In a polar grid the (r,
    // theta) text takes its place, and without a table the command shows its plain text and is
    // grey.
    GetMenuRuleHooks().plotCommandText = [] { return Utf8ToGbk("&P绘出(x, y)"); };
    TableObject* table = NewTableRecord(2, 1, 0);
    ASSERT_TRUE(table);
    table->kind = okTable;
    table->typeId = tiTable;
    table->defined = 1;
    AddObject(table);
    GeoObject* p = Point(5, 5);
    struct Case {
        const char* name;
        std::vector<GeoObject*> selection;
        uint8_t polarGrid;
        std::string plot, points, relabel;
        bool plotEnabled, relabelEnabled;
    } cases[] = {
        {"nothing", {}, 0, "&M 绘制度量值...", "&P 绘制点...", "", false, true},
        {"a table of two columns", {table}, 0, "&P绘出(x, y)", "&P 绘制表格数据...", "", true, false},
        {"the table in a polar grid", {table}, 1, "&P 按(r, theta)绘制", "&P 绘制表格数据...", "", true, false},
        {"a point", {p}, 0, "&M 绘制度量值...", "&P 绘制点...", "点", false, true},
    };
    for (const Case& c : cases) {
        dravel.polarGrid = c.polarGrid;
        Select(c.selection);
        RefreshMenusForSelection();
        EXPECT_EQ(Text(704), c.plot) << c.name;
        EXPECT_EQ(Enabled(704), c.plotEnabled) << c.name;
        EXPECT_EQ(Text(705), c.points) << c.name;
        // 705 is enabled in every case; the selection changes only its text.
        EXPECT_TRUE(Enabled(705)) << c.name;
        EXPECT_EQ(Enabled(309), c.relabelEnabled) << c.name;
        // An empty string means the relabel text is not checked. Otherwise only the object's name
        // is looked for, wherever it stands in the text.
        if (!c.relabel.empty()) {
            EXPECT_NE(Text(309).find(c.relabel), std::string::npos) << c.name << ": " << Text(309);
        }
    }
    // Add Entry waits while the newest undo record added an entry to this table.
    Select({table});
    RefreshMenusForSelection();
    EXPECT_TRUE(Enabled(618));
    UndoRecord* r = NewUndoRecord(uaAddEntry, 1);
    ASSERT_TRUE(r);
    // The table is matched through the pointer in the record's first slot.
    r->plain()[0] = table;
    PushUndoRecord(r);
    // The selection is the same as at the refresh before, so the command can only go grey if the
    // refresh looks at the undo list as well.
    RefreshMenusForSelection();
    EXPECT_FALSE(Enabled(618));
}

} // namespace
} // namespace vistrel
