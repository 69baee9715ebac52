// The two drive views of the file panels: the "Drive Information" window listing every drive
// with its file system and capacity, and the drive selection window.
#pragma once

namespace panels {

// The drive number (1 = A:) has a letter in the drive map, whether its medium is there or not.
bool DriveExists(int driveNumber);
// Lists every drive that answers its queries in a full-screen window, waits for a key and
// returns to the directory that was current before.
void ShowDriveInformation();
// Shows the letters of the drives; a letter (typed in either case or clicked) makes that drive
// and its current directory current. Returns the letter of the drive that became current, 0
// after Esc or for a drive that is not ready.
int ChooseDrive();

}  // namespace panels
