/*
 * Checks the exact equation and coordinate texts built from numbered components of a measurement.
 * Each test fills the values map, and Text sets the form and runs FormatEquationText, which
 * fetches its numbers through the installed source. That source reports a number that is absent or
 * NAN as undefined, so a test leaves a component out to reach the fallback wording. Results come
 * back as GBK and are compared as UTF-8.
 */
#include "render/value_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "model/dravel.h"
#include "model/messages.h"
#include "model/payload_records.h"
#include "platform/text_encoding.h"

namespace vistrel {
namespace {

class ValueTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitDravel(dravel, 1);
        SelectCurrentDravel(&dravel);
        dravel.units = UnitSettings{1, 2, 2, auDegrees, duCentimetres};
        measurement = NewMeasurementRecord(tiLineEquation, ckMeasurement, -1);
        InstallComponentValueSource([this](GeoObject*, int16_t c, uint8_t& undefined) -> long double {
            auto it = values.find(c);
            if (it == values.end() || std::isnan(it->second)) {
                undefined = 1;
                return NAN;
            }
            return it->second;
        });
    }
    // The source captures this fixture, so it must be removed before the fixture goes away.
    void TearDown() override
    {
        InstallComponentValueSource(nullptr);
        DisposeObject(measurement, true);
        ClearDravel(dravel);
    }
    std::string Text(uint8_t form, bool math = false)
    {
        AsMeasurement(measurement)->form = form;
        std::string text;
        FormatEquationText(measurement, math, text);
        return GbkToUtf8(text);
    }
    Dravel dravel;
    Measurement* measurement = nullptr;
    std::map<int16_t, double> values;
};

// Component 5 is the slope and 6 the intercept. A slope of 1 or -1 loses its digits, a zero slope
// its whole term, and a zero intercept leaves a trailing blank.
TEST_F(ValueTexts, slope_intercept_lines)
{
    struct Case {
        double m, b;
        const char* text;
    } cases[] = {
        {2, -1.5, "y = 2.00x - 1.50"},
        {1, -1.5, "y = x - 1.50"},
        {-1, -1.5, "y = -x - 1.50"},
        {2, 0, "y = 2.00x "},
        {0, 3, "y = 3.00"},
        {0.5, 2, "y = 0.50x + 2.00"},
    };
    for (const Case& c : cases) {
        values = {{5, c.m}, {6, c.b}};
        EXPECT_EQ(Text(efSlopeIntercept), c.text);
    }
    // With the slope undefined, the text falls back to component 7, the x of the vertical line.
    values = {{5, NAN}, {7, 3}};
    EXPECT_EQ(Text(efSlopeIntercept), "x = 3.00");  // a vertical line
}

TEST_F(ValueTexts, circles_and_coordinates)
{
    values = {{11, 0}, {12, 2}, {13, 3}};
    EXPECT_EQ(Text(efCircleCentreRadius), "x^2 + (y - 2.00)^2 = 3.00^2");
    EXPECT_EQ(Text(efCircleCentreRadius, true), "x{u:2} + (y - 2.00){u:2} = 3.00{u:2}");
    values = {{14, 0}, {15, -4}, {16, 0}};
    EXPECT_EQ(Text(efCircleGeneral), "x^2 + y^2 - 4.00y = 0");
    values = {{1, 1.5}, {2, -2}};
    EXPECT_EQ(Text(efRectangular), "(1.50, -2.00)");
    values = {{3, 2}, {4, 90}};
    EXPECT_EQ(GbkToUtf8(Utf8ToGbk(Text(efPolar))), "(2.00, 90.0" + GbkToUtf8(ResString(1078)) + ")");
    // Only the unit text changes: the 90 is printed as supplied, not converted to radians.
    dravel.units.angleUnit = auRadians;
    EXPECT_EQ(Text(efPolar), "(2.00, 90.0 " + GbkToUtf8(ResString(1074)) + ")");
    values = {{8, 1}, {9, 0}, {10, 3}};
    EXPECT_EQ(Text(efStandardLine), "x = 3.00");
}

// No text is expected here; each malformed template only has to return.
TEST_F(ValueTexts, damaged_templates_end_cleanly)
{
    values = {{1, 1}};
    for (const char* t : {"?z{", "^0", "^", "}}}{", "?p{!}{", "!:", "{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{"}) {
        std::string out;
        FormatEquationTemplate(t, measurement, false, out);
        SUCCEED() << out;
    }
}

} // namespace
} // namespace vistrel
