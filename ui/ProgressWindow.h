// The small window of a long export: how much of the picture is saved, and a button that
// cancels the export.
#ifndef PROGRESSWINDOW_H
#define PROGRESSWINDOW_H

class Fl_Progress;
class Fl_Widget;
class Fl_Window;

class ProgressWindow {
public:
    ProgressWindow() = default;
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Shows the window, made on the first call, with the share done (0 to 1), and lets the
    // toolkit paint it and hear the button.
    void show(double done);
    // True once the button was pressed, or the window closed, since the window was shown.
    bool cancelRequested() const { return cancelled; }
    void hide();

private:
    // The button's and the window's: a close by the window manager cancels too, for hidden,
    // the window would leave the export running with no way to stop it. The window stays until
    // the export ends, so that a cancel is not forgotten by the next show.
    static void cb_cancel(Fl_Widget* o, void* v);

    Fl_Window* window = nullptr;
    Fl_Progress* bar = nullptr;
    bool cancelled = false;
    int shownpercent = -1;
    char label[8] = "";
};

#endif
