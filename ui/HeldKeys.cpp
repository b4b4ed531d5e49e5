// The keys held while the control window is inactive, and their hand-over.
#include "ui/HeldKeys.h"

#include <FL/Fl.H>

HeldKeys::Event HeldKeys::Event::current()
{
    Event e;
    e.number = Fl::e_number;
    e.x = Fl::e_x;
    e.y = Fl::e_y;
    e.xroot = Fl::e_x_root;
    e.yroot = Fl::e_y_root;
    e.dx = Fl::e_dx;
    e.dy = Fl::e_dy;
    e.state = Fl::e_state;
    e.clicks = Fl::e_clicks;
    e.isclick = Fl::e_is_click;
    e.keysym = Fl::e_keysym;
    e.original = Fl::e_original_keysym;
    int length = Fl::e_text && Fl::e_length > 0 ? Fl::e_length : 0;
    e.text.assign(Fl::e_text, Fl::e_text + length);
    e.text.push_back(0);
    return e;
}

void HeldKeys::Event::apply()
{
    Fl::e_number = number;
    Fl::e_x = x;
    Fl::e_y = y;
    Fl::e_x_root = xroot;
    Fl::e_y_root = yroot;
    Fl::e_dx = dx;
    Fl::e_dy = dy;
    Fl::e_state = state;
    Fl::e_clicks = clicks;
    Fl::e_is_click = isclick;
    Fl::e_keysym = keysym;
    Fl::e_original_keysym = original;
    Fl::e_text = text.data();
    Fl::e_length = (int)text.size() - 1;
}

void HeldKeys::hold(int event)
{
    keys.push_back(Event::current());
    keys.back().number = event;
}

void HeldKeys::handOver(Fl_Window* window)
{
    if (handing || keys.empty() || Fl::modal() || !window->active())
        return;
    handing = true;
    resumed = Event::current();
    while (!keys.empty() && window->active() && !Fl::modal()) {
        Event key = keys.front();
        keys.pop_front();
        key.apply();
        // Past the dispatch filter, which would hold the key once more.
        Fl::handle_(key.number, window);
    }
    resumed.apply();
    handing = false;
}
