// A fresh temporary folder for the files of one test, removed with everything in it, and a
// small file system to mount on one.
#ifndef TESTFOLDER_H
#define TESTFOLDER_H

#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

// Whether anything of that name is there.
inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The bytes of a file; empty when it cannot be read.
// Writes bytes as the whole file at path (made, or cut to nothing first).
inline void writeFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

inline std::string contents(const std::string& path)
{
    std::string text;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return text;
    int c;
    while ((c = fgetc(f)) != EOF)
        text.push_back((char)c);
    fclose(f);
    return text;
}

struct Folder {
    std::string path;

    explicit Folder(const char* prefix = "fractal")
    {
        std::string t = testing::TempDir() + prefix + "-XXXXXX";
        if (mkdtemp(&t[0]))
            path = t;
        else
            ADD_FAILURE() << "no temporary folder " << t;
    }
    ~Folder()
    {
        // A test may have taken the write permission away.
        std::error_code e;
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, e);
        std::filesystem::remove_all(path, e);
    }
    // Empty without a folder, so nothing is written outside one.
    std::string file(const char* name) const { return path.empty() ? "" : path + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> entries() const { return namesIn(path); }
    // The names in any folder, sorted.
    static std::vector<std::string> namesIn(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    bool empty() const { return entries().empty(); }
};

// A tmpfs of the given options on the folder, for as long as the object lives; mounted() false
// where the system refuses (without the privilege).
struct Tmpfs {
    std::string path;
    bool done;
    Tmpfs(const std::string& path, const char* options)
        : path(path), done(mount("tmpfs", path.c_str(), "tmpfs", 0, options) == 0)
    {
    }
    ~Tmpfs()
    {
        if (done)
            umount2(path.c_str(), MNT_DETACH);
    }
    bool mounted() const { return done; }
};

#endif
