// Where the end-to-end tests click on the control window: the centres of the tab labels as the
// toolkit lays them out in DejaVu Sans, and points inside the buttons and fields.
#ifndef CONTROLSPOTS_H
#define CONTROLSPOTS_H

struct Spot {
    int x, y;
};

namespace spots {
const Spot mandelbrottab = {52, 17}, feigenbaumtab = {146, 17}, miratab = {220, 17},
           simplertab = {305, 17};
const Spot outertabs[4] = {mandelbrottab, feigenbaumtab, miratab, simplertab};
const Spot hfractaltab = {48, 48}, pythagorastab = {150, 48}, sierpinskitab = {288, 48};
const Spot innertabs[3] = {hfractaltab, pythagorastab, sierpinskitab};
const Spot schemechoice = {270, 62};   // "Color Scheme" at 175, 50, 190 x 25
const Spot gradientfield = {270, 97};  // "Color Gradient Length" at 175, 85, 190 x 25
const Spot afield = {170, 57};         // "a" at 115, 45, 110 x 25
const Spot iterationsfield = {170, 127};  // "Iterations" at 115, 115, 113 x 25
const Spot orderfield = {160, 87};     // "Order" at 85, 75, 150 x 25 on every inner page
const Spot widthfield = {82, 247};     // "Width" at 48, 235, 69 x 25
const Spot savebutton = {180, 247};    // "Save PNG" at 140, 235, 80 x 25
const Spot redrawbutton = {347, 247};  // "Redraw" at 315, 235, 65 x 25
// Between "Save PNG" and "Redraw": a click here only takes the focus away from a field.
const Spot emptyspot = {265, 247};
}

#endif
