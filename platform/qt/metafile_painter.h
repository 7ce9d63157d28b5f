#pragma once
// Plays a metafile on a QPainter: the printer's pages, the print preview,
// the clipboard viewer and the PNG picture of the clipboard. Only what the
// metafile recorder writes is drawn; other records are stepped over. Every
// record's parameter count is checked before it is used.
#include <QImage>
#include <QPainter>
#include <QTransform>

#include "platform/metafile_records.h"

namespace vistrel {

// device: where the metafile's device units (logical units through its
// window origin and mapping mode) land on the painter. logPixels: the
// resolution its MM_HIENGLISH records were made for.
void PlayMetafile(QPainter& painter, const ParsedMetafile& metafile, const QTransform& device, int logPixelsX = 96,
                  int logPixelsY = 96);

// The transform that shows the logical rectangle window of a picture in target.
QTransform PictureTransform(const DevRect& window, const QRectF& target);

// A picture metafile drawn on a white image of width x height pixels.
QImage RenderMetafileImage(const ParsedMetafile& metafile, const DevRect& window, int width, int height);

} // namespace vistrel
