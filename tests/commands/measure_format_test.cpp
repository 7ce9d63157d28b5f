// A measurement's format stored: its own label from a short label text, the
// automatic name given up only when a name changes, and the previews of a
// calculation with and without its units.
#include "commands/measure_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/calculations.h"
#include "commands/commands_services.h"
#include "commands/measurements.h"
#include "model/dravel.h"
#include "model/link_cells.h"
#include "model/messages.h"
#include "model/object_list.h"
#include "model/shell_hooks.h"
#include "model/undo_records.h"

namespace vistrel {
namespace {

// Measurements here get their value and texts directly, without parents, so the tests see what the
// formatting calls change and nothing from the geometry.
class MeasureFormat : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallCommandsServices();
        GetShellHooks().screenResolution = [] { return int16_t{72}; };
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        // Centimetres with two decimals are what turn a value of 5 into the "5.00 cm" expected
        // below.
        dravel.units = UnitSettings{1, 2, 2, auDegrees, duCentimetres};
        // Undo recording is a global switch; it is off during these tests and TearDown turns it on
        // again.
        UndoRecording = 0;
    }
    void TearDown() override
    {
        ClearDravel(dravel);
        GetShellHooks().screenResolution = nullptr;
        UndoRecording = 1;
    }
    // The label and the name start equal and automatic, while the object's own label is "m1", a
    // text that shows at once whether it was overwritten.
    Measurement* Length(double value)
    {
        Measurement* m = NewMeasurementRecord(tiMeasurement, ckMeasurement, -1);
        m->measureKind = mkDistance;
        m->value = value;
        m->valueDefined = 1;
        m->defined = 1;
        m->nameIsAutomatic = 1;
        std::strcpy(m->labelText, "AB = ");
        std::strcpy(m->nameText, "AB = ");
        std::strcpy(m->label.text, "m1");
        AddObject(m);
        return m;
    }
    GeoObject* Calculation(std::vector<int16_t> keys, GeoObject* parent)
    {
        // Without a parent the array stays null, which suits a calculation made of plain numbers.
        // The array belongs to this helper and is freed once the calculation exists.
        PointerArray* a = nullptr;
        if (parent) {
            a = NewPointerArray(1);
            a->items()[0] = parent;
        }
        GeoObject* c = nullptr;
        // The result is checked with EXPECT because gtest's ASSERT macros return without a value
        // and cannot be used in a function that returns one.
        EXPECT_TRUE(CreateCalculation(a, keys, c, "c = ", nullptr, 1));
        if (a)
            FreePointerArray(a);
        return c;
    }

    Dravel dravel;
};

TEST_F(MeasureFormat, a_label_shorter_than_32_also_names_the_object)
{
    const TextStyle style{0, 0, 14};
    struct Case {
        std::string label;
        std::string own;
    } cases[] = {
        {std::string(31 - 3, 'L') + " = ", std::string(28, 'L')},
        {std::string(32 - 3, 'L') + " = ", "m1"},
    };
    for (const Case& c : cases) {
        Measurement* m = Length(2.5);
        // The name passed is the one already stored, so it is the changed label text that ends the
        // automatic name here.
        ApplyMeasureFormat(m, c.label.c_str(), "", m->nameText, 0, style);
        EXPECT_EQ(std::string(m->label.text), c.own) << c.label.size();
        EXPECT_EQ(m->keepLabel, c.own == "m1" ? 0 : 1);
        EXPECT_EQ(std::string(m->labelText), c.label);
        EXPECT_EQ(m->nameIsAutomatic, 0);
        EXPECT_EQ(m->textStyle, style);
    }
}

TEST_F(MeasureFormat, a_new_suffix_or_format_keeps_the_automatic_name)
{
    Measurement* m = Length(2.5);
    ApplyMeasureFormat(m, "AB = ", " cm long", "ab = ", 1, m->textStyle);
    EXPECT_EQ(m->nameIsAutomatic, 1);   // names compare without case
    EXPECT_STREQ(m->suffixText, " cm long");
    EXPECT_STREQ(m->nameText, "ab = ");
    EXPECT_EQ(m->label.hasSubscript, 1);
    // "AB = " is short enough to name the object, but it equals the stored label, so "m1" is left
    // alone.
    EXPECT_STREQ(m->label.text, "m1");
    ApplyMeasureFormat(m, "AB = ", "", "CD = ", 0, m->textStyle);
    EXPECT_EQ(m->nameIsAutomatic, 0);
}

TEST_F(MeasureFormat, texts_that_pass_their_fields_are_cut_whole)
{
    Measurement* m = Length(1);
    std::string longLabel;
    for (int i = 0; i < 200; ++i)
        longLabel += "\xB3\xA4";   // a two-byte character
    ApplyMeasureFormat(m, longLabel.c_str(), longLabel.c_str(), longLabel.c_str(), 0, m->textStyle);
    // The text is 400 bytes long. The limits are even, 250 bytes for 125 characters and 254 for
    // 127, so no character is split.
    EXPECT_EQ(std::strlen(m->labelText), 250u);
    EXPECT_EQ(std::strlen(m->suffixText), 250u);
    EXPECT_EQ(std::strlen(m->nameText), 254u);
}

TEST_F(MeasureFormat, a_calculation_with_units_has_a_preview_without_them)
{
    Measurement* length = Length(2.5);
    // The key kcMeasure - 1 stands for the first parent, so this is 2.5 cm * 2, and the result
    // keeps the length unit.
    GeoObject* withUnits = Calculation({kcMeasure - 1, kcMultiply, 2}, length);
    const MeasureFormatTexts t = BuildMeasureFormatTexts(withUnits);
    EXPECT_TRUE(t.hasUnits);
    EXPECT_EQ(t.plainValue, "5.00 cm");
    EXPECT_NE(t.previewWithUnits, t.previewWithoutUnits);
    EXPECT_EQ(t.previewWithoutUnits.substr(t.previewWithoutUnits.size() - 4), "5.00");
    EXPECT_TRUE(MeasureShowsUnits(withUnits));
    EXPECT_EQ(std::string(AsMeasurement(withUnits)->valueText).substr(0, 4), "5.00");

    GeoObject* plain = Calculation({2, kcAdd, 3}, nullptr);
    const MeasureFormatTexts p = BuildMeasureFormatTexts(plain);
    EXPECT_FALSE(p.hasUnits);
    EXPECT_EQ(p.previewWithUnits, p.previewWithoutUnits);

    // Units hidden before the dialog opened: the previews show them anyway,
    // and the calculation keeps them hidden.
    SetMeasureShowsUnits(withUnits, false);
    // The stored text has to be formatted again after the switch; the last check reads it to see
    // that building the previews did not bring the units back.
    FormatMeasurementText(withUnits, 1);
    const MeasureFormatTexts h = BuildMeasureFormatTexts(withUnits);
    EXPECT_EQ(h.plainValue, "5.00 cm");
    EXPECT_FALSE(MeasureShowsUnits(withUnits));
    EXPECT_STREQ(AsMeasurement(withUnits)->valueText, "5.00");
}

} // namespace
} // namespace vistrel
