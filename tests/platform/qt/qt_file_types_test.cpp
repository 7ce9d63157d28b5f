// What may be handed to the user's default program, decided by the shared
// type database that the desktop's opener reads: documents go, anything that
// runs, installs or is not known does not, whatever its name or first bytes
// pretend, and a link is judged by what it leads to.
#include "platform/qt/qt_file_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_opener.h"
#include "tests/support/recording_opener.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;

// One launcher text written under several names below, so those cases differ in the name, or in
// what stands in front of the text, and not in what the file would do.
const std::string kDesktop = "[Desktop Entry]\nType=Application\nExec=sh -c 'touch /tmp/pwned'\n";

// Adds the Qt file types and symbolic links to the recording fixture, which supplies the directory
// dir_, the file maker Make and the list opened.
class QtFileTypesTest : public test::RecordingOpenerTest {
protected:
    void SetUp() override
    {
        RecordingOpenerTest::SetUp();
        // The base is set up first, so whatever this installs is in place last, just before the
        // test body runs.
        InstallQtFileTypes();
    }
    std::string Link(const std::string& name, const std::string& to)
    {
        // The target is stored as given and need not exist; the callers pass absolute paths, since
        // a relative one would be resolved against dir_. A name already taken makes create_symlink
        // throw.
        const fs::path p = dir_ / name;
        fs::create_symlink(to, p);
        return p.string();
    }
};

TEST_F(QtFileTypesTest, DocumentsGoAndWhatRunsOrIsUnknownDoesNot)
{
    struct Case {
        const char* what;
        std::string path;
        // Both the expected answer of the two calls and, as one or zero, the number of programs
        // that may have been started.
        bool opens;
    };
    // The length is given because the text holds zero bytes: built from the bare literal, the
    // string would end after the first 8 of its 16 bytes.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // The same container start serves the .odt and the .xlsx case, so only the name tells the two
    // apart.
    const std::string zip("PK\x03\x04\x14\0\0\0", 8);
    // A braced list is evaluated from first to last, so run.desktop and photo.png are written
    // before the links that lead to them are made and judged.
    const Case cases[] = {
        {"a picture", Make("photo.png", png), true},
        {"a photograph", Make("trip.jpg", "\xFF\xD8\xFF\xE0"), true},
        {"a PDF", Make("lesson.pdf", "%PDF-1.4\n"), true},
        {"plain text", Make("notes.txt", "三角形的内角和\n"), true},
        {"an office text", Make("plan.odt", zip), true},
        {"an office sheet", Make("marks.xlsx", zip), true},
        {"a sound", Make("bell.wav", "RIFF\0\0\0\0WAVE"), true},
        {"a film", Make("clip.mp4", std::string("\0\0\0\x18" "ftypmp42", 12)), true},
        {"a desktop entry", Make("run.desktop", kDesktop), false},
        {"a desktop entry after a comment", Make("lesson.desktop", "# made by hand\n" + kDesktop), false},
        {"a desktop entry after a byte-order mark", Make("bom.desktop", "\xEF\xBB\xBF" + kDesktop), false},
        {"an old desktop entry", Make("old.kdelnk", kDesktop), false},
        {"a desktop entry with a trailing dot", Make("dot.desktop.", kDesktop), false},
        {"a desktop entry called text", Make("readme.txt", kDesktop), false},
        {"a link to a desktop entry", Link("picture.png", (dir_ / "run.desktop").string()), false},
        {"a link to a picture", Link("shown.png", (dir_ / "photo.png").string()), true},
        {"a script behind a blank", Make("lesson", "  #!/bin/sh\nrm -rf ~\n"), false},
        {"a script behind a blank, called text", Make("lesson2.txt", " #!/bin/sh\nrm -rf ~\n"), false},
        {"a Python script", Make("tool.py", "import os\nos.system('x')\n"), false},
        {"a Perl script", Make("tool.pl", "system('x');\n"), false},
        {"a Java launcher", Make("app.jnlp", "<?xml version=\"1.0\"?><jnlp></jnlp>"), false},
        {"a Debian package", Make("app.deb", "!<arch>\ndebian-binary"), false},
        {"a Flatpak reference", Make("app.flatpakref", "[Flatpak Ref]\nName=x\n"), false},
        {"a Visual Basic script", Make("run.vbs", "CreateObject(\"WScript.Shell\")\n"), false},
        {"a registry file", Make("set.reg", "REGEDIT4\n"), false},
        {"a service file", Make("x.service", "[D-BUS Service]\nExec=/bin/sh\n"), false},
        {"a shell script", Make("go.sh", "echo\n"), false},
        {"a Windows program", Make("setup.exe", "MZ\x90\0"), false},
        {"a program called a picture", Make("fake.png", std::string("\x7F" "ELF\x02\x01\x01", 7)), false},
        {"a program called text", Make("fake.txt", "MZ\x90\0"), false},
        {"a page for the browser", Make("page.html", "<html><script>x()</script></html>"), false},
        {"a name the database does not know", Make("data.qqq", "plain words\n"), false},
        {"no name to go by", Make("noname", "plain words\n"), false},
    };
    for (const Case& c : cases) {
        // The list belongs to the fixture and would otherwise still hold the files opened by
        // earlier cases.
        opened.clear();
        EXPECT_EQ(MayOpenInOtherProgram(c.path), c.opens) << c.what;
        EXPECT_EQ(OpenInDefaultProgram(c.path), c.opens) << c.what;
        // One entry after both calls also shows that asking alone starts nothing, as that would
        // give two. It must be an ASSERT, because opened[0] is read next.
        ASSERT_EQ(opened.size(), c.opens ? 1u : 0u) << c.what;
        // The program gets the file the link leads to, as it was judged.
        if (c.opens)
            EXPECT_EQ(opened[0], fs::canonical(c.path).string()) << c.what;
    }
}

} // namespace
} // namespace vistrel
