// Finding the ppdev device of a parallel port by its base address, and the
// explanation given when the port cannot be reached.
#include "platform/linux_port_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qrx {
namespace {

namespace fs = std::filesystem;

class ParportLookupTest : public ::testing::Test {
  protected:
    // Each test builds its own fake tree under the temp directory, named after the running test so
    // no two tests share one; clearing it first removes any tree an earlier run left behind.
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("qrx-parport-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(root);
        fs::create_directories(root / "proc");
        fs::create_directories(root / "dev");
    }
    void TearDown() override { fs::remove_all(root); }

    // Mimics one port's entry in the proc tree: a directory holding a base-addr file with exactly
    // the text given.
    void addPort(const std::string& name, const std::string& baseAddr) {
        fs::create_directories(root / "proc" / name);
        std::ofstream(root / "proc" / name / "base-addr") << baseAddr;
    }

    fs::path root;
};

// Only the first number of base-addr is matched: 1912, the second number of parport0, finds
// nothing, and 0x2F8 has no entry at all. parport12 shows that a number of several digits is read
// whole, and the "default" entry, which also holds 888, does not change the answer of 0 for 888.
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
    // A proc directory that does not exist gives no match rather than an error.
    EXPECT_EQ(findParportByBase((root / "missing").string(), 888), std::nullopt);
}

// Each case sets up its own proc and dev trees, asks for the port at 888 (0x378) and checks that
// the explanation holds every expected phrase.
TEST_F(ParportLookupTest, UnreachablePortIsExplainedWithTheActualReason) {
    const std::string proc = (root / "proc").string();
    const std::string dev = (root / "dev").string();
    // The expected wording depends on whether the test itself runs as root.
    const std::string noDirectAccess =
        ::geteuid() == 0 ? "direct port access was refused even to root" : "needs root";
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::string procDir;
        int directAccess;  // what the request for direct access answers
        std::vector<std::string> reasons;
    };
    // The cases are, in turn: a port listed in proc with no device node, a plain empty file where
    // the device node should be, a port only at another base, no proc directory, and a direct
    // access request answered EINVAL.
    const std::vector<Case> cases = {
        {"DeviceNodeMissing",
         [&] { addPort("parport3", "888 1912\n"); },
         proc,
         0,
         {"No such device " + dev + "/parport3 for the parallel port at 0x378",
          "sudo modprobe ppdev"}},
        {"NotAPortDevice",
         [&] {
             addPort("parport2", "888\n");
             std::ofstream(root / "dev" / "parport2") << "";
         },
         proc,
         0,
         {"Cannot claim " + dev + "/parport2 for the parallel port at 0x378: "}},
        // Root without a port: not "needs root", but why it failed.
        {"NoDeviceWithTheBaseDirectAccessRefused",
         [&] { addPort("parport0", "632\n"); },
         proc,
         EPERM,
         {"No access to the parallel port at 0x378: no " + dev + "/parportN has this base address",
          noDirectAccess}},
        {"NoDriverDirectAccessRefused",
         [] {},
         (root / "no-proc").string(),
         EPERM,
         {"no parallel port driver is loaded (" + (root / "no-proc").string() + " does not exist",
          noDirectAccess}},
        {"PortBeyondDirectReach", [] {}, proc, EINVAL, {"addresses below 0x10000 only"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trees are rebuilt for each case so that entries from one case cannot satisfy the
        // next.
        fs::remove_all(root / "proc");
        fs::remove_all(root / "dev");
        fs::create_directories(root / "proc");
        fs::create_directories(root / "dev");
        c.setUp();
        int asked = 0;
        // This callback answers the request for direct access: it checks that it is asked for base
        // 888 and returns the case's answer.
        LinuxPortIoProvider provider(c.procDir, dev, [&](std::uint32_t base) {
            ++asked;
            EXPECT_EQ(base, 888u);
            return c.directAccess;
        });
        std::string whyNot;
        EXPECT_EQ(provider.portAt(888, whyNot), nullptr);
        for (const std::string& reason : c.reasons)
            EXPECT_NE(whyNot.find(reason), std::string::npos) << reason << "\n" << whyNot;
        // None of the explanations may mention the lp group.
        EXPECT_EQ(whyNot.find("group lp"), std::string::npos) << whyNot;
    }
}

}  // namespace
}  // namespace qrx
