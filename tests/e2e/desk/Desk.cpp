// The places of the desktop tests' windows, the waits for what the canvas shows, the file
// chooser and the files it leaves.
#include "Desk.h"

#include <png.h>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

const std::vector<std::string> deskplaces = {"-geometry", "+1400+0"};

std::vector<unsigned long> Desk::waitNewPicture(const std::vector<unsigned long>& old,
                                                int timeoutms)
{
    std::vector<unsigned long> last;
    for (int waited = 0; waited <= timeoutms; waited += 200) {
        std::vector<unsigned long> now = picture();
        if (now == last && now != old)
            return now;
        last = now;
        usleep(200000);
    }
    return {};
}

long Desk::waitPicture(const std::vector<unsigned long>& expected, int timeoutms)
{
    long differing = -1;
    for (int waited = 0; waited <= timeoutms; waited += 100) {
        std::vector<unsigned long> now = picture();
        differing = 0;
        if (now.size() != expected.size())
            differing = (long)expected.size();
        else
            for (size_t i = 0; i < now.size(); ++i)
                differing += now[i] != expected[i];
        if (differing == 0)
            return 0;
        usleep(100000);
    }
    return differing;
}

Window Desk::openChooser()
{
    if (!s.click(control, spots::savebutton.x, spots::savebutton.y))
        return 0;
    Window chooser = s.findWindow("Select PNG Filename", 10000);
    // The manager gives the new dialog the focus.
    if (chooser && !s.waitFocus(chooser, 5000))
        return 0;
    return chooser;
}

std::vector<unsigned long> readPng(const std::string& path, unsigned& width, unsigned& height)
{
    std::vector<unsigned long> pixels;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return pixels;
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
        width = image.width;
        height = image.height;
        for (size_t i = 0; i + 3 < bytes.size(); i += 4)
            pixels.push_back((unsigned long)bytes[i] << 24 | bytes[i + 1] << 16 |
                             bytes[i + 2] << 8 | bytes[i + 3]);
    }
    png_image_free(&image);
    return pixels;
}

bool waitFile(const std::string& path, int timeoutms)
{
    struct stat st;
    for (int waited = 0; waited <= timeoutms; waited += 50) {
        if (stat(path.c_str(), &st) == 0)
            return true;
        usleep(50000);
    }
    return false;
}
