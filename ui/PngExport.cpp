// The export behind "Save PNG": size checks, the file chooser, and the banded render with its
// report lines and its progress.
#include "ui/PngExport.h"

#include "ui/FractalUi.h"
#include "places/BandedRender.h"
#include "viewer/EventPump.h"
#include "places/ProgressDelay.h"
#include "places/SaveTarget.h"

#include "canvas/PrintableName.h"

#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Return_Button.H>
#include <FL/filename.H>
#include <FL/fl_ask.H>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Prints the failure line on standard error and hands it to the caller; returns the result.
SaveResult fail(std::string* message, SaveResult result, const char* filename,
                const std::string& reason)
{
    std::string line = filename ? "Couldn't save PNG file \"" + printableName(filename) + "\": "
                                : std::string("Couldn't save a PNG file: ");
    line += reason;
    fprintf(stderr, "%s\n", line.c_str());
    if (message)
        *message = line;
    return result;
}

const char* const noscreen = "the drawing window has no surface to take the size from";

// True when a side, truncated to whole pixels, lies in 1 to maxside; false for NaN too.
bool fitsSide(double side)
{
    return side >= 1 && side < PngExport::maxside + 1;
}

std::string sizeReason(double width, double height)
{
    char text[160];
    snprintf(text, sizeof text,
             "%.6g x %.6g pixels is outside the size an export can have (1 to %d pixels a side)",
             trunc(width), trunc(height), PngExport::maxside);
    return text;
}

// The export's side of a render: the report line of each part's surface, and the progress
// shown through the dialogs once the export has taken progressdelay.
class ExportWatcher : public BandedRender::Watcher {
public:
    explicit ExportWatcher(ExportDialogs* dialogs)
        : dialogs(dialogs), delay(PngExport::progressdelay)
    {
    }
    ~ExportWatcher()
    {
        if (shown())
            dialogs->endProgress();
    }
    void surfaceMade(const SDL_Surface* s, int w, int h) override
    {
        if (s)
            fprintf(stderr, "Got SDL software surface: %dx%dx%d - %d\n", s->w, s->h,
                    s->format->BitsPerPixel, s->format->BytesPerPixel);
        else
            fprintf(stderr, "Couldn't set %dx%dx24 video mode: %s\n", w, h, SDL_GetError());
    }
    void progress(double share) override
    {
        done = share;
        if (due())
            dialogs->showProgress(done);
    }
    // A quit of either window ends the export like a cancel: the program is going, and a
    // partial picture finished for it would keep it going for as long as the rest takes.
    bool cancelled() override
    {
        if (EventPump::quitWaits()) {
            quit = true;
            return true;
        }
        if (!shown() && due())
            dialogs->showProgress(done);
        return shown() && dialogs->cancelRequested();
    }
    bool quit = false;  // the cancel was a quit

private:
    // True, and from then on, once the progress is to be shown.
    bool due() { return dialogs && delay.due(); }
    bool shown() const { return dialogs && delay.reached(); }

    ExportDialogs* dialogs;
    ProgressDelay delay;
    double done = 0;
};

// The chooser's own handling of its name field completes names, switches its list to every
// folder the text passes through and rewrites the text meanwhile: a path typed key by key came
// out as a jumble. The field keeps what is typed or pasted; Enter takes it as the name, or opens
// it when it names a folder, and a click on the folder bar above the field opens that folder.
struct NameField {
    Fl_File_Chooser* chooser;
    Fl_Widget* ok;

    static void changed(Fl_Widget* w, void* v)
    {
        NameField& f = *(NameField*)v;
        const char* name = ((Fl_Input*)w)->value();
        bool folder = name[0] && fl_filename_isdir(name);
        bool enter = Fl::event() == FL_KEYBOARD &&
                     (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter);
        if (folder && (enter || Fl::event() == FL_RELEASE)) {
            f.chooser->directory(name);
            return;
        }
        if (enter && name[0]) {
            f.chooser->hide();
            return;
        }
        if (name[0] && !folder)
            f.ok->activate();
        else
            f.ok->deactivate();
    }
};

// The chooser's name field and its OK button, found in its window.
void findNameField(Fl_Group* g, Fl_Input*& field, Fl_Widget*& ok)
{
    for (int i = 0; i < g->children(); ++i) {
        Fl_Widget* w = g->child(i);
        if (!field)
            field = dynamic_cast<Fl_File_Input*>(w);
        if (!ok && dynamic_cast<Fl_Return_Button*>(w))
            ok = w;
        if (Fl_Group* inner = w->as_group())
            findNameField(inner, field, ok);
    }
}

}  // namespace

double PngExport::exportHeight(const FractalCanvas& canvas, double width)
{
    double screenw = (unsigned)canvas.screen.surface->w;
    double screenh = (unsigned)canvas.screen.surface->h;
    return screenh * width / screenw;
}

SaveResult PngExport::render(FractalCanvas& canvas, double width, const char* filename,
                             std::string* message, ExportDialogs* dialogs)
{
    if (canvas.picture == nullptr)
        return SaveResult::nopicture;
    if (canvas.screen.surface == nullptr)
        return fail(message, SaveResult::nopicture, filename, noscreen);
    double height = exportHeight(canvas, width);
    // Checked on the doubles: a size too large for an int must not reach the conversion.
    if (!fitsSide(width) || !fitsSide(height))
        return fail(message, SaveResult::badsize, filename, sizeReason(width, height));
    if (filename == nullptr || *filename == 0)
        return fail(message, SaveResult::badname, nullptr, "no file name was given");

    // The picture goes to a new file beside the target, which takes the target's name only when
    // complete: a failure or a cancel on the way leaves an existing file of that name as it was.
    // The screen's interrupter stops the export's drawing too.
    // A deep view is refitted at its own precision, so that the file holds what a window of
    // this size would show; the file records the place, as it draws it.
    const Place place = canvas.placeAt((int)width, (int)height);
    const Location record = place.record(canvas.pictures);
    BandedRender::Job job = BandedRender::jobOf(*canvas.picture, place.drawing, &record);
    job.interrupter = canvas.screen.interrupter;
    job.pool = canvas.screen.pool;
    job.palettes = canvas.screen.palettes;
    canvas.deactivateUi();
    BandedRender::Outcome out;
    bool quit = false;
    {
        ExportWatcher watcher(dialogs);
        job.watcher = &watcher;
        // A click on the canvas while the chooser was open waits for the event loop; only input
        // that comes once the drawing runs may cut it short.
        QueueSetAside earlier;
        out = BandedRender::render(job, filename);
        quit = watcher.quit;
    }
    canvas.activateUi();

    if (out.result == SaveResult::cancelled) {
        fprintf(stderr, "PNG file \"%s\" not saved: %s\n", printableName(filename).c_str(),
                quit ? "the viewer was closed during the export" : "the export was cancelled");
        return SaveResult::cancelled;
    }
    if (out.result != SaveResult::written)
        return fail(message, out.result, filename, describe(out));
    if (out.interrupted)
        fprintf(stderr, "PNG file \"%s\" holds a partial picture: its drawing was interrupted\n",
                printableName(filename).c_str());
    return SaveResult::written;
}

void PngExport::save(FractalUi& ui)
{
    FractalCanvas& canvas = ui.canvas;
    ExportDialogs& dialogs = *ui.dialogs;
    double width = ui.widthinput->value();
    if (canvas.picture == nullptr)
        return;
    std::string message;
    if (canvas.screen.surface == nullptr) {
        fail(&message, SaveResult::nopicture, nullptr, noscreen);
        dialogs.alert(message.c_str());
        return;
    }
    double height = exportHeight(canvas, width);
    printf("PNG Resolution: %f x %f\n", width, height);
    // Refused before the chooser opens: nobody picks a file name for nothing.
    if (!fitsSide(width) || !fitsSide(height)) {
        fail(&message, SaveResult::badsize, nullptr, sizeReason(width, height));
        dialogs.alert(message.c_str());
        return;
    }

    std::string filename;
    if (!dialogs.chooseFile(filename))
        return;
    // A target that cannot be written is refused before anyone is asked to replace it.
    SaveTarget target;
    const SaveError refused = target.check(filename.c_str());
    if (refused.result != SaveResult::written) {
        fail(&message, refused.result, filename.c_str(), describe(refused));
        dialogs.alert(message.c_str());
        return;
    }
    struct stat st;
    if (lstat(filename.c_str(), &st) == 0 &&
        !dialogs.confirmReplace(filename.c_str()))
        return;
    SaveResult result = render(canvas, width, filename.c_str(), &message, &dialogs);
    if (result != SaveResult::written && result != SaveResult::cancelled)
        dialogs.alert(message.c_str());
}

bool ToolkitDialogs::chooseFile(std::string& filename)
{
    Fl_File_Chooser chooser(nullptr, "PNG Files (*.png)", Fl_File_Chooser::CREATE,
                            "Select PNG Filename");
    NameField typed = {&chooser, nullptr};
    Fl_Input* field = nullptr;
    findNameField(chooser.newButton->window(), field, typed.ok);
    if (field && typed.ok) {
        field->callback(NameField::changed, &typed);
        field->when(FL_WHEN_CHANGED | FL_WHEN_ENTER_KEY_ALWAYS);
    }
    chooser.show();
    // The chooser is modal: the control window takes no input meanwhile.
    while (chooser.shown())
        Fl::wait();
    // Closed by a quit signal, it may still hold a name; the program is ending instead.
    if (EventPump::quitWaits())
        return false;
    const char* name = chooser.value(1);
    if (name == nullptr)
        return false;
    filename = name;
    return true;
}

bool ToolkitDialogs::confirmReplace(const char* filename)
{
    // Closed by a quit signal, the question answers what it answered last.
    return fl_choice("The file \"%s\" already exists.\nReplace it?", "Cancel", "Replace", nullptr,
                     printableName(filename).c_str()) == 1 &&
           !EventPump::quitWaits();
}

void ToolkitDialogs::alert(const char* message)
{
    fl_alert("%s", message);
}
