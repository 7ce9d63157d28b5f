#pragma once
// The one-sentence explanation of an object: how it was made, from which
// parents, with which values. The sentence is chosen by the construction
// code (for measurements by their kind, for action buttons by their type)
// from the string table and its placeholders are filled with the parents'
// names, values in the current drawing's units and lists of names. Object
// Info shows it under the object's name; the information balloon shows it
// where the user clicked.
#include <cstdint>
#include <string>

namespace vistrel {

struct GeoObject;

constexpr int32_t kExplanationSentenceBase = 2815;   // sentence n is string 2815 + n
constexpr size_t kExplanationMax = 255;              // characters of a text or a name

// name := the object's name with its type; text := its sentence, empty for
// a reserved construction or kind.
void FormatObjectExplanation(GeoObject* object, std::string& text, std::string& name);

// The text of a calculation's expression as the explanation shows it: the
// keys' texts, cut with "..." once it would pass 250 characters.
std::string CalculationExpressionText(GeoObject* calculation);

} // namespace vistrel
