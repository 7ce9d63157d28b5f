#pragma once
// Lookup of the compiled-in resources. Texts are GBK bytes without a terminator.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "resources/resource_data.h"

namespace vistrel::res {

// The string-table text with this id, or nothing when the table has none.
std::optional<std::string_view> FindString(unsigned id);

// The bytes of RCDATA table id, padding included, or nothing when absent.
std::optional<std::span<const uint8_t>> FindRcdata(unsigned id);

// The GBK source text of MENU id, ACCELERATORS id and dialog template id, or
// nothing when absent. The shell reads them (shell/menu_model.h,
// shell/accelerators.h, shell/dialog_template.h).
std::optional<std::string_view> FindMenuSource(unsigned id);
std::optional<std::string_view> FindAcceleratorSource(unsigned id);
std::optional<std::string_view> FindDialogSource(unsigned id);

// Bitmap or cursor id (resources/pictures): u16 width, height, hot-spot x, y,
// then width x height pixels of u32 0xAARRGGBB, rows from the top.
std::optional<std::span<const uint8_t>> FindPicture(unsigned id);

// Help topic id (resources/help): its title, a newline and its body, GBK.
// Several ids may share one topic.
std::optional<std::string_view> FindHelpTopic(unsigned id);
// The ids that have a topic, ascending.
std::span<const ResourceEntry> HelpTopicEntries();

} // namespace vistrel::res
