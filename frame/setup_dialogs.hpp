// The Setup dialogs: choice menus, prompt lines and forms that change the live settings record at
// once. Dialogs whose change needs a new screen queue the restart command in the current panel;
// the settings reach their file only through " ^Save setup ".
#pragma once

#include <string>

namespace frame {

// The setup numbers of the Setup and Special menu items.
inline constexpr int kSetupColours = 8;
inline constexpr int kSetupSave = 11;
inline constexpr int kSetupSort = 12;
inline constexpr int kSetupDarkScreen = 13;
inline constexpr int kSetupPreferences = 15;
inline constexpr int kSetupFunctionKeys = 16;
inline constexpr int kSetupDisplayMode = 17;
inline constexpr int kSetupUserMenu = 19;
inline constexpr int kSetupDirectories = 20;
inline constexpr int kSetupCommandWindow = 21;
inline constexpr int kSetupFileDisplay = 22;
inline constexpr int kSetupVideoMode = 23;
inline constexpr int kSetupPrinter = 24;
inline constexpr int kSetupArchiver = 26;
inline constexpr int kSetupConfirmations = 28;
inline constexpr int kSetupPrograms = 29;

// The "^Sortmode" choice; true when a mode was chosen (then stored in the settings).
bool SortDialog();
// Runs the dialog of a Setup menu item by its number; returns KEY_CLOSE_MENUS so that the menus
// close behind it.
int SetupDispatch(int setupNumber);

// The editor that the Setup items for the preferences, the archiver definitions and the user
// menus open their file in: the internal editor unless another one is set (tests record instead).
using SetupEditor = void (*)(const std::string& path);
// Returns the one it replaces.
SetupEditor SetSetupEditor(SetupEditor editor);

// The parts of the dispatcher that live in their own files.
void ColourDialog();
void FunctionKeysDialog();
void DirectoriesDialog();
void ConfirmationsDialog();
void ProgramsDialog();

// Asks the command loop for a follow-up action and, when restart is set, for the restart that
// builds the screen again (the current panel's requestedAction and pendingCommand).
void QueueSetupFollowUp(int requestedAction, bool restart);

}  // namespace frame
