#pragma once
// The help contexts that windows and dialogs ask for. Menu items are their own
// contexts (HelpContextForItem, shell/frame_menus.h) and the tool buttons have
// theirs in the tools palette; every context here has a help topic
// (resources/help), which a test walks.
#include <cstdint>
#include <vector>

namespace vistrel {

constexpr int32_t kHelpIndex = 0;
constexpr int32_t kHelpSystemMenu = 10;           // a document window's control menu
constexpr int32_t kStatusHelpContext = 43;
constexpr int32_t kPlaybackHelpContext = 44;
constexpr int32_t kScriptToolHelpContext = 46;
constexpr int32_t kObjectInfoHelpContext = 33;
constexpr int32_t kWindowListHelpContext = 810;
constexpr int32_t kPaletteHelpContext = 903;      // the palette outside its buttons
constexpr int32_t kDrawingHelpContext = 904;
constexpr int32_t kScriptWindowHelpContext = 905;
constexpr int32_t kOpenHelpContext = 24332;
constexpr int32_t kSaveAsHelpContext = 24334;
constexpr int32_t kChangeLinkHelpContext = 182;
constexpr int32_t kScriptFolderHelpContext = 1003;
constexpr int32_t kPreferencesHelpContext = 314;
constexpr int32_t kAdvancedPreferencesHelpContext = 192;

// Every context above and those of the program's other dialogs.
const std::vector<int32_t>& DialogAndWindowHelpContexts();

} // namespace vistrel
