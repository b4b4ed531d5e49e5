// The worker threads and the hand-out of task indices.
#include "canvas/WorkerPool.h"

#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <system_error>

int WorkerPool::parseThreads(const char* text)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    int value = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9') {
        value = value * 10 + (*p - '0');
        if (value > maxthreads)
            return 0;  // checked at every digit, so the number cannot overflow
        ++p;
    }
    if (p == digits)
        return 0;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p != '\0' || value < 1)
        return 0;
    return value;
}

int WorkerPool::hardwareThreads()
{
    unsigned n = std::thread::hardware_concurrency();  // 0 when unknown
    if (n < 1)
        return 1;
    return n > unsigned(maxthreads) ? maxthreads : int(n);
}

int WorkerPool::configuredThreads()
{
    const char* text = getenv("FRACTAL_THREADS");
    if (text == nullptr)
        return hardwareThreads();
    int n = parseThreads(text);
    if (n > 0)
        return n;
    int hardware = hardwareThreads();
    fprintf(stderr, "FRACTAL_THREADS=\"%s\" is not a thread count from 1 to %d; using %d\n", text,
            maxthreads, hardware);
    return hardware;
}

WorkerPool::WorkerPool(int threads)
{
    if (threads > maxthreads)
        threads = maxthreads;
    if (threads < 2)
        return;
    workers.reserve(threads);
    try {
        for (int i = 0; i < threads; ++i)
            workers.emplace_back(&WorkerPool::work, this);
    } catch (const std::system_error& e) {
        fprintf(stderr, "Only %d of %d worker threads could be started (%s)\n", int(workers.size()),
                threads, e.what());
    }
    if (workers.size() == 1) {
        // One worker and a polling caller are no faster than the caller alone.
        {
            std::lock_guard<std::mutex> guard(lock);
            quit = true;
        }
        wake.notify_all();
        workers[0].join();
        workers.clear();
        quit = false;
    }
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> guard(lock);
        quit = true;
    }
    wake.notify_all();
    for (std::thread& t : workers)
        t.join();
}

int WorkerPool::threads() const
{
    return workers.empty() ? 1 : int(workers.size());
}

bool WorkerPool::stopping()
{
    if (stop.load(std::memory_order_relaxed))
        return true;
    // Inline the caller's thread runs the task, so the task's question is the time to poll.
    if (workers.empty() && poll != nullptr && (*poll)()) {
        stop.store(true);
        return true;
    }
    return false;
}

bool WorkerPool::runInline(int n, const std::function<void(int)>& t,
                           const std::function<bool()>& p)
{
    poll = &p;
    stop.store(false);
    bool complete = true;
    for (int i = 0; i < n; ++i) {
        if (stop.load() || p()) {
            complete = false;
            break;
        }
        t(i);
    }
    // A stop asked from inside the last task still means that task may have returned early.
    if (stop.load())
        complete = false;
    poll = nullptr;
    stop.store(false);
    return complete;
}

bool WorkerPool::run(int n, const std::function<void(int)>& t, const std::function<bool()>& p,
                     int w)
{
    if (n <= 0)
        return true;
    if (workers.empty())
        return runInline(n, t, p);

    if (w >= n || w < 0)
        w = 0;  // a window as long as the run bounds nothing
    if (w > maxwindow)
        w = maxwindow;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (w > slotcount) {
            slots.reset(new std::atomic<int>[w]);
            slotcount = w;
        }
        for (int i = 0; i < w; ++i)
            slots[i].store(0);
        task = &t;
        poll = &p;
        count = n;
        window = w;
        next.store(0);
        stop.store(false);
        finished.store(0);
        oldest.store(0);
        waiting.store(0);
        busy = int(workers.size());
        ++generation;
    }
    wake.notify_all();

    bool complete = true;
    for (;;) {
        bool stopnow = p();
        if (finished.load() == count)
            break;
        if (stopnow) {
            complete = false;
            raiseStop();
            break;
        }
        std::unique_lock<std::mutex> guard(lock);
        if (done.wait_for(guard, std::chrono::milliseconds(1),
                          [this] { return finished.load() == count; }))
            break;
    }
    std::unique_lock<std::mutex> guard(lock);
    done.wait(guard, [this] { return busy == 0; });
    task = nullptr;
    poll = nullptr;
    return complete;
}

// The flag first, so that no worker takes another index while the caller waits for the lock.
void WorkerPool::raiseStop()
{
    stop.store(true);
    { std::lock_guard<std::mutex> guard(lock); }
    windowed.notify_all();
}

void WorkerPool::work()
{
    unsigned long seen = 0;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        wake.wait(guard, [&] { return quit || generation != seen; });
        if (quit)
            return;
        seen = generation;
        guard.unlock();
        runTasks();
        guard.lock();
        if (--busy == 0)
            done.notify_all();
    }
}

void WorkerPool::runTasks()
{
    int index;
    while (takeIndex(index)) {
        (*task)(index);
        finishIndex(index);
    }
}

// The stop is read after the take as well: an index taken once the stop was raised never runs.
bool WorkerPool::takeIndex(int& index)
{
    if (stop.load())
        return false;
    long long i = next.fetch_add(1);
    if (i >= count || stop.load())
        return false;
    index = int(i);
    if (window > 0 && index >= oldest.load() + window) {
        // Counted as waiting before the look under the lock: a finisher that moves the window
        // either sees the count and wakes this worker, or moved it before the look.
        std::unique_lock<std::mutex> guard(lock);
        ++waiting;
        windowed.wait(guard, [&] { return stop.load() || index < oldest.load() + window; });
        --waiting;
        if (stop.load())
            return false;
    }
    return true;
}

void WorkerPool::finishIndex(int index)
{
    if (window > 0) {
        slots[index % window].store(index + 1);
        // Whoever sees the oldest index finished moves the window past it; a slot is written
        // again only by the index one window later, which cannot start before that.
        bool moved = false;
        int o = oldest.load();
        while (o < count && slots[o % window].load() == o + 1) {
            if (oldest.compare_exchange_weak(o, o + 1)) {
                moved = true;
                ++o;
            }
        }
        if (moved && waiting.load() > 0) {
            { std::lock_guard<std::mutex> guard(lock); }
            windowed.notify_all();
        }
    }
    if (finished.fetch_add(1) + 1 == count) {
        { std::lock_guard<std::mutex> guard(lock); }
        done.notify_all();
    }
}
