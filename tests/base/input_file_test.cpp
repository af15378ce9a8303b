/*
 * Checks that readInputFile returns content only for regular files no larger than a given byte
 * bound, and otherwise leaves the optional empty and sets an InputFileProblem kind. The function
 * reports its result through problem and error out-parameters. InputFile::open applies the same
 * bound from the file's size when it opens the file: it yields an object that tests false on
 * refusal, and describeProblem gives the text that describeInputFileProblem produces.
 */
#include "base/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "config/temp_dir.h"

namespace qrx {
namespace {

using testing::TempDir;

// A bound equal to the size is accepted (4 bytes with bound 4) and one byte less is refused. A
// symlink to a regular file is followed. A fifo, a device reached through a symlink and a
// directory are all NotRegular.
TEST(InputFile, OnlyRegularFilesWithinTheBoundAreRead) {
    TempDir dir;
    dir.write("four", "abcd");
    std::filesystem::create_symlink(dir.path("four"), dir.path("link"));
    ASSERT_EQ(::mkfifo(dir.path("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", dir.path("zero"));
    struct Case {
        std::string path;
        std::size_t bound;
        InputFileProblem problem;
        const char* content;
    };
    const Case cases[] = {
        {dir.path("four"), 4, InputFileProblem::None, "abcd"},
        {dir.path("link"), 100, InputFileProblem::None, "abcd"},
        {dir.path("four"), 3, InputFileProblem::TooLarge, nullptr},
        {dir.path("none"), 100, InputFileProblem::Missing, nullptr},
        {dir.path("fifo"), 100, InputFileProblem::NotRegular, nullptr},
        {dir.path("zero"), 100, InputFileProblem::NotRegular, nullptr},
        {dir.path(), 100, InputFileProblem::NotRegular, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.bound));
        // problem is reset to None for each case, so the check below sees only what this call set.
        InputFileProblem problem = InputFileProblem::None;
        int error = 0;
        auto content = readInputFile(c.path, c.bound, problem, error);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(content.has_value(), c.content != nullptr);
        if (content && c.content) {
            EXPECT_EQ(*content, c.content);
        }
    }
    EXPECT_EQ(describeInputFileProblem(InputFileProblem::NotRegular), "not a regular file");
    // The third argument is the bound that appears in the text: 3 gives "larger than 3 bytes".
    EXPECT_EQ(describeInputFileProblem(InputFileProblem::TooLarge, 0, 3), "larger than 3 bytes");
}

// The size is looked at when the file is opened: a 2 GiB file (a hole, no
// disk used) is refused by open, and so by readInputFile.
TEST(InputFile, LargerThanTheBoundIsRefusedByItsSize) {
    TempDir dir;
    dir.write("huge", "abcd");
    // 2 << 30 is 2147483648 bytes. Resizing the file leaves a hole past the four written bytes.
    std::filesystem::resize_file(dir.path("huge"), std::uintmax_t{2} << 30);
    InputFile file = InputFile::open(dir.path("huge"), 4);
    EXPECT_FALSE(file);
    EXPECT_EQ(file.problem(), InputFileProblem::TooLarge);
    EXPECT_EQ(file.describeProblem(), "larger than 4 bytes");
    // A bound equal to the file's size lets open succeed, which shows that the refusal above
    // depended on the bound.
    EXPECT_TRUE(InputFile::open(dir.path("huge"), std::uintmax_t{2} << 30));
    InputFileProblem problem = InputFileProblem::None;
    int error = 0;
    // kTextInputBound is below 2 GiB, so the text reader refuses the file by its size as well.
    EXPECT_FALSE(readInputFile(dir.path("huge"), kTextInputBound, problem, error));
    EXPECT_EQ(problem, InputFileProblem::TooLarge);
}

}  // namespace
}  // namespace qrx
