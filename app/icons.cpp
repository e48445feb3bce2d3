// peekaboo_icons OUT_DIR: draws the game's emblem, a house with a baby peeking
// out of its door, as the PNG icons an installed web game needs:
//
//   icon-192.png, icon-512.png     a rounded badge on a clear ground ("any")
//   icon-maskable-512.png          full bleed, the emblem within the middle 80 %
//                                  a launcher may crop to a circle or squircle
//   apple-touch-icon.png           180 px, full bleed (iOS adds its own corners)
//   favicon.png                    32 px, for the browser's tab
//
// The web build (web/build.sh) runs it into its output folder. Every shape is
// a signed distance, sampled 4x4 times a pixel, so the edges are smooth at any
// size and the icons need no image files in the source tree. A file is never
// written through a symlink in its place.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <stb/stb_image_write.h>

namespace {

struct Color {
    float r, g, b;
};

constexpr Color hex(unsigned v) {
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f};
}

// The page's own colours (web/style.css) and the game's menu pinks.
constexpr Color kNight = hex(0x1d2433);
constexpr Color kNightTop = hex(0x34406a);
constexpr Color kRoof = hex(0xff6f9f);
constexpr Color kRoofEdge = hex(0xd94a7c);
constexpr Color kWall = hex(0xfff4e2);
constexpr Color kDoorway = hex(0x39435a);
constexpr Color kWindow = hex(0xffc94a);
constexpr Color kSkin = hex(0xffd2ad);
constexpr Color kCheek = hex(0xff9fb4);
constexpr Color kEye = hex(0x1d2433);
constexpr Color kChimney = hex(0xc9476f);

float boxDist(float x, float y, float cx, float cy, float hw, float hh, float radius) {
    float qx = std::fabs(x - cx) - hw + radius, qy = std::fabs(y - cy) - hh + radius;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

float circleDist(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// A triangle's signed distance (inside negative), corners in any order.
float triangleDist(float x, float y, const float (&p)[6]) {
    float best = 1e9f;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        float ax = p[2 * i], ay = p[2 * i + 1], bx = p[(2 * i + 2) % 6], by = p[(2 * i + 3) % 6];
        float ex = bx - ax, ey = by - ay, wx = x - ax, wy = y - ay;
        float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
        best = std::min(best, std::hypot(wx - ex * t, wy - ey * t));
        float cross = ex * wy - ey * wx;
        sign += cross > 0 ? 1.0f : -1.0f;
    }
    return std::fabs(sign) == 3 ? -best : best;
}

struct Pixel {
    Color c{0, 0, 0};
    float a = 0;
    void over(Color top, float alpha) {
        if (alpha <= 0) return;
        c = {top.r * alpha + c.r * (1 - alpha), top.g * alpha + c.g * (1 - alpha), top.b * alpha + c.b * (1 - alpha)};
        a = alpha + a * (1 - alpha);
    }
};

enum class Ground {
    Badge,     // a rounded badge, clear around it
    FullBleed  // the whole square filled
};

// One sample of the picture at (x, y) in the unit square, y down. `inset`
// scales the emblem about the centre (the maskable icon's safe zone).
Pixel sample(float x, float y, Ground ground, float inset) {
    Pixel p;
    Color sky{kNightTop.r + (kNight.r - kNightTop.r) * y, kNightTop.g + (kNight.g - kNightTop.g) * y,
              kNightTop.b + (kNight.b - kNightTop.b) * y};
    if (ground == Ground::FullBleed) p.over(sky, 1);
    else if (boxDist(x, y, 0.5f, 0.5f, 0.47f, 0.47f, 0.2f) <= 0) p.over(sky, 1);
    else return p;

    // The emblem's own coordinates.
    float u = 0.5f + (x - 0.5f) / inset, v = 0.5f + (y - 0.5f) / inset;
    // A soft ground the house stands on.
    if (boxDist(u, v, 0.5f, 0.83f, 0.33f, 0.025f, 0.025f) <= 0) p.over(hex(0x4d5a82), 1);
    // Chimney behind the roof, the walls, the roof with its eave.
    if (boxDist(u, v, 0.66f, 0.30f, 0.04f, 0.08f, 0.01f) <= 0) p.over(kChimney, 1);
    if (boxDist(u, v, 0.5f, 0.64f, 0.25f, 0.19f, 0.02f) <= 0) p.over(kWall, 1);
    const float roof[6] = {0.14f, 0.50f, 0.5f, 0.17f, 0.86f, 0.50f};
    float rd = triangleDist(u, v, roof) - 0.02f;
    if (rd <= 0) p.over(rd > -0.025f ? kRoofEdge : kRoof, 1);
    // A lit window with its cross.
    if (boxDist(u, v, 0.345f, 0.60f, 0.06f, 0.06f, 0.012f) <= 0) {
        bool bar = std::fabs(u - 0.345f) < 0.008f || std::fabs(v - 0.60f) < 0.008f;
        p.over(bar ? kWall : kWindow, 1);
    }
    // The doorway, its top round, and the baby looking out of it.
    float door = std::min(boxDist(u, v, 0.6f, 0.71f, 0.085f, 0.12f, 0.0f), circleDist(u, v, 0.6f, 0.59f, 0.085f));
    if (door <= 0) {
        p.over(kDoorway, 1);
        const float fx = 0.6f, fy = 0.655f, fr = 0.07f;
        if (circleDist(u, v, fx, fy, fr) <= 0) {
            p.over(kSkin, 1);
            if (circleDist(u, v, fx - 0.045f, fy + 0.025f, 0.014f) <= 0) p.over(kCheek, 0.8f);
            if (circleDist(u, v, fx + 0.045f, fy + 0.025f, 0.014f) <= 0) p.over(kCheek, 0.8f);
            if (circleDist(u, v, fx - 0.025f, fy - 0.008f, 0.011f) <= 0) p.over(kEye, 1);
            if (circleDist(u, v, fx + 0.025f, fy - 0.008f, 0.011f) <= 0) p.over(kEye, 1);
            // A small smile: a ring's lower half.
            float ring = std::fabs(circleDist(u, v, fx, fy + 0.012f, 0.022f));
            if (ring < 0.005f && v > fy + 0.02f) p.over(kEye, 1);
        }
        // A curl of hair on top.
        if (std::fabs(circleDist(u, v, fx + 0.012f, fy - fr - 0.002f, 0.017f)) < 0.006f && v < fy - fr + 0.004f)
            p.over(hex(0x8a5a3c), 1);
        // Two little hands holding the door's edge.
        if (circleDist(u, v, fx - 0.075f, fy + 0.06f, 0.018f) <= 0) p.over(kSkin, 1);
    }
    return p;
}

std::vector<unsigned char> draw(int size, Ground ground, float inset) {
    constexpr int kGrid = 4;
    std::vector<unsigned char> rgba(static_cast<std::size_t>(size) * size * 4);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kGrid; ++sy)
                for (int sx = 0; sx < kGrid; ++sx) {
                    Pixel s = sample((px + (sx + 0.5f) / kGrid) / size, (py + (sy + 0.5f) / kGrid) / size, ground, inset);
                    // Premultiplied, so a clear sample adds no colour to an edge.
                    r += s.c.r * s.a;
                    g += s.c.g * s.a;
                    b += s.c.b * s.a;
                    a += s.a;
                }
            unsigned char* out = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            float n = kGrid * kGrid;
            float alpha = a / n;
            auto channel = [&](float premultiplied) {
                float straight = alpha > 0 ? premultiplied / n / alpha : 0;
                return static_cast<unsigned char>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
            };
            out[0] = channel(r);
            out[1] = channel(g);
            out[2] = channel(b);
            out[3] = static_cast<unsigned char>(std::lround(alpha * 255));
        }
    return rgba;
}

void append(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

bool writePng(const std::string& path, int size, const std::vector<unsigned char>& rgba) {
    std::string png;
    if (!stbi_write_png_to_func(append, &png, size, size, 4, rgba.data(), size * 4)) {
        std::fprintf(stderr, "peekaboo_icons: cannot encode %s\n", path.c_str());
        return false;
    }
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::fprintf(stderr, "peekaboo_icons: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::size_t done = 0;
    while (done < png.size()) {
        ssize_t n = ::write(fd, png.data() + done, png.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::fprintf(stderr, "peekaboo_icons: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: peekaboo_icons OUT_DIR\n");
        return 2;
    }
    struct stat st{};
    if (::stat(argv[1], &st) != 0 || !S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "peekaboo_icons: %s is no folder\n", argv[1]);
        return 1;
    }
    const struct {
        const char* name;
        int size;
        Ground ground;
        float inset;
    } icons[] = {
        {"icon-192.png", 192, Ground::Badge, 0.92f},
        {"icon-512.png", 512, Ground::Badge, 0.92f},
        {"icon-maskable-512.png", 512, Ground::FullBleed, 0.72f},
        {"apple-touch-icon.png", 180, Ground::FullBleed, 0.86f},
        {"favicon.png", 32, Ground::Badge, 1.0f},
    };
    for (const auto& icon : icons)
        if (!writePng(std::string(argv[1]) + "/" + icon.name, icon.size, draw(icon.size, icon.ground, icon.inset)))
            return 1;
    return 0;
}
