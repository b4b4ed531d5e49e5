// When a task's progress is shown: not before the task has taken longer than a delay, so that a
// short one shows none, and from then on at most once an interval.
#ifndef PROGRESSDELAY_H
#define PROGRESSDELAY_H

class ProgressDelay {
public:
    // Seconds on a monotonic clock.
    static double monotonicSeconds();

    // The task starts with the object; now is the clock the delay is measured on.
    explicit ProgressDelay(double delay, double (*now)() = monotonicSeconds);

    // True once the task has run longer than the delay, and from then on.
    bool due();
    // True when due and interval seconds (0: any time) have passed since it last gave true, or
    // since the start.
    bool tick(double interval);
    // True when due() has found the delay passed, without a look at the clock.
    bool reached() const { return shown; }
    // Seconds from the start to the last call of due() or tick().
    double elapsed() const { return last - start; }

private:
    double delay;
    double (*now)();
    double start, last, shownat;
    bool shown = false;
};

#endif
