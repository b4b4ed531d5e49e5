// A location record read from a file: a PNG file the program wrote, or a text file holding the
// record. The file is checked to be a regular one before anything is read from it.
#ifndef LOCATIONFILE_H
#define LOCATIONFILE_H

#include "places/ExplorerPlaces.h"
#include "places/Location.h"
#include "places/Place.h"

#include <string>
#include <vector>

namespace LocationFile {

// The record's text from path. False with one line in error (without the file's name) when
// the file cannot be opened, is a folder, a device or another kind of file than a regular one,
// is a PNG file damaged up to its record or one without a record, or holds a record longer
// than Record::maxbytes. At most that many bytes of a text file are read; a PNG file is read up
// to its record only, its chunks before it passing through a small buffer.
bool readText(const std::string& path, std::string& text, std::string& error);

// The place a file's text gives: the program's own record (LocationRecord::read), or a place of
// Kalles Fraktaler, fraktaler-3 or XaoS, told by its content, whose iteration count becomes the
// Mandelbrot set's Color Gradient Length and whose other keys are warned about.
bool readPlace(const std::string& text, const LocationSchema& schema, Location& out,
               std::vector<std::string>& warnings, std::string& error);

// The place of a record, drawn as drawn shows it, as the explorers' files hold it: the record's
// centre and span, or (a record without both, or without the span's height) those of the
// drawing's view at its precision (precise; null for a view in doubles); the Color Gradient
// Length as the iteration count; the drawing's size.
ExplorerPlaces::Place explorerPlace(const Location& record, const Place& drawn,
                                    const PreciseView* precise);

// readText, then readPlace.
bool read(const std::string& path, const LocationSchema& schema, Location& out,
          std::vector<std::string>& warnings, std::string& error);

}  // namespace LocationFile

#endif
