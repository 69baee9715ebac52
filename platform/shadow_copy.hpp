// A copy of a file in a hidden directory beside it, for a program that rewrites the file (an
// archiver adding or deleting members): the copy takes the file's place only when the program
// succeeded, so a failure, a full disk or a crash in the middle leaves the file as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_copy.hpp"
#include "platform/os_error.hpp"

namespace platform {

class ShadowCopy {
  public:
    ShadowCopy() = default;
    ~ShadowCopy() { Discard(); }
    ShadowCopy(const ShadowCopy&) = delete;
    ShadowCopy& operator=(const ShadowCopy&) = delete;

    // Makes the hidden directory beside target (a symbolic link is followed to the file it names)
    // and, when target exists, a complete copy of it there under its own name; a missing target is
    // FileNotFound when mustExist is set, else the program makes the file new.
    [[nodiscard]] OsError Prepare(std::string_view target, bool mustExist);
    // The file the program works on.
    const std::string& Path() const { return copy_; }
    // Puts the copy in the target's place. FileExists (the target is left alone) when the target
    // changed, appeared or vanished since Prepare; FileNotFound when the program left no file.
    [[nodiscard]] OsError Commit();
    // After Commit found no file: the program removed the file it worked on (arj deletes an
    // archive it emptied), so the target goes as well, unless it changed since Prepare (then
    // FileExists and it stays).
    [[nodiscard]] OsError RemoveTarget();
    // Removes the copy and the hidden directory (also done when the object ends).
    void Discard();
    // The system's text for the last failure.
    std::string ErrorText() const;

  private:
    OsError Failed(int err);
    std::string target_;
    std::string directory_;
    std::string copy_;
    bool existed_ = false;
    FileStatus before_{};
    int errno_ = 0;
};

}  // namespace platform
