// The X server going away under the program: it must end, not spin for ever.
#include "Session.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// A private X server, so that killing it leaves the other tests' server alone.
struct PrivateServer {
    pid_t pid = -1;
    std::string display;

    PrivateServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                   "-nolisten", "tcp", (char*)0);
            _exit(127);
        }
        close(fds[1]);
        // The server writes the number and the newline apart, and dies when it cannot write the
        // second: the pipe stays open until the whole line is in.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            display = ":" + number;
    }
    void kill()
    {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            waitpid(pid, 0, 0);
            pid = -1;
        }
    }
    ~PrivateServer() { kill(); }
};
}

TEST(DisplayLoss, ProgramEndsWhenTheServerGoesAway)
{
    // The server may die at any moment; a resize in progress is where it once spun for ever.
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        PrivateServer server;
        ASSERT_FALSE(server.display.empty());
        Session s({}, 0, {"DISPLAY=" + server.display});
        ASSERT_GT(s.waitErr("Got SDL surface: 800x600x24\n", 10000), 0);
        std::string resize = "DISPLAY=" + server.display
            + " xdotool search --sync --name 'Fractal Canvas' windowsize 300 300 >/dev/null 2>&1";
        EXPECT_EQ(system(resize.c_str()), 0);
        usleep(attempt * 100000);
        server.kill();
        EXPECT_EQ(s.waitExit(10000), 1) << "the program must end with a failure status; it said: " << s.err();
        EXPECT_GT(s.waitErr("X I/O error", 1000), 0) << s.err();
    }
}
