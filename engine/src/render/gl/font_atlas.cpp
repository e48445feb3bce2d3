#include "render/gl/font_atlas.h"

#include <stb/stb_truetype.h>

#include "core/file_io.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

namespace engine::gfx {
namespace {

constexpr int kAtlasSize = 1024;
// Far above any font of ours (DejaVu Sans Bold is about 700 KB whole).
constexpr std::size_t kMaxFontBytes = 64u << 20;
constexpr int kWhiteRows = 4;  // below the glyphs
// Empty texels around each glyph: text drawn smaller than baked samples the
// atlas's halvings, and a glyph must not take in its neighbours there.
constexpr int kGlyphPadding = 4;

// Beyond Latin-1: the punctuation game texts tend to use.
constexpr int kExtras[] = {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2122};

}  // namespace

std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        if (extra < 0 || (extra > 0 && i + static_cast<std::size_t>(extra) >= s.size())) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c >> 6) != 2) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

namespace {

// The font read, and the atlas made ready for its glyphs.
struct Bake {
    std::filesystem::path file;
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    FontAtlas atlas;
    std::vector<int> codepoints;
    std::vector<stbtt_packedchar> packed;
    stbtt_pack_context pack{};
    bool packing = false;

    ~Bake() {
        if (packing) stbtt_PackEnd(&pack);
    }
};

}  // namespace

// The atlas's private parts, for the two ways of baking.
struct FontAtlas::Baking {
    static void begin(Bake& b, const std::filesystem::path& file, float bakePixels) {
        b.file = file;
        // In one read (a stream read byte by byte is slow in a browser).
        std::string bytes, why;
        if (files::readWhole(file, kMaxFontBytes, bytes, why) != files::ReadResult::Ok)
            throw FontError("cannot read the font " + file.string() + (why.empty() ? "" : ": " + why));
        b.ttf.assign(bytes.begin(), bytes.end());
        if (b.ttf.empty() || stbtt_GetFontOffsetForIndex(b.ttf.data(), 0) < 0 || !stbtt_InitFont(&b.info, b.ttf.data(), 0))
            throw FontError(file.string() + " is not a TrueType font");

        FontAtlas& a = b.atlas;
        a.width_ = kAtlasSize;
        a.height_ = kAtlasSize + kWhiteRows;
        a.bakePixels_ = bakePixels;
        a.pixels_.assign(static_cast<std::size_t>(a.width_) * static_cast<std::size_t>(a.height_), 0);

        for (int c = 32; c < 127; ++c) b.codepoints.push_back(c);
        for (int c = 160; c < 256; ++c) b.codepoints.push_back(c);
        b.codepoints.insert(b.codepoints.end(), std::begin(kExtras), std::end(kExtras));
        b.packed.assign(b.codepoints.size(), stbtt_packedchar{});

        if (!stbtt_PackBegin(&b.pack, a.pixels_.data(), kAtlasSize, kAtlasSize, kAtlasSize, kGlyphPadding, nullptr))
            throw FontError("cannot bake the font " + file.string());
        b.packing = true;
        stbtt_PackSetOversampling(&b.pack, 2, 2);
        stbtt_PackSetSkipMissingCodepoints(&b.pack, 1);
    }

    // Draws count glyphs from the first-th on; false when one did not fit.
    static bool draw(Bake& b, std::size_t first, std::size_t count) {
        stbtt_pack_range range{};
        range.font_size = b.atlas.bakePixels_;
        range.array_of_unicode_codepoints = b.codepoints.data() + first;
        range.num_chars = static_cast<int>(count);
        range.chardata_for_range = b.packed.data() + first;
        return stbtt_PackFontRanges(&b.pack, b.ttf.data(), 0, &range, 1) != 0;
    }

    static FontAtlas finish(Bake& b, bool ok) {
        stbtt_PackEnd(&b.pack);
        b.packing = false;
        if (!ok) throw FontError("the font " + b.file.string() + " does not fit its atlas");
        FontAtlas& a = b.atlas;
        std::fill(a.pixels_.begin() + static_cast<std::ptrdiff_t>(kAtlasSize) * kAtlasSize, a.pixels_.end(), 255);
        a.whiteUv_ = {0.5f * 4 / kAtlasSize, (kAtlasSize + kWhiteRows * 0.5f) / static_cast<float>(a.height_)};

        for (std::size_t i = 0; i < b.codepoints.size(); ++i) {
            if (stbtt_FindGlyphIndex(&b.info, b.codepoints[i]) == 0) continue;
            float x = 0, y = 0;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(b.packed.data(), kAtlasSize, kAtlasSize, static_cast<int>(i), &x, &y, &q, 0);
            Glyph g;
            g.codepoint = static_cast<char32_t>(b.codepoints[i]);
            g.x0 = q.x0, g.y0 = q.y0, g.x1 = q.x1, g.y1 = q.y1;
            // The packer measured v against its own rows; the atlas is a little taller.
            float vs = static_cast<float>(kAtlasSize) / static_cast<float>(a.height_);
            g.u0 = q.s0, g.v0 = q.t0 * vs, g.u1 = q.s1, g.v1 = q.t1 * vs;
            g.advance = x;
            a.glyphs_.push_back(g);
        }
        std::sort(a.glyphs_.begin(), a.glyphs_.end(), [](const Glyph& l, const Glyph& r) { return l.codepoint < r.codepoint; });

        int ascent = 0, descent = 0, gap = 0;
        stbtt_GetFontVMetrics(&b.info, &ascent, &descent, &gap);
        float scale = stbtt_ScaleForPixelHeight(&b.info, a.bakePixels_);
        a.ascent_ = static_cast<float>(ascent) * scale;
        a.lineHeight_ = static_cast<float>(ascent - descent + gap) * scale;
        if (!a.has('?')) throw FontError("the font " + b.file.string() + " has no '?' glyph");
        return std::move(a);
    }
};

FontAtlas FontAtlas::load(const std::filesystem::path& file, float bakePixels) {
    Bake b;
    Baking::begin(b, file, bakePixels);
    bool ok = Baking::draw(b, 0, b.codepoints.size());
    return Baking::finish(b, ok);
}

struct FontBake::State {
    Bake bake;
    std::size_t drawn = 0;  // glyphs drawn so far, in the codepoints' order
    bool ok = true;
    std::unique_ptr<FontAtlas> done;
};

FontBake::FontBake(const std::filesystem::path& file, float bakePixels) : state_(std::make_unique<State>()) {
    FontAtlas::Baking::begin(state_->bake, file, bakePixels);
}

FontBake::~FontBake() = default;

bool FontBake::next(double budgetMs) {
    State& s = *state_;
    if (s.done) return true;
    const auto started = std::chrono::steady_clock::now();
    // A few glyphs a call of the packer, which goes on where the last left
    // off (in order, so the atlas comes out as one call would make it).
    constexpr std::size_t kGlyphsAtATime = 8;
    const std::size_t total = s.bake.codepoints.size();
    while (s.drawn < total) {
        std::size_t count = std::min(kGlyphsAtATime, total - s.drawn);
        s.ok = FontAtlas::Baking::draw(s.bake, s.drawn, count) && s.ok;
        s.drawn += count;
        std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - started;
        if (spent.count() >= budgetMs) break;
    }
    if (s.drawn < total) return false;
    s.done = std::make_unique<FontAtlas>(FontAtlas::Baking::finish(s.bake, s.ok));
    return true;
}

FontAtlas FontBake::take() {
    if (!state_->done) throw FontError("the font " + state_->bake.file.string() + " is not baked yet");
    return std::move(*state_->done);
}

std::vector<CoverageLevel> halvings(int width, int height, const std::vector<std::uint8_t>& pixels, int levels) {
    std::vector<CoverageLevel> out;
    int w = width, h = height;
    const std::vector<std::uint8_t>* src = &pixels;
    for (int level = 0; level < levels && (w > 1 || h > 1); ++level) {
        CoverageLevel next{std::max(w / 2, 1), std::max(h / 2, 1), {}};
        next.pixels.resize(static_cast<std::size_t>(next.width) * static_cast<std::size_t>(next.height));
        // Each texel averages the 2x2 block above it; a side of one texel
        // reads its one row or column twice. Row pointers and no clamping in
        // the loop: this runs during a page's start.
        for (int y = 0; y < next.height; ++y) {
            const std::uint8_t* row0 = src->data() + static_cast<std::size_t>(std::min(2 * y, h - 1)) * static_cast<std::size_t>(w);
            const std::uint8_t* row1 =
                src->data() + static_cast<std::size_t>(std::min(2 * y + 1, h - 1)) * static_cast<std::size_t>(w);
            std::uint8_t* out = next.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(next.width);
            const int step = w > 1 ? 1 : 0;
            for (int x = 0; x < next.width; ++x) {
                const int x0 = 2 * x, x1 = 2 * x + step;
                int sum = row0[x0] + row0[x1] + row1[x0] + row1[x1];
                out[x] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
        }
        out.push_back(std::move(next));
        src = &out.back().pixels;
        w = out.back().width, h = out.back().height;
    }
    return out;
}

bool FontAtlas::has(char32_t cp) const {
    return std::binary_search(glyphs_.begin(), glyphs_.end(), Glyph{cp},
                              [](const Glyph& l, const Glyph& r) { return l.codepoint < r.codepoint; });
}

const Glyph& FontAtlas::glyph(char32_t cp) const {
    auto find = [this](char32_t c) {
        return std::lower_bound(glyphs_.begin(), glyphs_.end(), c,
                                [](const Glyph& g, char32_t v) { return g.codepoint < v; });
    };
    auto it = find(cp);
    if (it != glyphs_.end() && it->codepoint == cp) return *it;
    return *find(U'?');
}

float TextBlock::width() const {
    float w = 0;
    for (const TextLine& l : lines) w = std::max(w, l.width);
    return w;
}

TextBlock layoutText(const FontAtlas& font, std::string_view utf8, float pixelSize, float maxWidth) {
    TextBlock block;
    if (!(pixelSize > 0) || font.bakePixels() <= 0) return block;
    const float s = pixelSize / font.bakePixels();
    block.lineHeight = font.lineHeight() * s;
    std::u32string text = decodeUtf8(utf8);

    auto advanceOf = [&](char32_t c) { return font.glyph(c).advance * s; };
    // Words are measured before they are placed, so a line breaks before the
    // word that would overflow it rather than in its middle.
    std::vector<std::pair<std::size_t, std::size_t>> lineSpans;  // [begin, end) in text
    std::size_t lineStart = 0;
    float lineWidth = 0;
    std::size_t i = 0;
    while (i <= text.size()) {
        if (i == text.size() || text[i] == U'\n') {
            lineSpans.emplace_back(lineStart, i);
            lineStart = ++i;
            lineWidth = 0;
            continue;
        }
        std::size_t wordEnd = i;
        float wordWidth = 0;
        while (wordEnd < text.size() && text[wordEnd] != U' ' && text[wordEnd] != U'\n')
            wordWidth += advanceOf(text[wordEnd++]);
        if (maxWidth > 0 && i > lineStart && lineWidth + wordWidth > maxWidth) {
            // Break at the spaces before the word; they are not drawn.
            std::size_t end = i;
            while (end > lineStart && text[end - 1] == U' ') --end;
            lineSpans.emplace_back(lineStart, end);
            lineStart = i;
            lineWidth = 0;
        }
        lineWidth += wordWidth;
        i = wordEnd;
        while (i < text.size() && text[i] == U' ') {
            lineWidth += advanceOf(text[i]);
            ++i;
        }
    }

    const float baseline0 = font.ascent() * s;
    for (std::size_t l = 0; l < lineSpans.size(); ++l) {
        TextLine line;
        line.first = block.glyphs.size();
        float pen = 0, y = baseline0 + block.lineHeight * static_cast<float>(l);
        auto [from, to] = lineSpans[l];
        while (to > from && text[to - 1] == U' ') --to;  // trailing spaces do not count toward centring
        for (std::size_t k = from; k < to; ++k) {
            const Glyph& g = font.glyph(text[k]);
            if (g.x1 > g.x0)
                block.glyphs.push_back({pen + g.x0 * s, y + g.y0 * s, pen + g.x1 * s, y + g.y1 * s, g.u0, g.v0, g.u1, g.v1});
            pen += g.advance * s;
        }
        line.width = pen;
        line.count = block.glyphs.size() - line.first;
        block.lines.push_back(line);
    }
    return block;
}

float fittedPixels(const FontAtlas& font, std::string_view utf8, float basePixels, float scale, float width, float height,
                   float room) {
    const float wanted = basePixels * scale;
    if (!(scale > 1) || !(basePixels > 0) || utf8.empty()) return wanted;
    const TextBlock own = layoutText(font, utf8, basePixels, width);
    const float tall = std::max(height, own.height());
    const float across = room < 0 ? width : room;
    auto fits = [&](float pixels) {
        const TextBlock b = layoutText(font, utf8, pixels, width);
        return b.lines.size() <= own.lines.size() && b.height() <= tall + 0.5f &&
               (across <= 0 || b.width() <= std::max(across, own.width()) + 0.5f);
    };
    if (fits(wanted)) return wanted;
    // A few halvings of the step between the two sizes find the largest that fits.
    float lo = basePixels, hi = wanted;
    for (int i = 0; i < 6; ++i) {
        const float mid = 0.5f * (lo + hi);
        (fits(mid) ? lo : hi) = mid;
    }
    return lo;
}

}  // namespace engine::gfx
