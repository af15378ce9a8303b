// Finding the ppdev device of a parallel port by its base address, and the
// explanation given when the port cannot be reached.
#include "platform/linux_port_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qrx {
namespace {

namespace fs = std::filesystem;

class ParportLookupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qrx-parport-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "proc");
        fs::create_directories(root / "dev");
    }
    void TearDown() override { fs::remove_all(root); }

    void addPort(const std::string& name, const std::string& baseAddr) {
        fs::create_directories(root / "proc" / name);
        std::ofstream(root / "proc" / name / "base-addr") << baseAddr;
    }

    fs::path root;
};

TEST_F(ParportLookupTest, MatchesTheFirstNumberOfBaseAddr) {
    addPort("parport0", "888\t1912\n");
    addPort("parport1", "632\t1656\n");
    addPort("parport12", "956\t-1\n");
    addPort("default", "888\n");
    const std::string proc = (root / "proc").string();
    struct Case {
        std::uint32_t base;
        std::optional<int> number;
    };
    for (const Case& c : {Case{888, 0}, Case{632, 1}, Case{956, 12}, Case{1912, std::nullopt},
                          Case{0x2F8, std::nullopt}}) {
        SCOPED_TRACE(c.base);
        EXPECT_EQ(findParportByBase(proc, c.base), c.number);
    }
    EXPECT_EQ(findParportByBase((root / "missing").string(), 888), std::nullopt);
}

TEST_F(ParportLookupTest, UnopenableDeviceIsExplainedWithItsName) {
    addPort("parport3", "888 1912\n");
    LinuxPortIoProvider provider((root / "proc").string(), (root / "dev").string());
    std::string whyNot;
    EXPECT_EQ(provider.portAt(888, whyNot), nullptr);
    EXPECT_NE(whyNot.find((root / "dev" / "parport3").string()), std::string::npos) << whyNot;
    EXPECT_NE(whyNot.find("0x378"), std::string::npos);
    EXPECT_NE(whyNot.find("group lp"), std::string::npos);
}

}  // namespace
}  // namespace qrx
