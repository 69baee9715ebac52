// QUILLDECK's entry point: takes the terminal over and runs the file panels on it.
#include "exec/user_menu.hpp"
#include "frame/panel_run.hpp"
#include "frame/startup.hpp"

int main(int argc, char** argv) {
    if (!frame::StartTerminal()) return 1;
    frame::SetUserMenuRun([](const std::string& settingsPath) { (void)exec::ShowUserMenu(settingsPath); });
    return frame::RunProgram(argc, argv, frame::PanelRun);
}
