#pragma once
// Menu states that the frame, the drawing windows and the pane set: the Edit
// popup when it opens, the drawing window's own items, the help context of a
// menu item, and the context menu copied from the main menu.
#include <cstdint>
#include <optional>

#include "shell/menu_model.h"

namespace vistrel {

struct Dravel;

// What the Edit popup depends on when it opens.
struct EditPopupState {
    bool captionEditing = false;
    bool editorCanUndo = false;
    int editorChangeCount = 0;
    bool editorHasSelection = false;
    bool editorHasText = false;
    bool clipboardHasText = false;
    bool drawingActive = false;
    bool tracesShown = false;
    bool drawingHasSelection = false;
    bool clipboardHasDrawing = false;   // the private format, or what the OLE paste test accepts
    bool canPasteLink = false;
    bool hasUndo = false;
    bool hasRedo = false;
    bool hasShownObjects = false;       // Select All has something to select
};
void EnableEditPopup(Menu& root, const EditPopupState& state);

// The drawing window's items: Show All Hidden, the line-style ticks, the
// text of the straight-object command and of the toolbox command.
void UpdateDravelMenus(Menu& root, const Dravel& dravel);

// The help context of the item last highlighted: a popup (by its position
// in the menu bar, 0-based) or a command.
struct HelpItem {
    bool isPopup = false;
    const Menu* popup = nullptr;    // the popup itself
    int32_t command = 0;
};
struct HelpContextState {
    bool topIsScript = false;
    bool tracesShown = false;
};
// 0 means the help index.
int32_t HelpContextForItem(const Menu& root, const HelpItem& item, const HelpContextState& state);

// The context menu of a drawing: the four Display submenus, a separator,
// the Display menu from its sixth item, the Construct, Transform, Measure and
// Graph menus that stand in the menu bar, and Make Script when enabled.
MenuHandle BuildContextMenu(const Menu& root, bool constructShown, bool transformShown, bool measureShown,
                            bool graphShown);

} // namespace vistrel
