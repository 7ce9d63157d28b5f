// Script files written field by field here, in both byte orders and in the
// older versions, read back with their conversions; the writer's bytes
// against the layout; damaged files refused with their result codes.
#include "scripts/script_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>

#include <sys/wait.h>
#include <unistd.h>

#include "model/file_stream.h"
#include "model/messages.h"
#include "model/numeric_helpers.h"
#include "model/result_codes.h"
#include "platform/text_encoding.h"
#include "render/number_format.h"
#include "scripts/script_record.h"
#include "tests/scripts/script_bytes.h"
#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

using test::Bytes;
using test::ObjectFields;

// Reads the 4-byte real whose low half is word k, counted from 1, and whose high half is word k +
// 1. For k = 3 these are refs()[2] and refs()[3], just behind an output and its pre-image. The
// casts keep a negative word from being widened with its sign.
float RealOf(const ScriptStep& s, int k)
{
    return SingleFromWords(static_cast<uint16_t>(s.refs()[k - 1]), static_cast<uint16_t>(s.refs()[k]));
}

// The number of words comes from length, 7 bytes of header and 2 per word, because count can be
// smaller: a calculation with count 2 and length 21 has (21 - 7) / 2 = 7 words.
std::vector<int16_t> WordsOf(const ScriptStep& s)
{
    return std::vector<int16_t>(s.refs(), s.refs() + (s.length - 7) / 2);
}

// Offsets of the parts of the sample file, for the damage table.
struct SampleLayout {
    // Fixed offsets: the 4-byte magic, then nine words starting with the version at 4. The heading
    // line is the seventh word, at 4 + 6 * 2 = 16, and the 32-bit comment length follows the ninth
    // at 22.
    size_t version = 4, objectCount = 18, stepCount = 20, headingLine = 16, commentLength = 22;
    size_t firstStep = 0, firstStepKind = 0, firstStepCount = 0, firstStepWords = 0, firstObject = 0;
    size_t thirdStepWords = 0;
};

// A version 14 file: two given points, the segment through them, its
// midpoint and the polygon on A, B and M (its vertices stored from the last).
Bytes SampleFile(SampleLayout* layout = nullptr)
{
    SampleLayout l;
    Bytes b;
    // The words are version, window width and height, comment pane lines, a zero, the widest line,
    // the steps heading, and the counts of objects and steps. The heading 5 is 3 plus the two
    // givens.
    b.raw("QDVc").words({14, 320, 240, 3, 0, 77, 5, 5, 3});
    const std::string comment = "Two lines\r\nof comment";
    b.i32(static_cast<int64_t>(comment.size())).raw(comment);
    // The coordinate use comes first, then for each axis its visible and label-shown bytes and a
    // 75-byte label. With the 21-byte comment this block starts at 47 and the steps at 47 + 2 + 2
    // * 77 = 203.
    b.i16(2).u8(1).u8(1);
    test::Label(b, "v");
    b.u8(0).u8(0);
    test::Label(b, "h");
    l.firstStep = b.size();
    // A step starts with a 32-bit length, so the kind is at +4; a second length of 4 bytes and the
    // 2-byte count put count at +9 and the words at +11.
    l.firstStepKind = b.size() + 4;
    l.firstStepCount = b.size() + 9;
    l.firstStepWords = b.size() + 11;
    test::Step(b, 1, 3, {3, 2, 1});
    test::Step(b, 0, 2, {4, 3});
    l.thirdStepWords = b.size() + 11;
    test::Step(b, 20, 4, {5, 4, 2, 1});
    l.firstObject = b.size();
    // Records carry no number of their own: their order gives it, so A is 1 and P is 5 in the
    // steps above. Fields not named take the defaults of ObjectFields, such as style 0xFF.
    test::Object(b, {.label = "A", .typeId = 3, .isGiven = 1});
    test::Object(b, {.label = "B", .typeId = 3, .isGiven = 1});
    test::Object(b, {.label = "s", .typeId = 10, .style = 4, .thick = 1, .hidden = 1, .traced = 1});
    test::Object(b, {.label = "M", .typeId = 7, .style = 8, .labelShown = 1, .fixedLabel = 1, .markup = "M_1"});
    test::Object(b, {.label = "P", .typeId = 11, .style = 0x0B});
    if (layout)
        *layout = l;
    return b;
}

// Each test works in its own temporary folder and holds at most one script in read, which the
// fixture owns. FreeScript gets null in a test that left nothing there, so it has to accept that.
class ScriptFile : public ::testing::Test {
protected:
    void SetUp() override { LoadLocaleTextSettings(); }
    void TearDown() override { FreeScript(read); }

    // Writes the bytes to a file, opens it silently into memory and returns the result code. The
    // script of the previous call is freed first, so a test must not keep pointers into read
    // across calls.
    int16_t ReadBytes(const Bytes& b, const std::string& name = "s.qds")
    {
        FreeScript(read);
        read = nullptr;
        ScriptReadOutput out;
        const int16_t r = OpenScriptFile(folder.Write(name, b.data()), false, srmMemory, out);
        read = out.script;
        if (r != rcOk) {
            EXPECT_EQ(read, nullptr);
        }
        return r;
    }

    test::TempFolder folder;
    Script* read = nullptr;
};

TEST_F(ScriptFile, a_version_14_file_reads_field_by_field)
{
    ASSERT_EQ(ReadBytes(SampleFile()), rcOk);
    EXPECT_EQ(read->objectCount, 5);
    EXPECT_EQ(read->stepCount, 3);
    EXPECT_EQ(read->stepsHeaderLine, 5);
    EXPECT_EQ(read->widestLine, 0);  // painted again, never read
    EXPECT_EQ(read->mode, smStop);
    EXPECT_STREQ(read->comment, "Two lines\r\nof comment");
    EXPECT_EQ(read->coordinates.use, cuDravelSystem);
    EXPECT_EQ(read->coordinates.axes[0].labelShown, 1);
    EXPECT_STREQ(read->coordinates.axes[0].label.text, "v");
    EXPECT_EQ(read->coordinates.axes[1].visible, 0);
    EXPECT_STREQ(read->coordinates.axes[1].label.text, "h");
    EXPECT_EQ(read->steps[1]->kind, skStraight);
    EXPECT_EQ(WordsOf(*read->steps[1]), (std::vector<int16_t>{3, 2, 1}));
    EXPECT_EQ(read->steps[2]->length, 11);
    // The polygon's vertices are in their recorded order in memory.
    EXPECT_EQ(WordsOf(*read->steps[3]), (std::vector<int16_t>{5, 1, 2, 4}));
    const ScriptObjectRecord& s = read->objects[3];
    EXPECT_STREQ(s.label.text, "s");
    EXPECT_EQ(s.typeId, tiSegment);
    EXPECT_EQ(s.style, 4);
    EXPECT_EQ(s.isGiven, 0);
    EXPECT_EQ(s.thick, 1);
    EXPECT_EQ(s.hidden, 1);
    EXPECT_EQ(s.traced, 1);
    EXPECT_EQ(read->objects[4].fixedLabel, 1);
    EXPECT_STREQ(read->objects[4].label.markup, "M_1");
    EXPECT_EQ(read->objects[1].isGiven, 1);
    // A script with steps can be played and is not recorded into again.
    EXPECT_EQ(read->buttonDisabled[1], 0);
    EXPECT_EQ(read->buttonDisabled[3], 0);
    EXPECT_EQ(read->buttonDisabled[4], 1);
}

// The script of SampleFile built in memory, with garbage behind every
// label's terminator.
Script* SampleScript()
{
    Script* s = NewScript(0, 0);
    auto object = [&](const ObjectFields& f) {
        // Records count from 1, so the counter is raised before it is used as an index. Nothing
        // here grows the array: five objects have to fit in what NewScript(0, 0) provides.
        ScriptObjectRecord& r = s->objects[++s->objectCount];
        --s->freeObjectSlots;
        // strcpy then ends each string with one zero and leaves 0x55 behind it. A writer that
        // copied the whole label would put those bytes in the file.
        std::memset(static_cast<void*>(&r.label), 0x55, sizeof r.label);
        std::strcpy(r.label.text, f.label.c_str());
        std::strcpy(r.label.markup, f.markup.c_str());
        r.label.subscriptPos = 0;
        r.label.hasSubscript = 0;
        r.typeId = static_cast<int16_t>(f.typeId);
        r.style = static_cast<uint8_t>(f.style);
        r.isGiven = static_cast<uint8_t>(f.isGiven);
        r.thick = static_cast<uint8_t>(f.thick);
        r.hidden = static_cast<uint8_t>(f.hidden);
        r.labelShown = static_cast<uint8_t>(f.labelShown);
        r.traced = static_cast<uint8_t>(f.traced);
        r.markB = static_cast<uint8_t>(f.markB);
        r.fixedLabel = static_cast<uint8_t>(f.fixedLabel);
    };
    object({.label = "A", .typeId = 3, .isGiven = 1});
    object({.label = "B", .typeId = 3, .isGiven = 1});
    object({.label = "s", .typeId = 10, .style = 4, .thick = 1, .hidden = 1, .traced = 1});
    object({.label = "M", .typeId = 7, .style = 8, .labelShown = 1, .fixedLabel = 1, .markup = "M_1"});
    object({.label = "P", .typeId = 11, .style = 0x0B});
    auto step = [&](uint8_t kind, std::initializer_list<int16_t> words) {
        ScriptStep* st = NewScriptStep(kind, static_cast<int16_t>(words.size()));
        std::copy(words.begin(), words.end(), st->refs());
        s->steps[++s->stepCount] = st;
        s->keptSteps = s->stepCount;
    };
    step(skStraight, {3, 2, 1});
    step(skMidpoint, {4, 3});
    step(skPolygonInterior, {5, 1, 2, 4});
    s->stepsHeaderLine = 5;
    s->widestLine = 77;
    // The visible byte of axis 0 and the label-shown byte of axis 1 are left as NewScript set
    // them; matching SampleFile needs 1 and 0 there.
    s->coordinates.use = cuDravelSystem;
    s->coordinates.axes[0].labelShown = 1;
    std::strcpy(s->coordinates.axes[0].label.text, "v");
    s->coordinates.axes[1].visible = 0;
    std::strcpy(s->coordinates.axes[1].label.text, "h");
    return s;
}

// The writer is given width, height, pane lines and comment from here; the Script built above
// holds none of them.
ScriptWindowLayout SampleLayoutOfWindow() { return {320, 240, 3, "Two lines\r\nof comment"}; }

TEST_F(ScriptFile, the_writer_lays_every_field_out_with_undetermined_bytes_zero)
{
    Script* s = SampleScript();
    const std::string path = folder.Path("written.qds");
    ASSERT_TRUE(SaveScriptBinary(*s, path, SampleLayoutOfWindow()));
    EXPECT_EQ(folder.Read(path), SampleFile().data());
    // The polygon step keeps its recorded order in memory.
    EXPECT_EQ(WordsOf(*s->steps[3]), (std::vector<int16_t>{5, 1, 2, 4}));
    FreeScript(s);
}

TEST_F(ScriptFile, a_written_script_reads_back_and_writes_the_same_bytes)
{
    Script* s = SampleScript();
    s->widestLine = 0;  // painted again after reading, never read
    const std::string first = folder.Path("first.qds");
    ASSERT_TRUE(SaveScriptBinary(*s, first, SampleLayoutOfWindow()));
    ScriptReadOutput out;
    ASSERT_EQ(OpenScriptFile(first, false, srmMemory, out), rcOk);
    read = out.script;
    ASSERT_EQ(read->stepCount, s->stepCount);
    for (int16_t i = 1; i <= s->stepCount; ++i) {
        EXPECT_EQ(read->steps[i]->kind, s->steps[i]->kind);
        EXPECT_EQ(read->steps[i]->count, s->steps[i]->count);
        EXPECT_EQ(WordsOf(*read->steps[i]), WordsOf(*s->steps[i]));
    }
    for (int16_t i = 1; i <= s->objectCount; ++i) {
        EXPECT_STREQ(read->objects[i].label.text, s->objects[i].label.text);
        EXPECT_EQ(read->objects[i].typeId, s->objects[i].typeId);
        EXPECT_EQ(read->objects[i].style, s->objects[i].style);
    }
    const std::string second = folder.Path("second.qds");
    ASSERT_TRUE(SaveScriptBinary(*read, second, SampleLayoutOfWindow()));
    EXPECT_EQ(folder.Read(second), folder.Read(first));
    FreeScript(s);
}

TEST_F(ScriptFile, a_failed_save_keeps_the_previous_file)
{
    Script* s = SampleScript();
    const std::string path = folder.Write("kept.qds", SampleFile().data());
    auto stream = OpenFileStream(path.c_str(), smCreate, 1024, 0);
    // The whole file has 679 bytes, so a limit of 100 makes the write fail inside the label of the
    // first axis, at 51 to 125.
    stream->SetWriteLimitForTest(100);
    // The failure may show in WriteScript or only in Commit, so both have to succeed for the save
    // to count. Commit is not reached after a failed write.
    const bool written = WriteScript(*stream, *s, SampleLayoutOfWindow()) == rcOk && stream->Commit();
    EXPECT_FALSE(written);
    // The stream goes before the file is read: dropping it without a successful commit must leave
    // the old bytes in place.
    stream.reset();
    EXPECT_EQ(folder.Read(path), SampleFile().data());
    FreeScript(s);
}

// A script file with a second name is written over its old bytes, as a
// drawing is: killed part way, it is the old script or the new one once
// opened again, under both names.
TEST_F(ScriptFile, a_hard_linked_script_killed_while_written_in_place_is_the_old_or_the_new)
{
    Script* s = SampleScript();
    ScriptWindowLayout layout = SampleLayoutOfWindow();
    // The new file has 679 - 21 + 3000 = 3658 bytes, so the half-way kill at 1829 comes after the
    // old file's end.
    layout.comment = std::string(3000, 'c');   // a file of some size
    const std::string side = folder.Path("side.qds");
    ASSERT_TRUE(SaveScriptBinary(*s, side, layout));
    const std::vector<uint8_t> written = folder.Read(side);
    const std::vector<uint8_t> old = SampleFile().data();
    const std::string a = folder.Path("a.qds"), b = folder.Path("b.qds");
    for (const int64_t offset : {int64_t(0), int64_t(40), int64_t(written.size() / 2), int64_t(written.size())}) {
        SCOPED_TRACE(offset);
        // create_hard_link throws when the new name exists, so both names go before each round;
        // removing a file that is not there is no error.
        std::filesystem::remove(a);
        std::filesystem::remove(b);
        folder.Write("a.qds", old);
        std::filesystem::create_hard_link(a, b);
        // fork copies unwritten stdio buffers into the child, so they are emptied first.
        fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            KillInPlaceWriteAtForTest(offset);
            SaveScriptBinary(*s, a, layout);
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // The child leaves with status 1 if the save returns. Requiring SIGKILL therefore shows
        // that the write was cut and did not simply finish or fail.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        ScriptReadOutput out;
        // The open through the second name comes before the raw bytes are read, because opening is
        // what settles a half-written file.
        ASSERT_EQ(OpenScriptFile(b, false, srmMemory, out), rcOk);
        FreeScript(out.script);
        const std::vector<uint8_t> now = folder.Read(a);
        EXPECT_TRUE(now == old || now == written) << now.size();
        // If the save had put a new file under a, b would still hold the old bytes.
        EXPECT_EQ(folder.Read(b), now);
    }
    FreeScript(s);
}

// Damaged files -----------------------------------------------------------------------

struct Damage {
    const char* what;
    size_t SampleLayout::*at;  // nullptr: offset 0
    size_t offset;             // added to `at`
    std::vector<uint8_t> bytes;
    int16_t result;
};

TEST_F(ScriptFile, damaged_files_are_refused_with_their_result)
{
    SampleLayout l;
    const Bytes good = SampleFile(&l);
    // Numbers are low byte first: E8 03 is 1000 steps, 00 10 is 4096 objects, FB FF FF FF is -5.
    // The version {14, 1} is the word 270 and still passes, so its high byte is ignored. An even
    // step length cannot be 7 + 2 * words. The rows at firstStep change the first of the two
    // lengths only. The type is at +75, behind the label.
    const Damage damages[] = {
        {"version 6", &SampleLayout::version, 0, {6, 0}, rcUnsupportedVersion},
        {"version 15", &SampleLayout::version, 0, {15, 0}, rcUnsupportedVersion},
        {"version with a high byte", &SampleLayout::version, 0, {14, 1}, rcOk},
        {"negative object count", &SampleLayout::objectCount, 0, {0xFF, 0xFF}, rcFormatError},
        {"more steps than the file holds", &SampleLayout::stepCount, 0, {0xE8, 0x03}, rcFormatError},
        {"more objects than the file holds", &SampleLayout::objectCount, 0, {0x00, 0x10}, rcFormatError},
        {"negative comment length", &SampleLayout::commentLength, 0, {0xFB, 0xFF, 0xFF, 0xFF}, rcFormatError},
        {"comment past the end", &SampleLayout::commentLength, 0, {0, 0, 0, 0x10}, rcFormatError},
        {"step of 5 bytes", &SampleLayout::firstStep, 0, {5, 0, 0, 0}, rcFormatError},
        {"step of an even length", &SampleLayout::firstStep, 0, {14, 0, 0, 0}, rcFormatError},
        {"step past the end", &SampleLayout::firstStep, 0, {0, 0, 1, 0}, rcFormatError},
        {"unknown step kind", &SampleLayout::firstStepKind, 0, {70}, rcFormatError},
        {"count beyond the words", &SampleLayout::firstStepCount, 0, {9, 0}, rcFormatError},
        {"count below the kind's words", &SampleLayout::firstStepCount, 0, {2, 0}, rcFormatError},
        {"reference 0", &SampleLayout::firstStepWords, 2, {0, 0}, rcFormatError},
        {"reference past the objects", &SampleLayout::firstStepWords, 2, {6, 0}, rcFormatError},
        {"output past the objects", &SampleLayout::firstStepWords, 0, {9, 0}, rcFormatError},
        {"vertex past the objects", &SampleLayout::thirdStepWords, 4, {0x00, 0x80}, rcFormatError},
        {"type 0", &SampleLayout::firstObject, 75, {0, 0}, rcFormatError},
        {"type 41", &SampleLayout::firstObject, 75, {41, 0}, rcFormatError},
        {"steps heading past the objects", &SampleLayout::headingLine, 0, {100, 0}, rcFormatError},
    };
    for (const Damage& d : damages) {
        Bytes b = good;
        // d.at is a pointer to member that picks the offset out of l. For the type rows this gives
        // 254 + 75 = 329.
        const size_t at = l.*(d.at) + d.offset;
        std::copy(d.bytes.begin(), d.bytes.end(), b.data().begin() + static_cast<std::ptrdiff_t>(at));
        EXPECT_EQ(ReadBytes(b), d.result) << d.what;
    }
}

TEST_F(ScriptFile, every_cut_of_a_file_is_refused)
{
    const Bytes good = SampleFile();
    // n runs from 0 to 678, one short of the whole file. The last record ends the file, so even
    // one byte less has to be noticed.
    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut = good;
        cut.data().resize(n);
        EXPECT_NE(ReadBytes(cut), rcOk) << "cut at " << n;
    }
}

// A file of one calculation step over one measurement, with the given tokens.
Bytes CalculationFile(std::initializer_list<int> tokens, int count = 2)
{
    Bytes b;
    b.raw("QDVc").words({14, 0, 0, 0, 0, 0, 4, 2, 1});
    b.i32(0);
    test::NoCoordinates(b);
    // Output 2, the word 12, parent 1, then the number of tokens and the tokens. Three tokens make
    // 7 words and a length of 7 + 14 = 21.
    std::vector<int> words = {2, 12, 1, static_cast<int>(tokens.size())};
    words.insert(words.end(), tokens.begin(), tokens.end());
    const int64_t length = 7 + 2 * static_cast<int64_t>(words.size());
    // test::Step needs its words as an initializer_list, which cannot be built from a vector, so
    // the step is written out here. A count of 2 covers the output and the parent, not the word 12
    // or the tokens.
    b.i32(length).u8(24).i32(length).i16(count);
    for (int w : words)
        b.i16(w);
    test::Object(b, {.label = "m", .typeId = 29, .isGiven = 1});
    test::Object(b, {.label = "c", .typeId = 29});
    return b;
}

TEST_F(ScriptFile, calculation_tokens_are_checked_against_their_step)
{
    struct Case {
        const char* what;
        Bytes file;
        int16_t result;
    };
    // Operand n is the token -99 - n, so -100 is the single parent and -101 has none behind it.
    // -24 takes the next two words as its value. With count 3, the 1 that numbers the tokens is
    // taken as a second parent, and -100 stands where the number of tokens belongs.
    const Case cases[] = {
        {"operand times two", CalculationFile({-100, -3, -14}), rcOk},
        {"a constant with its value", CalculationFile({-100, -1, -24, 0x4000, 0}), rcOk},
        {"a component of the operand", CalculationFile({-301, -100}), rcOk},
        {"an operand past the parents", CalculationFile({-101}), rcFormatError},
        {"a constant without its value", CalculationFile({-100, -1, -24, 0x4000}), rcFormatError},
        {"a component of nothing", CalculationFile({-301}), rcFormatError},
        {"a component of a digit", CalculationFile({-301, -14}), rcFormatError},
        {"tokens past the step", CalculationFile({-100}, 3), rcFormatError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadBytes(c.file), c.result) << c.what;
}

// Older versions and the other byte order ---------------------------------------------

TEST_F(ScriptFile, a_big_endian_file_reads_its_numbers_labels_and_comment)
{
    Bytes b(true);
    // No magic; the window size of the other platform is not used.
    b.words({13, 0x1234, 0x0567, 2, 0, 9, 5, 4, 3});
    const std::string comment = "a\rb\xB9";
    b.i32(static_cast<int64_t>(comment.size())).raw(comment);
    b.i16(cuDravelSystem);
    b.u8(1).u8(0);
    test::MacLabel(b, "y");
    b.u8(1).u8(1);
    test::MacLabel(b, "x", "x_0", 1, 1);
    b.i32(4);  // comment pane lines
    // These steps have one length instead of two: 4 bytes of kind, filler and count, plus 2 per
    // word, so 10 for this one.
    test::MacStep(b, 1, 3, {3, 2, 1});
    test::MacStep(b, 0, 2, {4, 3});
    // A calculation step: its words and its tokens change byte order too.
    test::MacStep(b, 24, 2, {4, 12, 3, 3, -100, -3, -14});
    test::MacLabel(b, "A");
    // The flags share one word: 0x0100 marks a given, 0x0800 a shown label. A filler and the style
    // byte follow it.
    b.i16(3).i16(0x0100 | 0x0800).u8(0).u8(0xFF);
    test::MacLabel(b, "B");
    b.i16(3).i16(0x0100).u8(0).u8(0xFF);
    test::MacLabel(b, "s", "s_1", 1, 1);
    b.i16(10).i16(0x0200 | 0x0400 | 0x1000 | 0x2000 | 0x4000).u8(0).u8(12);
    test::MacLabel(b, "m");
    b.i16(29).i16(0).u8(0).u8(0xFF);
    ASSERT_EQ(ReadBytes(b), rcOk);
    EXPECT_EQ(read->stepCount, 3);
    EXPECT_EQ(read->objectCount, 4);
    // CR gains its line feed and the pi byte becomes the pi text.
    EXPECT_STREQ(read->comment, "a\r\nbpi");
    EXPECT_EQ(read->coordinates.use, cuDravelSystem);
    EXPECT_STREQ(read->coordinates.axes[1].label.markup, "x_0");
    EXPECT_EQ(read->coordinates.axes[1].label.subscriptPos, 1);
    EXPECT_EQ(WordsOf(*read->steps[1]), (std::vector<int16_t>{3, 2, 1}));
    EXPECT_EQ(WordsOf(*read->steps[3]), (std::vector<int16_t>{4, 12, 3, 3, -100, -3, -14}));
    EXPECT_EQ(read->steps[3]->count, 2);
    const ScriptObjectRecord& s = read->objects[3];
    EXPECT_STREQ(s.label.text, "s");
    EXPECT_STREQ(s.label.markup, "s_1");
    EXPECT_EQ(s.label.hasSubscript, 1);
    EXPECT_EQ(s.typeId, tiSegment);
    EXPECT_EQ(s.style, 12);
    EXPECT_EQ(s.isGiven, 0);
    EXPECT_EQ(s.thick, 1);
    EXPECT_EQ(s.hidden, 1);
    EXPECT_EQ(s.traced, 1);
    EXPECT_EQ(s.markB, 1);
    EXPECT_EQ(s.fixedLabel, 1);
    EXPECT_EQ(read->objects[1].labelShown, 1);
    EXPECT_EQ(read->objects[1].isGiven, 1);
    EXPECT_EQ(read->objects[4].fixedLabel, 0);
}

TEST_F(ScriptFile, big_endian_fixed_translations_read_six_words)
{
    // Builds a file with one translation step; words adds the last four of its six words, which is
    // where the two versions differ.
    auto file = [](int version, auto&& words) {
        Bytes b(true);
        b.words({version, 0, 0, 0, 0, 0, 4, 2, 1});
        b.i32(0);
        // Of the two versions only 13 has a coordinate block: two axes of 2 + 78 bytes make the
        // 160 zeros.
        if (version >= 13)
            b.i16(cuNone).zeros(160);
        b.i32(0);  // comment pane lines
        // Written with a count of 4 over its six words.
        b.i32(4 + 12).u8(15).u8(0).i16(4).words({2, 1});
        words(b);
        test::MacLabel(b, "A");
        b.i16(3).i16(0x0100).u8(0).u8(0xFF);
        test::MacLabel(b, "A'");
        b.i16(3).i16(0).u8(0).u8(0xFF);
        return b;
    };
    // Version 13 holds the two reals; version 12 still the tenths.
    ASSERT_EQ(ReadBytes(file(13, [](Bytes& b) { b.real(2.5f).real(-4.0f); })), rcOk);
    EXPECT_EQ(read->steps[1]->count, 6);
    EXPECT_FLOAT_EQ(RealOf(*read->steps[1], 3), 2.5f);
    EXPECT_FLOAT_EQ(RealOf(*read->steps[1], 5), -4.0f);
    // 25 / 10 = 2.5 and -40 / 10 = -4.0; the two zeros only fill the step up to six words.
    ASSERT_EQ(ReadBytes(file(12, [](Bytes& b) { b.words({25, -40, 0, 0}); })), rcOk);
    EXPECT_EQ(read->steps[1]->count, 6);
    EXPECT_FLOAT_EQ(RealOf(*read->steps[1], 3), 2.5f);
    EXPECT_FLOAT_EQ(RealOf(*read->steps[1], 5), -4.0f);
}

TEST_F(ScriptFile, a_big_endian_file_below_version_11_skips_its_extra_bytes)
{
    Bytes b(true);
    b.words({10, 0, 0, 0, 0, 0, 0, 3, 1});  // a steps heading of 0 with steps reads as 1
    b.i32(0);
    b.i32(2);  // comment pane lines (version 10)
    // Four skipped bytes, then kind, filler, count, words; m bytes after.
    b.i32(8 + 6).u8(0xAA).u8(0xBB).u8(0xCC).u8(0xDD).u8(1).u8(0).i16(3).words({3, 2, 1});
    // This number and its bytes come between the step and the objects; reading past them wrongly
    // would shift the object records.
    b.i32(3).u8(1).u8(2).u8(3);
    // Labels here are a count byte and 15 characters, with no markup, and then come the type, the
    // flags word, a filler and the style.
    b.u8(1).fixed("P", 15).i16(3).i16(0x0100).u8(0).u8(0xFF);
    b.u8(3).fixed("[Q]", 15).i16(3).i16(0x0100).u8(0).u8(0xFF);
    b.u8(1).fixed("R", 15).i16(8).i16(0x2000).u8(0).u8(5);
    ASSERT_EQ(ReadBytes(b), rcOk);
    EXPECT_EQ(read->stepsHeaderLine, 1);
    EXPECT_EQ(read->steps[1]->kind, skStraight);
    EXPECT_EQ(read->steps[1]->length, 13);
    EXPECT_EQ(WordsOf(*read->steps[1]), (std::vector<int16_t>{3, 2, 1}));
    EXPECT_STREQ(read->objects[1].label.text, "P");
    // The flags have no 0x4000 bit; a label without brackets counts as fixed.
    EXPECT_EQ(read->objects[1].fixedLabel, 1);
    // A bracketed label is automatic: the brackets go.
    EXPECT_STREQ(read->objects[2].label.text, "Q");
    EXPECT_EQ(read->objects[2].fixedLabel, 0);
    EXPECT_EQ(read->objects[3].markB, 1);
    EXPECT_EQ(read->objects[3].typeId, tiLine);
}

TEST_F(ScriptFile, version_8_reads_its_old_records_and_its_ratio)
{
    Bytes b;
    b.raw("QDVc").words({8, 0, 0, 0, 0, 0, 5, 3, 2});
    b.i32(0);
    // A dilation by 3 / 2 about B, followed by the old trailing bytes.
    test::Step(b, 4, 5, {3, 1, 2, 3, 2});
    b.i32(2).u8(9).u8(9);
    test::Step(b, 12, 2, {3, 3});  // never mind the sense: only the layout matters here
    b.i32(0);
    // A record is 25 bytes: a 16-byte label, the type and seven single bytes, with the given mark
    // first and the style last. Brackets mark an automatic label here too.
    b.fixed("P", 16).i16(3).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    b.fixed("C", 16).i16(5).u8(1).u8(1).u8(0).u8(1).u8(0).u8(1).u8(0xFF);
    b.fixed("[P']", 16).i16(3).u8(0).u8(0).u8(1).u8(0).u8(1).u8(0).u8(6);
    ASSERT_EQ(ReadBytes(b), rcOk);
    // The two words 3 and 2 are replaced by a real of the same size: 3 / 2 = 1.5 in words 4 and 5.
    EXPECT_FLOAT_EQ(RealOf(*read->steps[1], 4), 1.5f);
    EXPECT_EQ(read->objects[2].typeId, tiCircle);  // the old numbering's circle
    EXPECT_EQ(read->objects[2].thick, 1);
    EXPECT_EQ(read->objects[2].markB, 1);
    EXPECT_STREQ(read->objects[3].label.text, "P'");
    EXPECT_STREQ(read->objects[3].label.markup, "P'");
    EXPECT_EQ(read->objects[3].fixedLabel, 0);
    EXPECT_EQ(read->objects[3].style, 6);
    EXPECT_EQ(read->objects[3].hidden, 1);
    EXPECT_EQ(read->objects[1].fixedLabel, 1);
    EXPECT_EQ(read->coordinates.use, cuNone);
}

TEST_F(ScriptFile, an_old_ratio_with_a_zero_denominator_is_damage)
{
    Bytes b;
    b.raw("QDVc").words({8, 0, 0, 0, 0, 0, 5, 3, 1});
    b.i32(0);
    // The ratio is 3 / 0. The division is part of reading, so the file has to be refused before a
    // ratio is formed.
    test::Step(b, 4, 5, {3, 1, 2, 3, 0});
    b.i32(0);
    for (const char* label : {"P", "C", "P'"})
        b.fixed(label, 16).i16(3).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    EXPECT_EQ(ReadBytes(b), rcFormatError);
}

TEST_F(ScriptFile, version_7_counts_its_steps_heading_from_the_givens)
{
    Bytes b;
    // The stored heading 1 is not used: with two givens it becomes 3 + 2 = 5.
    b.raw("QDVc").words({7, 0, 0, 0, 0, 0, 1, 3, 1});
    b.i32(0);
    test::Step(b, 1, 3, {3, 2, 1});
    b.i32(0);
    b.fixed("A", 16).i16(3).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    b.fixed("B", 16).i16(3).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    b.fixed("s", 16).i16(10).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    ASSERT_EQ(ReadBytes(b), rcOk);
    EXPECT_EQ(read->stepsHeaderLine, 5);
}

// A version 12 or older little-endian file with one fixed translation by
// (25, -40), stored in tenths.
Bytes OldTranslationFile(int version)
{
    Bytes b;
    b.raw("QDVc").words({version, 0, 0, 0, 0, 0, 4, 2, 2});
    b.i32(0);
    test::Step(b, 15, 4, {2, 1, 25, -40});
    // Below version 11 each step is followed by a byte count for old trailing data, here 0.
    if (version < 11)
        b.i32(0);
    // A measurement of coordinates uses the drawing's coordinate system.
    test::Step(b, 24, 2, {2, 16, 1});
    if (version < 11)
        b.i32(0);
    // Version 12 has the current 85-byte records; before it they have 25 bytes and a 16-byte
    // label.
    if (version >= 12) {
        test::Object(b, {.label = "A", .typeId = 3, .isGiven = 1});
        test::Object(b, {.label = "A'", .typeId = 3});
    } else {
        b.fixed("A", 16).i16(3).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
        b.fixed("A'", 16).i16(3).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    }
    return b;
}

TEST_F(ScriptFile, fixed_translations_of_older_versions_become_two_reals)
{
    struct Case {
        int version;
        float dx, dy;
    };
    // Version 12 stored tenths; version 9 stored whole pixels (multiplied
    // by ten first, so the two conversions meet).
    for (const Case c : {Case{12, 2.5f, -4.0f}, Case{9, 25.0f, -40.0f}}) {
        ASSERT_EQ(ReadBytes(OldTranslationFile(c.version)), rcOk) << c.version;
        const ScriptStep& s = *read->steps[1];
        // Each of the two numbers grows from one word into a two-word real, so the step goes from
        // 4 words to 6 and its length from 15 to 19.
        EXPECT_EQ(s.count, 6) << c.version;
        EXPECT_EQ(s.length, 7 + 12) << c.version;
        EXPECT_FLOAT_EQ(RealOf(s, 3), c.dx) << c.version;
        EXPECT_FLOAT_EQ(RealOf(s, 5), c.dy) << c.version;
    }
    // From version 11 the use of coordinates is worked out from the steps.
    ASSERT_EQ(ReadBytes(OldTranslationFile(12)), rcOk);
    EXPECT_EQ(read->coordinates.use, cuDravelSystem);
    EXPECT_STREQ(read->coordinates.axes[0].label.text, "y");
    EXPECT_STREQ(read->coordinates.axes[1].label.text, "x");
    EXPECT_EQ(read->coordinates.axes[1].visible, 1);
    EXPECT_EQ(read->coordinates.axes[1].labelShown, 0);
    // The same measurement step does not count below version 11, so the use stays cuNone.
    ASSERT_EQ(ReadBytes(OldTranslationFile(9)), rcOk);
    EXPECT_EQ(read->coordinates.use, cuNone);
}

TEST_F(ScriptFile, calculations_below_version_12_renumber_their_keys)
{
    Bytes b;
    b.raw("QDVc").words({11, 0, 0, 0, 0, 0, 4, 2, 1});
    b.i32(0);
    // Old keys: operand 1 was -11, sqrt -114.
    test::Step(b, 24, 2, {2, 12, 1, 3, -114, -11, -7});
    b.fixed("m", 16).i16(29).u8(1).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    b.fixed("c", 16).i16(29).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0xFF);
    ASSERT_EQ(ReadBytes(b), rcOk);
    EXPECT_EQ(WordsOf(*read->steps[1]), (std::vector<int16_t>{2, 12, 1, 3, -203, -100, -7}));
}

// The name of a script for the script-tool menu --------------------------------------------

TEST_F(ScriptFile, the_menu_name_is_the_file_name_or_the_first_comment_line)
{
    ScriptReadOutput out;
    const std::string old = folder.Write("MYSCRIPT.QDS", OldTranslationFile(12).data());
    // With an empty comment the name comes from the file name: extension dropped, first letter
    // kept, the rest in lower case. out.script stays null because this mode hands back no script.
    ASSERT_EQ(OpenScriptFile(old, false, srmName, out), rcOk);
    EXPECT_EQ(out.name, "Myscript");
    EXPECT_EQ(out.script, nullptr);
    // The letters after a two-byte first character; the file system's name
    // becomes the program's text.
    const std::string chinese = folder.Write("记AB.qds", OldTranslationFile(12).data());
    ASSERT_EQ(OpenScriptFile(chinese, false, srmName, out), rcOk);
    EXPECT_EQ(out.name, "\xBC\xC7" "ab");
    Bytes b;
    b.raw("QDVc").words({14, 0, 0, 0, 0, 0, 1, 0, 0});
    const std::string comment = std::string(70, 'x') + "\r\nsecond line";
    // The file ends with its comment. That is enough here, since the name needs nothing behind it.
    b.i32(static_cast<int64_t>(comment.size())).raw(comment);
    const std::string named = folder.Write("named.qds", b.data());
    ASSERT_EQ(OpenScriptFile(named, false, srmName, out), rcOk);
    EXPECT_EQ(out.name, std::string(63, 'x'));
    EXPECT_EQ(FirstCommentLine("one\ntwo", 10), "one");
    // The second argument is one more than the characters kept: 4 gives three.
    EXPECT_EQ(FirstCommentLine("abcdef", 4), "abc");
}

// A new window (File > Open) -----------------------------------------------------------

class StandInWindow : public ScriptWindowTarget {
public:
    // Creates the script the reader fills and keeps owning it, so the reader must not free it but
    // call CloseWindow. The other overrides note what they were given.
    Script* NewScriptWindow(const std::string& fileName, int16_t objects, int16_t steps, int16_t width,
                            int16_t height) override
    {
        opened = fileName;
        asked = {objects, steps, width, height};
        script = NewScript(objects, steps);
        return script;
    }
    void SetComment(Script&, const std::string& c) override { comment = c; }
    POINT ScreenSize() const override { return POINT{1024, 768}; }
    void PlaceWindow(Script&, int16_t w, int16_t h) override { placed = {w, h}; }
    void SetCommentPaneLines(Script&, int16_t n) override { lines = n; }
    void UpdateStepListScrollRanges(Script&) override { ++scrollUpdates; }
    void CloseWindow(Script& s) override
    {
        closed = true;
        FreeScript(&s);
        // Cleared because the destructor frees script as well.
        script = nullptr;
    }
    ~StandInWindow() override { FreeScript(script); }

    std::string opened;
    std::array<int16_t, 4> asked{};
    std::string comment;
    std::array<int16_t, 2> placed{};
    int16_t lines = 0;
    int scrollUpdates = 0;
    bool closed = false;
    Script* script = nullptr;
};

TEST_F(ScriptFile, a_file_opened_in_a_window_gives_it_its_size_and_comment_pane)
{
    StandInWindow window;
    ScriptReadOutput out;
    const std::string path = folder.Write("w.qds", SampleFile().data());
    ASSERT_EQ(OpenScriptFile(path, false, srmWindow, out, &window), rcOk);
    EXPECT_EQ(window.opened, path);
    // The object and step counts come first, so the script can be made with arrays of the right
    // size, then width and height.
    EXPECT_EQ(window.asked, (std::array<int16_t, 4>{5, 3, 320, 240}));
    EXPECT_EQ(window.comment, "Two lines\r\nof comment");
    EXPECT_EQ(window.placed, (std::array<int16_t, 2>{320, 240}));
    EXPECT_EQ(window.lines, 3);
    EXPECT_EQ(window.scrollUpdates, 1);
    ASSERT_NE(window.script, nullptr);
    EXPECT_EQ(window.script->stepCount, 3);
    EXPECT_EQ(window.script->comment, nullptr);  // the comment lives in the window's pane
    EXPECT_FALSE(window.closed);
}

TEST_F(ScriptFile, a_stored_size_too_small_or_too_large_is_not_given_to_the_window)
{
    // 185 is too narrow, 199 too low, and 1024 is already the full width that ScreenSize reports.
    for (auto size : {std::array<int16_t, 2>{185, 300}, std::array<int16_t, 2>{300, 199},
                      std::array<int16_t, 2>{1024, 300}}) {
        Bytes b = SampleFile();
        // Width and height are the words behind the version, at 6 and 8, low byte first.
        b.data()[6] = static_cast<uint8_t>(size[0] & 0xFF);
        b.data()[7] = static_cast<uint8_t>(size[0] >> 8);
        b.data()[8] = static_cast<uint8_t>(size[1] & 0xFF);
        b.data()[9] = static_cast<uint8_t>(size[1] >> 8);
        StandInWindow window;
        ScriptReadOutput out;
        ASSERT_EQ(OpenScriptFile(folder.Write("w.qds", b.data()), false, srmWindow, out, &window), rcOk);
        // placed starts as {0, 0}, so this holds whether PlaceWindow was given zeros or not
        // called.
        EXPECT_EQ(window.placed, (std::array<int16_t, 2>{0, 0})) << size[0] << " x " << size[1];
    }
}

TEST_F(ScriptFile, a_damaged_file_closes_the_window_it_opened)
{
    SampleLayout l;
    Bytes b = SampleFile(&l);
    // The type was 3, so its high byte is already 0. The objects are at the end of the file, and
    // by then the window exists.
    b.data()[l.firstObject + 75] = 0;  // type 0
    StandInWindow window;
    ScriptReadOutput out;
    EXPECT_EQ(OpenScriptFile(folder.Write("w.qds", b.data()), false, srmWindow, out, &window), rcFormatError);
    EXPECT_TRUE(window.closed);
}

TEST_F(ScriptFile, opening_with_report_tells_the_user_what_went_wrong)
{
    test::RecordingMessageBox messages;
    SampleLayout l;
    Bytes damaged = SampleFile(&l);
    damaged.data()[l.firstStepKind] = 99;
    ScriptReadOutput out;
    EXPECT_EQ(OpenScriptFile(folder.Write("d.qds", damaged.data()), true, srmMemory, out), rcFormatError);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.last().text, ResString(1151));
    messages.Clear();
    Bytes future = SampleFile();
    future.data()[4] = 20;
    EXPECT_EQ(OpenScriptFile(folder.Write("f.qds", future.data()), true, srmMemory, out), rcUnsupportedVersion);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.last().text, ResString(1603));
    messages.Clear();
    EXPECT_EQ(OpenScriptFile(folder.Path("missing.qds"), false, srmMemory, out), kScriptFileNotOpened);
    EXPECT_TRUE(messages.shown().empty());  // the script tool's scan says nothing
}

TEST_F(ScriptFile, reverse_step_references_turns_the_vertices_around)
{
    ScriptStep* s = NewScriptStep(skPolygonInterior, 5, 9, 1, 2, 3, 4);
    // The output 9 keeps its place and only the words behind it turn, so a second call would
    // restore 9, 1, 2, 3, 4.
    ReverseStepReferences(*s);
    EXPECT_EQ(WordsOf(*s), (std::vector<int16_t>{9, 4, 3, 2, 1}));
    FreeScriptStep(s);
}

} // namespace
} // namespace vistrel
