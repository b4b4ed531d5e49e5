// The target's checks as the shell's > makes them, the links followed, and the temporary file
// that keeps the replaced file's permissions.
#include "places/SaveTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

namespace {

// The folder part of path, "." for a bare name.
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

SaveError refusal(SaveResult result, int error = 0)
{
    SaveError e;
    e.result = result;
    e.error = error;
    return e;
}

// What a link points to, empty with errno set when it cannot be read.
std::string linkText(const std::string& link, off_t size)
{
    // A link's size may change between lstat and readlink: a read that fills the buffer is
    // tried again with more room.
    std::vector<char> buffer((size_t)std::max<off_t>(size, 0) + 1);
    for (;;) {
        ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        if ((size_t)n < buffer.size())
            return std::string(buffer.data(), (size_t)n);
        if (buffer.size() > PATH_MAX) {
            errno = ENAMETOOLONG;
            return std::string();
        }
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace

SaveError SaveTarget::check(const char* filename)
{
    replaces = false;
    if (filename == nullptr || *filename == 0)
        return refusal(SaveResult::badname);
    path = filename;
    for (int links = 0;; ++links) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0) {
            // A new file. At the end of a link its folder must be there, as for the shell's >;
            // the target's own folder is checked by the temporary file's creation, which tells
            // what is wrong with it.
            if (links == 0)
                return refusal(SaveResult::written);
            if (errno != ENOENT)
                return refusal(SaveResult::badlink, errno);
            struct stat folder;
            if (stat(folderOf(path).c_str(), &folder) != 0)
                return refusal(SaveResult::badlink, errno);
            if (!S_ISDIR(folder.st_mode))
                return refusal(SaveResult::badlink, ENOTDIR);
            return refusal(SaveResult::written);
        }
        if (S_ISLNK(st.st_mode)) {
            if (links == mostlinks)
                return refusal(SaveResult::badlink, ELOOP);
            const std::string to = linkText(path, st.st_size);
            if (to.empty())
                return refusal(SaveResult::badlink, errno ? errno : ENOENT);
            path = to[0] == '/' ? to : folderOf(path) + "/" + to;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            return refusal(SaveResult::badname, EISDIR);
        if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
            return refusal(SaveResult::isdevice);
        if (S_ISFIFO(st.st_mode))
            return refusal(SaveResult::ispipe);
        if (S_ISSOCK(st.st_mode))
            return refusal(SaveResult::issocket);
        // With the effective ids, as open would check them: the superuser may write anything.
        if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            return refusal(SaveResult::notwritable, errno);
        replaces = true;
        mode = st.st_mode & 0777;
        owner = st.st_uid;
        group = st.st_gid;
        return refusal(SaveResult::written);
    }
}

std::string SaveTarget::cutName(const std::string& path, size_t most)
{
    const size_t slash = path.rfind('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (path.size() - start <= most)
        return path;
    size_t end = start + most;
    // Not in the middle of a character: back to the byte that starts one.
    while (end > start && ((unsigned char)path[end] & 0xC0) == 0x80)
        --end;
    return path.substr(0, end);
}

// The owner first: a change of owner may clear bits that fchmod then sets. A user who may not
// give the file away may still give it one of their groups; neither is a failure.
bool SaveTarget::keepOwner(int fd) const
{
    if (fchown(fd, owner, group) == 0)
        return true;
    if (errno != EPERM)
        return false;
    return fchown(fd, (uid_t)-1, group) == 0 || errno == EPERM;
}

namespace {

// What stands for the Xs of a temporary file's name.
const char temporaryletters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
const char temporarymark[] = ".tmp-";

}  // namespace

bool SaveTarget::isTemporaryName(const std::string& name, const std::string& target)
{
    const size_t mark = sizeof temporarymark - 1;
    if (name.size() != target.size() + temporarysuffix ||
        name.compare(0, target.size(), target) != 0 ||
        name.compare(target.size(), mark, temporarymark) != 0)
        return false;
    for (size_t i = target.size() + mark; i < name.size(); ++i)
        if (name[i] == 0 || !strchr(temporaryletters, name[i]))
            return false;
    return true;
}

FILE* SaveTarget::createTemporary(std::string& temp) const
{
    const auto& letters = temporaryletters;
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> letter(0, (int)sizeof letters - 2);
    const std::string stem = cutName(path, NAME_MAX - temporarysuffix) + temporarymark;
    // As many names as mkstemp tries before it gives up.
    for (int attempt = 0; attempt < 238328; ++attempt) {
        temp = stem;
        for (size_t i = sizeof temporarymark - 1; i < temporarysuffix; ++i)
            temp += letters[letter(random)];
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return nullptr;
            continue;
        }
        bool kept = !replaces || (keepOwner(fd) && fchmod(fd, mode) == 0);
        FILE* file = kept ? fdopen(fd, "wb") : nullptr;
        if (file)
            return file;
        int error = errno;
        close(fd);
        unlink(temp.c_str());
        errno = error;
        return nullptr;
    }
    return nullptr;
}
