/*
 * Carries objects between the current drawing and the clipboard. CutOrCopy puts out text if there
 * is any, then a picture, then the private block, and a cut deletes the originals only after all
 * of these have succeeded. PasteObjects checks a private block before touching the drawing,
 * rebuilds its objects at PasteOffset and enters them as one undo step; without such a block it
 * tries an OLE object. InstallClipboardTransfer hands these functions to the hook tables through
 * which the commands call them.
 */
#include "shell/clipboard_transfer.h"

#include <string>
#include <vector>

#include "commands/transfer_block.h"
#include "model/dravel.h"
#include "model/edit_commands.h"
#include "model/memory.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/services_hooks.h"
#include "model/shell_hooks.h"
#include "model/undo_engine.h"
#include "model/undo_records.h"
#include "platform/clipboard.h"
#include "platform/key_state.h"
#include "shell/document_files.h"
#include "shell/dravel_commands.h"
#include "shell/ole_objects.h"
#include "shell/picture_export.h"
#include "shell/shell_services.h"

namespace vistrel {

POINT PasteOffset{10, 10};

namespace {

constexpr int16_t kErrorClipboard = 19;
constexpr int16_t kErrorNoMemoryToCopy = 18;
constexpr int16_t kErrorOwnSystem = 65;
constexpr int16_t kErrorLocusLeftOut = 66;
constexpr int32_t cmPasteItem = 24322;

void EnablePaste(bool enable)
{
    if (auto& f = GetShellHooks().enableMenuCommand)
        f(cmPasteItem, enable);
}

// The axes of the drawing that the picture of a copy leaves out.
class HiddenAxesForPicture {
public:
    // Only axes that are visible and not selected are hidden and remembered, so the destructor
    // does not reveal an axis that was hidden before.
    explicit HiddenAxesForPicture(Dravel& d)
    {
        for (GeoObject* o = d.objects; o; o = o->next)
            if (o->kind == okAxis && !o->selPrev && !o->hidden) {
                o->hidden = 1;
                hidden_.push_back(o);
            }
    }
    ~HiddenAxesForPicture()
    {
        for (GeoObject* o : hidden_)
            o->hidden = 0;
    }
    // A copy would restore the same axes a second time, and too early if it ended first.
    HiddenAxesForPicture(const HiddenAxesForPicture&) = delete;
    HiddenAxesForPicture& operator=(const HiddenAxesForPicture&) = delete;

private:
    std::vector<GeoObject*> hidden_;
};

} // namespace

void CutOrCopy(bool isCut, bool shiftDown)
{
    Dravel* d = CurrentDravel;
    if (!d || !d->selection)
        return;
    // A picture alone goes as its object, unless the copy must carry what depends on it.
    GeoObject* only = d->selection->selNext ? nullptr : d->selection;
    // A picture with dependants and no Shift takes the general path below.
    if (only && only->kind == okPicture && (shiftDown || only->childChain == 0)) {
        if (!CopyOleObjectToClipboard(only)) {
            ShowErrorMessage(kErrorClipboard);
            return;
        }
        EnablePaste(true);
        if (isCut) {
            // The deletion takes a chain linked through scratchNext; clearing the link makes it a
            // chain of this one object.
            only->scratchNext = nullptr;
            DeselectAll();
            DeleteObjectsWithDependants(only, kTagUserDelete, nullptr, true);
        }
        return;
    }
    Clipboard& clipboard = CurrentClipboard();
    bool emptyFirst = true;
    GeoObject* selection = SelectionAsChain(false);
    if (std::optional<std::string> text = MakeSelectionText(selection)) {
        if (!clipboard.PutText(*text, true)) {
            ShowErrorMessage(kErrorClipboard);
            return;
        }
        // From here on the text is on the clipboard, and emptying it again for the next format
        // would lose it.
        emptyFirst = false;
    }

    int16_t lowStamp = 0, highStamp = 0;
    // This chain gives the bounds of the picture in every case, but it goes into the block only
    // for a cut or with Shift; a plain copy gets its block from CopyWithAncestors.
    GeoObject* chain = CollectSelectionWithDependants(isCut, isCut ? shiftDown : true, lowStamp, highStamp);
    BeginBusyCursor();
    bool pictured = false;
    {
        // The block ends the hiding as soon as the picture is made, so the axes are back before
        // the transfer block is written and before any early return.
        std::optional<HiddenAxesForPicture> axes;
        if (!isCut && d->coordSystem)
            axes.emplace(*d);
        pictured = RenderMetafilePicture(GetTransferBounds(chain), false, emptyFirst);
    }
    if (!pictured) {
        EndBusyCursor();
        return;
    }
    const std::vector<uint8_t> block =
        (isCut || shiftDown) ? WriteTransferBlock(chain, lowStamp, highStamp) : CopyWithAncestors();
    EndBusyCursor();
    PasteOffset = {10, 10};
    if (block.empty()) {
        ShowErrorMessage(kErrorNoMemoryToCopy);
        return;
    }
    if (!clipboard.PutPrivate(block, emptyFirst)) {
        ShowErrorMessage(kErrorClipboard);
        return;
    }
    EnablePaste(true);
    if (!isCut)
        return;
    // Stopping here leaves the clipboard filled and the drawing whole, so the cut ends as a copy.
    if (undohooks::SteppingScript() && ConfirmScriptConflict(chain, false))
        return;
    // The chain that travelled: the closure again, the stamps of the block being spent.
    int16_t a = 0, b = 0;
    GeoObject* cut = CollectSelectionWithDependants(true, shiftDown, a, b);
    if (shiftDown) {
        const int16_t s = NextStamp();
        for (GeoObject* o = cut; o; o = o->scratchNext)
            o->stamp = s;
    }
    // The selection is let go first, so it does not hold objects that are about to be deleted.
    DeselectAll();
    DeleteObjectsWithDependants(cut, kTagUserDelete, nullptr, shiftDown);
}

void PasteObjects()
{
    Dravel* d = CurrentDravel;
    if (!d)
        return;
    // Without a private block the OLE path alone decides the outcome, and PasteOffset stays as it
    // is.
    const std::optional<std::vector<uint8_t>> block = CurrentClipboard().GetPrivate();
    if (!block) {
        // What other programs offer becomes a picture object: static with Shift.
        if (!PasteOleObject(ShiftHeld()))
            ShowErrorMessage(kErrorClipboard);
        return;
    }
    // The block comes from outside the program: a damaged or foreign one is refused whole.
    const std::optional<TransferBlockInfo> info = CheckTransferBlock(block->data(), block->size());
    if (!info) {
        ShowErrorMessage(kErrorClipboard);
        return;
    }
    // A block that brings its own coordinate system cannot enter a drawing that has one. This and
    // the check above return before the offset and the selection change, so a refused paste leaves
    // both alone.
    if (info->coordinateUse == cuOwnSystem && d->coordSystem) {
        ShowErrorMessage(kErrorOwnSystem);
        return;
    }
    // The offset grows before it is used: after a copy has set (10, 10), the first paste goes to
    // (20, 20) and the second to (30, 30). A block placed by its drawing's system goes unshifted
    // into a drawing without one.
    if (info->coordinateUse == cuDravelSystem && !d->coordSystem)
        PasteOffset = {0, 0};
    else
        PasteOffset = {static_cast<int16_t>(PasteOffset.x + 10), static_cast<int16_t>(PasteOffset.y + 10)};

    DeselectAll();
    TransferReadResult result;
    const bool complete = ReadTransferBlock(*block, *info, PasteOffset.x, PasteOffset.y, result);
    if (!complete)
        return;
    // Axes and coordinate systems enter the undo record from result.coordinateSystem alone, ahead
    // of the rest; those met in built are passed over.
    std::vector<GeoObject*> entries = result.coordinateSystem;
    for (GeoObject* o : result.built)
        if (o->kind != okAxis && o->kind != okCoordSystem)
            entries.push_back(o);
    if (!entries.empty() && UndoRecording) {
        UndoRecord* record = NewUndoRecord(uaPaste, static_cast<int32_t>(entries.size()));
        // The paste stands even when no record can be had. Older steps would then not fit the
        // changed drawing, so both lists are emptied and a beep tells the user.
        if (!record) {
            ClearUndoList();
            ClearRedoList();
            services::Beep();
        } else {
            // The type starts as none and each entry is merged into it, so the record ends with
            // what the pasted objects have in common.
            record->commonType = kNoCommonType;
            record->plural = 0;
            for (size_t i = 0; i < entries.size(); ++i) {
                record->plain()[i] = entries[i];
                MergeCommonType(entries[i], record->commonType, record->plural);
            }
            PushUndoRecord(record);
        }
    }
    if (result.locusDropped)
        ShowErrorMessage(kErrorLocusLeftOut);
}

void InstallClipboardTransfer()
{
    DravelCommandHooks& h = GetDravelCommandHooks();
    h.cutOrCopy = CutOrCopy;
    h.pasteObjects = PasteObjects;
    h.copyTraces = CopyTraces;
    // The drawing is looked up when the hook is called, not when it is installed; with no current
    // drawing the result is false.
    GetDocumentFileHooks().writeMetafile = [](const std::string& path) {
        return CurrentDravel && WritePlaceableMetafile(*CurrentDravel, path);
    };
}

} // namespace vistrel
