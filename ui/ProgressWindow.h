// The small window of a long export: how much of the picture is saved, and a button that
// cancels the export.
#ifndef PROGRESSWINDOW_H
#define PROGRESSWINDOW_H

class Fl_Button;
class Fl_Progress;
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
    // True once the button was pressed since the window was shown.
    bool cancelRequested() const { return cancelled; }
    void hide();

private:
    static void cb_cancel(Fl_Button* o, void* v);

    Fl_Window* window = nullptr;
    Fl_Progress* bar = nullptr;
    bool cancelled = false;
    int shownpercent = -1;
    char label[8] = "";
};

#endif
