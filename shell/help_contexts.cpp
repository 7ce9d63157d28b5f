#include "shell/help_contexts.h"

namespace vistrel {

const std::vector<int32_t>& DialogAndWindowHelpContexts()
{
    static const std::vector<int32_t> contexts = {
        kHelpIndex,
        kHelpSystemMenu,
        kObjectInfoHelpContext,
        kStatusHelpContext,
        kPlaybackHelpContext,
        45,     // a measurement of another dimension during playback
        kScriptToolHelpContext,
        109,    // print preview
        113,    // printing a script
        145,    // the math-format text dialog
        146,    // the measurement format dialog
        147,    // relabel
        148,    // the label sequence
        149,    // the label options
        157,    // copying traces
        158,    // the animation dialog
        167,    // loops
        kChangeLinkHelpContext,
        186,    // the text style dialog
        kAdvancedPreferencesHelpContext,
        219,    // Insert Object
        260,    // the verbs of an object
        kPreferencesHelpContext,
        501,    // the translation dialog
        502,    // the rotation dialog
        503,    // the dilation dialog
        513,    // defining a transformation
        514,    // deleting a transformation
        704,    // plotting measurements
        705,    // plotting points
        kWindowListHelpContext,
        kPaletteHelpContext,
        kDrawingHelpContext,
        kScriptWindowHelpContext,
        1002,   // the script tools of the Work menu
        kScriptFolderHelpContext,
        2099,   // the action-button popup
        5000,   // the scripts of the Work menu
        kOpenHelpContext,
        kSaveAsHelpContext,
    };
    return contexts;
}

} // namespace vistrel
