// Keys that reach the control window while a drawing keeps it inactive, kept in their order
// and handed to it once it takes input again, so that nothing typed is lost.
#ifndef HELDKEYS_H
#define HELDKEYS_H

#include <FL/Fl_Window.H>

#include <deque>
#include <vector>

class HeldKeys {
public:
    // Keeps the key event the toolkit is dispatching now (FL_KEYDOWN or FL_KEYUP).
    void hold(int event);
    bool empty() const { return keys.empty(); }
    // Dispatches the held keys to the window in their order, as long as it takes input. A key
    // whose callback draws holds the keys typed meanwhile behind the others. Nothing happens
    // while a modal dialog is up or while a hand-over is already under way; the event the
    // toolkit is dispatching meanwhile comes back afterwards.
    void handOver(Fl_Window* window);

private:
    // What the toolkit knows of one event.
    struct Event {
        int number = 0, x = 0, y = 0, xroot = 0, yroot = 0, dx = 0, dy = 0, state = 0;
        int clicks = 0, isclick = 0, keysym = 0, original = 0;
        std::vector<char> text;  // with its terminating zero

        static Event current();
        // Makes this the event being dispatched; the text stays this object's.
        void apply();
    };

    std::deque<Event> keys;
    // The event being dispatched when the hand-over began, put back at its end; its text lives
    // here, as the toolkit's own buffer may hold a later key by then.
    Event resumed;
    bool handing = false;
};

#endif
