#pragma once
// Cut, Copy and Paste of objects between drawings through the clipboard. A
// cut or copy offers the text of the selection when it has one, a picture of
// the objects and the transfer block; Paste rebuilds the block's objects in
// the current drawing at an offset that grows with each paste.
#include <cstdint>

#include "platform/screen_types.h"

namespace vistrel {

// Added to the positions of the next paste: (10, 10) after every Cut and
// Copy, growing by (10, 10) with each Paste.
extern POINT PasteOffset;

void CutOrCopy(bool isCut, bool shiftDown);
void PasteObjects();

// The clipboard's commands and Save As ".wmf" as the drawing window's services.
void InstallClipboardTransfer();

} // namespace vistrel
