// QUILLDECK's entry point: takes the terminal over and runs the program on it. Until the file
// panels exist, a stand-in panel run says so and ends the program.
#include "frame/startup.hpp"
#include "screen/box.hpp"

namespace {

int InterimPanelRun(int, int, const std::string*, const std::string*) {
    screen::MessageBox("QUILLDECK: the file panels are not built yet.");
    return frame::kRunSkipped;
}

}  // namespace

int main(int argc, char** argv) {
    if (!frame::StartTerminal()) return 1;
    return frame::RunProgram(argc, argv, InterimPanelRun);
}
