/*
 * Runs the state behind the file dialogs, without a window, against a small folder tree on disk. A
 * test builds a FileDialogState from the kind, the first name or pattern and a second extension,
 * calls Start to fill the listing, then feeds typed text to Ok and reads the outcome, the folder
 * and the name edit. The starting folder and the open pattern are globals that outlive a dialog,
 * so the fixture sets them before a test and resets them after it. The last tests cover path
 * expansion and the folder kept in the preferences file.
 */
#include "shell/file_dialog_state.h"
#include "shell/preferences.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/test_folder.h"

namespace vistrel {
namespace {

// Gives a test its own folder tree and points the two dialog globals at it. Results of one test
// would otherwise leak into the next, because choosing a file or typing a pattern writes those
// globals.
class FileDialogStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = test::FreshTestFolder("vistrel_fd_");
        std::filesystem::create_directories(dir_ / "子目录");
        std::filesystem::create_directories(dir_ / "plain");
        // The names mix letter cases, two extensions that fit "*.QD*", one that does not, and a
        // name with no dot, so a filter has something to keep and something to reject.
        for (const char* name : {"a.qdv", "B.QDV", "c.qds", "中文图形.qdv", "notes.txt", "README",
                                 "一个很长很长的名字，比八个字符长得多的绘图文件.qdv"})
            std::ofstream(dir_ / name) << "x";
        std::ofstream(dir_ / "子目录" / "inner.qds") << "x";
        FileDialogFolder = dir_.string();
        OpenFilePattern = "*.QD*";
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir_);
        FileDialogFolder.clear();
        OpenFilePattern = "*.QD*";
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

// Case is folded only for matching; the listing keeps the spelling on disk. The expected order is
// by byte value: "B" (0x42) comes before "a" (0x61), and the Chinese names follow the Latin ones.
TEST_F(FileDialogStateTest, PatternsIgnoreTheCaseOfLettersButNamesKeepTheirs)
{
    EXPECT_TRUE(MatchesFilePattern("B.QDV", "*.qd*"));
    EXPECT_TRUE(MatchesFilePattern("a.qdv", "*.QD*"));
    EXPECT_TRUE(MatchesFilePattern("c.qds", "?.qds"));
    EXPECT_FALSE(MatchesFilePattern("notes.txt", "*.qd*"));
    // "*.*" also takes a name without a dot, so it stands for any file.
    EXPECT_TRUE(MatchesFilePattern("README", "*.*"));
    // "?" stands for exactly one character, so the two letters of "ab" do not fit.
    EXPECT_FALSE(MatchesFilePattern("ab.qdv", "?.qdv"));
    FileDialogState s(FileDialogKind::Open, "*.QD*", "");
    s.Start();
    EXPECT_EQ(s.folder, dir_.string());
    EXPECT_EQ(s.listing.files, (std::vector<std::string>{"B.QDV", "a.qdv", "c.qds",
                                                         "一个很长很长的名字，比八个字符长得多的绘图文件.qdv",
                                                         "中文图形.qdv"}));
    EXPECT_EQ(s.listing.folders, (std::vector<std::string>{"[..]", "[plain]", "[子目录]"}));
    EXPECT_EQ(s.pathName, "*.QD*");
    EXPECT_TRUE(s.extension.empty());
}

TEST_F(FileDialogStateTest, ChoosingAFileGivesItsWholePathAsTheFileSystemSpellsIt)
{
    FileDialogState s(FileDialogKind::Open, "*.QD*", "");
    s.Start();
    std::string chosen;
    EXPECT_EQ(s.Ok("中文图形.qdv", false, chosen), FileDialogState::OkOutcome::Chosen);
    EXPECT_EQ(chosen, Path("中文图形.qdv"));
    EXPECT_EQ(s.Ok("B.QDV", false, chosen), FileDialogState::OkOutcome::Chosen);
    EXPECT_EQ(chosen, Path("B.QDV"));
    // The folder is where the next dialog starts.
    EXPECT_EQ(FileDialogFolder, dir_.string());
}

// A typed pattern never chooses a file. It filters the listing, is turned to lower case ("*.QDS"
// becomes "*.qds") and is stored in OpenFilePattern for later dialogs.
TEST_F(FileDialogStateTest, ATypedPatternStaysOpenListsItsFilesAndBecomesTheOpenPattern)
{
    FileDialogState s(FileDialogKind::Open, "*.QD*", "");
    s.Start();
    std::string chosen;
    EXPECT_EQ(s.Ok("*.QDS", false, chosen), FileDialogState::OkOutcome::StayOpen);
    EXPECT_EQ(s.listing.files, (std::vector<std::string>{"c.qds"}));
    EXPECT_EQ(OpenFilePattern, "*.qds");
    EXPECT_EQ(s.pathName, "*.qds");
    // A pattern in another folder goes there.
    EXPECT_EQ(s.Ok("子目录/*.qd*", false, chosen), FileDialogState::OkOutcome::StayOpen);
    EXPECT_EQ(s.folder, Path("子目录"));
    EXPECT_EQ(s.listing.files, (std::vector<std::string>{"inner.qds"}));
    // A pattern in a folder that is not there is refused.
    EXPECT_EQ(s.Ok("nowhere/*.qdv", false, chosen), FileDialogState::OkOutcome::Refused);
    // Refusing must leave the state alone: the folder is still the one entered by the previous
    // pattern.
    EXPECT_EQ(s.folder, Path("子目录"));
}

TEST_F(FileDialogStateTest, AFolderNameWithoutASlashEntersTheFolder)
{
    FileDialogState s(FileDialogKind::Open, "*.qds", "");
    s.Start();
    std::string chosen;
    EXPECT_EQ(s.Ok("子目录", false, chosen), FileDialogState::OkOutcome::StayOpen);
    EXPECT_EQ(s.folder, Path("子目录"));
    EXPECT_EQ(s.listing.files, (std::vector<std::string>{"inner.qds"}));
    // Entering a folder puts the pattern back in the name edit in place of the folder name just
    // typed.
    EXPECT_EQ(s.pathName, "*.qds");
    // "[..]" leads back up, the pattern kept.
    EXPECT_TRUE(s.EnterFolderEntry("[..]"));
    EXPECT_EQ(s.folder, dir_.string());
    EXPECT_EQ(s.listing.files, (std::vector<std::string>{"c.qds"}));
    // Choosing a folder entry shows where it leads in the name edit.
    s.SelectFolderEntry("[plain]", s.pathName);
    EXPECT_EQ(s.pathName, "plain/*.qds");
}

// The extension of the first name wins over the second argument: "绘图1.qdv" gives ".qdv", and
// ".wmf" is only the alternative. A name that already has a dot, such as "own.name.txt", gets
// nothing added.
TEST_F(FileDialogStateTest, ANameWithoutADotTakesTheDefaultExtension)
{
    FileDialogState s(FileDialogKind::Save, "绘图1.qdv", ".wmf");
    s.Start();
    EXPECT_EQ(s.extension, ".qdv");
    EXPECT_TRUE(s.listing.files.empty());   // Save As has no file list
    std::string chosen;
    EXPECT_EQ(s.Ok("新的图形", false, chosen), FileDialogState::OkOutcome::Chosen);
    EXPECT_EQ(chosen, Path("新的图形.qdv"));
    EXPECT_EQ(s.Ok("own.name.txt", false, chosen), FileDialogState::OkOutcome::Chosen);
    EXPECT_EQ(chosen, Path("own.name.txt"));
}

TEST_F(FileDialogStateTest, TheSaveAsBoxSwitchesTheTypedNamesExtensionAndBack)
{
    FileDialogState s(FileDialogKind::Save, "图形.qdv", ".wmf");
    s.Start();
    std::string edit;
    s.SwitchExtension(true, edit);
    EXPECT_EQ(edit, "图形.wmf");
    s.SwitchExtension(false, edit);
    EXPECT_EQ(edit, "图形.qdv");
    std::string chosen;
    s.SwitchExtension(true, edit);
    // The switch changes the default extension as well as the edit text, so a bare "图形" now ends
    // in ".wmf".
    EXPECT_EQ(s.Ok("图形", false, chosen), FileDialogState::OkOutcome::Chosen);
    EXPECT_EQ(chosen, Path("图形.wmf"));
}

TEST_F(FileDialogStateTest, TheRootHasNoWayUpAndAFolderAlwaysHasOneFirst)
{
    auto root = ListFolder("/", "*.*", false);
    ASSERT_TRUE(root);
    // A root without subfolders gives an empty list, so front() is asked only after that check.
    EXPECT_TRUE(root->folders.empty() || root->folders.front() != "[..]");
    auto sub = ListFolder(Path("plain"), "*.*", false);
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->folders, (std::vector<std::string>{"[..]"}));
    // Listing a plain file gives no result at all, which differs from the empty listing of a real
    // folder.
    EXPECT_FALSE(ListFolder(Path("a.qdv"), "*.*", true));
}

TEST_F(FileDialogStateTest, AStartFolderThatIsGoneIsReportedAndTheDocumentsFolderTakesItsPlace)
{
    FileDialogFolder = Path("gone");
    // The dialog only starts in a folder that is there.
    FileDialogState s(FileDialogKind::Open, "*.qdv", "");
    EXPECT_EQ(s.folder, DocumentsFolder());
    // A folder that goes away while the dialog is open.
    FileDialogState t(FileDialogKind::Open, "*.qdv", "");
    // The constructor has already replaced a missing folder, so the field is set by hand to let
    // Start meet one. Start then moves to the documents folder and leaves the lost path in
    // lostFolder.
    t.folder = Path("gone");
    t.Start();
    ASSERT_TRUE(t.lostFolder);
    EXPECT_EQ(*t.lostFolder, Path("gone"));
    EXPECT_EQ(t.folder, DocumentsFolder());
}

TEST_F(FileDialogStateTest, TypedPathsAreExpandedAgainstTheFolder)
{
    EXPECT_EQ(ExpandFileName("/a/b", "c.qdv"), "/a/b/c.qdv");
    EXPECT_EQ(ExpandFileName("/a/b", "../c.qdv"), "/a/c.qdv");
    // An absolute path ignores the folder; "." is dropped and the closing slash stays.
    EXPECT_EQ(ExpandFileName("/a/b", "/x/./y/"), "/x/y/");
    // Four steps up from a folder two levels deep stop at the root.
    EXPECT_EQ(ExpandFileName("/a/b", "../../../.."), "/");
    const char* home = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string kept = home ? home : "";
    setenv("HOME", dir_.c_str(), 1);
    EXPECT_EQ(ExpandFileName("/a", "~/z"), dir_.string() + "/z");
    if (home)
        setenv("HOME", kept.c_str(), 1);
    else
        unsetenv("HOME");
}

// The folder kept between runs comes back as it was, blanks at its ends
// included; a name that would break its line of the preferences file is
// not kept, nor a kept folder that is gone.
TEST_F(FileDialogStateTest, TheFolderKeptBetweenRunsComesBackAsItWas)
{
    const std::string ini = Path("prefs.ini");
    // The preferences file name and its switch are globals, so they are saved here and put back at
    // the end.
    const std::string savedName = IniFileName;
    const bool savedSwitch = IniNameFromSwitch;
    IniFileName = ini;
    IniNameFromSwitch = true;
    struct Case {
        std::string folder;
        bool kept;
    } cases[] = {
        {Path("子目录"), true},
        {Path(" blank ends "), true},
        {Path("line\nbreak"), false},
        {Path("return\rhere"), false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(ini);
        std::filesystem::create_directories(c.folder);
        ReadFileDialogFolder();
        FileDialogFolder = c.folder;
        SaveFileDialogFolder();
        // Clearing the global between saving and reading shows that the value really comes from
        // the file.
        FileDialogFolder.clear();
        ReadFileDialogFolder();
        EXPECT_EQ(FileDialogFolder, c.kept ? c.folder : std::string()) << c.folder;
    }
    // Gone by the next run: forgotten.
    FileDialogFolder = Path("plain");
    SaveFileDialogFolder();
    // The folder goes after saving, so the file still names it and the reader has to check that it
    // exists.
    std::filesystem::remove_all(Path("plain"));
    FileDialogFolder.clear();
    ReadFileDialogFolder();
    EXPECT_EQ(FileDialogFolder, "");
    IniFileName = savedName;
    IniNameFromSwitch = savedSwitch;
}

} // namespace
} // namespace vistrel
