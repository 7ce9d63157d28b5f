#include "platform/clipboard.h"

namespace vistrel {

namespace {
Clipboard* installed = nullptr;

MemoryClipboard& Fallback()
{
  static MemoryClipboard clipboard;
  return clipboard;
}
} // namespace

bool MemoryClipboard::PutText(const std::string& gbk, bool emptyFirst)
{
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

void MemoryClipboard::Clear()
{
  text_.reset();
  picture_.reset();
  private_.reset();
}

void MemoryClipboard::Changed()
{
  if (listener_)
    listener_();
}

Clipboard& CurrentClipboard() { return installed ? *installed : Fallback(); }

Clipboard* InstallClipboard(Clipboard* clipboard)
{
  Clipboard* previous = installed;
  installed = clipboard;
  return previous;
}

} // namespace vistrel
