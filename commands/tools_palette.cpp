/*
 * Holds the button and variant state of each drawing's palette and turns mouse presses, keys and
 * direct requests into that drawing's current tool. These routes meet in SelectToolButton and
 * SetButtonVariant, which call ApplyPaletteTool to write the kind to the drawing. Screen, cursor
 * and script work goes through hooks that are tested before use. Button 7 needs a further step
 * after selection: a script is started or the script menu is run, and the arrow comes back when
 * neither succeeds.
 */
#include "commands/tools_palette.h"

#include <algorithm>
#include <map>

#include "commands/commands_services.h"
#include "geometry/drag_propagation.h"
#include "model/messages.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"
#include "platform/key_state.h"
#include "platform/text_encoding.h"

namespace vistrel {

uint8_t PreviousTool = tkNone;
// The button under the last press within the palette's width, 0 when it hit none. It is set before
// the toolCount_ check, so it can name a button that Press then refuses.
int HeldToolButton = 0;

VISTREL_SERVICE_TABLE(ToolsPaletteHooks, GetToolsPaletteHooks)

namespace {

ToolsPaletteHooks& H() { return GetToolsPaletteHooks(); }

constexpr int16_t kNoTool = -1;

// The map does not own the palettes: each enters itself in its constructor and leaves in its
// destructor.
std::map<const Dravel*, ToolsPalette*>& Palettes()
{
    static std::map<const Dravel*, ToolsPalette*> palettes;
    return palettes;
}

bool HasToolScript() { return H().hasToolScript && H().hasToolScript(); }
bool StartScriptTool() { return H().startScriptTool && H().startScriptTool(); }

// Button and variant of each tool kind 0..10.
struct ToolPlace {
    int button;
    int variant;
};
// Indexed by tool kind, so the order must follow the kind values, and each place must agree with
// the variants table in the constructor. Dilate precedes rotate here, yet is variant 3 to rotate's
// 2.
constexpr ToolPlace kPlaces[] = {
    {1, 1},  // tkTranslateArrow
    {1, 3},  // tkDilateArrow
    {1, 2},  // tkRotateArrow
    {2, 1},  // tkPoint
    {3, 1},  // tkCompass
    {4, 1},  // tkSegment
    {4, 2},  // tkRay
    {4, 3},  // tkLine
    {5, 1},  // tkText
    {6, 1},  // tkInfo
    {7, 1},  // tkScriptTool
};

} // namespace

ToolsPalette::ToolsPalette(Dravel* dravel, bool withScriptTool) : dravel_(dravel)
{
    const std::array<int16_t, 3> variants[kToolButtons] = {
        {tkTranslateArrow, tkRotateArrow, tkDilateArrow},
        {tkPoint, kNoTool, kNoTool},
        {tkCompass, kNoTool, kNoTool},
        {tkSegment, tkRay, tkLine},
        {tkText, kNoTool, kNoTool},
        {tkInfo, kNoTool, kNoTool},
        {tkScriptTool, kNoTool, kNoTool},
    };
    for (int i = 0; i < kToolButtons; ++i) {
        buttons_[i].number = i + 1;
        buttons_[i].top = i * kToolCellHeight;
        buttons_[i].variants = variants[i];
    }
    toolCount_ = withScriptTool ? 7 : 6;
    // A second palette for the same drawing takes over the entry; the destructor therefore erases
    // it only if it still points to the palette being destroyed.
    Palettes()[dravel] = this;
}

ToolsPalette::~ToolsPalette()
{
    auto& all = Palettes();
    auto it = all.find(dravel_);
    if (it != all.end() && it->second == this)
        all.erase(it);
}

// Neighbouring cells share their edge, and the later match wins: y equal to kToolCellHeight gives
// button 2. Above the first cell or below the last the result is 0.
int ToolsPalette::ButtonAt(int y)
{
    int found = 0;
    for (int n = 1; n <= kToolButtons; ++n) {
        const int top = (n - 1) * kToolCellHeight;
        if (top <= y && y <= top + kToolCellHeight)
            found = n;
    }
    return found;
}

// Reads the kind from the current button's current variant, so both must be set before the call.
void ToolsPalette::ApplyPaletteTool()
{
    currentKind_ = buttons_[currentButton_ - 1].CurrentKind();
    if ((InteractionModes & imTextEditing) && !(InteractionModes & imScriptWindowActive) && H().endTextEditIfActive)
        H().endTextEditIfActive();
    if (dravel_) {
        dravel_->tool = currentKind_;
        if (H().showToolPrompt)
            H().showToolPrompt(dravel_, currentKind_);
        if (H().setCursor)
            H().setCursor(dravel_, currentButton_ - 1);
    }
}

void ToolsPalette::SelectToolButton(int n)
{
    if (n < 1 || n > kToolButtons || n == currentButton_)
        return;
    const int old = currentButton_;
    // The new button is current before either cell is repainted, so a hook that asks for the
    // current button gets the new one.
    currentButton_ = n;
    if (H().repaintCell) {
        H().repaintCell(old);
        H().repaintCell(n);
    }
    ApplyPaletteTool();
}

void ToolsPalette::SetButtonVariant(int v, int n)
{
    if (n < 1 || n > kToolButtons || v < 1 || v > 3)
        return;
    ToolButtonState& b = buttons_[n - 1];
    if (b.variants[v - 1] == kNoTool || v == b.currentVariant)
        return;
    b.currentVariant = v;
    if (H().repaintCell)
        H().repaintCell(n);
    ApplyPaletteTool();
    if (!dravel_)
        return;
    // The drag mode and straight kind mirror the variants of buttons 1 and 4, and must change with
    // them. Variant 2 gives dmRotate or strRay.
    if (n == 1) {
        static constexpr uint8_t modes[] = {dmTranslate, dmRotate, dmDilate};
        dravel_->dragMode = modes[v - 1];
    } else if (n == 4) {
        static constexpr uint8_t kinds[] = {strSegment, strRay, strLine};
        dravel_->straightKind = kinds[v - 1];
        if (H().renameStraightCommand)
            H().renameStraightCommand(dravel_->straightKind);
    }
}

bool ToolsPalette::SelectTool(uint8_t kind)
{
    if (kind > tkScriptTool)
        return false;
    const ToolPlace place = kPlaces[kind];
    ToolButtonState& b = buttons_[place.button - 1];
    // The tool is applied again here because SetButtonVariant and SelectToolButton both return
    // early when nothing changes.
    if (place.button == currentButton_ && b.currentVariant == place.variant) {
        ApplyPaletteTool();
        return true;
    }
    // The variant goes first so that SelectToolButton applies the requested kind. In the other
    // order the button's old variant would briefly become the tool.
    if (b.currentVariant != place.variant)
        SetButtonVariant(place.variant, place.button);
    if (place.button != currentButton_)
        SelectToolButton(place.button);
    return true;
}

int ToolsPalette::Press(int x, int y, bool& holdable)
{
    holdable = false;
    // Interaction modes end even when the press then misses every button.
    shell::EndInteractionModes(0x202);
    if (x > 35)
        return 0;
    const int n = ButtonAt(y);
    HeldToolButton = n;
    // With a toolCount_ of 6, a press on the script cell is refused here.
    if (n == 0 || n > toolCount_)
        return 0;
    SelectToolButton(n);
    holdable = n == 1 || n == 4 || n == 6 || n == 7;
    return n;
}

// Finds a target button first, then either moves to it or, when the target is the current button,
// steps its variant. Moving on to button 7 also starts the script or opens its menu.
void ToolsPalette::HandleToolKey(int32_t command)
{
    const bool left = command == cmToolPreviousVariant, right = command == cmToolNextVariant;
    int target;
    if (command == cmToolPrevious || left)
        target = std::max(1, currentButton_ - 1);
    else if (command == cmToolNext || right)
        target = std::min(kToolButtons, currentButton_ + 1);
    else if (command >= cmToolArrow && command <= cmToolScript)
        target = command - (cmToolArrow - 1);
    else
        return;
    shell::EndInteractionModes(currentButton_ == 7 && target == 7 ? 0xA02 : 0x202);
    ToolButtonState& cur = buttons_[currentButton_ - 1];
    // The variant keys walk through a button's variants before leaving it. From ray on button 4,
    // next gives line, and next again moves to button 5; previous from there returns to button 4
    // at line.
    if (cur.HasVariants() && ((right && cur.currentVariant != 3) || (left && cur.currentVariant != 1)))
        target = currentButton_;
    if (target != currentButton_) {
        ToolButtonState& t = buttons_[target - 1];
        if ((left || right) && t.HasVariants()) {
            // The variant changes before the button is pressed, so the tool applied is the new one.
            t.currentVariant = right ? 1 : 3;
            if (dravel_ && target == 1)
                dravel_->dragMode = right ? dmTranslate : dmDilate;
            if (dravel_ && target == 4) {
                dravel_->straightKind = right ? strSegment : strLine;
                if (H().renameStraightCommand)
                    H().renameStraightCommand(dravel_->straightKind);
            }
        }
        SelectToolButton(target);
        MouseMovePending = 1;  // the idle step lets the window under the mouse set its cursor
        if (target == 7) {
            if (HasToolScript()) {
                // The key that chose the tool must not reach the script tool.
                if (H().waitForToolKeysReleased)
                    H().waitForToolKeysReleased();
                if (StartScriptTool())
                    return;
            }
            RunScriptToolMenu();
        }
        return;
    }
    // Reached when the target is the current button. Repeating the key of button 1 or 4 steps
    // forward and wraps from 3 to 1; previous variant on the first arrow wraps to 3. Plain
    // previous on button 1 changes nothing.
    const bool cycles = (currentButton_ == 4) || (currentButton_ == 1 && command != cmToolPrevious);
    if (cycles && cur.HasVariants()) {
        const int v = cur.currentVariant;
        const int next = left ? (v == 1 ? 3 : v - 1) : (v == 3 ? 1 : v + 1);
        SetButtonVariant(next, currentButton_);
    } else if (currentButton_ == 7 && command == cmToolScript) {
        RunScriptToolMenu();
    }
}

// Does nothing unless the script tool is current. Without a script it opens the menu; with one it
// starts the script unless the pointer is already in that mode, and a failed start goes back to
// the arrow.
void ToolsPalette::Release()
{
    if (!dravel_ || dravel_->tool != tkScriptTool)
        return;
    if (!HasToolScript())
        RunScriptToolMenu();
    else if (PointerMode != pmScriptTool && !StartScriptTool())
        LeaveScriptTool();
}

void ToolsPalette::RunScriptToolMenu()
{
    // Mouse capture is given up before the menu is shown.
    if (H().releaseCapture)
        H().releaseCapture();
    ScriptToolMenuResult r;
    if (H().showScriptToolMenu)
        r = H().showScriptToolMenu(*this, POINT{35, 211});
    if (r.chosen) {
        // Shift chooses a script without staying in the tool.
        if (ShiftHeld())
            LeaveScriptTool();
        return;
    }
    // A break leads to LeaveScriptTool below, a return keeps the current tool. Outcomes 1, 2, 5
    // and 6 show a message and leave.
    switch (r.outcome) {
    case 0:
        if (H().waitForButtonRelease)
            H().waitForButtonRelease();
        return;
    case 1:
        MessageDialog(nullptr, 2448, 2449, 0x1001, 0, 0);
        break;
    case 2:
        MessageDialog(shell::ActiveWindow(), 0, 1219, 0x1201, 0, 47);
        break;
    case 3:
        // The order matters: StartScriptTool has effects, so it is tried last, when no
        // step-by-step play is running and button 7 is still current.
        if (HasToolScript() &&
            ((H().playingStepByStep && H().playingStepByStep(dravel_)) || currentButton_ != 7 || StartScriptTool()))
            return;
        break;
    case 5:
        ShowErrorMessage(71);
        break;
    case 6:
        ShowErrorMessage(72);
        break;
    default:
        return;
    }
    LeaveScriptTool();
}

void ToolsPalette::SetToolCount(bool withScriptTool)
{
    toolCount_ = withScriptTool ? 7 : 6;
    if (H().repaintCell)
        H().repaintCell(7);
}

int ToolsPalette::HelpContext(int button)
{
    static constexpr int contexts[] = {21, 25, 26, 27, 31, 32, 41};
    return button >= 1 && button <= kToolButtons ? contexts[button - 1] : 903;
}

int ToolsPalette::ChooserHelpContext(int button, int hoveredCell)
{
    // The chooser's cells 1 to 3 follow the button's own context: cell 2 gives 23 for button 1 and
    // 29 for button 4. Any other cell gives the button's context, and buttons without variants
    // give 0.
    if (button == 1)
        return hoveredCell >= 1 && hoveredCell <= 3 ? 21 + hoveredCell : 21;
    if (button == 4)
        return hoveredCell >= 1 && hoveredCell <= 3 ? 27 + hoveredCell : 27;
    return 0;
}

int ToolChooserCellAt(int x, int y)
{
    // A margin of 5 pixels around the chooser still counts as inside. There x = -3 gives cell 0, x
    // = 40 cell 1, and x = 145, which divides to 4, is clamped to 3.
    if (y < -5 || y > 40 || x < -5 || x > 145)
        return -1;
    return std::clamp(x / 35, 0, 3);
}

ToolsPalette* PaletteOfDravel(const Dravel* dravel)
{
    auto it = Palettes().find(dravel);
    return it == Palettes().end() ? nullptr : it->second;
}

void InvertPaletteCorner(ToolsPalette& palette)
{
    if (H().invertCorner)
        H().invertCorner(palette);
}

void FlashToolCell(int n, ToolsPalette& palette)
{
    if (n >= 1 && n <= kToolButtons && H().flashCell)
        H().flashCell(palette, n);
}

void SetToolCountOfAllPalettes(bool withScriptTool)
{
    for (auto& [dravel, palette] : Palettes())
        palette->SetToolCount(withScriptTool);
}

void RestorePreviousTool()
{
    if (ToolsPalette* palette = PaletteOfDravel(CurrentDravel))
        palette->SelectTool(PreviousTool);
    // Cleared even when the drawing has no palette, so a stale kind is not restored later.
    PreviousTool = tkNone;
}

void LeaveScriptTool()
{
    ToolsPalette* palette = PaletteOfDravel(CurrentDravel);
    // Does nothing when another button has already been chosen. Selecting the arrow also puts
    // button 1 back on its first variant.
    if (palette && palette->currentButton() == 7)
        palette->SelectTool(tkTranslateArrow);
}

namespace {

// Reverses the selection chain, whose head comes out last. The popup's rows and
// SelectionPopupObject both number objects by this order, so they must keep sharing it.
std::vector<GeoObject*> SelectedOldestFirst(const Dravel& dravel)
{
    std::vector<GeoObject*> objects;
    for (GeoObject* o = dravel.selection; o; o = o->selNext)
        objects.push_back(o);
    std::reverse(objects.begin(), objects.end());
    return objects;
}

// The text without its last character (one or two bytes).
std::string WithoutLastCharacter(const std::string& text)
{
    // The walk starts at the front because a GBK second byte can look like a plain character, so
    // the last character cannot be found from the end. A step of at least 1 keeps the loop moving;
    // empty text stays empty.
    size_t last = 0;
    for (size_t i = 0; i < text.size(); i += std::max<size_t>(1, GbkCharLength(text, i)))
        last = i;
    return text.substr(0, last);
}

} // namespace

std::vector<SelectionPopupItem> SelectionPopupItems(const Dravel& dravel)
{
    std::vector<SelectionPopupItem> items;
    const std::vector<GeoObject*> objects = SelectedOldestFirst(dravel);
    if (objects.empty()) {
        items.push_back({kSelectionPopupBase, Utf8ToGbk("没有物体被选择."), true});
        return items;
    }
    items.push_back({kSelectionPopupBase, Utf8ToGbk("当前的选择为:"), true});
    const size_t shown = std::min<size_t>(objects.size(), kSelectionPopupMax);
    for (size_t i = 0; i < shown; ++i) {
        GeoObject* obj = objects[i];
        std::string name = GetObjectLabel(obj);
        // A plain caption's label loses its last character before it goes between the row's
        // surrounding texts.
        if (obj->kind == okText && !AsText(obj)->isMeasurement)
            name = WithoutLastCharacter(name);
        items.push_back({kSelectionPopupBase + 1 + static_cast<int>(i),
                         std::to_string(i + 1) + ResString(2490) + name + ResString(2486), true});
    }
    if (objects.size() > shown)
        items.push_back(
            {0, Utf8ToGbk("... 与 ") + std::to_string(objects.size() - shown) + Utf8ToGbk("还有..."), false});
    return items;
}

// Reverses the numbering of SelectionPopupItems: base + 1 is the oldest object. The selection is
// read anew, so it must not change between building the popup and this call. The heading's id and
// numbers past the end give null.
GeoObject* SelectionPopupObject(const Dravel& dravel, int id)
{
    if (id <= kSelectionPopupBase)
        return nullptr;
    const std::vector<GeoObject*> objects = SelectedOldestFirst(dravel);
    const size_t n = static_cast<size_t>(id - kSelectionPopupBase);
    return n <= objects.size() ? objects[n - 1] : nullptr;
}

} // namespace vistrel
