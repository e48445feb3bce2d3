// Compares the shading of two screenshots of the same frame:
// `png_shade A.png B.png MIN_DARKER MAX_LIGHTER` fails unless the share of
// pixels (in percent) that A shows clearly darker than B is at least
// MIN_DARKER, and the share it shows clearly lighter is at most MAX_LIGHTER.
// A picture with shadows against one without: the shadows are the darker
// pixels, and edges drawn at another resolution give a few of either kind.
#include <stb/stb_image.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Clearly: more than this much apart in brightness (0..255).
constexpr int kApart = 24;

int brightness(const unsigned char* p) { return (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: png_shade A.png B.png MIN_DARKER MAX_LIGHTER\n");
        return 2;
    }
    int aw = 0, ah = 0, bw = 0, bh = 0, n = 0;
    unsigned char* a = stbi_load(argv[1], &aw, &ah, &n, 3);
    unsigned char* b = stbi_load(argv[2], &bw, &bh, &n, 3);
    if (!a || !b || aw != bw || ah != bh) {
        std::fprintf(stderr, "%s and %s are not two pictures of one size\n", argv[1], argv[2]);
        return 1;
    }
    long darker = 0, lighter = 0, all = static_cast<long>(aw) * ah;
    for (long i = 0; i < all; ++i) {
        int d = brightness(a + 3 * i) - brightness(b + 3 * i);
        if (d < -kApart) ++darker;
        else if (d > kApart) ++lighter;
    }
    stbi_image_free(a);
    stbi_image_free(b);
    double darkerShare = 100.0 * static_cast<double>(darker) / static_cast<double>(all);
    double lighterShare = 100.0 * static_cast<double>(lighter) / static_cast<double>(all);
    std::printf("%s against %s: %.2f%% darker, %.2f%% lighter\n", argv[1], argv[2], darkerShare, lighterShare);
    return darkerShare >= std::atof(argv[3]) && lighterShare <= std::atof(argv[4]) ? 0 : 1;
}
