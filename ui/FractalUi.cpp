// Construction of the control window and the callbacks that turn its input into model changes.
#include "ui/FractalUi.h"

#include <cstdarg>
#include <cstdio>

#include "canvas/MpfrNumber.h"
#include "canvas/PreciseView.h"

#include "ui/PngExport.h"
#include "viewer/EventPump.h"

#include <FL/Fl_Input_.H>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {
// Exports are drawn and written in bands, up to the largest side the PNG writer makes.
const int narrowestexport = 256;
const int widestexport = PngExport::maxside;

// The FractalUi whose control window this is; null for any other window.
FractalUi* controlOf(Fl_Window* window)
{
    if (window && window->callback() == (Fl_Callback*)FractalUi::cb_controlwindow)
        return (FractalUi*)window->user_data();
    return nullptr;
}

// The toolkit still hands clicks and keys to the widgets of a deactivated window. While a
// picture draws, the callbacks they would start could switch the picture, change the view or
// remake the surface under the drawing, so an inactive window takes no input at all; closing
// it still ends the program. Keys for the control window are held instead, and handed over
// in their order once it takes input again: a person types on without looking.
int dispatchEvent(int event, Fl_Window* window)
{
    FractalUi* ui = controlOf(window);
    switch (event) {
    case FL_KEYDOWN:
    case FL_KEYUP:
        // Behind keys still held, a key waits its turn too.
        if (ui && (!window->active() || !ui->heldkeys.empty())) {
            ui->heldkeys.hold(event);
            ui->heldkeys.handOver(window);
            return 1;
        }
        if (window && !window->active())
            return 0;
        break;
    case FL_PUSH:
    case FL_RELEASE:
    case FL_DRAG:
    case FL_MOUSEWHEEL:
    case FL_SHORTCUT:
    case FL_PASTE:
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_RELEASE:
        if (window && !window->active())
            return 0;
        // The keys typed before come first.
        if (ui)
            ui->heldkeys.handOver(window);
        break;
    default:
        break;
    }
    return Fl::handle_(event, window);
}

// Between two passes of the toolkit, when nothing newer is there to hand the keys over first.
void handOverHeldKeys(void* v)
{
    FractalUi* ui = (FractalUi*)v;
    ui->heldkeys.handOver(ui->controlwindow);
}
}

// The tab pages, in the order of their bars. A picture's page holds the fields of its
// parameters; the page of the simpler fractals holds the inner bar instead.
struct TabPage {
    const char* label;
    FieldPlace place;
    long argument;        // the tab number less 10 times its bar's user data
    const char* picture;  // its picture's name, null for the page of the inner bar
    bool shown;           // only the first page of a bar is on show at the start
    bool stretches;       // the page its bar stretches when the window grows
};

namespace {
const long outerbar = 0, innerbar = 1;  // the bars' user data

const TabPage outerpages[] = {
    {"Mandelbrot", {5, 30, 375, 200}, 1, "mandelbrot", true, false},
    {"Feigenbaum", {5, 30, 235, 100}, 2, "feigenbaum", false, true},
    {"Mira", {5, 32, 255, 163}, 3, "mira", false, false},
    {"Simpler Fractals", {5, 30, 370, 89}, 4, nullptr, false, false},
};
const TabPage innerpages[] = {
    {"H-Fractal", {10, 60, 265, 54}, 4, "hfractal", false, true},
    {"Pythagoras-Tree", {10, 60, 265, 54}, 5, "pythagoras", false, false},
    {"Sierpinski-Triangle", {10, 60, 265, 54}, 6, "sierpinski", true, false},
};

const TabPage* pageOf(long tabnumber)
{
    for (const TabPage& p : outerpages)
        if (p.argument + 10 * outerbar == tabnumber)
            return &p;
    for (const TabPage& p : innerpages)
        if (p.argument + 10 * innerbar == tabnumber)
            return &p;
    return nullptr;
}
}

FractalUi::FractalUi(Interrupter* interrupter, ExportDialogs* dialogs, WorkerPool* pool,
                     const PictureKinds& kinds)
    : canvas(interrupter, pool, [] { Fl::check(); }, kinds), dialogs(dialogs ? dialogs : &toolkitdialogs)
{
    Fl::event_dispatch(dispatchEvent);
    controlwindow = new Fl_Window(385, 270, "Fractal Control");
    controlwindow->callback((Fl_Callback*)cb_controlwindow, this);
    controlwindow->labelsize(12);
    buildPages();
    buildExportRow();
    syncControls();
    controlwindow->end();
    // Smaller than laid out, the widgets would overlap; a window manager keeps to this.
    controlwindow->size_range(controlwindow->w(), controlwindow->h());
    Fl::add_check(handOverHeldKeys, this);
}

void FractalUi::buildPages()
{
    tabs = new Fl_Tabs(5, 5, 375, 225);
    tabs->callback((Fl_Callback*)cb_tabs, (void*)outerbar);
    tabs->labelsize(12);
    tabs->when(FL_WHEN_CHANGED);
    for (const TabPage& p : outerpages) {
        Fl_Group* page = buildPage(p, tabs);
        if (!p.picture) {
            subtabs = new Fl_Tabs(10, 35, 360, 79);
            subtabs->callback((Fl_Callback*)cb_subtabs, (void*)innerbar);
            subtabs->when(FL_WHEN_CHANGED);
            for (const TabPage& inner : innerpages)
                buildPage(inner, subtabs)->end();
            subtabs->end();
        }
        page->end();
    }
    tabs->end();
    controlwindow->resizable(tabs);
}

// Opens the page as the current group; the caller closes it.
Fl_Group* FractalUi::buildPage(const TabPage& p, Fl_Tabs* bar)
{
    const FieldPlace& r = p.place;
    Fl_Group* page = new Fl_Group(r.x, r.y, r.w, r.h, p.label);
    page->argument(p.argument);
    if (!p.shown)
        page->hide();
    if (p.stretches)
        bar->resizable(page);
    if (p.picture) {
        PictureSet& pictures = canvas.pictures;
        int i = pictures.find(p.picture);
        assert(i >= 0);
        for (const Parameter& row : pictures.kinds[i].parameters)
            addField(row, pictures[i], page);
    }
    return page;
}

void FractalUi::addField(const Parameter& row, Picture& picture, Fl_Group* page)
{
    const FieldPlace& r = row.place;
    Fl_Widget* w;
    if (row.kind == ParameterKind::choice) {
        // The choices are the Mandelbrot set's; the scheme's callback checks its index against
        // the picture's own table.
        assert(&picture == &canvas.pictures.mandelbrot);
        Fl_Choice* choice = new Fl_Choice(r.x, r.y, r.w, r.h, row.label);
        const bool scheme = strcmp(row.name, "scheme") == 0;
        choice->callback(scheme ? (Fl_Callback*)cb_schemechoice : (Fl_Callback*)cb_choice, this);
        choice->down_box(FL_BORDER_BOX);
        w = choice;
    } else {
        Fl_Value_Input* input = new Fl_Value_Input(r.x, r.y, r.w, r.h, row.label);
        bool whole = row.kind == ParameterKind::whole;
        input->callback(whole ? (Fl_Callback*)cb_wholeinput : (Fl_Callback*)cb_realinput, this);
        // A real keeps the toolkit's range: its callback stores any number typed.
        if (whole)
            input->range(row.lowest, row.highest);
        if (row.step != 0)
            input->step(row.step);
        w = input;
    }
    w->when(row.update == FieldUpdate::changed ? FL_WHEN_CHANGED : FL_WHEN_RELEASE);
    if (row.tooltip)
        w->tooltip(row.tooltip);
    if (row.stretches)
        page->resizable(w);
    fields.push_back({w, &picture, &row});
}

void FractalUi::buildExportRow()
{
    savebutton = new Fl_Button(140, 235, 80, 25, "Save PNG");
    savebutton->callback((Fl_Callback*)cb_savebutton, this);
    // The field may pass through narrower values while a width is typed; it is clamped once
    // the field is left.
    widthinput = new Fl_Value_Input(48, 235, 69, 25, "Width");
    widthinput->callback((Fl_Callback*)cb_widthinput, this);
    widthinput->range(narrowestexport, widestexport);
    widthinput->step(32);
    widthinput->when(FL_WHEN_RELEASE);
    Fl_Button* redrawbutton = new Fl_Button(315, 235, 65, 25, "Redraw");
    redrawbutton->callback((Fl_Callback*)cb_redrawbutton, this);
}

Fl_Widget* FractalUi::field(const char* picture, const char* parameter) const
{
    int i = canvas.pictures.find(picture);
    for (const Field& f : fields)
        if (i >= 0 && f.picture == &canvas.pictures[i] &&
            strcmp(f.parameter->name, parameter) == 0)
            return f.widget;
    return nullptr;
}

const FractalUi::Field& FractalUi::fieldOf(const Fl_Widget* widget) const
{
    for (const Field& f : fields)
        if (f.widget == widget)
            return f;
    assert(!"a parameter callback from a widget that is no field");
    return fields.front();
}

FractalUi::~FractalUi()
{
    Fl::remove_check(handOverHeldKeys, this);
    delete controlwindow;
}

void FractalUi::syncControls()
{
    canvas.listener = this;
    for (const Field& f : fields) {
        const Parameter& row = *f.parameter;
        if (row.kind == ParameterKind::choice) {
            Fl_Choice* choice = static_cast<Fl_Choice*>(f.widget);
            for (int i = 0; const char* name = row.choice(*f.picture, i); ++i)
                choice->add(name);
        }
    }
    showValues();
    widthinput->value(800);
}

void FractalUi::showValues()
{
    for (const Field& f : fields) {
        const Parameter& row = *f.parameter;
        double value = row.get(*f.picture);
        // An unset field shows the value it takes, its row's that it follows.
        if (row.unset(value))
            for (const Field& followed : fields)
                if (followed.picture == f.picture &&
                    strcmp(followed.parameter->name, row.follows) == 0)
                    value = followed.parameter->get(*f.picture);
        if (row.kind == ParameterKind::choice) {
            static_cast<Fl_Choice*>(f.widget)->value((int)value);
        } else {
            Fl_Value_Input* input = static_cast<Fl_Value_Input*>(f.widget);
            input->value(value);
            // The word in place of the number: text that reads as no number (0), so that
            // typing it again is a change the callback sees.
            if (row.chosen(value))
                input->input.value(row.automatic);
        }
    }
}

void FractalUi::openAt(const Place& place)
{
    Picture& p = place.applyTo(canvas.pictures);
    showValues();
    // The picture's page on show: the outer tab's, and the inner one's for the simpler fractals.
    for (int i = 0; i < tabs->children(); ++i) {
        tabs->value(tabs->child(i));
        for (int k = 0; k < subtabs->children(); ++k) {
            subtabs->value(subtabs->child(k));
            if (&tabPicture(tabs, tabs->user_data()) == &p) {
                canvas.showPlace(p, place.drawing);
                return;
            }
        }
    }
}

// Static halves: every widget's user data is this window's FractalUi, except the two tab bars,
// which carry their bar's share of the tab number and reach it through the window's user data.

void FractalUi::cb_controlwindow(Fl_Window* o, void*)
{
    // The toolkit closes a window on Escape, and closing this one ends the program, with the
    // view on show lost; only a close request (the window manager's, Alt+F4) ends it.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    // Ends the program as the drawing window's close does, through the event loop, so that a
    // drawing or an export on the way stops and unwinds first.
    o->hide();
    EventPump::requestQuit();
}

void FractalUi::cb_tabs(Fl_Tabs* o, void* v)
{
    ((FractalUi*)(o->window()->user_data()))->cb_tabs_i(o, v);
}

void FractalUi::cb_subtabs(Fl_Tabs* o, void* v)
{
    ((FractalUi*)(o->window()->user_data()))->cb_subtabs_i(o, v);
}

void FractalUi::cb_schemechoice(Fl_Choice* o, void* v)
{
    ((FractalUi*)v)->cb_schemechoice_i(o, v);
}

void FractalUi::cb_choice(Fl_Choice* o, void* v)
{
    ((FractalUi*)v)->cb_choice_i(o, v);
}

void FractalUi::cb_wholeinput(Fl_Value_Input* o, void* v)
{
    ((FractalUi*)v)->cb_wholeinput_i(o, v);
}

void FractalUi::cb_realinput(Fl_Value_Input* o, void* v)
{
    ((FractalUi*)v)->cb_realinput_i(o, v);
}

void FractalUi::cb_savebutton(Fl_Button* o, void* v)
{
    ((FractalUi*)v)->cb_savebutton_i(o, v);
}

void FractalUi::cb_redrawbutton(Fl_Button* o, void* v)
{
    ((FractalUi*)v)->cb_redrawbutton_i(o, v);
}

void FractalUi::cb_widthinput(Fl_Value_Input* o, void* v)
{
    ((FractalUi*)v)->cb_widthinput_i(o, v);
}

// Member halves: one widget read, one model field written, then a drawing.

void FractalUi::cb_tabs_i(Fl_Tabs* o, void* v)
{
    canvas.setPicture(tabPicture(o, v));
}

void FractalUi::cb_subtabs_i(Fl_Tabs* o, void* v)
{
    canvas.setPicture(tabPicture(o, v));
}

// A whole number clamped to the field's range; the field shows back what was stored.
void FractalUi::cb_choice_i(Fl_Choice* o, void*)
{
    const Field& f = fieldOf(o);
    // The toolkit gives -1 while no item is chosen, which keeps what was stored.
    if (o->value() >= 0 && o->value() < (int)f.parameter->choices(*f.picture).size())
        f.parameter->set(*f.picture, o->value());
    o->value((int)f.parameter->get(*f.picture));
    canvas.redraw();
}

void FractalUi::cb_wholeinput_i(Fl_Value_Input* o, void*)
{
    const Field& f = fieldOf(o);
    double v = o->clamp(o->value());
    // The word of a value the picture chooses, in capitals or not.
    if (f.parameter->automatic && strcasecmp(o->input.value(), f.parameter->automatic) == 0)
        v = Parameter::automaticvalue;
    // Text that is no number ("nan") keeps what was stored.
    if (!std::isnan(v))
        f.parameter->set(*f.picture, v);
    // A field that follows this one shows its new value too.
    showValues();
    canvas.redraw();
}

void FractalUi::cb_realinput_i(Fl_Value_Input* o, void*)
{
    const Field& f = fieldOf(o);
    f.parameter->set(*f.picture, o->value());
    canvas.redraw();
}

void FractalUi::cb_savebutton_i(Fl_Button*, void*)
{
    PngExport::save(*this);
}

void FractalUi::cb_redrawbutton_i(Fl_Button*, void*)
{
    canvas.redraw();
}

void FractalUi::cb_widthinput_i(Fl_Value_Input* o, void*)
{
    o->value(o->clamp(o->value()));
}

Picture& FractalUi::tabPicture(Fl_Tabs* o, void* v)
{
    long page = o->value()->argument();
    if (const TabPage* p = pageOf(page + 10 * (long)(fl_intptr_t)v)) {
        // The page of the simpler fractals shows one of its own pages, whose picture it stands for.
        if (!p->picture)
            return tabPicture(subtabs, subtabs->user_data());
        int i = canvas.pictures.find(p->picture);
        if (i >= 0)
            return canvas.pictures[i];
    }
    printf("Unknown tab number: %d\n", (int)page);
    return *canvas.picture;
}

void FractalUi::drawingStarted()
{
    // A stop's words are about a drawing that is over.
    drawingwindow.hide();
    drawingshown = ProgressDelay(drawingdelay);
    shownphase = DrawProgress::Phase::none;
    // Deactivating takes the keyboard focus away, so a field that calls back on every keystroke
    // would lose the rest of what is being typed. Only widgets of this window are remembered:
    // they live as long as the program, so the pointer stays good.
    if (controlwindow->active()) {
        savedfocus = controlwindow->contains(Fl::focus()) ? Fl::focus() : nullptr;
        Fl_Input_* field = dynamic_cast<Fl_Input_*>(savedfocus);
        savedposition = field ? field->position() : 0;
        savedmark = field ? field->mark() : 0;
    }
    controlwindow->deactivate();
}

void FractalUi::drawingEnded()
{
    if (drawingwindow.shown()) {
        // Stopped before its pixels, the canvas holds the clear colour alone.
        const bool early = shownphase != DrawProgress::Phase::pixels &&
                           shownphase != DrawProgress::Phase::none;
        if (canvas.screen.interrupter->interrupted() && early) {
            const int percent = (int)(showndone * 100);
            drawingwindow.settle("Stopped in the " + std::string(DrawProgress::name(shownphase)) +
                                     " at " + std::to_string(percent) + "%:\nnothing is drawn",
                                 "Close");
        } else {
            drawingwindow.hide();
        }
    }
    controlwindow->activate();
    Fl_Widget* focus = savedfocus;
    savedfocus = nullptr;
    if (focus && controlwindow->contains(focus) && focus->take_focus()) {
        if (Fl_Input_* field = dynamic_cast<Fl_Input_*>(focus))
            field->position(savedposition, savedmark);
    }
}

bool FractalUi::drawingPolled(const DrawProgress& progress)
{
    if (!drawingshown.due())
        return false;
    showndone = progress.done();
    if (progress.phase() != shownphase || !drawingwindow.shown()) {
        shownphase = progress.phase();
        drawingline = drawingLine(shownphase);
    }
    drawingwindow.show(showndone, drawingline);
    return drawingwindow.cancelRequested();
}

std::string FractalUi::drawingLine(DrawProgress::Phase phase) const
{
    char width[64];
    if (const PreciseView* precise = canvas.screen.precise) {
        MpfrNumber w(PreciseView::doublebits);
        mpfr_sub(w, precise->x2(), precise->x1(), MpfrNumber::nearest);
        mpfr_snprintf(width, sizeof width, "%.1Re", (mpfr_srcptr)w);
    } else {
        snprintf(width, sizeof width, "%.1e", canvas.screen.view.x2 - canvas.screen.view.x1);
    }
    std::string line = std::string(DrawProgress::name(phase)) + "\n" + width + " wide";
    const Mandelbrot& mandelbrot = canvas.pictures.mandelbrot;
    if (canvas.picture == &mandelbrot)
        line += ", limit " + std::to_string(mandelbrot.iterationLimit());
    return line;
}

void FractalUi::canvasWidthChanged(int w)
{
    widthinput->value(w);
}

void FractalUi::drawingFailed(const std::string& message)
{
    dialogs->alert(message.c_str());
}
