#pragma once
// The texts of a script's listing: a script object's name and description,
// the line of a given, the two headings and the sentence of a step with its
// placeholders filled and, optionally, the display attributes of the object
// it makes. Every word comes from the string table; every text is cut to 255
// characters. Numbers are formatted with the preferences' units, never with
// a drawing's. Also two text utilities the object explanations share (lists
// with localised separators, blanks around brackets) and the editing of a
// script object's label.
#include <cstdint>
#include <string>

#include "platform/service.h"
#include "scripts/scripts_services.h"

namespace vistrel {

constexpr size_t kStepTextMax = 255;

// The label text of script object i; a constructed object whose label is
// not fixed is named in brackets, its label being whatever playback gives it.
std::string ScriptObjectName(const Script& script, int16_t i);
// The type name of script object i joined to its name, within size - 1 bytes.
std::string GivenDescription(const Script& script, int16_t i, size_t size = kStepTextMax + 1);
std::string StepsHeading(bool givens);
// The line of the n-th given (counting records with isGiven); empty when
// there are fewer givens.
std::string FormatGivenLine(int32_t number, const Script& script, int16_t n);
// The sentence of step s (1-based); withAttributes adds the display
// attributes of the object it makes once they are captured.
std::string FormatStepLine(const Script& script, int16_t s, bool withAttributes);

// One step of building a list with the six pieces of template t (strings
// t .. t + 5: open, close, separator, last separator, empty list, overflow).
// position: 0 start, 1 a middle item, 2 the last item, 3 finish.
void AppendListItem(int32_t templateId, int position, std::string& item, size_t itemSize, std::string& text);

// Puts blanks around brackets in place, within size - 1 characters.
void SpaceBrackets(std::string& text, size_t size);

// The label dialogs the script window runs on a script object. Each edits a
// temporary object that carries the record's label and type; true on OK.
struct LabelDialogServices {
    // Label only; the fixed-label box shown, enabled and checked as asked;
    // its state goes into the object's keepLabel.
    Service<bool(GeoObject& object, bool showKeep, bool keepEnabled, bool keepChecked)> relabel{"relabel"};
    // The math-format text of the label.
    Service<bool(GeoObject& object)> mathText{"mathText"};
};
LabelDialogServices& GetLabelDialogServices();

// Lets the user change the label of script object i; false when cancelled
// (the record is then unchanged). No undo record; the caller repaints.
bool EditScriptObjectLabel(Script& script, int16_t i, bool fromGivenLine, bool useMathFormat);

} // namespace vistrel
