#pragma once
// Names made from the labels of an object's parents: the segment from A to B
// is named with a bar over "AB", the circle about O through P with a circle
// sign before "OP", the arc through A, B, C with an arc over "ABC", a small
// polygon interior by its vertices. Measurements are named from a template
// per measure kind whose placeholders take such names. Names come as markup
// for display and as plain text for lists and messages; the automatic names
// of measurements are rebuilt when a label they use changes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "model/geo_object.h"
#include "platform/service.h"

namespace vistrel {

constexpr int32_t kMeasureTemplateBase = 3010;   // + measureKind
constexpr int32_t kCalculationNameString = 1496;
constexpr int32_t kBlankString = 1500;
constexpr size_t kComposedNameMax = 256;
constexpr size_t kTemplateNameMax = 249;

// The name of obj composed from its parents' labels; false when it has none
// (its label is shown, it is made otherwise, or it is an interior of more
// than 4 vertices).
bool ComposeNameFromParents(const GeoObject* obj, bool asMarkup, std::string& dest);
// Appends obj's label as markup (escaped when plain); dest stops at 256 bytes.
std::string& AppendLabelMarkup(std::string& dest, const GeoObject* obj);
// The markup name of a measurement from its template, at most 249 bytes.
void GetMeasureTemplateName(const GeoObject* measurement, std::string& dest);
// The piece of placeholder n (doubled: the plain label of parent n).
void MeasureTemplateParameter(std::string& dest, const GeoObject* measurement, int n, bool doubled);
// The plain default name of a measurement.
void GetMeasureDefaultName(GeoObject* measurement, std::string& dest);
// The names that show obj's label, noted before the label (or, for a
// measurement, its name) changes: the automatic names of the measurements
// that use it (through segments, circles, interiors and three-point arcs made
// from obj, one level deep), and below them and below obj the calculations
// and the table headers that show those names as the program made them.
struct DependentNames {
    std::vector<GeoObject*> measurements;
    struct Made {
        GeoObject* object;
        uint32_t parts;
    };
    std::vector<Made> made;
};
DependentNames NoteDependentNames(GeoObject* obj);
// After the change: makes those names again and redraws their objects.
void RebuildDependentNames(const DependentNames& names);

// The parts of a calculation's names that the program made (the bits of a
// table are its header columns, bit c for column c).
constexpr uint32_t kMadeNameText = 1;
constexpr uint32_t kMadeLabelText = 2;

// The measurement services of the commands.
struct NameServiceHooks {
    // BuildMeasurementName: writes the plain name into labelText (and with
    // rebuildNames the markup name); automatic says whether the program made
    // it. Least: nothing, automatic unchanged.
    Service<void(GeoObject* measurement, uint8_t rebuildNames, uint8_t& automatic)> buildMeasurementName{"buildMeasurementName"};
    // TrimNumberText: drops trailing blanks, equals signs and colons, the
    // first character kept. Least: exactly that.
    Service<void(std::string& text)> trimNumberText{"trimNumberText"};
    // BracketCompoundText: brackets a name holding an operator or a blank
    // outside brackets. Least: unchanged.
    Service<void(int16_t size, std::string& text)> bracketCompoundText{"bracketCompoundText"};
    // The names of a calculation or a table that show what the program
    // makes of its parents' names now, and making them again (laid out).
    // Least: none.
    Service<uint32_t(GeoObject* obj)> madeNames{"madeNames"};
    Service<void(GeoObject* obj, uint32_t parts)> remakeNames{"remakeNames"};
};
NameServiceHooks& GetNameServiceHooks();

namespace names {
void BuildMeasurementName(GeoObject* measurement, uint8_t rebuildNames, uint8_t& automatic);
void TrimNumberText(std::string& text);
void BracketCompoundText(int16_t size, std::string& text);
// Parent n (from 0) of an object: A of cell n / 2 when n is even, else B.
GeoObject* NthParent(const GeoObject* obj, int n);
} // namespace names

} // namespace vistrel
