/*
 * Keeps one process-wide Printer pointer without owning it; InstallPrinter returns the previous
 * one.
 */
#include "platform/printer.h"

namespace vistrel {

namespace {
Printer* installed = nullptr;
}

Printer* CurrentPrinter() { return installed; }

Printer* InstallPrinter(Printer* printer)
{
  Printer* previous = installed;
  installed = printer;
  return previous;
}

} // namespace vistrel
