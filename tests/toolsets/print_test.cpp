// Printing the file under the cursor to a file or a command named by QD_LPTn, and to a printer
// device that must never be created.
#include "tools/print.hpp"

#include <cstdlib>

#include "tests/toolsets/tools_fixture.hpp"

namespace {

using namespace toolstest;
using input::RETURN;

class PrintTest : public PanelsTest {
protected:
    void TearDown() override {
        unsetenv("QD_LPT1");
        PanelsTest::TearDown();
    }
    // Prints name through Ctrl-F9 and the question, then lets check look at the result.
    void PrintWithCtrlF9(const std::string& name) {
        ThenGoto(name);
        Then([this] { Keys({input::CTRL_F9}); });
        ThenShows("Print '" + name + "' ? ", {'y'});
    }
    void Run() { PanelsTest::Run(left_.Path().string(), right_.Path().string()); }
};

TEST_F(PrintTest, ToAFileNamedByQdLpt1WithAFormFeedAfterEachFile) {
    const std::string printer = right_ / "printer.out";
    setenv("QD_LPT1", printer.c_str(), 1);
    frame::Setup().printerPort = 9;  // no such port: LPT1
    WriteBytes(left_ / "a.txt", Pattern(2500));  // two full blocks and a part
    WriteBytes(left_ / "empty.txt", "");
    PrintWithCtrlF9("a.txt");
    Then([this] { Keys({frame::keys::ALT_F, 'P'}); });  // File > Print
    ThenShows("Print 'a.txt' ? ", {'y'});
    PrintWithCtrlF9("empty.txt");
    ThenQuit();
    Run();
    EXPECT_TRUE(ReadBytes(printer) == Pattern(2500) + "\f" + Pattern(2500) + "\f\f");
    EXPECT_EQ(frame::Setup().printerPort, 1);
}

// Ctrl-F9 with a selection, "Select Files": every selected file is printed, each followed by a
// form feed.
TEST_F(PrintTest, CtrlF9PrintsTheSelectedFiles) {
    const std::string printer = right_ / "printer.out";
    setenv("QD_LPT1", printer.c_str(), 1);
    WriteBytes(left_ / "a.txt", "one");
    WriteBytes(left_ / "b.txt", "two");
    ThenGoto("a.txt");
    Then([this] { Keys({input::INS, input::INS, input::CTRL_F9}); });  // a.txt and b.txt selected
    ThenShows("Select Files", {'s'});
    ThenShows(" With confirmation ? ", {'n'});
    ThenQuit();
    Run();
    EXPECT_EQ(ReadBytes(printer), "one\ftwo\f");
}

TEST_F(PrintTest, IntoACommandAndACommandThatFails) {
    const std::string out = right_ / "piped";
    setenv("QD_LPT1", ("|cat > '" + out + "'").c_str(), 1);
    WriteBytes(left_ / "a.txt", "hello printer\n");
    PrintWithCtrlF9("a.txt");
    Then([] { setenv("QD_LPT1", "|cat > /dev/null; exit 3", 1); });
    PrintWithCtrlF9("a.txt");
    ThenShows(" Write error ! ", {RETURN});
    // A command that ends before it has read everything.
    Then([this] {
        WriteBytes(left_ / "a.txt", Pattern(1 << 20));
        setenv("QD_LPT1", "|exit 0", 1);
    });
    PrintWithCtrlF9("a.txt");
    ThenShows(" Write error ! ", {RETURN});
    ThenQuit();
    Run();
    EXPECT_EQ(ReadBytes(out), "hello printer\n\f");
}

TEST_F(PrintTest, APrinterDeviceIsNeverCreated) {
    frame::Setup().printerPort = 8;
    const std::string device = tools::PrinterTarget(8);
    ASSERT_EQ(device, "/dev/lp7");
    if (fs::exists(device)) GTEST_SKIP() << device << " exists on this machine";
    WriteBytes(left_ / "a.txt", "x");
    PrintWithCtrlF9("a.txt");
    ThenShows("File open error /dev/lp7", {RETURN});
    ThenQuit();
    Run();
    EXPECT_FALSE(fs::exists(device));
}

}  // namespace
