#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

/*  A small file that several processes read and rewrite (the shared mapping file):
    a stamp that tells cheaply whether it changed, a lock that makes one process's
    read-change-write whole, and a write that readers never see half done.
*/
namespace tuvo::platform
{
/** What identifies one version of a file: a rewrite gives a new stamp. */
struct FileStamp
{
    bool exists = false;
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedNs = 0;

    bool operator== (const FileStamp& other) const noexcept
    {
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size
            && modifiedNs == other.modifiedNs;
    }
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }
};

/** The file's stamp now (one stat call; symbolic links are followed). */
FileStamp stampOf (const juce::File& file);

/** Holds an exclusive lock on a folder, among the programs that ask for this lock, or
    nothing when another holds it past `waitMs` (0: it never waits). Released when
    destroyed. */
class FolderLock final
{
public:
    explicit FolderLock (const juce::File& folder, int waitMs = 0);
    ~FolderLock();

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

    bool isHeld() const noexcept { return descriptor >= 0; }
    /** Not held because another holds it (rather than a folder that cannot be opened). */
    bool isBusy() const noexcept { return busy; }

private:
    int descriptor = -1;
    bool busy = false;
};

/** Where a path leads: the file a symbolic link (or a chain of them) names, or the
    path itself when it does not exist. */
juce::File linkedTarget (const juce::File& file);

/** Replaces the file's content with the bytes: they go to a new file beside it, which
    is flushed to the disk and then takes the file's place, and the folder is flushed
    too, so a reader sees the old content or the new, never a part, and after a power
    cut the file holds one or the other. A symbolic link is written through: the file it
    names is replaced, the link stays. The new file's stamp goes to `written`. Fails with
    the system's reason, leaving the file as it was, when any step fails. */
juce::Result replaceFileAtomically (const juce::File& file, const std::string& bytes, FileStamp* written = nullptr);

/** Removes the temporary files that replaceFileAtomically() left beside the file when
    the process writing them ended before it was done (a crash, a kill). Those of
    running processes are left alone. Returns how many were removed. */
int removeStaleTemporaries (const juce::File& file);
} // namespace tuvo::platform
