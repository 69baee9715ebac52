// Finding a program as the shell finds it: the first word of a command line, looked up in the
// directories of PATH unless it names a path itself.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The first word of a command line as the shell splits it: leading blanks skipped, quotes ('...'
// and "...") and backslashes kept out of the word, the word ending at the first unquoted blank.
std::string FirstCommandWord(std::string_view command);

// The full path of the program a word names: a word with a "/" (or a leading "~/", the home
// directory) is taken as it stands, any other word is looked up in the directories of PATH (an
// empty entry is the current directory). Only an executable file that is not a directory
// counts. "" when there is none.
std::string FindProgram(std::string_view word);

// Whether the first word of a command line names a program that can be started.
bool CheckProgramExists(std::string_view command);

}  // namespace platform
