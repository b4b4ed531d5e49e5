// The viewer opened at a location file: the control window shows the picture's page and its
// fields hold the record's values, the canvas the record's view.
#include "ui/FractalUi.h"
#include "cli/CommandLine.h"

#include "TestFolder.h"
#include "TestSurfaces.h"

#include <FL/Fl_Value_Input.H>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

TEST(LocationUi, OpensAtTheRecordsPictureWithItsPageAndFields)
{
    TestSeams seams;
    struct Case {
        const char* record;
        const char* picture;
        const char* outerpage;  // the labels of the pages on show
        const char* innerpage;  // null: the inner bar is not the picture's
        const char* parameter;
        double value;
    } cases[] = {
        {"format = 1\npicture = mira\na = 0.31\nb = 0.9\niterations = 2000\noffset = 7\n"
         "width = 800\nheight = 600\ncenter = 1 2\nspan = 40 30\n",
         "mira", "Mira", nullptr, "a", 0.31},
        {"format = 1\npicture = sierpinski\norder = 3\nwidth = 400\nheight = 300\n"
         "center = 0.1 0.2\nspan = 0.5\n",
         "sierpinski", "Simpler Fractals", "Sierpinski-Triangle", "order", 3},
    };
    Folder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        const std::string path = folder.file("place.txt");
        FILE* f = fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        fputs(c.record, f);
        fclose(f);
        const char* argv[] = {"fractal-viewer", path.c_str()};
        CommandLine line = parseCommandLine(2, argv);
        ASSERT_EQ(line.action, CommandLine::Action::window) << line.error;
        EXPECT_TRUE(line.toolkitarguments.empty());

        FractalUi ui{&seams.interrupter};
        ui.openAt(line.request.place);
        PictureSet& set = ui.canvas.pictures;
        const int index = set.find(c.picture);
        ASSERT_GE(index, 0);
        EXPECT_EQ(ui.canvas.picture, &set[index]);
        EXPECT_STREQ(ui.tabs->value()->label(), c.outerpage);
        if (c.innerpage) {
            EXPECT_STREQ(ui.subtabs->value()->label(), c.innerpage);
        }
        Fl_Widget* field = ui.field(c.picture, c.parameter);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(static_cast<Fl_Value_Input*>(field)->value(), c.value);
        // The window shows the place as worked out for its size at start-up.
        const ViewRect& shown = ui.canvas.screen.view;
        const ViewRect& place = line.request.place.drawing.view;
        EXPECT_EQ(shown.x1, place.x1);
        EXPECT_EQ(shown.y1, place.y1);
        EXPECT_EQ(shown.x2, place.x2);
        EXPECT_EQ(shown.y2, place.y2);
        // Read back from the canvas at the window's size, the place is the one opened.
        const Place back = ui.canvas.placeAt(Place::startwidth, Place::startheight);
        EXPECT_EQ(back.picture, set.kinds[index].name);
        EXPECT_EQ(back.parameters, line.request.place.parameters);
        EXPECT_EQ(back.drawing.view.x1, place.x1);
        EXPECT_EQ(back.drawing.view.y1, place.y1);
        EXPECT_EQ(back.drawing.view.x2, place.x2);
        EXPECT_EQ(back.drawing.view.y2, place.y2);
        EXPECT_NEAR((shown.x1 + shown.x2) / 2, atof(strchr(strstr(c.record, "center = "), '=') + 2),
                    1e-12);
        drainEvents();
    }
}
