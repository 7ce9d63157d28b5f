/*
 * Turns reals, measures, constants and unit dimensions into display text. Reals go through
 * FormatReal, which chooses fixed or exponent form and swaps in the locale's decimal separator
 * last; callers then join unit words fetched from the string table by a base id plus a unit index.
 * The locale globals defined here are shared by these functions and keep their defaults until
 * LoadLocaleTextSettings has run. Byte limits are applied by a cut that keeps two-byte characters
 * whole.
 */
#include "render/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "model/dravel.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/services_hooks.h"
#include "model/type_tree.h"
#include "platform/locale.h"
#include "platform/text_encoding.h"

namespace vistrel {

char DecimalSeparator = '.';
char ThousandSeparator = ',';
uint8_t PowerWordAfter = 0;
uint8_t TypeNameFirst = 1;
std::string TypeNameSeparator = " ";
uint8_t NumberBeforeUnit = 1;
std::string NumberUnitSeparator = " ";
uint8_t HiddenWordFirst = 1;

// FormatMeasureUnits reads only the bits named in UnitLayoutBit. For example 0x69 holds
// ulAngleFirst, ulQuotient and ulDistanceSecondForm: an angle divided by a length.
const uint8_t UnitLayoutTable[9] = {
    0x09, 0x02, 0x26,   // length positive; angle positive, zero, negative
    0x08, 0x00, 0x14,   // length zero
    0x69, 0x11, 0x15,   // length negative
};

namespace {

constexpr int32_t kDistanceWords = 1056;
constexpr int32_t kAngleWords = 1072;
constexpr int32_t kDistanceSuffixes = 1062;
constexpr int32_t kAngleSuffixes = 1078;
constexpr size_t kMaxRealText = 25;

// A string-table text up to its first zero byte (an "empty" string is stored
// as a single zero).
std::string Str(int32_t id, int32_t max = 256)
{
    std::string s = GetResString(max, id, 1);
    size_t zero = s.find('\0');
    if (zero != std::string::npos)
        s.resize(zero);
    return s;
}

// Cuts text to at most max bytes without splitting a two-byte character.
void CutText(std::string& text, size_t max)
{
    if (text.size() <= max)
        return;
    size_t end = 0;
    while (end < max) {
        size_t len = GbkCharLength(text, end);
        // A character that would straddle max is dropped whole, so the result can be a byte short:
        // three two-byte characters cut to 5 leave 4 bytes.
        if (end + len > max)
            break;
        end += len;
    }
    text.resize(end);
}

UnitSettings DocumentUnits()
{
    // An installed source wins over the current drawing; with neither, default settings are
    // returned, so callers need no check for an open drawing.
    const auto& source = GetUnitSources().documentUnits;
    if (source)
        return source();
    return CurrentDravel != nullptr ? CurrentDravel->units : UnitSettings{};
}

// The 18 significant digits of a finite x and the decimal exponent of the
// first one: x = 0.d0d1...d17 * 10^(exponent + 1).
struct Digits {
    // Characters '0' to '9', not numeric values, and without a terminating zero.
    char d[18];
    int exponent = 0;
};

// Expects a magnitude without sign. Rounding to count digits happens here, and a carry out of the
// first digit already shows in the exponent. 1234.5 gives the digits 12345 followed by zeros, and
// exponent 3.
Digits SignificantDigits(long double magnitude, int count)
{
    Digits out{};
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, count - 1);
    // "d.ddd...e+XX" or "de+XX" when count is 1.
    int k = 0;
    const char* p = buf;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9' && k < 18)
            out.d[k++] = *p;
    // Pads when fewer than 18 digits were asked for, so that every entry can be read as a digit.
    for (; k < 18; ++k)
        out.d[k] = '0';
    // from_chars does not accept a leading plus, so it is stepped over; a minus is left for it to
    // read.
    if (p < r.ptr && *p == 'e')
        std::from_chars(p[1] == '+' ? p + 2 : p + 1, r.ptr, out.exponent);
    return out;
}

// " d.dddddddddddddddd" or "-d..." then "E", the exponent's sign and four
// digits: 25 characters. One mantissa digit fewer than 18 so that the whole
// exponent fits in the 25 characters.
std::string ExponentForm(long double x)
{
    // -1.5e40 becomes "-1.5000000000000000E+0040". A value that is not negative starts with a
    // blank, which stays in the text callers receive.
    Digits digits = SignificantDigits(std::fabs(x), 17);
    std::string s;
    s += x < 0 ? '-' : ' ';
    s += digits.d[0];
    s += '.';
    s.append(digits.d + 1, 16);
    s += 'E';
    s += digits.exponent < 0 ? '-' : '+';
    int e = std::abs(digits.exponent);
    char exp[5] = {char('0' + e / 1000 % 10), char('0' + e / 100 % 10), char('0' + e / 10 % 10), char('0' + e % 10), 0};
    s += exp;
    return s;
}

// Rounds on decimal digits instead of scaling x. For 9.996 at two places, kept is "0999"; the next
// digit, 6, carries it to "1000", which splits into "10" and "00" and gives "10.00". Needs n of at
// least 0.
std::string FixedForm(int n, long double x)
{
    const Digits digits = SignificantDigits(std::fabs(x), 18);
    const bool zero = std::fabs(x) == 0;
    const int exponent = zero ? 0 : digits.exponent;
    auto digitAt = [&](int position) -> int {   // the digit of 10^position
        if (zero)
            return 0;
        // Places outside the 18 known digits read as 0. For 0.05 the exponent is -2, so position 0
        // gives i = -2 and the digit 0.
        int i = exponent - position;
        return i >= 0 && i < 18 ? digits.d[i] - '0' : 0;
    };
    // Starting at 10^0 or higher gives values below 1 an integer digit.
    const int high = std::max(exponent, 0);
    // Kept digits from 10^high down to 10^-n, with a spare place in front for
    // a carry.
    std::string kept(1, '0');
    for (int p = high; p >= -n; --p)
        kept += char('0' + digitAt(p));
    if (digitAt(-n - 1) >= 5) {
        // Each 9 turns to 0 and passes the carry left. The spare leading 0 stops it at the latest,
        // so the loop cannot run off the front.
        for (size_t i = kept.size(); i-- > 0;) {
            if (kept[i] == '9') {
                kept[i] = '0';
                continue;
            }
            ++kept[i];
            break;
        }
    }
    const size_t intDigits = kept.size() - n;
    size_t first = 0;
    // Drops the unused carry place but keeps the last integer digit, so 0.5 does not become ".5".
    while (first + 1 < intDigits && kept[first] == '0')
        ++first;
    std::string s;
    if (x < 0)
        s += '-';
    s.append(kept, first, intDigits - first);
    if (n > 0) {
        s += '.';
        s.append(kept, intDigits, n);
    }
    return s;
}

} // namespace

UnitSettings PreferenceUnits()
{
    const auto& source = GetUnitSources().preferenceUnits;
    return source ? source() : services::GetNewObjectPreferences().units;
}

UnitSources& GetUnitSources()
{
    static UnitSources sources;
    return sources;
}

void LoadLocaleTextSettings()
{
    // These entries act as switches: having text turns the option on. The test relies on Str
    // cutting at the zero byte, since a stored single zero would otherwise count as text.
    PowerWordAfter = !Str(2309).empty();
    TypeNameFirst = !Str(2658).empty();
    TypeNameSeparator = Str(2659);
    NumberBeforeUnit = !Str(2660).empty();
    NumberUnitSeparator = Str(2661, 40);
    HiddenWordFirst = !Str(843).empty();

    const LocaleSettings locale = GetLocaleSettings();
    ThousandSeparator = locale.thousandSeparator.empty() ? ',' : locale.thousandSeparator[0];
    // A separator the program cannot write as one byte (a two-byte character)
    // would split into a broken character; keep the default then.
    const std::string& decimal = locale.decimalSeparator;
    DecimalSeparator = decimal.empty() || IsGbkLeadByte(static_cast<unsigned char>(decimal[0])) ? '.' : decimal[0];
    if (!locale.thousandSeparator.empty() && IsGbkLeadByte(static_cast<unsigned char>(locale.thousandSeparator[0])))
        ThousandSeparator = ',';
}

std::string FormatReal(int16_t n, long double x)
{
    if (x < 0 && x > -0.0001L && n < 4)
        x = 0;
    // FixedForm splits its digits by subtracting the number of places, so a negative count must
    // not reach it.
    int places = std::clamp<int>(n, 0, 18);
    std::string s;
    if (std::isnan(x))
        s = "NAN";
    else if (std::isinf(x))
        s = x < 0 ? "-INF" : "INF";
    else if (std::fabs(x) >= 1e36L)
        s = ExponentForm(x);
    else {
        // 1e20 at 10 places would take 21 digits, a point and 10 decimals, 32 characters in all,
        // so it goes to exponent form.
        s = FixedForm(places, x);
        // Rather than cut digits off a number that does not fit, show it in
        // exponent form.
        if (s.size() > kMaxRealText)
            s = ExponentForm(x);
    }
    // Both forms write '.', so one replacement at the end serves them; NAN and INF hold no point
    // and pass unchanged.
    if (DecimalSeparator != '.') {
        size_t point = s.find('.');
        if (point != std::string::npos)
            s[point] = DecimalSeparator;
    }
    return s;
}

void FormatReal(int16_t n, long double x, std::string& dest)
{
    dest = FormatReal(n, x);
}

void FormatMeasure(long double x, std::string& dest, bool isDistance, bool fromDocument)
{
    const UnitSettings units = fromDocument ? DocumentUnits() : PreferenceUnits();
    const std::string number = FormatReal(isDistance ? units.distancePrecision : units.anglePrecision, x);
    std::string word;
    // Directed degrees borrow the word of plain degrees. Other units are added to the base id
    // directly, so the enumeration order must match the string table.
    if (isDistance)
        word = Str(kDistanceWords + units.distanceUnit);
    else
        word = Str(kAngleWords + (units.angleUnit == auDirectedDegrees ? int(auDegrees) : int(units.angleUnit)));
    if (NumberBeforeUnit)
        dest = number + NumberUnitSeparator + word;
    else
        dest = word + NumberUnitSeparator + number;
}

void FormatValueWithUnit(int16_t kind, int16_t high, int16_t low, const UnitSettings& units, std::string& dest)
{
    // The casts to unsigned keep a negative half from spreading its sign into the other. High
    // 0x3F80 with low 0 is 1.0.
    long double x = SingleFromWords(static_cast<uint16_t>(low), static_cast<uint16_t>(high));
    int16_t n = 5;
    std::string suffix;
    if (kind == -25) {
        x = AngleToUnits(units.angleUnit, static_cast<double>(x), true);
        n = units.anglePrecision;
        suffix = Str(kAngleSuffixes + units.angleUnit);
    } else if (kind == -26) {
        x = DistanceToUnits(units.distanceUnit, static_cast<double>(x));
        n = units.distancePrecision;
        suffix = Str(kDistanceSuffixes + units.distanceUnit);
    }
    dest = FormatReal(n, x);
    // Zeros are trimmed from decimals only, never from an exponent.
    if (dest.find(DecimalSeparator) != std::string::npos && dest.find('E') == std::string::npos) {
        // 2.50000 becomes 2.5, and 3.00000 loses its separator too, giving 3. A text without a
        // separator, such as 100 at precision 0, does not get here and keeps its zeros.
        while (dest.size() > 1 && dest.back() == '0')
            dest.pop_back();
        if (dest.size() > 1 && dest.back() == DecimalSeparator)
            dest.pop_back();
    }
    dest += suffix;
}

void FormatUnitPower(int16_t group, int16_t index, int16_t power, bool secondForm, bool math, std::string& dest)
{
    // Must come before the shift for the second form, so that both forms of index 2 fold onto
    // index 1.
    if (group == kAngleWords && index == 2)
        index = 1;
    // The second forms lie three entries after the first ones: distance index 2 reads id 1057, or
    // 1060 in second form.
    if (secondForm)
        index += 3;
    if (power == 0) {
        dest.clear();
        return;
    }
    std::string word = Str(group + index - 1);
    if (math) {
        dest = word;
        if (power != 1)
            dest += "{u:" + std::to_string(power) + "}";
        return;
    }
    // Powers 2 and 3 have words of their own, placed by PowerWordAfter. Other powers above 1 are
    // written onto the unit word as text 2306 and the number.
    std::string powerWord;
    if (power == 2)
        powerWord = Str(2304);
    else if (power == 3)
        powerWord = Str(2305);
    else if (power != 1)
        word += Str(2306) + std::to_string(power);
    dest = PowerWordAfter ? word + powerWord : powerWord + word;
}

namespace {

int PowerClass(int16_t power)
{
    return power > 0 ? 0 : power == 0 ? 1 : 2;
}

// The arguments of one FormatUnitPower call, kept together so that distance and angle can trade
// places. The power keeps its sign here.
struct UnitSlot {
    int16_t group;
    int16_t index;
    int16_t power;
    bool secondForm;
};

} // namespace

void FormatMeasureUnits(const UnitDimension& dim, std::string& dest, int16_t size, bool math, bool& shortAngle,
                        bool allowShortAngle)
{
    shortAngle = false;
    dest.clear();
    if (dim.hasUnit == 0)
        return;
    const UnitSettings units = DocumentUnits();
    if (allowShortAngle && dim.lengthPower == 0 && dim.anglePower == 1 && units.angleUnit != auRadians) {
        shortAngle = true;
        dest = Str(kAngleSuffixes + units.angleUnit);
        CutText(dest, size > 0 ? size_t(size) : 0);
        return;
    }
    // Powers (1, -1) give index 2, 0x26: a quotient with the angle in second form.
    const uint8_t flags = UnitLayoutTable[3 * PowerClass(dim.lengthPower) + PowerClass(dim.anglePower)];
    const UnitSlot angle{kAngleWords, int16_t(units.angleUnit + 1), dim.anglePower, (flags & ulAngleSecondForm) != 0};
    const UnitSlot distance{kDistanceWords, int16_t(units.distanceUnit + 1), dim.lengthPower,
                            (flags & ulDistanceSecondForm) != 0};
    UnitSlot first = distance, second = angle;
    // Without a length the angle must move to the front, because the markup branch tests only the
    // second text for being empty.
    if ((flags & ulAngleFirst) || dim.lengthPower == 0)
        std::swap(first, second);
    if (flags & ulNegativePowers) {
        first.secondForm = !math;
        second.secondForm = !math;
    }
    std::string textFirst, textSecond;
    // Signs are dropped here; the quotient or the negative-power handling below expresses them.
    FormatUnitPower(first.group, first.index, int16_t(std::abs(first.power)), first.secondForm, math, textFirst);
    FormatUnitPower(second.group, second.index, int16_t(std::abs(second.power)), second.secondForm, math, textSecond);
    if (math) {
        if (flags & ulNegativePowers) {
            auto negate = [&](const UnitSlot& slot, std::string& text) {
                if (slot.power == 0)
                    return;
                // A power of -1 was formatted as 1 and has no exponent yet, so one is appended.
                // Others already carry a positive exponent and are formatted afresh, -2 giving
                // "{u:-2}".
                if (std::abs(slot.power) == 1)
                    text += "{u:-1}";
                else
                    FormatUnitPower(slot.group, slot.index, slot.power, slot.secondForm, true, text);
            };
            negate(first, textFirst);
            negate(second, textSecond);
        }
        if (textSecond.empty())
            dest = textFirst;
        else if (flags & ulQuotient)
            dest = "{D:" + textFirst + "}{" + textSecond + "}";
        else
            dest = textFirst + ((flags & ulNegativePowers) ? std::string(" ") : Str(2311)) + textSecond;
    } else {
        if (flags & ulNegativePowers)
            textFirst = Str(2307) + textFirst;
        if (flags & ulQuotient)
            textFirst += Str(2308);
        else if (!textFirst.empty() && !textSecond.empty())
            textFirst += Str(2311);
        dest = textFirst + textSecond;
    }
    if (size > 0)
        CutText(dest, size_t(size));
}

void FormatKindAndName(std::string_view name, int16_t typeId, std::string& dest, int16_t size)
{
    // With size 1 or less the result is empty. When the joined text is too long, whatever stands
    // last loses its end.
    const size_t limit = size > 1 ? size_t(size - 1) : 0;
    std::string typeName = TypeName(typeId, false);
    CutText(typeName, limit);
    if (TypeNameFirst)
        dest = typeName + TypeNameSeparator + std::string(name);
    else
        dest = std::string(name) + TypeNameSeparator + typeName;
    CutText(dest, limit);
}

} // namespace vistrel
