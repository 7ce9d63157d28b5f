/*
 * Builds the text of an equation from a template and the component values of a measurement.
 * FormatEquationText picks the template by the measurement's form, and FormatEquationTemplate runs
 * Interpret over it, which copies plain characters and acts on the marks ^, ?, ! and braces. The
 * functions share one EquationTextState: a ^ code stores a value there, and later ? tests and !
 * output use it until another code replaces it. The values come from the source set with
 * InstallComponentValueSource.
 */
#include "render/value_texts.h"

#include <cmath>

#include "model/dravel.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "render/number_format.h"
#include "platform/service.h"

namespace vistrel {

namespace {

ComponentValueSource& Source()
{
    VISTREL_LONE_SERVICE(long double(GeoObject* measurement, int16_t component, uint8_t& undefined), source, "componentValueSource");
    return source;
}

struct EquationTextState {
    std::string_view templ;
    size_t cursor = 0;
    std::string out;
    int16_t code = 0;
    long double value = 0;
    uint8_t undefined = 0;
    bool math = false;
    GeoObject* measurement = nullptr;
    int depth = 0;

    bool AtEnd() const { return cursor >= templ.size(); }
    // Reading past the end gives a zero character, so the lookahead at one or two places needs no
    // length check.
    char At(size_t i) const { return i < templ.size() ? templ[i] : '\0'; }
};

// Expects the cursor behind the opening brace and stops on the matching one without passing it: in
// "a{b}c}" it ends on the last brace.
void SkipTemplateGroup(EquationTextState& s)
{
    int depth = 0;
    for (; !s.AtEnd(); ++s.cursor) {
        char c = s.templ[s.cursor];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth <= 0)
                return;
            --depth;
        }
    }
}

int16_t Precision(int16_t code)
{
    UnitSettings u = CurrentDravel ? CurrentDravel->units : UnitSettings{};
    switch (code) {
    case 1: case 2: case 3: case 13: return u.distancePrecision;
    case 4: return u.anglePrecision;
    default: return u.calcPrecision;
    }
}

void FormatComponentValue(EquationTextState& s)
{
    long double v = s.value;
    // The cursor moves onto the modifier, and the caller's step then passes it. With "!:1" a
    // factor of one is left out: 1 writes nothing and -1 only the sign. The comparison uses the
    // unrounded value.
    if (s.At(s.cursor + 1) == ':') {
        char modifier = s.At(s.cursor + 2);
        s.cursor += 2;
        if (modifier == 'u') {
            v = std::fabs(v);
        } else if (modifier == '1') {
            if (v == -1) {
                s.out += "-";
                return;
            }
            if (v == 1)
                return;
        }
    }
    s.out += FormatReal(Precision(s.code), v);
    if (s.code == 4) {
        uint8_t unit = CurrentDravel ? CurrentDravel->units.angleUnit : static_cast<uint8_t>(auDegrees);
        if (unit == auRadians)
            s.out += " " + ResString(1074);
        else
            s.out += ResString(1078 + unit);
    }
}

void Interpret(EquationTextState& s);

// The group that starts at the cursor ("{"): interpreted or skipped; the
// cursor ends past its "}".
void Group(EquationTextState& s, bool run)
{
    if (s.At(s.cursor) != '{')
        return;
    ++s.cursor;
    if (run)
        Interpret(s);
    else
        SkipTemplateGroup(s);
    if (!s.AtEnd())
        ++s.cursor;  // the closing brace
}

void Interpret(EquationTextState& s)
{
    // Templates come from the string table; a runaway nesting stops here.
    if (++s.depth > 64) {
        // Moving the cursor to the end stops every outer level as well, so depth need not be
        // lowered here.
        s.cursor = s.templ.size();
        return;
    }
    while (!s.AtEnd()) {
        char c = s.templ[s.cursor];
        if (c == '}')
            break;
        if (c == '{') {
            Group(s, true);
            continue;
        }
        if (c == '^') {
            char d1 = s.At(s.cursor + 1), d2 = s.At(s.cursor + 2);
            // Two digits from 00 to 19 form a code. Otherwise ^ makes the next character literal,
            // so "^!" writes an exclamation mark.
            if ((d1 == '0' || d1 == '1') && d2 >= '0' && d2 <= '9') {
                s.code = static_cast<int16_t>((d1 - '0') * 10 + (d2 - '0'));
                // Code 0 writes a fixed string and leaves the last value and its undefined flag in
                // force.
                if (s.code == 0) {
                    s.out += ResString(3470 + (s.math ? 1 : 0));
                } else if (auto& f = Source()) {
                    s.value = f(s.measurement, s.code, s.undefined);
                } else {
                    s.value = NAN;
                    s.undefined = 1;
                }
                s.cursor += 3;
                continue;
            }
            if (d1)
                s.out += d1;
            s.cursor += d1 ? 2 : 1;
            continue;
        }
        if (c == '?' && (s.At(s.cursor + 1) == 'u' || s.At(s.cursor + 1) == 'z' || s.At(s.cursor + 1) == 'p')) {
            char test = s.At(s.cursor + 1);
            // Decided before either group runs, since the first may fetch another value. For
            // "?z{a}{b}" a value of 0 writes a, any other b; NaN fails both z and p.
            bool holds = test == 'u' ? s.undefined != 0 : test == 'z' ? s.value == 0 : s.value >= 0;
            s.cursor += 2;
            Group(s, holds);
            Group(s, !holds);
            continue;
        }
        if (c == '!') {
            FormatComponentValue(s);
            ++s.cursor;
            continue;
        }
        s.out += c;
        ++s.cursor;
    }
    --s.depth;
}

} // namespace

void InstallComponentValueSource(ComponentValueSource source) { Source() = std::move(source); }

void FormatEquationTemplate(std::string_view templ, GeoObject* measurement, bool math, std::string& dest)
{
    EquationTextState s;
    s.templ = templ;
    s.math = math;
    s.measurement = measurement;
    // A stray closing brace at the top ends nothing: it is passed over.
    while (!s.AtEnd()) {
        Interpret(s);
        if (!s.AtEnd())
            ++s.cursor;
    }
    // Output is collected apart from dest, so dest may be the very string that templ views.
    dest = s.out;
}

void FormatEquationText(GeoObject* measurement, bool math, std::string& dest)
{
    dest.clear();
    if (!measurement || !IsMeasurementText(measurement))
        return;
    uint8_t form = AsMeasurement(measurement)->form;
    if (form < 1 || form > 6)
        return;
    // Forms 1 to 6 select strings 3450 to 3455; any other form has already left dest empty.
    FormatEquationTemplate(ResString(3450 + form - 1), measurement, math, dest);
}

} // namespace vistrel
