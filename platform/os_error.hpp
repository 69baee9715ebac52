// The return codes of the file and drive calls: the OS/2 numbers that messages such as "Error:%4d"
// show and that callers test, and the one mapping from errno onto them.
#pragma once

#include <cerrno>

namespace platform {

enum class OsError : int {
    NoError = 0,
    InvalidFunction = 1,    // ENOSYS
    FileNotFound = 2,       // ENOENT where the directory exists
    PathNotFound = 3,       // ENOENT of a directory part, ENOTDIR, ELOOP
    TooManyOpenFiles = 4,   // EMFILE, ENFILE
    AccessDenied = 5,       // EACCES, EPERM, ENOTEMPTY, EISDIR
    InvalidHandle = 6,      // EBADF
    NotEnoughMemory = 8,    // ENOMEM
    DriveNotReady = 15,     // unknown letter, drive no longer mounted or gone (ENOMEDIUM, ENODEV,
                            // ENXIO, ESTALE)
    NotSameDevice = 17,     // EXDEV
    NoMoreFiles = 18,       // a search found nothing (more)
    WriteProtect = 19,      // EROFS
    GeneralFailure = 31,    // EIO and every errno without an entry of its own
    SharingViolation = 32,  // EBUSY, ETXTBSY
    LockViolation = 33,     // EAGAIN, EDEADLK
    NotSupported = 50,      // ENOTSUP outside extended attributes
    FileExists = 80,        // EEXIST
    InvalidParameter = 87,  // EINVAL
    BrokenPipe = 109,       // EPIPE
    BufferOverflow = 111,   // ERANGE
    DiskFull = 112,         // ENOSPC, EDQUOT, EFBIG
    InvalidName = 123,      // EILSEQ
    FilenameTooLong = 206,  // ENAMETOOLONG
    EaListInconsistent = 255,
    EasNotSupported = 282,  // ENOTSUP / EOPNOTSUPP of an extended-attribute call
};

constexpr int Code(OsError error) {
    return static_cast<int>(error);
}

// What the failed call was about: ENOENT means "file not found" for a file name and "path not
// found" for a directory; ENOTSUP means "extended attributes not supported" for an xattr call.
enum class ErrnoContext { File, Path, ExtendedAttribute };

constexpr OsError OsErrorFromErrno(int err, ErrnoContext context = ErrnoContext::File) {
    switch (err) {
        case 0:
            return OsError::NoError;
        case ENOENT:
            return context == ErrnoContext::Path ? OsError::PathNotFound : OsError::FileNotFound;
        case ENOTDIR:
        case ELOOP:
            return OsError::PathNotFound;
        case EACCES:
        case EPERM:
        case ENOTEMPTY:
        case EISDIR:
            return OsError::AccessDenied;
        case EMFILE:
        case ENFILE:
            return OsError::TooManyOpenFiles;
        case EBADF:
            return OsError::InvalidHandle;
        case ENOMEM:
            return OsError::NotEnoughMemory;
        case ENOMEDIUM:
        case ENODEV:
        case ENXIO:
        case ESTALE:
            return OsError::DriveNotReady;
        case EXDEV:
            return OsError::NotSameDevice;
        case EROFS:
            return OsError::WriteProtect;
        case EBUSY:
        case ETXTBSY:
            return OsError::SharingViolation;
        case EAGAIN:
        case EDEADLK:
            return OsError::LockViolation;
        case ENOTSUP:  // EOPNOTSUPP has the same value on Linux
            return context == ErrnoContext::ExtendedAttribute ? OsError::EasNotSupported
                                                              : OsError::NotSupported;
        case EEXIST:
            return OsError::FileExists;
        case EINVAL:
            return OsError::InvalidParameter;
        case EPIPE:
            return OsError::BrokenPipe;
        case ERANGE:
            return OsError::BufferOverflow;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return OsError::DiskFull;
        case EILSEQ:
            return OsError::InvalidName;
        case ENAMETOOLONG:
            return OsError::FilenameTooLong;
        case ENOSYS:
            return OsError::InvalidFunction;
        default:
            return OsError::GeneralFailure;
    }
}

}  // namespace platform
