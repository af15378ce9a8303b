// The classic Run and Display picture as the program writes it without a
// display: a few frames of the default set on the simulated board must give
// the very PNG file kept in tests/data, byte for byte, as long as the view
// key is never pressed. Anything the analyser view adds must leave it alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "line_mode_run.h"
#include "ui/canvas.h"

namespace qrx {
namespace {

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

class ClassicPicture : public EndToEndLineMode {};

TEST_F(ClassicPicture, HeadlessPngIsByteIdenticalWithoutTheViewKey) {
    // The reference holds the plot font's glyphs.
    if (!Canvas().hasFont()) GTEST_SKIP() << "no plot font";
    // Compute, program, Run and Display for four frames, leave, exit.
    // Programming the simulated board takes most of it: under the
    // sanitizers on a busy machine well over the usual minute.
    const ProgramRun run = this->run("--board=sim --sim-time=virtual",
                                     "10\n12\n13\n\n\n\n\n9\n20\n", "", 600);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string picture = fileBytes(dir_ / "qrx-plot.png");
    const std::string reference =
        fileBytes(fs::path(QRX_TEST_DATA_DIR) / "measure" / "run_display_classic.png");
    ASSERT_FALSE(reference.empty());
    ASSERT_FALSE(picture.empty()) << run.err;
    // Bytes, not a diff: the files are binary.
    EXPECT_TRUE(picture == reference)
        << "qrx-plot.png differs from the reference (" << picture.size() << " against "
        << reference.size() << " bytes)";
}

}  // namespace
}  // namespace qrx
