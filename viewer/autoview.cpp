// Opening, drawing and closing the autoview window.
#include "viewer/autoview.hpp"

#include "screen/video.hpp"
#include "viewer/viewer.hpp"

namespace viewer {

namespace {

// Shows a file in a window laid over the screen while the window that was current stays current.
// The pointer view.window is the shared open state: OpenAutoview sets it, CloseAutoview clears it,
// and drawing or running without it does nothing. Both ways of viewing go through ViewFile, one
// drawing once and the other taking keys.
constexpr int kAutoviewStyle = screen::kStyleSingle | screen::kStyleClear;

// The frame and the title again: a panel drawn meanwhile may have painted over them.
void DrawFrame(Autoview& view, const std::string& name) {
    screen::SetWindowTitle(view.window, name.empty() ? std::string() : " " + name + " ");
}

}  // namespace

bool OpenAutoview(Autoview& view, int col, int row, int width, int height) {
    // A window already open counts as success and keeps its place and size; the new ones are
    // ignored.
    if (view.window) return true;
    screen::TextWindow* previous = screen::CurrentWindow();
    const std::uint8_t text = screen::Colour(screen::ColourSlot::infoWindow);
    const std::uint8_t frame = screen::Colour(screen::ColourSlot::mainWindowFrame);
    (void)screen::OpenWindow(view.window, col, row, width, height, text, frame, kAutoviewStyle);
    if (view.window) view.window->helpContext = kHelpViewer;
    // The panel stays the current window; the autoview window only lies above it on the screen.
    if (previous) screen::SelectWindow(previous);
    return view.window != nullptr;
}

void CloseAutoview(Autoview& view) {
    if (!view.window) return;
    screen::TextWindow* previous = screen::CurrentWindow();
    screen::DestroyWindow(view.window);
    view.window = nullptr;
    screen::SelectWindow(previous);
}

void ShowInAutoview(Autoview& view, const std::string& name, bool isFile) {
    if (!view.window) return;
    screen::TextWindow* previous = screen::CurrentWindow();
    const int deferral = screen::BeginDeferredRefresh(2);
    DrawFrame(view, isFile ? name : std::string());
    // For a non-file the test stops before ViewFile, so the name is never viewed. Either way the
    // blanks wipe out what the window showed before.
    if (!isFile || ViewFile(name, view.window, kDrawOnce, false, nullptr, 1) != kViewDone) {
        screen::FillWindow(view.window, U' ');
    }
    screen::SelectWindow(previous);
    // The deferral is ended here only when the call above returned 2.
    if (deferral == 2 && screen::EndDeferredRefresh(2) == 0) screen::ShowWindowArea(*view.window);
}

int RunInAutoview(Autoview& view, const std::string& name) {
    if (!view.window) return kViewDone;
    screen::TextWindow* previous = screen::CurrentWindow();
    DrawFrame(view, name);
    const int result = ViewFile(name, view.window, kInteractive, false, nullptr, 1);
    screen::SelectWindow(previous);
    // Negative results reach the caller as kViewDone, as when no window is open.
    return result < 0 ? kViewDone : result;
}

}  // namespace viewer
