// The targets of --render and --movie as the shell's > would treat them, run as the program's own
// process: refused kinds before any drawing, kept permissions, links written through and long
// names.
#include "places/SaveTarget.h"

#include "TestFolder.h"
#include "TestPng.h"
#include "TestProgram.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Mira goes over its whole orbit of two billion points for every band: minutes of drawing, so
// a refusal that came after the drawing would run into the test's time limit.
const std::vector<std::string> endless = {"--picture", "mira", "--iterations", "2000000000",
                                          "--width", "4000", "--height", "4000"};
const std::vector<std::string> small = {"--width", "64", "--height", "48"};

const char* const older = "an older picture";
const uid_t nobody = 65534;

void writeFile(const std::string& path, const char* text, mode_t mode)
{
    ::writeFile(path, text);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

struct stat statOf(const std::string& path)
{
    struct stat st;
    memset(&st, 0, sizeof st);
    lstat(path.c_str(), &st);
    return st;
}

std::string linkOf(const std::string& path)
{
    char text[4096];
    ssize_t n = readlink(path.c_str(), text, sizeof text);
    return n < 0 ? std::string() : std::string(text, (size_t)n);
}

std::string couldNot(const std::string& target, const std::string& why)
{
    return "fractal-viewer: " + target + " could not be written: " + why + "\n";
}

}  // namespace

// Each kind of target: the status and the one line; what is refused is refused before any
// drawing (an endless picture), with nothing left beside it; what is written keeps its mode (and
// owner), links stay links, and names up to NAME_MAX bytes work.
TEST(SaveTarget, RenderTreatsTargetsAsTheShellDoes)
{
    const bool root = geteuid() == 0;
    struct Row {
        const char* name;
        // Makes the target in the folder and gives its path; an empty path skips the row, with
        // the reason in skip.
        std::function<std::string(const Folder&, std::string& skip)> make;
        bool refused;
        std::string why;  // the line's reason, when refused
        std::vector<std::string> entries;  // of the folder afterwards
        std::function<void(const Folder&, const std::string& target)> after;
        bool unprivileged = false;  // run as nobody when the test runs as root
    };
    const std::string longname(254, 'n'), longest(NAME_MAX, 'm');
    const Row rows[] = {
        {"folder",
         [](const Folder& f, std::string&) {
             EXPECT_EQ(mkdir(f.file("picture.png").c_str(), 0755), 0);
             return f.file("picture.png");
         },
         true, "that is the name of a folder", {"picture.png"},
         [](const Folder&, const std::string& t) {
             EXPECT_TRUE(S_ISDIR(statOf(t).st_mode));
             EXPECT_TRUE(std::filesystem::is_empty(t));
         }},
        {"fifo",
         [](const Folder& f, std::string&) {
             EXPECT_EQ(mkfifo(f.file("picture.png").c_str(), 0644), 0);
             return f.file("picture.png");
         },
         true, "that is a pipe (FIFO), not a file", {"picture.png"},
         [](const Folder&, const std::string& t) { EXPECT_TRUE(S_ISFIFO(statOf(t).st_mode)); }},
        {"device",
         [](const Folder& f, std::string& skip) {
             // A stand-in for /dev/null, where the system lets a test make one.
             if (mknod(f.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                 skip = std::string("mknod refused: ") + strerror(errno);
                 return std::string();
             }
             return f.file("null");
         },
         true, "that is a device, not a file", {"null"},
         [](const Folder&, const std::string& t) {
             struct stat st = statOf(t);
             EXPECT_TRUE(S_ISCHR(st.st_mode));
             EXPECT_EQ(st.st_rdev, makedev(1, 3));
         }},
        {"read-only file",
         [root](const Folder& f, std::string& skip) {
             // The folder is anyone's to write in: only the file's own bits refuse it.
             chmod(f.path.c_str(), 0777);
             if (root && !nobodyRunsTheProgram()) {
                 skip = "root, and nobody cannot run the program here (setpriv, folders)";
                 return std::string();
             }
             writeFile(f.file("picture.png"), older, 0444);
             return f.file("picture.png");
         },
         true, std::string("the file may not be written (") + strerror(EACCES) + ")",
         {"picture.png"},
         [](const Folder&, const std::string& t) {
             EXPECT_EQ(contents(t), older);
             EXPECT_EQ(statOf(t).st_mode & 0777, 0444u);
         },
         true},
        {"file of 0600",
         [root](const Folder& f, std::string&) {
             writeFile(f.file("picture.png"), older, 0600);
             if (root) {
                 EXPECT_EQ(chown(f.file("picture.png").c_str(), nobody, nobody), 0);
             }
             return f.file("picture.png");
         },
         false, "", {"picture.png"},
         [root](const Folder&, const std::string& t) {
             struct stat st = statOf(t);
             EXPECT_TRUE(S_ISREG(st.st_mode));
             EXPECT_EQ(st.st_mode & 0777, 0600u);
             if (root) {
                 EXPECT_EQ(st.st_uid, nobody);
                 EXPECT_EQ(st.st_gid, (gid_t)nobody);
             }
             EXPECT_EQ(decodePng(t).problem, "");
         }},
        {"link",
         [](const Folder& f, std::string&) {
             writeFile(f.file("real.png"), older, 0640);
             EXPECT_EQ(symlink("real.png", f.file("picture.png").c_str()), 0);
             return f.file("picture.png");
         },
         false, "", {"picture.png", "real.png"},
         [](const Folder& f, const std::string& t) {
             EXPECT_TRUE(S_ISLNK(statOf(t).st_mode));
             EXPECT_EQ(linkOf(t), "real.png");
             EXPECT_EQ(statOf(f.file("real.png")).st_mode & 0777, 0640u);
             EXPECT_EQ(decodePng(f.file("real.png")).problem, "");
         }},
        {"links through a folder",
         [](const Folder& f, std::string&) {
             // The second link is relative to its own folder, not to the first one's.
             EXPECT_EQ(mkdir(f.file("sub").c_str(), 0755), 0);
             writeFile(f.file("sub/real.png"), older, 0644);
             EXPECT_EQ(symlink("real.png", f.file("sub/next.png").c_str()), 0);
             EXPECT_EQ(symlink("sub/next.png", f.file("picture.png").c_str()), 0);
             return f.file("picture.png");
         },
         false, "", {"picture.png", "sub"},
         [](const Folder& f, const std::string& t) {
             EXPECT_EQ(linkOf(t), "sub/next.png");
             EXPECT_EQ(linkOf(f.file("sub/next.png")), "real.png");
             EXPECT_EQ(decodePng(f.file("sub/real.png")).problem, "");
             EXPECT_EQ(Folder::namesIn(f.file("sub")),
                       (std::vector<std::string>{"next.png", "real.png"}));
         }},
        {"dangling link",
         [](const Folder& f, std::string&) {
             EXPECT_EQ(symlink("new.png", f.file("picture.png").c_str()), 0);
             return f.file("picture.png");
         },
         false, "", {"new.png", "picture.png"},
         [](const Folder& f, const std::string& t) {
             EXPECT_EQ(linkOf(t), "new.png");
             EXPECT_EQ(decodePng(f.file("new.png")).problem, "");
         }},
        {"link into no folder",
         [](const Folder& f, std::string&) {
             EXPECT_EQ(symlink("missing/new.png", f.file("picture.png").c_str()), 0);
             return f.file("picture.png");
         },
         true,
         std::string("it is a symbolic link that leads to no folder (") + strerror(ENOENT) + ")",
         {"picture.png"},
         [](const Folder&, const std::string& t) { EXPECT_EQ(linkOf(t), "missing/new.png"); }},
        {"link loop",
         [](const Folder& f, std::string&) {
             EXPECT_EQ(symlink("other.png", f.file("picture.png").c_str()), 0);
             EXPECT_EQ(symlink("picture.png", f.file("other.png").c_str()), 0);
             return f.file("picture.png");
         },
         true,
         std::string("it is a symbolic link that leads to no folder (") + strerror(ELOOP) + ")",
         {"other.png", "picture.png"},
         [](const Folder&, const std::string& t) { EXPECT_EQ(linkOf(t), "other.png"); }},
        {"254-byte name", [&](const Folder& f, std::string&) { return f.file(longname.c_str()); },
         false, "", {longname},
         [](const Folder&, const std::string& t) { EXPECT_EQ(decodePng(t).problem, ""); }},
        {"NAME_MAX bytes, replaced",
         [&](const Folder& f, std::string&) {
             writeFile(f.file(longest.c_str()), older, 0644);
             return f.file(longest.c_str());
         },
         false, "", {longest},
         [](const Folder&, const std::string& t) { EXPECT_EQ(decodePng(t).problem, ""); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Folder folder;
        std::string skip;
        const std::string target = row.make(folder, skip);
        if (target.empty()) {
            printf("skipped the row %s: %s\n", row.name, skip.c_str());
            continue;
        }
        std::vector<std::string> args = {"--render", target};
        const std::vector<std::string>& size = row.refused ? endless : small;
        args.insert(args.end(), size.begin(), size.end());
        std::vector<std::string> front;
        if (row.unprivileged && root)
            front = asNobody();
        ProgramRun r = run(args, 30, front);
        EXPECT_EQ(r.status, row.refused ? 1 : 0) << r.err;
        EXPECT_EQ(r.err, row.refused ? couldNot(target, row.why) : "");
        EXPECT_EQ(folder.entries(), row.entries) << "nothing beside the target";
        row.after(folder, target);
    }
}

// A frame that is a folder is refused by name when the folder is read, before any frame is
// drawn.
TEST(SaveTarget, MovieRefusesAFrameThatIsAFolder)
{
    Folder folder;
    const std::string frame = folder.file("frame-000002.png");
    ASSERT_EQ(mkdir(frame.c_str(), 0755), 0);
    std::vector<std::string> args = {"--movie", folder.path, "--frames", "2", "--range", "2-2",
                                     "--center", "0", "1", "--span", "1e-3"};
    args.insert(args.end(), endless.begin(), endless.end());
    ProgramRun r = run(args, 30);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "fractal-viewer: " + frame + " is a folder, where a frame's file goes\n");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"frame-000002.png"});
}

// The name part of a temporary file's stem is cut to fit, never inside a UTF-8 character, and
// its folder part is kept whole.
TEST(SaveTarget, LongNamesAreCutBetweenCharacters)
{
    const std::string a244(244, 'a'), a243(243, 'a');
    const struct {
        std::string path;
        size_t most;
        std::string cut;
    } cases[] = {
        {"folder/short.png", 244, "folder/short.png"},
        {"folder/" + a244 + "bcd", 244, "folder/" + a244},
        {a244 + "b", 244, a244},
        {"f/" + a243 + "\xc3\xa9z", 244, "f/" + a243},  // the é would be split
        {"f/" + a243 + "\xc3\xa9", 245, "f/" + a243 + "\xc3\xa9"},
        {std::string(300, 'd') + "/x.png", 244, std::string(300, 'd') + "/x.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveTarget::cutName(c.path, c.most), c.cut) << c.path.size();
}
