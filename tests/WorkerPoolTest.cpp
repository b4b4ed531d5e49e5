// The worker pool: its thread count, the hand-out of indices, the stop from the poll and
// reuse.
#include "canvas/WorkerPool.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

const int poolSizes[] = {1, 2, 3, 16};

bool noStop() { return false; }

// Waits, yielding, until the condition holds; false after 20 s, so a broken pool fails instead
// of hanging the test.
template <class Condition>
bool eventually(Condition condition)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST(WorkerPoolThreads, ParsesTheCountAndRefusesEverythingElse)
{
    const struct {
        const char* text;
        int threads;
    } cases[] = {
        {"1", 1}, {"15", 15}, {" 8\t", 8}, {"0004", 4}, {"256", 256},
        {nullptr, 0}, {"", 0}, {"  ", 0}, {"0", 0}, {"257", 0}, {"-3", 0}, {"+3", 0},
        {"4x", 0}, {"x4", 0}, {"4 4", 0}, {"2.5", 0}, {"99999999999999999999", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "null");
        EXPECT_EQ(WorkerPool::parseThreads(c.text), c.threads);
    }
}

TEST(WorkerPoolThreads, EnvironmentOverridesTheHardwareCount)
{
    const int hardware = WorkerPool::hardwareThreads();
    EXPECT_GE(hardware, 1);
    EXPECT_LE(hardware, WorkerPool::maxthreads);

    unsetenv("FRACTAL_THREADS");
    EXPECT_EQ(WorkerPool::configuredThreads(), hardware);

    setenv("FRACTAL_THREADS", "3", 1);
    EXPECT_EQ(WorkerPool::configuredThreads(), 3);

    setenv("FRACTAL_THREADS", "many", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(WorkerPool::configuredThreads(), hardware);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("FRACTAL_THREADS=\"many\""), std::string::npos) << err;
    EXPECT_NE(err.find("using " + std::to_string(hardware)), std::string::npos) << err;
    unsetenv("FRACTAL_THREADS");
}

// A process pinned to some processors (taskset, a cpuset) sizes its pool to them.
TEST(WorkerPoolThreads, HardwareCountFollowsTheAffinityMask)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    EXPECT_EQ(WorkerPool::hardwareThreads(), std::min(CPU_COUNT(&saved), WorkerPool::maxthreads));
    for (int keep : {1, 2}) {
        if (CPU_COUNT(&saved) < keep)
            continue;
        SCOPED_TRACE(testing::Message() << keep << " processors");
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, kept = 0; kept < keep; ++cpu)
            if (CPU_ISSET(cpu, &saved)) {
                CPU_SET(cpu, &pinned);
                ++kept;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof pinned, &pinned), 0);
        EXPECT_EQ(WorkerPool::hardwareThreads(), keep);
        unsetenv("FRACTAL_THREADS");
        EXPECT_EQ(WorkerPool::configuredThreads(), keep);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

TEST(WorkerPoolThreads, CountIsKeptWithinOneAndTheMost)
{
    const struct {
        int asked, threads;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 3}, {1000, WorkerPool::maxthreads}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        WorkerPool pool(c.asked);
        EXPECT_EQ(pool.threads(), c.threads);
    }
}

// Every index runs once. A worker takes the indices in increasing order, and when index i starts
// every lower one has been taken: at most threads - 1 of them, held by the other workers, have
// not started yet.
TEST(WorkerPoolRun, EveryIndexRunsOnceInIncreasingOrder)
{
    const int count = 2000;
    for (int threads : poolSizes) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        std::vector<std::atomic<int>> runs(count);
        std::atomic<int> started{0};
        std::atomic<long> late{0};
        std::mutex m;
        std::vector<std::pair<std::thread::id, int>> order;
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<long> oncaller{0};
        bool complete = pool.run(
            count,
            [&](int i) {
                int before = started.fetch_add(1);
                if (before < i - (pool.threads() - 1))
                    ++late;
                ++runs[i];
                oncaller += std::this_thread::get_id() == caller;
                std::lock_guard<std::mutex> guard(m);
                order.emplace_back(std::this_thread::get_id(), i);
            },
            noStop);
        EXPECT_TRUE(complete);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(runs[i].load(), 1) << "index " << i;
        EXPECT_EQ(late.load(), 0);
        // Inline the caller runs everything in order; otherwise only the workers run tasks.
        EXPECT_EQ(oncaller.load(), threads == 1 ? count : 0);
        std::set<std::thread::id> ids;
        for (size_t a = 0; a < order.size(); ++a) {
            ids.insert(order[a].first);
            for (size_t b = a + 1; b < order.size() && b < a + 64; ++b)
                if (order[b].first == order[a].first) {
                    EXPECT_LT(order[a].second, order[b].second);
                    break;
                }
        }
        EXPECT_LE(ids.size(), size_t(threads));
    }
}

// Each worker takes one index and holds it until the stop: once all hold one, the poll stops
// the run. Exactly the first indices ran, the run says it was stopped, and it returns only once
// every task has returned.
TEST(WorkerPoolRun, StopFromThePollStartsNoFurtherIndex)
{
    for (int threads : {2, 3, 16}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        std::vector<std::atomic<int>> runs(1000);
        std::atomic<int> started{0}, running{0};
        std::atomic<bool> timedout{false};
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<long> polledelsewhere{0};
        bool complete = pool.run(
            1000,
            [&](int i) {
                ++running;
                ++runs[i];
                ++started;
                if (!eventually([&] { return pool.stopping(); }))
                    timedout = true;
                // Slow to wind up, so that a run returning early would find it still running.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                --running;
            },
            [&] {
                polledelsewhere += std::this_thread::get_id() != caller;
                return started.load() >= threads;
            });
        EXPECT_FALSE(complete);
        EXPECT_FALSE(timedout.load());
        EXPECT_EQ(running.load(), 0);
        EXPECT_EQ(polledelsewhere.load(), 0);
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(runs[i].load(), i < threads ? 1 : 0) << "index " << i;
        // The pool is fit for the next run.
        std::atomic<int> sum{0};
        EXPECT_TRUE(pool.run(100, [&](int i) { sum += i; }, noStop));
        EXPECT_EQ(sum.load(), 4950);
    }
}

// A stop waiting before the run (an event already queued) starts no task at all.
TEST(WorkerPoolRun, StopAtTheFirstPollStartsNoTask)
{
    for (int threads : poolSizes) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        std::atomic<int> ran{0};
        int polls = 0;
        EXPECT_FALSE(pool.run(1000, [&](int) { ++ran; }, [&] { return ++polls > 0; }));
        EXPECT_EQ(ran.load(), 0);
        EXPECT_EQ(polls, 1);
    }
}

// Inline, the poll comes before each task and whenever a task asks stopping().
TEST(WorkerPoolRun, InlineRunPollsBetweenTasksAndWhenAsked)
{
    WorkerPool pool(1);
    std::vector<int> ran;
    int polls = 0;
    EXPECT_FALSE(pool.run(10, [&](int i) { ran.push_back(i); }, [&] { return ++polls == 4; }));
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(polls, 4);

    // The task asks until the poll stops it: the fifth poll, the first being before the task.
    ran.clear();
    polls = 0;
    int asked = 0;
    EXPECT_FALSE(pool.run(
        10,
        [&](int i) {
            ran.push_back(i);
            while (!pool.stopping())
                ++asked;
        },
        [&] { return ++polls == 5; }));
    EXPECT_EQ(ran, (std::vector<int>{0}));
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(pool.stopping());

    polls = 0;
    EXPECT_TRUE(pool.run(3, [&](int) {}, [&] { return ++polls > 99; }));
    EXPECT_EQ(polls, 3);
}

// The poll goes on while a task runs: the task waits for three more polls than it saw.
TEST(WorkerPoolRun, PollGoesOnWhileTasksRun)
{
    for (int threads : {2, 16}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        std::atomic<int> polls{0};
        std::atomic<bool> timedout{false};
        EXPECT_TRUE(pool.run(
            threads,
            [&](int) {
                int seen = polls.load();
                if (!eventually([&] { return polls.load() >= seen + 3; }))
                    timedout = true;
            },
            [&] {
                ++polls;
                return false;
            }));
        EXPECT_FALSE(timedout.load());
    }
}

// A run asked from inside the poll of another (a drawing that the toolkit would start while
// one services it) would share the outer run's counters and stop: the pool refuses it.
TEST(WorkerPoolRunDeathTest, RunFromInsideThePollIsRefused)
{
    for (int threads : poolSizes) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        EXPECT_DEATH(
            {
                WorkerPool pool(threads);
                pool.run(
                    100, [](int) {},
                    [&] {
                        pool.run(5, [](int) {}, noStop);
                        return false;
                    });
            },
            "WorkerPool\\.cpp:[0-9]+: .*Assertion `!running' failed");
    }
}

TEST(WorkerPoolRun, ManyRunsReuseTheSameWorkers)
{
    for (int threads : poolSizes) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        WorkerPool pool(threads);
        std::mutex m;
        std::set<std::thread::id> ids;
        for (int r = 0; r < 500; ++r) {
            const int count = r % 4 == 0 ? 0 : r % 37;
            std::vector<int> seen(count, 0);  // plain ints: the run's end publishes them
            int polls = 0;
            bool complete = pool.run(
                count,
                [&](int i) {
                    seen[i] += i + 1;
                    std::lock_guard<std::mutex> guard(m);
                    ids.insert(std::this_thread::get_id());
                },
                [&] {
                    ++polls;
                    return false;
                });
            ASSERT_TRUE(complete);
            for (int i = 0; i < count; ++i)
                ASSERT_EQ(seen[i], i + 1) << "run " << r << ", index " << i;
            if (count == 0) {
                ASSERT_EQ(polls, 0) << "an empty run polls nothing";
            }
        }
        EXPECT_LE(ids.size(), size_t(threads));
    }
}

TEST(WorkerPoolRun, IdleWorkersEndWithThePool)
{
    for (int threads : poolSizes) {
        WorkerPool idle(threads);
        WorkerPool used(threads);
        EXPECT_TRUE(used.run(5, [](int) {}, noStop));
    }
}
