// The question a long drawing asks between pieces of its work: must it stop now?
#ifndef INTERRUPTER_H
#define INTERRUPTER_H

class Interrupter {
public:
    // A poll costs some microseconds; a person cannot tell 2 ms from one pixel's time.
    static constexpr long defaultinterval = 2000;  // microseconds

    explicit Interrupter(long interval = defaultinterval) : interval(interval) {}
    virtual ~Interrupter() = default;

    // At the start of every interruptible drawing: its first check polls at once, and nothing
    // has stopped it yet.
    void start();
    // True when the drawing must stop. Polls at most once an interval (0: on every check).
    // Only the thread that runs the event loop may call it.
    bool check();
    // Whether a check since the last start() said stop.
    bool interrupted() const { return stopped; }

    long interval;  // least time between two polls, in microseconds

    // One look at whatever may stop the drawing, without the rate limit.
    virtual bool poll() = 0;

private:
    bool due = true;
    bool stopped = false;
    long last = 0;  // microseconds on the monotonic clock
};

#endif
