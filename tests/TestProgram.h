// The program run as a process of its own without a display, its standard output and error
// read back, for the tests of its command line.
#ifndef TESTPROGRAM_H
#define TESTPROGRAM_H

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#ifndef VIEWER_PATH
#error "VIEWER_PATH must name the program under test"
#endif

// True when the shell finds the command.
inline bool hasCommand(const char* name)
{
    return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0;
}

// What a run of the program gave.
struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not exit by itself in time
    std::string out, err;
};

// Reads everything from the descriptors until both end or the time is up.
inline void readUntilEnd(int outfd, int errfd, std::string& out, std::string& err, int seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pollfd fds[2] = {{outfd, POLLIN, 0}, {errfd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open = errfd >= 0 ? 2 : 1;
    while (open > 0 && std::chrono::steady_clock::now() < end) {
        if (poll(fds, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, (size_t)n);
            } else {
                fds[i].fd = -1;
                --open;
            }
        }
    }
}

inline int waitFor(pid_t pid)
{
    int status = 0;
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// Starts the program with the arguments, without a display and with no video driver chosen;
// through the command in front when one is given (setpriv, for one).
inline void startProgram(const std::vector<std::string>& args,
                         const std::vector<std::string>& front = {})
{
    unsetenv("DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    std::vector<char*> argv;
    for (const std::string& a : front)
        argv.push_back((char*)a.c_str());
    argv.push_back((char*)VIEWER_PATH);
    for (const std::string& a : args)
        argv.push_back((char*)a.c_str());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// Limits the child's address space to the given bytes, with one drawing thread and one malloc
// arena, so that what the program takes before it draws is small (some 40 MB) on any machine.
inline void limitAddressSpace(rlim_t bytes)
{
    setenv("FRACTAL_THREADS", "1", 1);
    setenv("MALLOC_ARENA_MAX", "1", 1);
    rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
}

// A run under way, its standard output and standard error on pipes.
struct PipedRun {
    pid_t pid = -1;
    int out = -1, err = -1;
};

// Starts the program through the front command when given, within addressspace bytes when
// given (limitAddressSpace); pid -1 when no pipe could be made.
inline PipedRun startPiped(const std::vector<std::string>& args,
                           const std::vector<std::string>& front = {}, rlim_t addressspace = 0)
{
    PipedRun p;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return p;
    p.pid = fork();
    if (p.pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        if (addressspace > 0)
            limitAddressSpace(addressspace);
        startProgram(args, front);
    }
    close(out[1]);
    close(err[1]);
    p.out = out[0];
    p.err = err[0];
    return p;
}

// Reads what the run writes until it ends or the time is up, then waits for its status.
inline ProgramRun finishPiped(const PipedRun& p, int seconds)
{
    ProgramRun r;
    if (p.pid < 0)
        return r;
    readUntilEnd(p.out, p.err, r.out, r.err, seconds);
    close(p.out);
    close(p.err);
    r.status = waitFor(p.pid);
    return r;
}

// The program with its standard output and standard error on pipes, started through the front
// command when given, within addressspace bytes when given (limitAddressSpace).
inline ProgramRun run(const std::vector<std::string>& args, int seconds = 40,
                      const std::vector<std::string>& front = {}, rlim_t addressspace = 0)
{
    return finishPiped(startPiped(args, front, addressspace), seconds);
}

// The command that runs the program as nobody (uid and gid 65534) from a test run as root.
inline std::vector<std::string> asNobody()
{
    return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// Whether nobody can run the program here at all: setpriv is there, and every folder on the way
// to the program and its libraries is searchable by others (a private root made by mktemp is
// not).
inline bool nobodyRunsTheProgram()
{
    return hasCommand("setpriv") && run({"--version"}, 20, asNobody()).status == 0;
}

// The program with standard output and error on pipes, sent the signal once ready() holds
// (asked every millisecond for up to 20 s; signalled tells whether it came to that).
inline ProgramRun runAndSignal(const std::vector<std::string>& args, int signal,
                               const std::function<bool()>& ready, bool& signalled,
                               int seconds = 40)
{
    const PipedRun p = startPiped(args);
    signalled = false;
    for (int i = 0; p.pid > 0 && i < 20000 && !signalled; ++i) {
        siginfo_t ended;
        ended.si_pid = 0;
        if (waitid(P_PID, (id_t)p.pid, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid)
            break;
        signalled = ready();
        if (!signalled)
            usleep(1000);
    }
    if (signalled)
        kill(p.pid, signal);
    return finishPiped(p, seconds);
}

// The program with standard error (and output) on a terminal.
inline ProgramRun runOnTerminal(const std::vector<std::string>& args, int seconds = 40)
{
    ProgramRun r;
    int terminal = -1;
    pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        return r;
    if (pid == 0)
        startProgram(args);
    readUntilEnd(terminal, -1, r.err, r.out, seconds);
    close(terminal);
    r.status = waitFor(pid);
    return r;
}

#endif
