/*
 * Greys, ticks and renames menu items by command id, turns a highlighted item into a help number,
 * and copies parts of the main menu into a context menu. The enabling functions write into the
 * Menu they are given; BuildContextMenu reads those flags, so they must be current before it
 * copies. Its copies are new Menu objects, which is why HelpContextForItem searches ContextPopup
 * apart from the menu bar. The popups are shared through global handles, each tested for null
 * before use.
 */
#include "shell/frame_menus.h"
#include "shell/graph_commands.h"

#include "shell/transform_commands_shell.h"

#include <tuple>

#include "model/dravel.h"
#include "model/messages.h"
#include "shell/app_globals.h"

namespace vistrel {

namespace {

constexpr int32_t cmUndo = 24325, cmRedo = 201, cmCut = 24320, cmCopy = 24321, cmClear = 24324, cmPaste = 24322,
                  cmPasteLink = 208, cmSelectAll = 211, cmInsertObject = 219, cmShowAllHidden = 307,
                  cmStraight = 404, cmToolbox = 215, cmMakeScript = 800;

void Enable(Menu& root, int32_t id, bool on) { EnableMenuCommand(root, id, on); }

// Both ends belong to the range: 5001 and 5020 both lead to 5000 below.
bool InRange(int32_t id, int32_t lo, int32_t hi) { return id >= lo && id <= hi; }

// Items of a popup from a start index: disabled items and the commands that
// make no sense at the mouse are left out; submenus are copied whole.
MenuItem CopyMenuInto(const MenuItem& source, size_t from)
{
    // The copy gets a Menu of its own, so filtering leaves the source popup as it was. from counts
    // the source's items before the filter.
    MenuItem copy;
    copy.text = source.text;
    copy.flags = mfPopup;
    copy.popup = std::make_shared<Menu>();
    if (source.popup) {
        const auto& items = source.popup->items;
        for (size_t i = from; i < items.size(); ++i) {
            const MenuItem& item = items[i];
            // A greyed item goes together with its submenu, since this test comes before the
            // recursion.
            if (!item.IsSeparator() && !item.IsEnabled())
                continue;
            if (item.id == 314 || item.id == 420 || item.id == 514)
                continue;
            if (item.popup)
                copy.popup->items.push_back(CopyMenuInto(item, 0));
            else
                copy.popup->items.push_back(item);
        }
    }
    // A popup left with nothing but separators stays in the menu, greyed, so the places of the
    // entries after it do not move.
    bool any = false;
    for (const MenuItem& item : copy.popup->items)
        any = any || !item.IsSeparator();
    if (!any)
        copy.flags |= mfGrayed;
    return copy;
}

} // namespace

void EnableEditPopup(Menu& root, const EditPopupState& s)
{
    // Caption editing comes first, even when drawingActive is set as well.
    if (s.captionEditing) {
        // Both are greyed first, so at most one ends up enabled: with editorCanUndo set, a change
        // count of 2 enables Undo and 3 enables Redo.
        Enable(root, cmUndo, false);
        Enable(root, cmRedo, false);
        if (s.editorCanUndo)
            Enable(root, s.editorChangeCount % 2 ? cmRedo : cmUndo, true);
        Enable(root, cmCut, s.editorHasSelection);
        Enable(root, cmCopy, s.editorHasSelection);
        Enable(root, cmClear, false);
        Enable(root, cmPaste, s.clipboardHasText);
        Enable(root, cmPasteLink, false);
        Enable(root, cmSelectAll, s.editorHasText);
        Enable(root, cmInsertObject, false);
        return;
    }
    if (s.drawingActive) {
        Enable(root, cmUndo, s.hasUndo);
        Enable(root, cmRedo, s.hasRedo);
        // Both branches set the text of Copy, or the traces text would stay after the traces are
        // gone. While traces are shown, Copy needs no selection.
        if (s.tracesShown) {
            SetMenuCommandText(root, cmCopy, ResString(2131));
            Enable(root, cmCopy, true);
            Enable(root, cmCut, false);
            Enable(root, cmClear, false);
        } else {
            SetMenuCommandText(root, cmCopy, ResString(2130) + "\tCtrl+C");
            Enable(root, cmCut, s.drawingHasSelection);
            Enable(root, cmCopy, s.drawingHasSelection);
            Enable(root, cmClear, s.drawingHasSelection);
        }
        Enable(root, cmPaste, s.clipboardHasDrawing);
        Enable(root, cmPasteLink, s.canPasteLink);
        Enable(root, cmSelectAll, s.hasShownObjects);
        Enable(root, cmInsertObject, true);
        return;
    }
    // Neither a caption nor a drawing is active: greying the whole set clears what an earlier call
    // enabled.
    for (int32_t id : {cmUndo, cmRedo, cmCut, cmCopy, cmClear, cmPaste, cmPasteLink, cmInsertObject, cmSelectAll})
        Enable(root, id, false);
}

void UpdateDravelMenus(Menu& root, const Dravel& d)
{
    Enable(root, cmShowAllHidden, d.anyHidden != 0);
    // The ids do not follow the weights: 3000 is weight 1, 3001 is weight 0 and 3002 is weight 2.
    CheckMenuCommand(root, 3000, d.newLineWeight == 1);
    CheckMenuCommand(root, 3001, d.newLineWeight == 0);
    CheckMenuCommand(root, 3002, d.newLineWeight == 2);
    // The kind is an offset into a run of strings: straightKind 2 gives string 946.
    SetMenuCommandText(root, cmStraight, ResString(944 + d.straightKind));
    Enable(root, cmStraight, false);
    SetMenuCommandText(root, cmToolbox, ResString(d.toolsPaletteShown ? 2107 : 2106));
    Enable(root, cmToolbox, true);
    RebuildTransformMenuFor(&d);
    UpdateGraphMenu(root, d);
}

int32_t HelpContextForItem(const Menu& root, const HelpItem& item, const HelpContextState& s)
{
    if (item.isPopup) {
        if (auto pos = FindSubMenuPosition(root, item.popup)) {
            // A maximized document window keeps its menu out of the bar here,
            // so the positions are those of the main menu itself.
            return static_cast<int32_t>(*pos) + 1;
        }
        // Counts places from 1, so that 0 can mean "not in this menu" and the search goes on with
        // the next one.
        auto positionIn = [&](const MenuHandle& parent) -> int32_t {
            if (!parent)
                return 0;
            auto pos = FindSubMenuPosition(*parent, item.popup);
            return pos ? static_cast<int32_t>(*pos) + 1 : 0;
        };
        if (int32_t p = positionIn(EditPopup))
            return p == 10 ? 2099 : p == 17 ? 260 : 0;
        if (int32_t p = positionIn(DisplayMenu))
            return p + 300;
        if (int32_t p = positionIn(GraphPopup))
            return p + 710;
        // Places 1 to 4 give 301 to 304, the same as in the Display menu. Beyond the separator,
        // place 6 gives 3, the number of the third popup in the bar.
        if (int32_t p = positionIn(ContextPopup))
            return p < 5 ? p + 300 : p - 3;
        return 0;
    }
    int32_t c = item.command;
    if (s.topIsScript) {
        if (c == 215)
            c = 217;
        else if (c == 109)
            c = 113;
    }
    if (s.tracesShown && c == cmCopy)
        c = 204;
    // Ids of one run share a number. These tests come before the Work popup scan, so 5003 gives
    // 5000 even when it stands in that popup.
    if (InRange(c, 5001, 5020)) return 5000;
    if (InRange(c, 1003, 1352)) return 1002;
    if (InRange(c, 3000, 3002)) return 301;
    if (InRange(c, 3020, 3048)) return 302;
    if (InRange(c, 3300, 3355)) return 303;
    if (InRange(c, 3399, 3799)) return 304;
    if (InRange(c, 261, 289)) return 260;
    // Command 617 has two help numbers, and the item's present text decides: 619 while it reads as
    // string 2123, else 617.
    if (c == 617 && MeasurePopup)
        for (const MenuItem& i : MeasurePopup->items)
            if (i.id == 617 && i.text == ResString(2123))
                return 619;
    if (WorkPopup)
        for (size_t i = 7; i < WorkPopup->items.size(); ++i)
            if (WorkPopup->items[i].id == c)
                return 810;
    return c;
}

MenuHandle BuildContextMenu(const Menu& root, bool constructShown, bool transformShown, bool measureShown,
                            bool graphShown)
{
    auto menu = std::make_shared<Menu>();
    // The popups are found by what they are: a popup a preference keeps out
    // of the bar moves the later ones down by one place.
    auto find = [&](const MenuHandle& global, size_t position) -> const MenuItem* {
        // A handle that is set but absent from root gives null instead of trying the position,
        // where another popup may stand. The returned pointer leads into root.items and holds
        // while that list is unchanged.
        if (global) {
            auto at = FindSubMenuPosition(root, global.get());
            return at ? &root.items[*at] : nullptr;
        }
        return position < root.items.size() && root.items[position].popup ? &root.items[position] : nullptr;
    };
    const MenuItem* displayItem = find(DisplayMenu, mpDisplay);
    const MenuHandle display = displayItem ? displayItem->popup : nullptr;
    if (display) {
        for (size_t i = 0; i < 4 && i < display->items.size(); ++i)
            if (display->items[i].popup)
                menu->items.push_back(CopyMenuInto(display->items[i], 0));
        MenuItem sep;
        sep.flags = mfSeparator;
        menu->items.push_back(sep);
        menu->items.push_back(CopyMenuInto(*displayItem, 5));
    }
    // This order is also the order in the finished menu, on which the place arithmetic in
    // HelpContextForItem rests.
    const std::tuple<const MenuHandle&, size_t, bool> shown[] = {{ConstructPopup, mpConstruct, constructShown},
                                                                 {TransformPopup, mpTransform, transformShown},
                                                                 {MeasurePopup, mpMeasure, measureShown},
                                                                 {GraphPopup, mpGraph, graphShown}};
    for (const auto& [global, pos, on] : shown)
        if (const MenuItem* item = on ? find(global, pos) : nullptr)
            menu->items.push_back(CopyMenuInto(*item, 0));
    const MenuItem* workItem = find(WorkPopup, mpWork);
    // Work adds a single command, not a popup, and only when that command is its first item.
    if (const MenuHandle work = workItem ? workItem->popup : nullptr; work && !work->items.empty()) {
        const MenuItem& first = work->items.front();
        if (first.id == cmMakeScript && first.IsEnabled())
            menu->items.push_back(first);
    }
    return menu;
}

} // namespace vistrel
