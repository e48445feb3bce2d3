// Checks a screenshot: `png_check FILE WIDTH HEIGHT [X Y MIN]` fails unless FILE
// is a PNG of that size showing more than one colour and, when given, the pixel
// at X, Y has channels summing to at least MIN (a surface facing the sun is lit:
// faces culled the wrong way round show their dark insides).
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 7) {
        std::fprintf(stderr, "usage: png_check FILE WIDTH HEIGHT [X Y MIN]\n");
        return 2;
    }
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(argv[1], &w, &h, &channels, 3);
    if (!pixels) {
        std::fprintf(stderr, "%s: not a readable image\n", argv[1]);
        return 1;
    }
    int lit = -1;
    if (argc == 7) {
        int x = std::atoi(argv[4]), y = std::atoi(argv[5]);
        if (x >= 0 && y >= 0 && x < w && y < h) {
            const unsigned char* p = pixels + 3 * (static_cast<long>(y) * w + x);
            lit = p[0] + p[1] + p[2];
        }
    }
    std::set<unsigned> colours;
    for (long i = 0; i < static_cast<long>(w) * h && colours.size() < 64; ++i)
        colours.insert(pixels[3 * i] << 16 | pixels[3 * i + 1] << 8 | pixels[3 * i + 2]);
    stbi_image_free(pixels);
    if (w != std::atoi(argv[2]) || h != std::atoi(argv[3])) {
        std::fprintf(stderr, "%s is %dx%d, expected %sx%s\n", argv[1], w, h, argv[2], argv[3]);
        return 1;
    }
    // A scene, a sky and a few widgets make dozens of colours; a blank or
    // uncleared window makes one.
    if (colours.size() < 16) {
        std::fprintf(stderr, "%s shows only %zu colours\n", argv[1], colours.size());
        return 1;
    }
    if (argc == 7 && lit < std::atoi(argv[6])) {
        std::fprintf(stderr, "%s: the pixel at %s, %s sums to %d, expected at least %s\n", argv[1], argv[4], argv[5], lit, argv[6]);
        return 1;
    }
    std::printf("%s: %dx%d, %s colours\n", argv[1], w, h, colours.size() >= 64 ? "64 or more" : std::to_string(colours.size()).c_str());
    return 0;
}
