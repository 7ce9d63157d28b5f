#pragma once
// Playback of scripts on drawings: the running players advance in idle time,
// one step per call in Step and Play modes (Play waits the Delay between
// steps), to the end in Fast mode unless Esc or a click stops them. A player
// starts by matching the selection to the script's givens; loop steps replay
// the script one level deeper on the objects they name, down to the depth the
// Loop dialog gave.
//
// Loops are recorded by the Loop button while recording (RecordLoopStep): the
// selected recorded objects, first selected first, stand for the givens in
// their order, and the step holds them from the last given to the first.
#include <cstdint>
#include <string>

#include "scripts/scripts_services.h"

namespace vistrel {

// The running players, newest first, linked through Script.nextPlayer.
extern Script* ScriptPlayers;
extern int16_t ScriptPlayerCount;
// The depth last confirmed in the Loop dialog; 3 when the program starts.
extern int16_t LastLoopDepth;

void AddScriptPlayer(Script* script);
// Advances every running player; the idle step calls it while any runs.
void RunScriptPlayers();
// Plays the next step of the drawing's bound script; false when the player
// must stop (finished, refused or failed). finished: the last step was played.
bool PlayNextStep(Dravel* drawing, bool& finished);
// True when Esc, or a click while playing Fast, stopped the player.
bool CheckPlayerAbort(Script* player);

bool MatchSelectionToGivens(Dravel* drawing, Script* script);
bool PrepareScriptCoordinates(Script* script);
// Hides, with one undo record, the shown objects the script made for its
// hidden records (they were shown while it played step by step).
void HideIntermediateObjects(Script* script);
void ShowPlayerStatus(Script* script);

int16_t GivenCount(const Script& script);
// The record index of the n-th given (1-based), 0 when there are fewer.
int16_t GivenIndex(const Script& script, int16_t n);

// Stops the script played in the current drawing and takes it off the
// players: memory ran out under it.
void StopSteppingScript();

// Loops -----------------------------------------------------------------------

// Records a loop step for the selected recorded objects of the script's
// drawing; the script may move.
void RecordLoopStep(Script*& script);
// The Loop dialog (its window the script's); true on OK with the depth.
bool RunLoopDialog(Script* script, int16_t& depth);

// The number of objects a playback to depth makes: m x (1 + n + .. + n^depth),
// 0 when the sum passes 10000 (too many to estimate).
int32_t EstimateLoopObjects(int32_t ordinarySteps, int32_t loopSteps, int16_t depth);
// The ordinary steps (not selections, not loops) and the loop steps.
void CountLoopSteps(const Script& script, int32_t& ordinary, int32_t& loops);
// The text of the Loop dialog's estimate for the template (its "^0".."^3"),
// and whether OK may be pressed.
std::string LoopEstimateText(const std::string& templ, int16_t depth, const std::string& name, int32_t ordinary,
                             int32_t loops, bool& okEnabled);

constexpr int16_t kLoopDialog = 167;
constexpr int16_t kLoopErrorDialog = 168;
constexpr int16_t kLoopErrorHelp = 44;

} // namespace vistrel
