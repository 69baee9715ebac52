// The screen of the panels as a whole: the rows below the lists with and without the command
// window, the dark screen after the idle time, and the autoview window drawn only when what it
// shows changed.
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "companions/companion_files.hpp"
#include "frame/commands.hpp"
#include "frame/panel_run.hpp"
#include "frame/settings.hpp"
#include "input/keys.hpp"
#include "platform/drives.hpp"
#include "screen/video.hpp"
#include "tests/support/screen_test.hpp"
#include "tests/support/script_steps.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using namespace input;
using testsupport::ScreenTest;

constexpr std::uint32_t kMinuteMs = 60 * 1000;

// Everything the terminal shows: the cells and the cursor.
struct Picture {
    std::vector<platform::Cell> cells;
    int cursorCol = 0;
    int cursorRow = 0;
    platform::CursorShape shape = platform::CursorShape::Underline;
    friend bool operator==(const Picture&, const Picture&) = default;
};

class PanelViewTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        saved_ = platform::CurrentDirectory();
        dir_.Directory("alpha");
        dir_.Directory("beta");
        Write("a.txt", "first text\n");
        Write("b.doc", "second text\n");
        frame::Setup() = frame::SetupRecord{};
        for (auto& option : frame::Setup().options) option = 0;
        frame::Setup().options[1] = 1;  // ask before ending
        frame::Setup().panelLayout = 3;
        frame::SetSettingsPath(settings_ / "quilldeck.SET");
        frame::InstallMissingCompanions(settings_ / "quilldeck.SET");
        path_ = dir_.Path().string();
        Console().OnStarved([this] { script_.Next(Dump(), [this] { Keys({ESC, 'y'}); }); });
    }
    void TearDown() override {
        Console().OnStarved(nullptr);
        platform::SetCurrentDirectory(saved_);
        ScreenTest::TearDown();
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }
    void Then(std::function<void()> step) { script_.Then(std::move(step)); }
    void ThenQuit() {
        Then([this] { Keys({ESC}); });
        Then([this] {
            EXPECT_TRUE(Has(" Exit QUILLDECK ? ")) << Dump();
            Keys({'y'});
        });
    }
    int Run() {
        const int result = frame::PanelRun(frame::kInitialRunMode, 3, &path_, &path_);
        EXPECT_EQ(script_.Left(), 0u) << " steps did not run";
        script_ = testsupport::ScriptSteps{};
        return result;
    }
    bool Has(const std::string& text) const { return Dump().find(text) != std::string::npos; }
    Picture Shown() {
        Picture picture;
        for (int row = 0; row < Console().Rows(); ++row) {
            for (int col = 0; col < Console().Cols(); ++col) picture.cells.push_back(Console().At(col, row));
        }
        picture.cursorCol = Console().CursorCol();
        picture.cursorRow = Console().CursorRow();
        picture.shape = Console().Shape();
        return picture;
    }
    bool AllDark() {
        for (int row = 0; row < Console().Rows(); ++row) {
            for (int col = 0; col < Console().Cols(); ++col) {
                const platform::Cell& cell = Console().At(col, row);
                if ((cell.ch != U' ' && cell.ch != 0) || cell.attr != 0) return false;
            }
        }
        return true;
    }

    testsupport::TempDir dir_{"qd-view"};
    testsupport::TempDir settings_{"qd-settings"};
    std::string path_;
    testsupport::ScriptSteps script_;

  private:
    std::string saved_;
};

// The rows below the lists: the command line and the key bar with the command window; without it
// the list windows reach the bottom row, and typed letters are the panels' commands.
TEST_F(PanelViewTest, TheBottomRowsWithAndWithoutTheCommandWindow) {
    struct Case {
        const char* name;
        bool commandWindowOff;
        bool menuLine;
        int separatorRow;
        int bottomRow;  // the lists' bottom frame
    };
    const Case cases[] = {
        {"with the command window", false, false, 19, 22},
        {"without", true, false, 21, 24},
        {"without, menu bar in the first line", true, true, 21, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame::Setup().commandWindowOff = c.commandWindowOff;
        frame::Setup().options[13] = c.menuLine;
        std::string before;
        Then([&] {
            for (int col : {0, 40}) {
                EXPECT_TRUE(Shows(col, c.separatorRow, {"├"}));
                EXPECT_TRUE(Shows(col, c.bottomRow, {"└"}));
            }
            // The entries per column stay those of the lists with the command window.
            EXPECT_TRUE(Shows(1, 1 + c.menuLine, {"..          +", "alpha"})) << Dump();
            if (!c.commandWindowOff) {
                EXPECT_TRUE(Shows(0, 23, {path_ + ">"}));
                EXPECT_TRUE(AttrIs(0, 23, 80, 1, screen::Colour(screen::ColourSlot::lineEditor)));
                EXPECT_TRUE(Shows(0, 24, {" 1Help   2Menue"}));
                EXPECT_TRUE(Console().CursorVisible());
                EXPECT_EQ(Console().CursorRow(), 23);
            } else {
                EXPECT_TRUE(Shows(0, 23, {"│"}));
                EXPECT_TRUE(Shows(79, 24, {"┘"}));
                EXPECT_FALSE(Has(path_ + ">"));
                EXPECT_FALSE(Has("1Help"));
                EXPECT_FALSE(Console().CursorVisible());
            }
            Type("k");
        });
        if (!c.commandWindowOff) {
            // The letter went into the command line.
            Then([this] {
                EXPECT_TRUE(Shows(0, 23, {path_ + ">k "})) << Dump();
                Keys({BS});
            });
        } else {
            // The letter ran the mask command; Ctrl-J fills no hidden line that Enter would run,
            // and the bottom row is no key bar to click.
            Then([this] {
                EXPECT_TRUE(Has("Mask :")) << Dump();
                Keys({ESC});
            });
            Then([&] {
                before = Dump();
                Click(33, 24);  // where the key bar has "5Copy"
            });
            Then([&] {
                EXPECT_EQ(Dump(), before);
                Keys({DOWN, frame::keys::CTRL_J, RETURN});
            });
            Then([this] { EXPECT_TRUE(Has(path_ + "/alpha/*.*")) << Dump(); });
        }
        ThenQuit();
        EXPECT_EQ(Run(), 27);
    }
}

// After the idle time the panels' wait darkens every cell and hides the cursor; the input that
// wakes the screen is not carried out, and the screen comes back exactly as it was.
TEST_F(PanelViewTest, TheScreenGoesDarkAfterTheIdleTimeAndWakesWithoutCarryingOutTheWakingInput) {
    struct Case {
        const char* name;
        bool commandWindowOff;
        std::function<void()> wake;
    };
    const std::vector<Case> cases = {
        {"a key", false, [this] { Keys({ESC}); }},
        {"a click on an entry", false, [this] { Click(1, 5); }},
        {"Ctrl alone", false,
         [this] {
             Console().PushShift(platform::kShiftCtrl);
             Console().PushShift(0, 10);
         }},
        {"a key without the command window", true, [this] { Keys({ESC}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetClicks();
        frame::Setup().commandWindowOff = c.commandWindowOff;
        frame::Setup().screenSaverMinutes = 5;
        Picture before;
        std::uint32_t since = 0;
        // A key after four minutes: the idle time starts again from it.
        Then([this] { Console().PushKey(testsupport::KeyEventFromCode(DOWN), 4 * kMinuteMs); });
        Then([&] {
            EXPECT_FALSE(AllDark());
            EXPECT_TRUE(Shows(1, 2, {"alpha"}));
            before = Shown();
            since = Console().NowMs();
        });  // nothing comes: the time runs on
        Then([&] {
            EXPECT_EQ(Console().NowMs() - since, 5 * kMinuteMs);
            EXPECT_TRUE(AllDark()) << Dump();
            EXPECT_FALSE(Console().CursorVisible());
            c.wake();
        });
        Then([&] {
            EXPECT_TRUE(Shown() == before) << Dump();
            EXPECT_FALSE(Has(" Exit QUILLDECK ? "));
            Keys({ESC});
        });
        Then([this] {
            EXPECT_TRUE(Has(" Exit QUILLDECK ? ")) << Dump();
            Keys({'y'});
        });
        EXPECT_EQ(Run(), 27);
    }
}

// A new terminal size wakes the dark screen: the panels come back laid out for it.
TEST_F(PanelViewTest, ANewSizeWakesTheDarkScreenWithThePanelsLaidOutAgain) {
    frame::Setup().screenSaverMinutes = 5;
    Then([] {});  // nothing comes: the time runs on
    Then([this] {
        EXPECT_TRUE(AllDark()) << Dump();
        Console().PushResize(100, 30);
    });
    Then([this] {
        EXPECT_TRUE(Shows(0, 27, {"└"})) << Dump();
        EXPECT_TRUE(Shows(50, 27, {"└"}));
        EXPECT_TRUE(Shows(0, 28, {path_ + ">"}));
        EXPECT_TRUE(Shows(0, 29, {" 1Help   2Menue"}));
        Keys({ESC});
    });
    Then([this] {
        EXPECT_TRUE(Has(" Exit QUILLDECK ? ")) << Dump();
        Keys({'y'});
    });
    EXPECT_EQ(Run(), 27);
}

// A time set in the Setup dialog counts at once, and no dialog goes dark.
TEST_F(PanelViewTest, TheDarkScreenTimeOfTheSetupDialogActsAtOnce) {
    frame::Setup().screenSaverMinutes = 5;
    std::uint32_t since = 0;
    Then([this] { Keys({frame::keys::ALT_T, 'R'}); });
    Then([this] {
        EXPECT_TRUE(Has("Time (min) :5")) << Dump();
        Type("1");
        Keys({RETURN});
    });
    Then([&] { since = Console().NowMs(); });
    Then([&] {
        EXPECT_EQ(Console().NowMs() - since, kMinuteMs);
        EXPECT_TRUE(AllDark());
        Keys({ESC});
    });
    Then([this] {
        EXPECT_FALSE(AllDark());
        Keys({ESC});
    });
    // The exit question waits for its answer without going dark.
    Then([&] {
        EXPECT_TRUE(Has(" Exit QUILLDECK ? ")) << Dump();
        since = Console().NowMs();
    });
    Then([&] {
        EXPECT_EQ(Console().NowMs(), since);
        EXPECT_TRUE(Has(" Exit QUILLDECK ? ")) << Dump();
        Keys({'y'});
    });
    EXPECT_EQ(Run(), 27);
}

// The autoview window shows the file under the cursor again only when the entry or the file
// changed: a key that changes neither pushes no more to the terminal than without the window.
TEST_F(PanelViewTest, TheAutoviewIsDrawnAgainOnlyWhenTheEntryOrTheFileChanged) {
    int pushes = 0;
    int plainPass = 0;
    Keys({DOWN, DOWN, DOWN});  // a.txt
    Then([&] {
        pushes = Console().Pushes();
        Keys({F12});  // no command
    });
    Then([&] {
        plainPass = Console().Pushes() - pushes;
        Keys({frame::keys::CTRL_F2});
    });
    Then([&] {
        EXPECT_TRUE(Shows(41, 1, {"first text"})) << Dump();
        pushes = Console().Pushes();
        Keys({F12});
    });
    Then([&] {
        EXPECT_EQ(Console().Pushes() - pushes, plainPass);
        Write("a.txt", "changed text, longer\n");
        Keys({F12});
    });
    Then([this] {
        EXPECT_TRUE(Shows(41, 1, {"changed text, longer"})) << Dump();
        Keys({DOWN});
    });
    Then([this] {
        EXPECT_TRUE(Shows(41, 1, {"second text"})) << Dump();
        Keys({frame::keys::CTRL_F2});
    });
    ThenQuit();
    EXPECT_EQ(Run(), 27);
}

}  // namespace
