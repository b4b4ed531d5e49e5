// A PNG file read back through libpng, for the tests of the files the program writes.
#ifndef TESTPNG_H
#define TESTPNG_H

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// The image's bytes as libpng decodes them, row after row (four bytes a pixel); empty, with
// libpng's complaint (warnings too) in problem, when the file is not an 8-bit RGBA PNG without
// interlacing that libpng reads.
struct DecodedPng {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> pixels;
    std::string problem;

    // The pixel as 0xRRGGBBAA.
    unsigned rgba(unsigned x, unsigned y) const
    {
        const unsigned char* p = &pixels[((size_t)y * width + x) * 4];
        return ((unsigned)p[0] << 24) | ((unsigned)p[1] << 16) | ((unsigned)p[2] << 8) | p[3];
    }
};

inline DecodedPng decodePng(const std::string& path)
{
    DecodedPng d;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) {
        d.problem = "no file";
        return d;
    }
    auto complain = [](png_structp png, png_const_charp text) {
        std::string* problem = (std::string*)png_get_error_ptr(png);
        *problem += text;
        *problem += "; ";
    };
    auto refuse = [](png_structp png, png_const_charp text) {
        std::string* problem = (std::string*)png_get_error_ptr(png);
        *problem += text;
        png_longjmp(png, 1);
    };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d.problem, refuse, complain);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, f);
        png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        if (png_get_bit_depth(png, info) != 8 ||
            png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB_ALPHA ||
            png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
            d.problem += "not 8-bit RGBA without interlacing";
        } else {
            d.width = png_get_image_width(png, info);
            d.height = png_get_image_height(png, info);
            png_bytepp rows = png_get_rows(png, info);
            for (unsigned y = 0; y < d.height; ++y)
                d.pixels.insert(d.pixels.end(), rows[y], rows[y] + (size_t)d.width * 4);
        }
    } else {
        d.pixels.clear();
    }
    png_destroy_read_struct(&png, &info, nullptr);
    fclose(f);
    return d;
}

// The image of n x n blocks of big, each channel's mean rounded to nearest, halves up; halves
// counts the channels that fell on a half.
inline std::vector<unsigned char> blockMeans(const DecodedPng& big, unsigned n, long& halves)
{
    const unsigned w = big.width / n, h = big.height / n;
    std::vector<unsigned char> out((size_t)w * h * 4);
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x)
            for (unsigned c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (unsigned j = 0; j < n; ++j)
                    for (unsigned i = 0; i < n; ++i)
                        sum += big.pixels[(((size_t)y * n + j) * big.width + x * n + i) * 4 + c];
                halves += 2 * sum % (n * n) == 0 && sum % (n * n) != 0;
                out[((size_t)y * w + x) * 4 + c] = (unsigned char)((2 * sum + n * n) / (2 * n * n));
            }
    return out;
}

#endif
