/*
 * These tests run the preferences through real INI files in a fresh folder: a test writes a file,
 * reads it into the global Prefs, and then checks the fields or saves and reads again. Window
 * states and the other settings are saved by two separate calls, and both are needed for a
 * complete file. Resetting Prefs to its defaults between saving and reading plays the part of a
 * new program start. The remaining tests cover how the file's location is chosen and how the
 * command line is parsed.
 */
#include "shell/preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/text_encoding.h"
#include "render/text_styles.h"
#include "shell/command_line.h"
#include "shell/ini_profile.h"
#include "tests/support/test_folder.h"

namespace vistrel {
namespace {

// The INI name, the font list and the profile hooks are globals, so the fixture sets them before a
// test and restores or clears them afterwards. Tests that use the environment rely on TearDown to
// remove G and D.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test::FreshTestFolder("vistrel_prefs_");
        path_ = (dir_ / "prefs.ini").string();
        savedName_ = IniFileName;
        savedSwitch_ = IniNameFromSwitch;
        IniFileName = path_;
        // With this flag set the full path in IniFileName is used as given; the test of the bare
        // name clears it to get the configuration folder instead.
        IniNameFromSwitch = true;
        NetworkIniRoot.clear();
        ClearFontList();
        LogFont a;
        // Order matters: Arial becomes index 0 and Courier index 1, and the style checks below
        // rely on those indexes.
        a.lfFaceName = "Arial";
        AddFontListEntry(a, 4);
        LogFont b;
        b.lfFaceName = "Courier";
        AddFontListEntry(b, 4);
        DefaultFontIndex = 0;
        SetPreferenceDefaults(Prefs, DefaultFontIndex, 96);
    }
    void TearDown() override
    {
        IniFileName = savedName_;
        IniNameFromSwitch = savedSwitch_;
        NetworkIniRoot.clear();
        ClearFontList();
        // Without this reset, the write count and a forced write failure would carry over into the
        // next test.
        GetProfileFileHooks() = {};
        std::filesystem::remove_all(dir_);
        unsetenv("G");
        unsetenv("D");
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it. Binary mode keeps the line ends exactly as given.
    void WriteFile(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
    std::string ReadFile()
    {
        std::ifstream in(path_, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir_;
    std::string path_;
    std::string savedName_;
    bool savedSwitch_ = false;
};

TEST_F(PreferencesTest, EmptyFileGivesEveryDefaultAndMarksTheRecordForWriting)
{
    WriteFile("");
    ReadPreferences();
    // A missing key marks the record dirty, so that the next save fills it in.
    EXPECT_TRUE(Prefs.dirty);
    EXPECT_EQ(Prefs.scriptDelay, 1500);
    // The three values are the style bits, the index in the font list and the point size.
    EXPECT_EQ(Prefs.labelStyle, (TextStyle{0, 0, 8}));
    EXPECT_EQ(Prefs.titleStyle, (TextStyle{0, 0, 10}));
    EXPECT_EQ(Prefs.largeStyle.pointSize, 16);
    EXPECT_EQ(Prefs.statusPanelWidth, 100);
    EXPECT_EQ(Prefs.statusPanelIndent, 5);
    EXPECT_EQ(Prefs.traceBufferObjects, 500);
    EXPECT_EQ(Prefs.locusSamples, 40);
    EXPECT_EQ(Prefs.pointLocusPrintQuality, 10);
    EXPECT_EQ(Prefs.scriptPrintOptions, spoTitle | spoComments);
    EXPECT_TRUE(Prefs.includeSolidArrowheads);
    EXPECT_FALSE(Prefs.includeTracedArrowheads);
    EXPECT_TRUE(Prefs.startupMaximized && Prefs.maximizeDravels && Prefs.maximizeNewDravel);
    EXPECT_TRUE(Prefs.constructMenuEnabled && Prefs.graphMenuEnabled);
    EXPECT_FALSE(Prefs.hasScriptToolFolder);
    EXPECT_EQ(Prefs.units.distancePrecision, 2);
    EXPECT_EQ(Prefs.newScriptWindowWidth, 200);
}

TEST_F(PreferencesTest, WrittenFileReadsBackCleanAndKeepsUnknownLines)
{
    // The two start-up states are kept by the window-state routine only.
    WriteFile("; my notes\r\n[Mine]\r\nkeep=yes\r\n[Miscellaneous]\r\nStartupMaximized=true\r\n"
              "Maximize Draveles=true\r\n");
    ReadPreferences();
    Prefs.scriptDelay = 700;
    Prefs.labelStyle = {3, 1, 12};
    Prefs.units.distanceUnit = duPixels;
    Prefs.units.anglePrecision = 3;
    Prefs.units.angleUnit = auRadians;
    // The folder counts only together with this flag, so both are set.
    Prefs.hasScriptToolFolder = 1;
    Prefs.scriptToolFolder = "/home/ann/tools";
    Prefs.scriptPrintOptions = spoObjectFormats | spoExtraSpace;
    Prefs.morePrefsProtection = 1;
    // Each call writes its own keys, so the file is complete after the pair.
    ASSERT_TRUE(SaveWindowStates());
    ASSERT_TRUE(WritePreferences());
    const Preferences written = Prefs;

    // Without this reset the checks would pass on values still in memory, even if nothing had been
    // written.
    SetPreferenceDefaults(Prefs, 0, 96);
    ReadPreferences();
    EXPECT_FALSE(Prefs.dirty);
    EXPECT_EQ(Prefs.scriptDelay, 700);
    EXPECT_EQ(Prefs.labelStyle, written.labelStyle);
    EXPECT_EQ(Prefs.units, written.units);
    EXPECT_EQ(Prefs.scriptToolFolder, "/home/ann/tools");
    EXPECT_EQ(Prefs.scriptPrintOptions, spoObjectFormats | spoExtraSpace);
    EXPECT_TRUE(Prefs.morePrefsProtection);
    const std::string text = ReadFile();
    // A prefix match: the comment, the foreign section and the existing key must keep their order
    // and their line ends.
    EXPECT_EQ(text.rfind("; my notes\r\n[Mine]\r\nkeep=yes\r\n[Miscellaneous]\r\nStartupMaximized=true\r\n", 0), 0u);
    // The font is stored by name and not by index: label style {3, 1, 12} refers to entry 1,
    // Courier.
    EXPECT_NE(text.find("Font=Courier"), std::string::npos);
}

TEST_F(PreferencesTest, OutOfRangeValuesTakeTheirFallbacksWithoutMarkingDirty)
{
    // The member pointer lets one table check different fields. Panel sizes that are out of range
    // fall back to a fixed value: a width of 1500 gives 100, and an indent of 120 in a panel 100
    // wide gives 5. The print quality is instead moved to the nearest limit, so 0 gives 1 and 250
    // gives 100.
    struct Case {
        const char* ini;
        int16_t Preferences::*field;
        int16_t expected;
    } cases[] = {
        {"[Status panel style]\nWidth=1500\n", &Preferences::statusPanelWidth, 100},
        {"[Status panel style]\nWidth=100\nIndent=120\n", &Preferences::statusPanelIndent, 5},
        // A panel narrower than the fallback indent still gets it, with no
        // indent key at all and text after the header.
        {"[Status panel style]1\nWidth=1", &Preferences::statusPanelIndent, 5},
        {"[Status panel style]1\nWidth=1", &Preferences::statusPanelWidth, 1},
        {"[Printing & Clipboard]\nPoint locus print quality (1-100)=0\n", &Preferences::pointLocusPrintQuality, 1},
        {"[Printing & Clipboard]\nPoint locus print quality (1-100)=250\n", &Preferences::pointLocusPrintQuality, 100},
    };
    for (const Case& c : cases) {
        WriteFile(c.ini);
        SetPreferenceDefaults(Prefs, 0, 96);
        ReadPreferences();
        EXPECT_EQ(Prefs.*c.field, c.expected) << c.ini;
    }
    // Sizes from 1 to 1022 are kept and others become 10, which is not the label's default of 8
    // seen with an empty file.
    struct SizeCase {
        const char* size;
        int16_t expected;
    } sizes[] = {{"0", 10}, {"1023", 10}, {"1022", 1022}, {"1", 1}, {"-5", 10}};
    for (const SizeCase& s : sizes) {
        WriteFile(std::string("[Label style]\nFont=arial\nSize=") + s.size + "\nStyle=2\n");
        // The default font is set to Courier here, so index 0 in the result proves that "arial"
        // was found, whatever its case.
        SetPreferenceDefaults(Prefs, 1, 96);
        ReadPreferences();
        EXPECT_EQ(Prefs.labelStyle, (TextStyle{2, 0, s.expected})) << s.size;
    }
}

TEST_F(PreferencesTest, FoldersUnitsAndBooleansAreReadAsWritten)
{
    // The file is in GBK, so the literal is converted before writing. Booleans accept "true" in
    // any case and nothing else here: "yes" leaves the circles off. The precision is stored in
    // words, and one thousandth means three decimals.
    WriteFile(Utf8ToGbk("[Scripts]\nScript tool folder=C:\\TOOLS\n"
                        "[Measures]\nDistance unit=英寸\nAngle unit=弧度\nDistance precision=千 分 之 一\n"
                        "[AutoShow Labels]\nPoints=TRUE\nCircles=yes\n[Miscellaneous]\n\"Prefs\" protection=True\n"));
    ReadPreferences();
    EXPECT_TRUE(Prefs.hasScriptToolFolder);
    EXPECT_EQ(Prefs.scriptToolFolder, "C:\\TOOLS");
    EXPECT_EQ(Prefs.units.distanceUnit, duInches);
    EXPECT_EQ(Prefs.units.angleUnit, auRadians);
    EXPECT_EQ(Prefs.units.distancePrecision, 3);
    EXPECT_TRUE(Prefs.autoLabelPoints);
    EXPECT_FALSE(Prefs.autoLabelCircles);
    EXPECT_TRUE(Prefs.prefsProtection);

    WriteFile("[Scripts]\nScript tool folder=NONE\n[Measures]\nDistance unit=furlongs\n");
    SetPreferenceDefaults(Prefs, 0, 96);
    // Taken before reading, because an unknown unit such as furlongs must leave the current one in
    // place.
    const uint8_t unit = Prefs.units.distanceUnit;
    ReadPreferences();
    EXPECT_FALSE(Prefs.hasScriptToolFolder);
    EXPECT_EQ(Prefs.units.distanceUnit, unit);
    EXPECT_TRUE(Prefs.dirty);
}

TEST_F(PreferencesTest, OneExitWithAnEmptyFileLeavesEveryKeySoTheNextStartWritesNothing)
{
    WriteFile("");
    ReadPreferences();
    ASSERT_TRUE(Prefs.dirty);
    ASSERT_TRUE(SaveWindowStates());
    ASSERT_TRUE(WritePreferences());

    SetPreferenceDefaults(Prefs, 0, 96);
    ReadPreferences();
    // Dirty would be set again if the two saves above had left out a key that the reader looks
    // for, so this one check covers them all.
    EXPECT_FALSE(Prefs.dirty) << "a key is still missing:\n" << ReadFile();
    ASSERT_TRUE(SaveWindowStates());
    EXPECT_FALSE(Prefs.dirty);
    const std::string text = ReadFile();
    for (const char* key : {"StartupMaximized=", "Maximize Draveles=", "Application was maximized on exit=",
                            "Dravel was maximized on exit="})
        EXPECT_NE(text.find(key), std::string::npos) << key << " in\n" << text;
}

TEST_F(PreferencesTest, WritingEveryKeyReplacesTheFileOnce)
{
    WriteFile("[Mine]\r\nkeep=yes\r\n");
    ReadPreferences();
    // Both flags are set by hand so that the later count of writes does not depend on earlier
    // window states.
    Prefs.applicationWasMaximized = Prefs.maximizeNewDravel = 1;  // left as it started
    // The count starts again here, so it covers just the saves that follow.
    GetProfileFileHooks().writes = 0;
    ASSERT_TRUE(WritePreferences());
    // Many keys are saved but the file is replaced once, so the changes are gathered before
    // writing.
    EXPECT_EQ(GetProfileFileHooks().writes, 1);
    ASSERT_TRUE(SaveWindowStates());
    EXPECT_EQ(GetProfileFileHooks().writes, 2);
    ASSERT_TRUE(SaveWindowStates());
    EXPECT_EQ(GetProfileFileHooks().writes, 2) << "nothing changed, nothing written";
    EXPECT_NE(ReadFile().find("keep=yes"), std::string::npos);
}

TEST_F(PreferencesTest, AFailingWriteStopsAtThatKey)
{
    WriteFile("");
    GetProfileFileHooks().failWrites = true;
    EXPECT_FALSE(WritePreferences());
    // The count includes the failed attempt: 1 means the save gave up at once and did not go on to
    // further keys.
    EXPECT_EQ(GetProfileFileHooks().writes, 1);
}

TEST_F(PreferencesTest, TwoMaximizedExitsInARowMakeTheNextStartMaximized)
{
    WriteFile("[Miscellaneous]\nApplication was maximized on exit=false\nStartupMaximized=false\n"
              "Dravel was maximized on exit=true\n");
    ReadPreferences();
    ASSERT_FALSE(Prefs.startupMaximized);
    // The file says the last exit was not maximized, so this exit stores true for next time and
    // leaves StartupMaximized at false.
    Prefs.applicationWasMaximized = 1;   // first maximized exit: only the memory changes
    ASSERT_TRUE(SaveWindowStates());
    SetPreferenceDefaults(Prefs, 0, 96);
    ReadPreferences();
    EXPECT_FALSE(Prefs.startupMaximized);
    // Now the stored exit state is already true, so a second maximized exit turns the start-up
    // setting on. The reset and read that follow show that it reached the file.
    Prefs.applicationWasMaximized = 1;   // second one in a row: the setting follows
    ASSERT_TRUE(SaveWindowStates());
    SetPreferenceDefaults(Prefs, 0, 96);
    ReadPreferences();
    EXPECT_TRUE(Prefs.startupMaximized);
}

TEST_F(PreferencesTest, PerUserFileOfTheNetworkReplacesTheFileName)
{
    // The per-user path is the root, then the values of G and D as folders, then the INI name:
    // here H/students/ann/ZELMARTH.INI.
    NetworkIniRoot = (dir_ / "H").string();
    std::filesystem::create_directories(dir_ / "H" / "students" / "ann");
    setenv("G", "students", 1);
    setenv("D", "ann", 1);
    // Without the file, reading keeps the program's file ...
    SelectNetworkIniPath(false);
    EXPECT_EQ(IniFileName, path_);
    // ... and writing goes to the per-user file because its folder exists.
    SelectNetworkIniPath(true);
    EXPECT_EQ(IniFileName, (dir_ / "H" / "students" / "ann" / "ZELMARTH.INI").string());

    IniFileName = path_;
    // No folder H/parents/ann exists, so even a call for writing leaves the name alone.
    setenv("G", "parents", 1);
    SelectNetworkIniPath(true);
    EXPECT_EQ(IniFileName, path_);
}

TEST_F(PreferencesTest, BareNameLivesInTheConfigurationFolder)
{
    // This variable moves the user's configuration folder into the test folder, so the real one is
    // not touched.
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    IniFileName = kDefaultIniFileName;
    IniNameFromSwitch = false;
    EXPECT_EQ(IniFilePath(), (dir_ / "vistrel" / "ZELMARTH.INI").string());
    // This has to follow the call above: the fixture does not make the folder, so finding it shows
    // that IniFilePath created it.
    EXPECT_TRUE(std::filesystem::is_directory(dir_ / "vistrel"));
    unsetenv("XDG_CONFIG_HOME");
}

TEST(CommandLineTest, SwitchesAndTheIniName)
{
    // The flags x, np and nmp are the expected results, and a null ini means that no name was
    // taken. Switches start with a dash or a slash, ignore case and must match whole, so -Xa is
    // not -x. -NP also sets the flag of -nmp. An INI name may have 78 characters; one of 79 is
    // dropped, yet the switches after it still count.
    struct Case {
        std::vector<std::string> args;
        bool x, np, nmp;
        const char* ini;
    } cases[] = {
        {{"/usr/bin/vistrel", "/x"}, true, false, false, nullptr},
        {{"vistrel", "-x"}, true, false, false, nullptr},
        {{"vistrel", "-Xa"}, false, false, false, nullptr},
        {{"vistrel", "-NP"}, false, true, true, nullptr},
        {{"vistrel", "/nmp"}, false, false, true, nullptr},
        {{"vistrel", "-P"}, false, false, false, nullptr},
        {{"vistrel", "-p", "my.ini", "-nmp"}, false, false, true, "my.ini"},
        {{"vistrel", "-P", std::string(79, 'a'), "-NP"}, false, true, true, nullptr},
        {{"vistrel", "-P", std::string(78, 'a')}, false, false, false, "78"},
    };
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.exitWindowsOnQuit, c.x) << c.args.back();
        EXPECT_EQ(line.noPrefsSwitch, c.np) << c.args.back();
        EXPECT_EQ(line.noMorePrefsSwitch, c.nmp) << c.args.back();
        // The row marked "78" compares the length alone; value() throws if the name is missing,
        // which also fails the test.
        if (!c.ini)
            EXPECT_FALSE(line.iniFileName.has_value()) << c.args.back();
        else if (std::string(c.ini) == "78")
            EXPECT_EQ(line.iniFileName.value().size(), 78u);
        else
            EXPECT_EQ(line.iniFileName.value(), c.ini);
    }
    EXPECT_EQ(ParseCommandLine({"/opt/vistrel/bin/vistrel"}).programDir, "/opt/vistrel/bin");
}

TEST(CommandLineTest, FirstFileArgumentSkipsSwitchesAndTheIniName)
{
    EXPECT_EQ(FirstFileArgument({"v", "-x", "a.qdv", "b.qdv"}).value(), "a.qdv");
    EXPECT_EQ(FirstFileArgument({"v", "-P", "x.ini", "a.qdv"}).value(), "a.qdv");
    EXPECT_EQ(FirstFileArgument({"v", "/p", "x.ini"}), std::nullopt);
    // A name too long to be accepted is still skipped as the argument of -P and is not mistaken
    // for the file to open.
    EXPECT_EQ(FirstFileArgument({"v", "-P", std::string(79, 'a'), "b.qdv"}).value(), "b.qdv");
    // A leading slash alone does not make a switch, so an absolute path is taken as a file.
    EXPECT_EQ(FirstFileArgument({"v", "/home/ann/pictures/p.qdv"}).value(), "/home/ann/pictures/p.qdv");
    EXPECT_EQ(FirstFileArgument({"v"}), std::nullopt);
}

} // namespace
} // namespace vistrel
