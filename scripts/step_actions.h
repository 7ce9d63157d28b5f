#pragma once
// The table of step kinds the interpreter plays (step_actions.cpp) and the
// state of one step being played, shared by the interpreter's frame
// (step_player.cpp) and the actions.
#include <array>
#include <cstdint>

#include "model/numeric_helpers.h"
#include "scripts/script_record.h"

namespace vistrel {

// What a word of a step holds; the object classes are checked against the
// matched drawing object before the step builds anything.
enum class StepWord : uint8_t {
    None,         // past the kind's words
    Out,          // the script object the step creates
    Flag,         // a plain word: a sign, a sub-kind, a count
    Real,         // one half of a 4-byte real (low half first)
    Geometric,    // a point, straight object, circle, arc, interior or locus
    Point,
    Straight,     // a line, ray, segment or axis
    Segment,
    Circle,
    Curve,        // a circle or an arc
    ArcPath,      // an arc, sector or arc segment
    Arc,
    Polygon,      // a polygon interior
    PointLocus,
    Measurement,
    Angle,        // a measurement of an angle
    Distance,     // a measurement of a distance
    Ratio,        // a dimensionless measurement
};

struct StepPlay;

struct StepAction {
    bool (*play)(StepPlay&) = nullptr;   // nullptr: the kind plays nothing and fails
    int16_t minWords = 0;
    std::array<StepWord, 7> words{};     // words 1..7
    StepWord rest = StepWord::None;      // every word after those
    std::array<int8_t, 3> distinct{};    // words that must name different objects
    // The routine of another family the kind needs: nullptr when it is always
    // there; else true while it is installed, with the text naming it.
    bool (*available)() = nullptr;
    int32_t routineText = 0;
};

const StepAction& StepActionOf(uint8_t kind);

// One step being played.
struct StepPlay {
    Script& script;
    ScriptStep& step;
    StepKindRow row;
    const StepAction& action;
    ScriptObjectRecord* record = nullptr;  // the record of word 1, nullptr when it names none
    bool toolMode = false;                 // the script tool plays: no dialogs
    GeoObject* out = nullptr;
    bool stored = false;

    int32_t StoredWords() const { return step.length > 7 ? (step.length - 7) / 2 : 0; }
    int16_t Word(int k) const { return k >= 1 && k <= StoredWords() ? step.refs()[k - 1] : int16_t{0}; }
    float Real(int k) const
    {
        return SingleFromWords(static_cast<uint16_t>(Word(k)), static_cast<uint16_t>(Word(k + 1)));
    }
    // The frame entry of the script object named by word k; nullptr when the
    // word names none.
    MatchEntry* Entry(int k) const;
    // The drawing object matched to word k; nullptr when there is none, its
    // creation failed or it was deleted.
    GeoObject* Obj(int k) const;
    int16_t Position() const { return script.topFrame ? script.topFrame->position : int16_t{0}; }
    void EndPlayback() const
    {
        if (script.topFrame)
            script.topFrame->position = 0;
    }
    // Makes out the object of word 1 with the record's fixed label, trace and
    // orientation; reversed: the routine built it from its points the other way.
    void Store(GeoObject* made, bool reversed);
};

// Checks that word k names a drawing object of the class; a refusal with a
// message otherwise.
bool CheckWordObject(const StepPlay& p, int k, StepWord w);

// The objects of the words as a scratch chain, in the order given; nullptr
// when a word names no object.
GeoObject* ChainOfWords(const StepPlay& p, std::initializer_list<int> words);

} // namespace vistrel
