// The listing: the sentence of every step kind against the string table's
// texts, the attribute lists, lists, the givens, the whole listing as the
// text export writes it, and editing a script object's label.
#include "scripts/step_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/type_tree.h"
#include "render/markup/markup_chars.h"
#include "platform/text_encoding.h"
#include "render/number_format.h"
#include "scripts/script_file.h"
#include "scripts/script_listing.h"
#include "scripts/script_record.h"
#include "tests/scripts/script_bytes.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

constexpr float kThirtyDegrees = 0.52359878f;

// A word list of a step: object numbers, flags, or a real's two halves.
struct W {
    // One entry for a plain number, two for a real.
    std::vector<int16_t> words;
    // Left implicit so that object numbers and plain integers can stand beside W::Real in one
    // braced list. Values are cut to 16 bits.
    W(int w) : words{static_cast<int16_t>(w)} {}
    // Splits a float into the two words a step holds, low half first: 2.5f has the bits 0x40200000
    // and becomes 0x0000, 0x4020.
    static W Real(float f)
    {
        // The bits are copied with memcpy because reading a float through an integer pointer is
        // undefined in C++.
        uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        W w(static_cast<int16_t>(bits & 0xFFFF));
        w.words.push_back(static_cast<int16_t>(bits >> 16));
        return w;
    }
};

// Flattens the items into consecutive words. A real takes two places, so three object numbers and
// one real make five words, which is the count such a step is given.
std::vector<int16_t> Words(std::initializer_list<W> ws)
{
    std::vector<int16_t> out;
    for (const W& w : ws)
        out.insert(out.end(), w.words.begin(), w.words.end());
    return out;
}

// Object numbers start at 1 and must follow the order of the Record calls in SetUp: the eighth
// call makes "s", hence kSeg is 8. Inserting a record in one place without the other shifts all
// later names.
enum : int16_t { kA = 1, kB, kC, kLine, kCircle, kM1, kM2, kSeg, kMid, kArc, kSector, kLocus, kPolygon, kMeasure, kTable };

// Gives each test a fresh script of fifteen objects and no step of its own making; tests then put
// a single step in slot 1 and read its sentence. The unit source and dialog hooks are global, so
// TearDown resets them.
class StepTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The locale settings, type table and markup characters are loaded before any object is
        // recorded. A failed ASSERT here ends the set-up, and gtest then skips the test body.
        LoadLocaleTextSettings();
        ASSERT_TRUE(LoadTypeTable());
        ASSERT_TRUE(InitMarkupChars());
        // Sentences use the preferences' units, never a drawing's.
        GetUnitSources().preferenceUnits = [] { return UnitSettings{1, 1, 2, auDegrees, duPixels}; };
        script = NewScript(0, 0);
        Record("A", tiPoint, true);
        Record("B", tiPoint, true);
        Record("C", tiPoint, true);
        Record("l", tiLine, true);
        Record("c", tiCircle, true);
        Record("m", tiMeasurement, true);
        Record("n", tiMeasurement, true);
        // Neither given nor fixed, the one state among these that makes the sentences print a name
        // in brackets, as in [s]. "M" just below is constructed too, but fixed, and prints bare.
        Record("s", tiSegment, false);
        Record("M", tiPoint, false, true);
        Record("ar", tiArc, true);
        Record("sec", tiSector, true);
        Record("loc", tiPointLocus, true);
        Record("P", tiPolygon, true);
        Record("d", tiMeasurement, false, true);
        Record("t", tiTable, false);
    }
    void TearDown() override
    {
        // Frees whichever script the fixture holds at the end, which may be one that the test put
        // in place of the original.
        FreeScript(script);
        GetUnitSources().preferenceUnits = nullptr;
        // The hooks set by a test capture its local variables by reference, so they must not
        // outlive it.
        GetLabelDialogServices() = LabelDialogServices{};
    }
    // Appends an object and returns its record for further changes. Its number is the new
    // objectCount, which callers read back when they add objects beyond the enum.
    ScriptObjectRecord& Record(const char* label, int16_t type, bool given, bool fixed = false)
    {
        // The increment comes first, so slot 0 stays unused and 0 can mean "no object" in a step's
        // words.
        ScriptObjectRecord& r = script->objects[++script->objectCount];
        // Keeps the free-slot count in line with objectCount, since this bypasses the script's own
        // way of adding objects.
        --script->freeObjectSlots;
        std::strcpy(r.label.text, label);
        r.typeId = type;
        r.isGiven = given;
        r.fixedLabel = fixed;
        return r;
    }
    // The script's only step.
    void SetStep(uint8_t kind, int16_t count, const std::vector<int16_t>& words)
    {
        // Releases the step left by an earlier call; the sentence table calls this once for each
        // of its cases on the same script.
        FreeScriptStep(script->steps[1]);
        // Room is made for the words actually passed, not for count. The two differ for
        // measurements: one case below passes seven words with a count of 2.
        ScriptStep* s = NewScriptStep(kind, static_cast<int16_t>(words.size()));
        std::copy(words.begin(), words.end(), s->refs());
        // Set after creation so that the step carries the case's count in place of the word total.
        s->count = count;
        script->steps[1] = s;
        // Both counters are reset to 1, so a test that wants a second step must add it after this
        // call and raise them again.
        script->stepCount = script->keptSteps = 1;
    }
    // Builds the step and returns its line. The formatter works in GBK, and converting the result
    // lets the expected texts be plain UTF-8 literals.
    std::string Sentence(uint8_t kind, int16_t count, const std::vector<int16_t>& words, bool attributes = false)
    {
        SetStep(kind, count, words);
        return GbkToUtf8(FormatStepLine(*script, 1, attributes));
    }
    // Owned by the fixture. A test that replaces it must free the old one first.
    Script* script = nullptr;
};

// One step and the sentence expected for it. Count is separate from the words because a
// measurement's extra words are not counted.
struct SentenceCase {
    int kind;
    int count;
    std::vector<int16_t> words;
    const char* expected;  // UTF-8
};

// Runs all cases through one script, replacing its step each time, then checks that no kind was
// left out.
TEST_F(StepTexts, every_step_kind_has_its_sentence)
{
    // Word order and reading order can differ: kind 1 holds B then A yet reads "A and B", and kind
    // 51 lists its second measurement first. Kind 47 holds a vector but prints it in polar form:
    // (3, 4) becomes length 5.0 at atan2(4, 3) = 53.1 degrees. An empty expected text means the
    // step has no sentence, as for the unused kinds and the measurement case with 21 as its second
    // word.
    const SentenceCase cases[] = {
        {0, 2, Words({kMid, kSeg}), "1. Let M = 线段 [s]的中点."},
        {1, 3, Words({kSeg, kB, kA}), "1. Let [s] = 由点 A与点 B确定的线段."},
        {2, 3, Words({kMid, kA, kLine}), "1. Let M = 点 A以直线 l为镜反射的像."},
        {3, 3, Words({kMid, kLine, kSeg}), "1. Let M = 直线 l与线段 [s]的交点."},
        {4, 5, Words({kMid, kA, kB, W::Real(1.5f)}), "1. Let M = 点 A以点 B为心按150.00%的比例缩放的像."},
        // A selection lists its words from the last to the first.
        {5, 3, Words({kA, kB, kC}), "1. 选择 C, B 与 A."},
        {6, 3, Words({kMid, kA, kLine}), "1. Let M = 过点 A且垂直于直线 l."},
        {7, 3, Words({kMid, kA, kLine}), "1. Let M = 过点 A且平行于直线 l."},
        {8, 0, {}, ""},
        {9, 3, Words({kSeg, kA, kB}), "1. Let [s] = 以点 A为圆心且过点 B的圆."},
        {10, 0, {}, ""},
        {11, 3, Words({kMid, kLine, 0}), "1. Let M = 直线 l上的任意点."},
        {12, 2, Words({kMid, kCircle}), "1. Let M = 圆 c上的任意点."},
        {13, 3, Words({kMid, kCircle, kLine}), "1. Let M = 圆 c与直线 l的交点."},
        {14, 3, Words({kMid, kCircle, kLine}), "1. Let M = 圆 c与直线 l的交点."},
        {15, 6, Words({kMid, kA, W::Real(2.5f), W::Real(-4.0f)}), "1. Let M = 点 A沿水平2.5 像素和竖直-4.0 像素平移的像."},
        // A rotation by -30 degrees lists 30 degrees: angles are unsigned here.
        {16, 5, Words({kMid, kA, kB, W::Real(-kThirtyDegrees)}), "1. Let M = 点 A以点 B为心旋转30.0 度 的像."},
        {17, 3, Words({kMid, kCircle, kArc}), "1. Let M = 圆 c与圆弧 ar的交点."},
        {18, 3, Words({kMid, kCircle, kArc}), "1. Let M = 圆 c与圆弧 ar的交点."},
        {19, 0, {}, ""},
        {20, 4, Words({kPolygon, kA, kB, kC}), "1. Let P = 由顶点A, B 与 C确定的多边形."},
        {21, 3, Words({kSeg, kA, kSeg}), "1. Let [s] = 以点 A为心[s]为半径."},
        {22, 4, Words({kMid, kA, kB, kC}), "1. Let M = 角A-B-C的角平分线."},
        {23, 2, Words({kMid, kCircle}), "1. Let M = 圆 c的内部."},
        {24, 2, Words({kMeasure, 0, kSeg}), "1. Let 度量值 d = 长度(线段 [s])."},
        {24, 3, Words({kMeasure, 1, kA, kB}), "1. Let 度量值 d = 距离(B到A)."},
        {24, 4, Words({kMeasure, 4, kA, kB, kC}), "1. Let 度量值 d = 角(C-B-A)."},
        {24, 2, Words({kMeasure, 12, kM1, 3, -100, -3, 2}), "1. Let 度量值 d = m*2."},
        // A constant's real is held high half first, unlike a step's own reals.
        {24, 2, Words({kMeasure, 12, kM1, 5, -100, -1, -26, 0x4020, 0}), "1. Let 度量值 d = m + 2.5像素."},
        {24, 2, Words({kMeasure, 16, kA}), "1. Let d = 点 A的坐标."},
        {24, 2, Words({kMeasure, 21, kA}), ""},
        {25, 4, Words({kMid, kA, kB, kC}), "1. Let M = 点 A以向量B->C平移的像."},
        {26, 6, Words({kMid, kA, kB, kC, kA, kB}), "1. Let M = 点 A以点 B为心旋转C-A-B的像."},
        {27, 6, Words({kMid, kA, kB, kC, kA, kB}), "1. Let M = 点 A以点 B为心按|CB|/|CA|比例缩放的像."},
        {28, 3, Words({kTable, kM1, kM2}), "1. 列表m 与 n."},
        {29, 0, {}, ""},
        {30, 3, Words({kA, kB, kC}), "1. 循环 C, B 与 A."},
        {31, 5, Words({kMid, kA, kB, kSeg, kSeg}), "1. Let M = 点 A以点 B为心按[s]/[s]比例缩放的像."},
        {32, 4, Words({kMid, kA, kB, kC}), "1. Let M = 过点A, B和C."},
        {33, 2, Words({kMid, kArc}), "1. Let M = 圆弧 ar上的任意点."},
        {33, 2, Words({kMid, kSector}), "1. Let M = 扇形 sec周边上的任意点."},
        {34, 4, Words({kMid, kCircle, kA, kB}), "1. Let M = 以圆 c为心从A到B的弧."},
        {35, 2, Words({kMid, kArc}), "1. Let M = 由圆弧 ar确定的扇形."},
        {36, 2, Words({kMid, kArc}), "1. Let M = 由圆弧 ar确定的弓形."},
        {37, 4, Words({kMid, kA, kB, kM1}), "1. Let M = 点 A以点 B为心旋转m角的像."},
        {38, 4, Words({kMid, kA, kB, kM1}), "1. Let M = 点 A以点 B为心m的比例缩放的像."},
        {39, 5, Words({kMid, kA, kM1, W::Real(2.5f)}), "1. Let M = 点 A以m角平移2.5 像素的像."},
        // The resource's own "^角" is not a placeholder: it is copied.
        {40, 7, Words({kMid, kA, kA, kB, kC, W::Real(2.5f)}), "1. Let M = 点 A以A-B-C^角平移2.5 像素的像."},
        {41, 4, Words({kMid, kA, kM1, kM2}), "1. Let M = 点 A以m角平移n的像."},
        {42, 6, Words({kMid, kA, kA, kB, kC, kM2}), "1. Let M = 点 A以A-B-C^角平移n的像."},
        {43, 5, Words({kMid, kA, kM2, W::Real(kThirtyDegrees)}), "1. Let M = 点 A以n角平移30.0 度 的像."},
        {44, 5, Words({kMid, kA, kM2, W::Real(2.5f)}), "1. Let M = 点 A以横向n纵向2.5 像素平移的像."},
        {45, 5, Words({kMid, kA, kM2, W::Real(2.5f)}), "1. Let M = 点 A以横向2.5 像素纵向n平移的像."},
        {46, 3, Words({kMid, kA, kM2}), "1. Let M = 点 A以横向和纵向均平移n的像."},
        {47, 6, Words({kMid, kA, W::Real(3.f), W::Real(4.f)}), "1. Let M = 点 A以53.1 度 角平移5.0 像素的像."},
        // A fixed translation by (0, 0) in polar form: a zero length, no angle.
        {47, 6, Words({kMid, kA, W::Real(0.f), W::Real(0.f)}), "1. Let M = 点 A以角平移0.0 像素的像."},
        {48, 4, Words({kMid, kA, kM1, kM2}), "1. Let M = 点 A以横向m纵向n平移的像."},
        {49, 2, Words({kMid, kM1}), "1. Let M = 由x = 度量值 m确定的线."},
        {50, 2, Words({kMid, kM1}), "1. Let M = 由y = 度量值 m确定的线."},
        {51, 3, Words({kMid, kM1, kM2}), "1. Let M = 由直角坐标格上(度量值 n, 度量值 m)确定的点."},
        {52, 3, Words({kMid, kM1, kM2}), "1. Let M = 由极坐标格上(度量值 n, 度量值 m)确定的点."},
        {53, 2, Words({kMid, kM1}), "1. Let M = 由r = 度量值 m确定的圆."},
        {54, 2, Words({kMid, kM1}), "1. Let M = 由theta = 度量值 m确定的射线."},
        {55, 4, Words({kMid, kA, kB, kLine}), "1. Let 点 M =当点 B沿直线 l移动时直线 l的轨迹."},
        {56, 2, Words({kMid, kLocus}), "1. Let M = 轨迹 loc上的任意点."},
        {57, 2, Words({kMid, kPolygon}), "1. Let M = 多边形 P周边上的任意点."},
        {58, 5, Words({kMid, W::Real(1.5f), W::Real(-2.f)}), "1. Let M = 直角坐标格上的点(1.50, -2.00)."},
        {59, 5, Words({kMid, W::Real(2.f), W::Real(kThirtyDegrees)}), "1. Let M = 极坐标格上的点(2.00, 30.0 度 )."},
        {60, 2, Words({kMid, kA}), "1. Let M = 以A为原点的坐标系的单位点."},
        {61, 1, Words({kCircle}), "1. 由单位圆c确定的坐标系."},
        {62, 1, Words({kMid}), "1. Let M = 横轴."},
        {63, 1, Words({kMid}), "1. Let M = 竖轴."},
        {64, 2, Words({kA, kM1}), "1. 以A为原点，度量值 m为单位长度的坐标系."},
        {65, 2, Words({kA, kSeg}), "1. 以A为原点，线段 [s]为单位长度的坐标系."},
        {66, 0, {}, ""},
    };
    // Indexed by kind, so a case's kind must stay below kStepKindCount.
    std::vector<bool> seen(kStepKindCount, false);
    for (const SentenceCase& c : cases) {
        // EXPECT rather than ASSERT: one wrong sentence does not hide the results for the kinds
        // after it.
        EXPECT_EQ(Sentence(static_cast<uint8_t>(c.kind), static_cast<int16_t>(c.count), c.words), c.expected)
            << "kind " << c.kind;
        seen[static_cast<size_t>(c.kind)] = true;
    }
    // Raising kStepKindCount makes this fail until the new kind gets a case above.
    for (int k = 0; k < kStepKindCount; ++k)
        EXPECT_TRUE(seen[static_cast<size_t>(k)]) << "kind " << k << " has no case";
}

// Checks the bracketed list of looks after a sentence: which attributes appear, in what order, and
// when the list is left out altogether.
TEST_F(StepTexts, the_made_object_lists_its_captured_look)
{
    // Every attribute is set at once to fix the order of the list: colour, thickness, hidden,
    // traced.
    ScriptObjectRecord& s = script->objects[kSeg];
    s.style = 4;  // red
    s.thick = 1;
    s.hidden = 1;
    s.traced = 1;
    EXPECT_EQ(Sentence(1, 3, Words({kSeg, kB, kA}), true), "1. Let [s] = 由点 A与点 B确定的线段 (红色, 粗线 , 隐藏的, 绘出的).");
    // Listed while recording (no attributes asked) or before the look is captured: no list.
    EXPECT_EQ(Sentence(1, 3, Words({kSeg, kB, kA}), false), "1. Let [s] = 由点 A与点 B确定的线段.");
    // 0xFF marks a look not yet captured. Thick, hidden and traced are still set from above, so
    // the missing list shows that the style alone decides.
    s.style = 0xFF;
    EXPECT_EQ(Sentence(1, 3, Words({kSeg, kB, kA}), true), "1. Let [s] = 由点 A与点 B确定的线段.");
    // An interior: its shade, then its colour; black is never listed.
    script->objects[kPolygon].style = 0x0A;
    // For an interior the one style byte yields both words: 0x0A gives a shade and magenta, while
    // 0x01 below gives a shade with black, so a single word remains.
    EXPECT_EQ(Sentence(20, 4, Words({kPolygon, kA, kB, kC}), true), "1. Let P = 由顶点A, B 与 C确定的多边形 (适中的, 洋红 ).");
    script->objects[kPolygon].style = 0x01;
    EXPECT_EQ(Sentence(20, 4, Words({kPolygon, kA, kB, kC}), true), "1. Let P = 由顶点A, B 与 C确定的多边形 (暗的).");
    // A dashed circle and a plain point.
    ScriptObjectRecord& circle = Record("k", tiCircle, false, true);
    // Style 0 is a captured look in black. The list therefore exists but names no colour, leaving
    // just the dashed mark.
    circle.style = 0;
    circle.markB = 1;
    // objectCount is the number of the circle recorded last, 16 here.
    EXPECT_EQ(Sentence(9, 3, Words({script->objectCount, kA, kB}), true), "1. Let k = 以点 A为圆心且过点 B的圆 (虚线).");
    script->objects[kMid].style = 0;
    // A captured look with nothing worth naming must leave no empty brackets behind.
    EXPECT_EQ(Sentence(0, 2, Words({kMid, kSeg}), true), "1. Let M = 线段 [s]的中点.");
    // A selection lists no look.
    script->objects[kC].style = 4;
    EXPECT_EQ(Sentence(5, 3, Words({kA, kB, kC}), true), "1. 选择 C, B 与 A.");
}

TEST_F(StepTexts, a_long_list_drops_its_middle_and_ends_with_the_overflow_mark)
{
    // The first word is the polygon being made; the vertices follow it.
    std::vector<int16_t> words{kPolygon};
    for (int i = 0; i < 20; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "Vertex%02d", i);
        Record(label, tiPoint, true);
        // Record has just raised objectCount, so this is the number of the vertex added in this
        // pass, 16 to 35.
        words.push_back(script->objectCount);
    }
    // Ten names of 8 characters with nine separators of 2 make 98, still within 100, so the
    // eleventh is added and brings the list to 108. The other nine vertices are dropped and the
    // mark takes their place.
    const std::string line = Sentence(20, static_cast<int16_t>(words.size()), words);
    // Names are added while the list holds at most 100 characters.
    EXPECT_EQ(line, "1. Let P = 由顶点Vertex00, Vertex01, Vertex02, Vertex03, Vertex04, Vertex05, Vertex06, "
                    "Vertex07, Vertex08, Vertex09, Vertex10 与 ...确定的多边形.");
}

// The second argument is the phase of the list: 0 starts it, 2 adds an item, 3 closes it. Text
// carries the list from call to call.
TEST_F(StepTexts, lists_of_one_item_or_none)
{
    std::string text;
    std::string item = "A";
    // Starting and closing also receive the item but must not list it, or "A" would appear more
    // than once.
    AppendListItem(2670, 0, item, 256, text);
    AppendListItem(2670, 2, item, 256, text);
    AppendListItem(2670, 3, item, 256, text);
    EXPECT_EQ(text, "A");
    // Text still holds "A" from the finished list, so the empty result below also proves that
    // starting clears it.
    AppendListItem(2670, 0, item, 256, text);
    AppendListItem(2670, 3, item, 256, text);
    EXPECT_EQ(text, "");
    // The list kind numbered 2690 is the bracketed one: even a single item gets a leading blank
    // and brackets, where 2670 returned it bare.
    AppendListItem(2690, 0, item, 256, text);
    item = "x";
    AppendListItem(2690, 2, item, 256, text);
    AppendListItem(2690, 3, item, 256, text);
    EXPECT_EQ(text, " (x)");
}

// A name is bare when its object is given (A) or its label fixed (M), and bracketed when it is
// neither (s).
TEST_F(StepTexts, names_bracket_only_what_playback_will_name)
{
    EXPECT_EQ(ScriptObjectName(*script, kA), "A");
    EXPECT_EQ(ScriptObjectName(*script, kSeg), "[s]");
    EXPECT_EQ(ScriptObjectName(*script, kMid), "M");
    EXPECT_EQ(GbkToUtf8(GivenDescription(*script, kLine)), "直线 l");
    // Numbers start at 1 and the fixture has fifteen objects, so 0 and 99 are both out of range
    // and yield an empty name.
    EXPECT_EQ(ScriptObjectName(*script, 0), "");
    EXPECT_EQ(ScriptObjectName(*script, 99), "");
    EXPECT_EQ(GbkToUtf8(StepsHeading(true)), "前 提:");
    EXPECT_EQ(GbkToUtf8(StepsHeading(false)), "步 骤:");
}

TEST_F(StepTexts, a_given_line_counts_only_the_givens)
{
    // Records 8 and 9 are constructed; the eighth given is the arc, record 10.
    EXPECT_EQ(GbkToUtf8(FormatGivenLine(8, *script, 8)), "圆弧 ar");
    EXPECT_EQ(GbkToUtf8(FormatGivenLine(1, *script, 1)), "点 A");
    // Eleven of the fifteen objects are given; asking for the twentieth yields an empty line, not
    // an error.
    EXPECT_EQ(FormatGivenLine(20, *script, 20), "");
}

// A blank goes before an opening bracket and after a closing one, but is not doubled where one is
// already there or where two brackets meet.
TEST_F(StepTexts, brackets_get_blanks_around_them)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // In "(a)(b)" one blank serves both neighbours, in "g (x)" the existing blank is kept, and in
    // "[x]." none is put between the bracket and the full stop.
    for (const Case c : {Case{"f(x)=2", "f (x) =2"}, Case{"(a)(b)", " (a) (b) "}, Case{"[x].", " [x]."},
                         Case{"g (x)", "g (x) "}, Case{"", ""}}) {
        std::string t = c.in;
        SpaceBrackets(t, 256);
        EXPECT_EQ(t, c.out) << c.in;
    }
    // The text never grows past its buffer.
    std::string full(10, 'a');
    // Thirteen characters now. A buffer of 14 with its terminating zero has no room for another,
    // so the blanks must not push the text beyond 13.
    full += "(b)";
    SpaceBrackets(full, 14);
    EXPECT_LE(full.size(), 13u);
    // A bracket that is the trail byte of a two-byte character is not a bracket.
    std::string gbk = "\xB5\x5B" "x";
    // 0x5B is the code of "[", but here it follows the lead byte 0xB5. A bytewise search would
    // split the character with a blank.
    SpaceBrackets(gbk, 256);
    EXPECT_EQ(gbk, "\xB5\x5B" "x");
}

// Replaces the label dialogs with lambdas that check what they are handed and edit the object,
// then checks what reaches the script's record.
TEST_F(StepTexts, a_label_edited_with_its_box_checked_is_named_without_brackets)
{
    // Shows that the dialog really ran, since the checks inside the lambda count for nothing if it
    // is never called.
    int runs = 0;
    // The box starts unchecked because the record's label is not fixed, and it can be changed
    // because the edit does not come from a given line.
    GetLabelDialogServices().relabel = [&](GeoObject& o, bool showKeep, bool keepEnabled, bool keepChecked) {
        ++runs;
        EXPECT_TRUE(showKeep);
        EXPECT_TRUE(keepEnabled);
        EXPECT_FALSE(keepChecked);
        EXPECT_STREQ(o.label.text, "s");
        EXPECT_EQ(o.typeId, tiSegment);
        std::strcpy(o.label.text, "t");
        // Checking the box has to come back as the record's fixedLabel; that is what removes the
        // brackets from the name checked below.
        o.keepLabel = 1;
        // True stands for a confirmed dialog, and the edits are then stored. The later lambda
        // returns false, and the label "A" must survive.
        return true;
    };
    EXPECT_EQ(ScriptObjectName(*script, kSeg), "[s]");
    ASSERT_TRUE(EditScriptObjectLabel(*script, kSeg, false, false));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ScriptObjectName(*script, kSeg), "t");
    EXPECT_EQ(script->objects[kSeg].label.hasSubscript, 0);
    // From a given line the box is shown but cannot be changed.
    GetLabelDialogServices().relabel = [&](GeoObject&, bool, bool keepEnabled, bool) {
        EXPECT_FALSE(keepEnabled);
        return false;
    };
    // The third argument says that the edit comes from a given line, which is what disables the
    // box.
    EXPECT_FALSE(EditScriptObjectLabel(*script, kA, true, false));
    EXPECT_STREQ(script->objects[kA].label.text, "A");
    // The math-format dialog fixes the label; a measurement gets its markup.
    GetLabelDialogServices().mathText = [&](GeoObject& o) {
        EXPECT_EQ(o.keepLabel, 1);
        std::strcpy(o.label.text, "{w}");
        // Markup is emptied here, so the text checked afterwards must have been built by the edit
        // itself from "{w}".
        o.label.markup[0] = 0;
        return true;
    };
    // The last argument picks the math-format dialog, so the mathText hook runs in place of
    // relabel.
    ASSERT_TRUE(EditScriptObjectLabel(*script, kMeasure, false, true));
    EXPECT_EQ(script->objects[kMeasure].fixedLabel, 1);
    EXPECT_STREQ(script->objects[kMeasure].label.markup, "{!:[}w{!:]}");
    EXPECT_EQ(script->objects[kMeasure].label.hasSubscript, 0);
}

// The whole listing ------------------------------------------------------------------------

class ScriptListing : public StepTexts {
protected:
    std::vector<std::string> Lines(uint8_t options, const ScriptListingSource& source)
    {
        std::vector<std::string> lines;
        std::string line;
        bool bold = false;
        for (int32_t n = 1; GetScriptTextLine(*script, source, n, options, line, 500, bold); ++n) {
            lines.push_back(GbkToUtf8(line) + (bold ? " <b>" : ""));
            // Stops a listing that never reports its end; a failed comparison is easier to handle
            // than a test that hangs.
            if (n > 100)
                break;
        }
        return lines;
    }
};

TEST_F(ScriptListing, the_listing_has_its_headings_givens_separator_and_steps)
{
    // A small script replaces the fixture's fifteen objects. Numbers start again at 1 (A, B, s,
    // M), so the enum constants do not apply and the steps use plain numbers.
    FreeScript(script);
    script = NewScript(0, 0);
    Record("A", tiPoint, true);
    Record("B", tiPoint, true);
    Record("s", tiSegment, false);
    Record("M", tiPoint, false, true);
    // The line of the steps heading in the plain listing: givens heading 1, A and B 2 and 3,
    // separator 4, steps heading 5. It depends on the number of givens, and the title, comments
    // and blank lines are not counted in it.
    script->stepsHeaderLine = 5;
    SetStep(skStraight, 3, Words({3, 2, 1}));
    // Kind, word count, then the words: object 4 (M) is made from object 3 (s).
    ScriptStep* mid = NewScriptStep(skMidpoint, 2, 4, 3);
    script->steps[2] = mid;
    // SetStep left both counters at 1, so they are raised once the second step is in its slot.
    script->stepCount = script->keptSteps = 2;
    const ScriptListingSource source{"triangle.qds", {"A comment", "in two lines"}};
    EXPECT_EQ(Lines(spoTitle | spoComments, source),
              (std::vector<std::string>{"triangle.qds <b>", "A comment", "in two lines", "前 提: <b>", "   点 A",
                                        "   点 B", "---------------", "步 骤: <b>",
                                        "   1. Let [s] = 由点 A与点 B确定的线段.", "   2. Let M = 线段 [s]的中点."}));
    // Without the title and comment options the source is ignored. Extra space adds a blank line
    // after each heading, after the givens as a group, and after every step.
    EXPECT_EQ(Lines(spoExtraSpace, source),
              (std::vector<std::string>{"前 提: <b>", "", "   点 A", "   点 B", "", "---------------", "步 骤: <b>",
                                        "", "   1. Let [s] = 由点 A与点 B确定的线段.", "",
                                        "   2. Let M = 线段 [s]的中点.", ""}));
}

TEST_F(ScriptListing, a_script_without_givens_still_lists_both_headings)
{
    FreeScript(script);
    script = NewScript(0, 0);
    Record("M", tiPoint, false, true);
    // Kind 62 is the horizontal axis, whose one word is the object made; it needs no givens.
    SetStep(62, 1, Words({1}));
    // With no givens the separator directly follows the first heading. stepsHeaderLine is left as
    // NewScript set it.
    EXPECT_EQ(Lines(0, {}), (std::vector<std::string>{"前 提: <b>", "---------------", "步 骤: <b>", "   1. Let M = 横轴."}));
}

TEST_F(ScriptListing, the_text_export_writes_the_listing_with_cr_lf)
{
    // Must be in place before the export, which shows a message that the test then reads.
    test::RecordingMessageBox messages;
    test::TempFolder folder;
    FreeScript(script);
    script = NewScript(0, 0);
    Record("A", tiPoint, true);
    Record("M", tiPoint, false, true);
    script->stepsHeaderLine = 4;
    // The sentence takes the word for its carrier from the object's type, not the step kind:
    // object 1 is a point, so the line says "point A" although kind 12 is a point on a circle.
    SetStep(12, 2, Words({2, 1}));
    const std::string path = folder.Path("listing.txt");
    ASSERT_TRUE(ExportScriptText(*script, path, spoTitle, {"s.qds", {}}));
    // Read as raw bytes so that the line ends are compared exactly as written.
    const std::vector<uint8_t> bytes = folder.Read(path);
    const std::string text = GbkToUtf8(std::string(bytes.begin(), bytes.end()));
    // Each line ends in CR LF, the last one included, and the bold headings leave no mark in the
    // file.
    EXPECT_EQ(text, "s.qds\r\n前 提:\r\n   点 A\r\n---------------\r\n步 骤:\r\n   1. Let M = 点 A上的任意点.\r\n");
    // The user is told that a text file is no script.
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.last().text, ResString(1162));
}

} // namespace
} // namespace vistrel
