// QUILLDECK's entry point: takes the terminal over and runs the file panels on it.
#include "frame/panel_run.hpp"
#include "frame/startup.hpp"

int main(int argc, char** argv) {
    if (!frame::StartTerminal()) return 1;
    return frame::RunProgram(argc, argv, frame::PanelRun);
}
