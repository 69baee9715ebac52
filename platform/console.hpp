// The console: where the screen's cells go and where keys and mouse events come from. Two back
// ends stand behind it, the real terminal and the headless console of the tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace platform {

// One screen cell: one Unicode character and the PC attribute byte (low nibble foreground,
// high nibble background). A wide character takes two cells; the right one holds kWideTail.
struct Cell {
    char32_t ch = 0;
    std::uint8_t attr = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr char32_t kWideTail = 0x110000;  // right half of a wide character

// Shift-state bits as the keyboard reports them with every key and on request.
inline constexpr std::uint16_t kShiftRight = 0x0001;
inline constexpr std::uint16_t kShiftLeft = 0x0002;
inline constexpr std::uint16_t kShiftCtrl = 0x0004;
inline constexpr std::uint16_t kShiftAlt = 0x0008;

// One key as the keyboard reports it: a character (0 for function, cursor and Alt keys), the PC
// scan code and the shift state at the time of the key.
struct KeyEvent {
    char32_t character = 0;
    std::uint8_t scan = 0;
    std::uint16_t shift = 0;
    friend bool operator==(const KeyEvent&, const KeyEvent&) = default;
};

// Mouse buttons as a bit set.
inline constexpr std::uint8_t kMouseLeft = 0x01;
inline constexpr std::uint8_t kMouseRight = 0x02;
inline constexpr std::uint8_t kMouseMiddle = 0x04;

// One mouse report: the cell (0-based), the buttons held after the report, the wheel (1 up,
// 2 down, 0 none), whether it is a motion report, and the time in milliseconds.
struct MouseEvent {
    int col = 0;
    int row = 0;
    std::uint8_t buttons = 0;
    std::uint8_t wheel = 0;
    bool motion = false;
    std::uint16_t shift = 0;
    std::uint32_t timeMs = 0;
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};

enum class InputKind : int {
    None = 0,
    Key,          // key holds a typed key
    Mouse,        // mouse holds a report
    ShiftChange,  // Ctrl or Alt alone was pressed or released: see ShiftState
    Resize,       // the screen size changed: see QuerySize
    FocusLost,    // the terminal lost the focus: held modifiers are forgotten
    Break,        // a SIGINT from outside set the break-request flag: the waiting loop looks at it
};

struct InputEvent {
    InputKind kind = InputKind::None;
    KeyEvent key;
    MouseEvent mouse;
};

enum class CursorShape : int { Underline = 0, HalfBlock = 1, Hidden = 2 };

class Console {
public:
    virtual ~Console() = default;

    // The size of the screen in cells.
    virtual void QuerySize(int& cols, int& rows) = 0;
    // Asks for a screen of this size; the caller reads the real size back with QuerySize.
    virtual void RequestSize(int cols, int rows) = 0;

    // Pushes a rectangle of a cols x rows cell buffer to the screen, sending only what differs
    // from what the screen shows already.
    virtual void Push(const Cell* cells, int cols, int rows, int left, int top, int width, int height) = 0;
    // Puts the hardware cursor (0-based); a position off the screen hides it.
    virtual void SetCursor(int col, int row) = 0;
    virtual void SetCursorShape(CursorShape shape) = 0;

    // Waits up to timeoutMs (-1: for ever) for the next input; false when the time ran out.
    virtual bool WaitInput(InputEvent& event, int timeoutMs) = 0;
    // True when an input event is waiting (a peek that takes nothing away).
    virtual bool InputPending() = 0;
    // Milliseconds until input already read but not yet a key (an Esc that may begin a sequence)
    // becomes one; -1 when nothing is held.
    virtual int MsUntilSettled() { return -1; }
    // The shift state as last known: kShiftCtrl and kShiftAlt while those keys are held.
    virtual std::uint16_t ShiftState() = 0;

    // The millisecond counter, and a sleep measured against it.
    virtual std::uint32_t NowMs() = 0;
    virtual void SleepMs(int ms) = 0;
    virtual void Beep(int hz, int ms) = 0;

    // Hands the terminal to a child program (normal screen, cooked keyboard) and takes it back.
    // After Resume the screen content is unknown, so the next push sends every cell.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Raw keyboard (every key arrives, Ctrl-C and Ctrl-S too) or the terminal's cooked modes for a
    // child program that writes into the program's own screen.
    virtual void SetKeyboardRaw(bool raw) = 0;
    // Shows the terminal's own screen (what the shell and the programs wrote) in place of the
    // program's, keys still arriving as usual; pushes wait until the program's screen is back.
    virtual void ShowUserScreen(bool on) = 0;
    // Writes text (UTF-8, "\r\n" line ends) onto the terminal's own screen at its cursor while
    // that screen is shown: the prompts of a run on the user screen.
    virtual void WriteUserText(std::string_view text) = 0;
};

// The console in use. Until one is installed, a headless console of 80 x 25 stands in.
Console& ActiveConsole();
// Installs a console and returns the previous one (for tests that swap back).
std::unique_ptr<Console> InstallConsole(std::unique_ptr<Console> console);

}  // namespace platform
