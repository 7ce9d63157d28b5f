// The largest figure a drawing file holds, written by the writer: its bytes
// are pinned, so that a faster writer is seen to write exactly what the
// writer always wrote, and reading it back gives every object again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/install_geometry_hooks.h"
#include "model/drawing_file_hooks.h"
#include "model/drawing_reader.h"
#include "model/drawing_writer.h"
#include "model/type_tree.h"
#include "tests/support/fan_figure.h"

namespace vistrel {
namespace {

// Saves the largest fan figure, pins the saved bytes by length and by a 64-bit FNV-1a hash, then
// opens the same file into a second drawing and counts its objects. Saving and opening take no
// drawing argument, so each drawing is selected as the current one first and the earlier selection
// is put back after it is cleared. The file hooks are shared state, copied at the start and
// restored at the end.
uint64_t Fnv1a(const std::vector<char>& bytes)
{
    uint64_t h = 14695981039346656037ull;
    for (char c : bytes) {
        // Without the cast a byte above 0x7F would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        h ^= static_cast<uint8_t>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::vector<char> FileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CountObjects(const Dravel& d)
{
    int n = 0;
    for (const GeoObject* o = d.objects; o; o = o->next)
        ++n;
    return n;
}

TEST(LargeFigureFile, the_largest_fan_is_written_as_it_always_was_and_reads_back_whole)
{
    DrawingFileHooks saved = GetDrawingFileHooks();
    InstallGeometryHooks();
    LoadTypeTable();
    const std::string path =
        (std::filesystem::temp_directory_path() / ("vistrel_fan_" + std::to_string(::getpid()) + ".qdv")).string();
    {
        Dravel w;
        InitDravel(w, 1);
        Dravel* before = SelectCurrentDravel(&w);
        fan::BuildFan(fan::kLargestSpokes, true);
        // A fan that no longer fills the file exactly fails here, not later as an unexplained
        // change of hash.
        ASSERT_EQ(CountObjects(w), MaxFileObjects);
        ASSERT_TRUE(SaveDravelFile(path.c_str()));
        ClearDravel(w);
        SelectCurrentDravel(before);
    }
    const std::vector<char> bytes = FileBytes(path);
    EXPECT_EQ(bytes.size(), 2223964u);
    EXPECT_EQ(Fnv1a(bytes), 0x8c463846b6fd6d6cull) << std::hex << Fnv1a(bytes);
    Dravel d;
    InitDravel(d, 1);
    Dravel* previous = SelectCurrentDravel(&d);
    int16_t result = 0;
    ASSERT_TRUE(OpenDravelFileByName(path.c_str(), result)) << "result " << int(result);
    EXPECT_EQ(CountObjects(d), MaxFileObjects);
    ClearDravel(d);
    SelectCurrentDravel(previous);
    std::remove(path.c_str());
    GetDrawingFileHooks() = saved;
}

} // namespace
} // namespace vistrel
