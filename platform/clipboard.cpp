/*
 * Keeps clipboard contents in memory and decides which clipboard the program uses. A Put stores
 * its form beside the others, or alone when told to empty first, and then notifies the listener.
 * CurrentClipboard gives the installed clipboard, or a shared in-memory one while none is
 * installed.
 */
#include "platform/clipboard.h"

namespace vistrel {

namespace {
Clipboard* installed = nullptr;

MemoryClipboard& Fallback()
{
  // Built on first use and kept from then on, so its contents survive while another clipboard is
  // installed.
  static MemoryClipboard clipboard;
  return clipboard;
}
} // namespace

bool MemoryClipboard::PutText(const std::string& gbk, bool emptyFirst)
{
  // Refusal comes before the emptying, so a failed Put leaves the old contents intact and notifies
  // nobody.
  if (refuse)
    return false;
  if (emptyFirst)
    Clear();
  text_ = gbk;
  Changed();
  return true;
}

bool MemoryClipboard::PutPicture(const ClipPicture& picture, bool emptyFirst)
{
  if (refuse)
    return false;
  if (emptyFirst)
    Clear();
  picture_ = picture;
  Changed();
  return true;
}

bool MemoryClipboard::PutPrivate(const std::vector<uint8_t>& block, bool emptyFirst)
{
  if (refuse)
    return false;
  if (emptyFirst)
    Clear();
  private_ = block;
  Changed();
  return true;
}

bool MemoryClipboard::PutObjectStream(const std::vector<uint8_t>& stream, bool emptyFirst)
{
  if (refuse)
    return false;
  if (emptyFirst)
    Clear();
  object_ = stream;
  Changed();
  return true;
}

bool MemoryClipboard::PutImage(const Bitmap& image, bool emptyFirst)
{
  if (refuse || image.IsNull())
    return false;
  if (emptyFirst)
    Clear();
  image_ = image.Clone();
  Changed();
  return true;
}

void MemoryClipboard::PutFiles(std::vector<std::string> paths)
{
  Clear();
  files_ = std::move(paths);
  Changed();
}

void MemoryClipboard::Clear()
{
  text_.reset();
  picture_.reset();
  private_.reset();
  object_.reset();
  image_.reset();
  files_.clear();
}

void MemoryClipboard::Changed()
{
  if (listener_)
    listener_();
}

Clipboard& CurrentClipboard() { return installed ? *installed : Fallback(); }

Clipboard* InstallClipboard(Clipboard* clipboard)
{
  // Ownership stays with the caller: the previous clipboard is handed back, not deleted, and can
  // be reinstalled later.
  Clipboard* previous = installed;
  installed = clipboard;
  return previous;
}

} // namespace vistrel
