// The file a save writes: the target checked before anything is drawn, its symbolic links
// followed to the file that takes the image, and the temporary file written beside that one.
#ifndef SAVETARGET_H
#define SAVETARGET_H

#include "canvas/SaveResult.h"

#include <sys/types.h>

#include <cstdio>
#include <string>

class SaveTarget {
public:
    // Links followed at most, as many as the kernel follows in one path.
    static constexpr int mostlinks = 40;
    // ".tmp-" and six letters.
    static constexpr size_t temporarysuffix = 11;

    // Whether filename may take a new image, as the shell's > would see it: refused are no name
    // (badname), a folder (badname, error EISDIR), a device, a FIFO or a socket, an existing
    // file the user may not write (notwritable, with access's errno) and a link that leads to
    // no folder or goes round in a loop (badlink). A link is followed to its end: a dangling
    // one to the file it names, whose folder must exist. Written when it may be written;
    // a folder that is missing or locked is found when the temporary file is made.
    SaveError check(const char* filename);

    // The file the finished temporary file is renamed to: the target, or where its links end.
    const std::string& file() const { return path; }

    // A new file for writing, beside file(), named after it with ".tmp-" and six random letters
    // or digits (its name cut, if need be, to fit in NAME_MAX). A new target's file gets the
    // permissions of any new file (the umask's or the folder's default ACL); one that replaces
    // a file gets its permission bits, and its owner and group where the user may set them.
    // Null, with errno set, when none can be made.
    FILE* createTemporary(std::string& temp) const;

    // Whether name is one that createTemporary gives the temporary file of target (both without
    // a folder, or both in the same one, and target short enough not to be cut): target,
    // ".tmp-" and six of the letters and digits it draws from.
    static bool isTemporaryName(const std::string& name, const std::string& target);

    // The name in folder/name of path cut to at most most bytes, not inside a UTF-8 character;
    // the folder part is kept whole.
    static std::string cutName(const std::string& path, size_t most);

private:
    bool keepOwner(int fd) const;

    std::string path;
    bool replaces = false;  // an existing file is replaced: its bits and owner are kept
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
};

#endif
