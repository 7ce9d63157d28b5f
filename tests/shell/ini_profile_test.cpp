/*
 * Checks the reading and changing of INI text, first on a document held in memory and then through
 * the profile functions that work on files. The document tests parse a string, get or set values
 * and compare the serialised text. The file tests write exact bytes, go through the profile calls
 * and compare values or the bytes left on disk. The batch test also uses the process-wide file
 * hooks, which count writes and can make them fail, so it resets them before and after.
 */
#include "shell/ini_profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace vistrel {
namespace {

// Files stay in the folder between tests of one process, so each test uses its own file name, and
// a test that needs a file to be absent removes it first.
std::string TempPath(const char* name)
{
    auto dir = std::filesystem::temp_directory_path() / ("vistrel_ini_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

std::string Slurp(const std::string& path)
{
    // Binary mode keeps carriage returns as they are, since the tests compare line ends too.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(IniDocumentTest, SectionsAndKeysIgnoreCaseAndTheFirstMatchWins)
{
    const IniDocument doc = IniDocument::Parse(
        "; comment\r\n[Measures]\r\nDistance Unit = cm \r\ndistance unit=inches\r\n[MEASURES]\r\nAngle unit=rad\r\n");
    // The repeated key further down does not override this one, and the blank after cm is trimmed.
    EXPECT_EQ(doc.Get("measures", "DISTANCE UNIT").value(), "cm");
    // Only the first section of that name is searched.
    EXPECT_FALSE(doc.Get("Measures", "Angle unit").has_value());
    EXPECT_FALSE(doc.Get("Other", "x").has_value());
}

TEST(IniDocumentTest, ValuesLoseBlanksAndOnePairOfQuotes)
{
    // Outer blanks go first, then one matching pair of quotes; a blank inside the quotes stays,
    // and a quote without its partner is part of the value. An empty value is still a value, not a
    // missing key.
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"k=  a b  ", "a b"}, {"k=\"quoted \"", "quoted "}, {"k='x'", "x"}, {"k=\"half", "\"half"}, {"k=", ""},
    };
    for (const Case& c : cases) {
        const IniDocument doc = IniDocument::Parse(std::string("[s]\n") + c.line + "\n");
        EXPECT_EQ(doc.Get("s", "k").value(), c.value) << c.line;
    }
}

TEST(IniDocumentTest, KeysWithQuotesAndParenthesesAreFound)
{
    // Quotes are removed from values only; in a key they are part of the name.
    IniDocument doc = IniDocument::Parse("[Miscellaneous]\n\"More Prefs\" protection=true\n");
    EXPECT_EQ(doc.Get("miscellaneous", "\"more prefs\" protection").value(), "true");
    doc.Set("Printing & Clipboard", "Point locus print quality (1-100)", "10");
    EXPECT_EQ(doc.Get("Printing & Clipboard", "Point locus print quality (1-100)").value(), "10");
}

TEST(IniDocumentTest, SetUpdatesInPlaceAndKeepsEveryOtherLine)
{
    IniDocument doc = IniDocument::Parse("; top\n[A]\nx=1\n; note\ny=2\n\n[B]\nz=3\n");
    doc.Set("a", "X", "10");      // replaced where it stands
    doc.Set("A", "w", "new");     // added after the section's last line
    doc.Set("C", "k", "v");       // a new section at the end
    // Lines read with a bare line feed are written with carriage return and line feed. The
    // replaced key takes the spelling of the call, the added key goes before the blank line that
    // ends its section, and the new section gets a blank line ahead of it.
    EXPECT_EQ(doc.Serialise(), "; top\r\n[A]\r\nX=10\r\n; note\r\ny=2\r\nw=new\r\n\r\n[B]\r\nz=3\r\n\r\n[C]\r\nk=v\r\n");
}

TEST(ProfileFileTest, MissingFileGivesDefaultsAndAWriteCreatesIt)
{
    const std::string path = TempPath("missing.ini");
    // A file left by an earlier run would hide the defaults.
    std::filesystem::remove(path);
    EXPECT_EQ(GetPrivateProfileString("s", "k", "None", path), "None");
    EXPECT_EQ(GetPrivateProfileInt("s", "k", 42, path), 42);
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "-17xyz", path));
    // The number stops at the first character that is not a digit, while the string read below
    // returns the whole value.
    EXPECT_EQ(GetPrivateProfileInt("S", "K", 0, path), -17);
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", path), "-17xyz");
}

TEST(ProfileFileTest, IntegersTakeLeadingDigitsAndHostileValuesStayBounded)
{
    const std::string path = TempPath("ints.ini");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the first read.
    std::ofstream(path, std::ios::binary) << "[s]\na=12abc\nb=abc\nc=99999999999999999999\nd=-\n";
    EXPECT_EQ(GetPrivateProfileInt("s", "a", 5, path), 12);
    EXPECT_EQ(GetPrivateProfileInt("s", "b", 5, path), 5);
    // Twenty digits do not fit in 32 bits; the result stops at the largest positive value instead
    // of wrapping round.
    EXPECT_EQ(GetPrivateProfileInt("s", "c", 5, path), 0x7FFFFFFF);
    // A sign without digits is no number, so the default comes back, as it does for letters.
    EXPECT_EQ(GetPrivateProfileInt("s", "d", 5, path), 5);
}

TEST(ProfileFileTest, WriteKeepsUnknownLinesOfTheFile)
{
    const std::string path = TempPath("keep.ini");
    std::ofstream(path, std::ios::binary) << "[Other]\r\nmine=1\r\n; keep me\r\n[Screen]\r\nResolution=72\r\n";
    ASSERT_TRUE(WritePrivateProfileString("Screen", "Resolution", "96", path));
    EXPECT_EQ(Slurp(path), "[Other]\r\nmine=1\r\n; keep me\r\n[Screen]\r\nResolution=96\r\n");
}

TEST(ProfileFileTest, ABatchReadsAndChangesOneCopyAndWritesItOnceAtCommit)
{
    const std::string path = TempPath("batch.ini");
    const std::string other = TempPath("batch_other.ini");
    std::ofstream(path, std::ios::binary) << "[s]\r\na=1\r\n; mine\r\n";
    std::filesystem::remove(other);
    // The hooks are shared by the whole process, so the write count must start at zero for the
    // exact counts below.
    GetProfileFileHooks() = {};
    {
        ProfileBatch batch(path);
        ASSERT_TRUE(WritePrivateProfileString("s", "a", "2", path));
        ASSERT_TRUE(WritePrivateProfileString("t", "b", "x", path));
        EXPECT_EQ(GetPrivateProfileInt("s", "a", 0, path), 2) << "reads see the batch's changes";
        EXPECT_EQ(Slurp(path), "[s]\r\na=1\r\n; mine\r\n") << "nothing written before the commit";
        ASSERT_TRUE(WritePrivateProfileString("s", "k", "v", other)) << "another file is written at once";
        // This single write is the one to the other file; the two changes made under the batch
        // have not been counted.
        EXPECT_EQ(GetProfileFileHooks().writes, 1);
        ASSERT_TRUE(batch.Commit());
        // Both changes of the batch cost one write together.
        EXPECT_EQ(GetProfileFileHooks().writes, 2);
        EXPECT_TRUE(batch.Commit()) << "no change since: nothing to write";
        EXPECT_EQ(GetProfileFileHooks().writes, 2);
    }
    EXPECT_EQ(Slurp(path), "[s]\r\na=2\r\n; mine\r\n\r\n[t]\r\nb=x\r\n");
    {
        // The inner scope ends the batch without a commit, so the read after it goes to the file
        // again.
        ProfileBatch dropped(path);
        ASSERT_TRUE(WritePrivateProfileString("s", "a", "3", path));
    }
    EXPECT_EQ(GetPrivateProfileInt("s", "a", 0, path), 2) << "a batch left uncommitted changes nothing";
    {
        ProfileBatch failing(path);
        ASSERT_TRUE(WritePrivateProfileString("s", "a", "4", path));
        // Set only after the change was accepted into the batch, so it is the commit itself that
        // fails.
        GetProfileFileHooks().failWrites = true;
        EXPECT_FALSE(failing.Commit());
    }
    // Left in place, the failing flag would break writes in later tests.
    GetProfileFileHooks() = {};
    EXPECT_EQ(GetPrivateProfileInt("s", "a", 0, path), 2);
}

TEST(ProfileFileTest, ReadingCutsLongValuesAndBinaryBytesDoNotHurt)
{
    const std::string path = TempPath("long.ini");
    // The value is longer than the limit of 79 and has a zero byte and 0xFF within the part that
    // is kept, so a reader that stopped at the zero would return 10 bytes instead of 79.
    std::string junk(600, 'x');
    junk[10] = '\0';
    junk[20] = '\xFF';
    std::ofstream(path, std::ios::binary) << "[s]\nk=" << junk << "\n[\n=\n";
    EXPECT_EQ(GetPrivateProfileString("s", "k", "", path, 79).size(), 79u);
    // The stray bracket and equals sign in the file must not pass for a section and key with empty
    // names.
    EXPECT_EQ(GetPrivateProfileString("", "", "d", path), "d");
}

TEST(ProfileFileTest, CutValuesNeverEndInHalfATwoByteCharacter)
{
    // "\xB0\xA1" is one character: a cut falling between its bytes drops it.
    const std::string path = TempPath("gbk_cut.ini");
    // With a limit of 4, one letter and two pairs are cut to 3 bytes, because the fourth would be
    // the first half of the second pair. With a limit of 1, a leading pair leaves nothing. The
    // byte 0xFF starts no pair, so it is kept even as the last byte before the cut.
    struct Case {
        std::string value;
        size_t maxLength;
        std::string expected;
    } cases[] = {
        {"ab\xB0\xA1", 3, "ab"},
        {"ab\xB0\xA1", 4, "ab\xB0\xA1"},
        {"a\xB0\xA1\xB0\xA1", 4, "a\xB0\xA1"},
        {"a\xB0\xA1\xB0\xA1", 3, "a\xB0\xA1"},
        {"\xB0\xA1z", 1, ""},
        {"abc\xB0", 3, "abc"},  // a stray lead byte at the end is a byte of its own
        {"ab\xFFx", 3, "ab\xFF"},
    };
    for (const Case& c : cases) {
        // Each case replaces the whole file, so no value of an earlier case can be found first.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "[s]\nk=" << c.value << "\n";
        EXPECT_EQ(GetPrivateProfileString("s", "k", "", path, c.maxLength), c.expected) << c.maxLength;
    }
}

} // namespace
} // namespace vistrel
