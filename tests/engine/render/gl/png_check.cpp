// Checks a screenshot: `png_check FILE WIDTH HEIGHT [X Y MIN] [CHECK...]` fails
// unless FILE is a PNG of that size showing more than one colour and, when
// given, the pixel at X, Y has channels summing to at least MIN (a surface
// facing the sun is lit: faces culled the wrong way round show their dark
// insides). Further checks:
//   --colour X Y R G B TOL  the pixel is within TOL of R, G, B on every channel
//                           (a panel's colour where it should be)
//   --noisy X Y N           the 16x16 square from X, Y holds at least N colours
//                           (film grain over the picture)
//   --flat X Y N            the 16x16 square from X, Y holds at most N colours
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0;
    unsigned char* pixels = nullptr;
    const unsigned char* at(int x, int y) const { return pixels + 3 * (static_cast<long>(y) * w + x); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    std::size_t coloursIn(int x0, int y0, int size) const {
        std::set<unsigned> c;
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x)
                if (inside(x, y)) c.insert(at(x, y)[0] << 16 | at(x, y)[1] << 8 | at(x, y)[2]);
        return c.size();
    }
};

int number(const char* s) { return std::atoi(s); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: png_check FILE WIDTH HEIGHT [X Y MIN] [--colour X Y R G B TOL] [--noisy X Y N] [--flat X Y N]\n");
        return 2;
    }
    Picture pic;
    int channels = 0;
    pic.pixels = stbi_load(argv[1], &pic.w, &pic.h, &channels, 3);
    if (!pic.pixels) {
        std::fprintf(stderr, "%s: not a readable image\n", argv[1]);
        return 1;
    }
    std::vector<std::string> failures;
    auto fail = [&](const std::string& why) { failures.push_back(std::string(argv[1]) + ": " + why); };

    int i = 4;
    if (argc >= 7 && std::string(argv[4]).rfind("--", 0) != 0) {
        int x = number(argv[4]), y = number(argv[5]), min = number(argv[6]);
        int lit = -1;
        if (pic.inside(x, y)) lit = pic.at(x, y)[0] + pic.at(x, y)[1] + pic.at(x, y)[2];
        if (lit < min)
            fail("the pixel at " + std::to_string(x) + ", " + std::to_string(y) + " sums to " + std::to_string(lit) +
                 ", expected at least " + std::to_string(min));
        i = 7;
    }
    for (; i < argc; ++i) {
        std::string opt = argv[i];
        if (opt == "--colour" && i + 6 < argc) {
            int x = number(argv[i + 1]), y = number(argv[i + 2]), tol = number(argv[i + 6]);
            int want[3] = {number(argv[i + 3]), number(argv[i + 4]), number(argv[i + 5])};
            bool ok = pic.inside(x, y);
            std::string got = "outside the picture";
            if (ok) {
                const unsigned char* p = pic.at(x, y);
                got = std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]);
                for (int c = 0; c < 3; ++c) ok = ok && std::abs(p[c] - want[c]) <= tol;
            }
            if (!ok)
                fail("the pixel at " + std::to_string(x) + ", " + std::to_string(y) + " is " + got + ", expected " +
                     argv[i + 3] + " " + argv[i + 4] + " " + argv[i + 5] + " within " + argv[i + 6]);
            i += 6;
        } else if ((opt == "--noisy" || opt == "--flat") && i + 3 < argc) {
            int x = number(argv[i + 1]), y = number(argv[i + 2]), n = number(argv[i + 3]);
            std::size_t c = pic.coloursIn(x, y, 16);
            bool noisy = opt == "--noisy";
            if (noisy ? c < static_cast<std::size_t>(n) : c > static_cast<std::size_t>(n))
                fail("the square at " + std::to_string(x) + ", " + std::to_string(y) + " holds " + std::to_string(c) +
                     " colours, expected " + (noisy ? "at least " : "at most ") + std::to_string(n));
            i += 3;
        } else {
            std::fprintf(stderr, "png_check: bad check \"%s\"\n", argv[i]);
            stbi_image_free(pic.pixels);
            return 2;
        }
    }

    std::set<unsigned> colours;
    for (long k = 0; k < static_cast<long>(pic.w) * pic.h && colours.size() < 64; ++k)
        colours.insert(pic.pixels[3 * k] << 16 | pic.pixels[3 * k + 1] << 8 | pic.pixels[3 * k + 2]);
    stbi_image_free(pic.pixels);
    if (pic.w != number(argv[2]) || pic.h != number(argv[3])) {
        std::fprintf(stderr, "%s is %dx%d, expected %sx%s\n", argv[1], pic.w, pic.h, argv[2], argv[3]);
        return 1;
    }
    // A scene, a sky and a few widgets make dozens of colours; a blank or
    // uncleared window makes one.
    if (colours.size() < 16) fail("shows only " + std::to_string(colours.size()) + " colours");
    for (const std::string& f : failures) std::fprintf(stderr, "%s\n", f.c_str());
    if (!failures.empty()) return 1;
    std::printf("%s: %dx%d, %s colours\n", argv[1], pic.w, pic.h,
                colours.size() >= 64 ? "64 or more" : std::to_string(colours.size()).c_str());
    return 0;
}
