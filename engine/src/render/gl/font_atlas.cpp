#include "render/gl/font_atlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace engine::gfx {
namespace {

constexpr int kAtlasSize = 1024;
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

FontAtlas FontAtlas::load(const std::filesystem::path& file, float bakePixels) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw FontError("cannot read the font " + file.string());
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (ttf.empty() || stbtt_GetFontOffsetForIndex(ttf.data(), 0) < 0 || !stbtt_InitFont(&info, ttf.data(), 0))
        throw FontError(file.string() + " is not a TrueType font");

    FontAtlas a;
    a.width_ = kAtlasSize;
    a.height_ = kAtlasSize + kWhiteRows;
    a.bakePixels_ = bakePixels;
    a.pixels_.assign(static_cast<std::size_t>(a.width_) * static_cast<std::size_t>(a.height_), 0);

    std::vector<int> codepoints;
    for (int c = 32; c < 127; ++c) codepoints.push_back(c);
    for (int c = 160; c < 256; ++c) codepoints.push_back(c);
    codepoints.insert(codepoints.end(), std::begin(kExtras), std::end(kExtras));
    std::vector<stbtt_packedchar> packed(codepoints.size());
    stbtt_pack_range range{};
    range.font_size = bakePixels;
    range.array_of_unicode_codepoints = codepoints.data();
    range.num_chars = static_cast<int>(codepoints.size());
    range.chardata_for_range = packed.data();

    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, a.pixels_.data(), kAtlasSize, kAtlasSize, kAtlasSize, kGlyphPadding, nullptr))
        throw FontError("cannot bake the font " + file.string());
    stbtt_PackSetOversampling(&pack, 2, 2);
    stbtt_PackSetSkipMissingCodepoints(&pack, 1);
    int ok = stbtt_PackFontRanges(&pack, ttf.data(), 0, &range, 1);
    stbtt_PackEnd(&pack);
    if (!ok) throw FontError("the font " + file.string() + " does not fit its atlas");

    std::fill(a.pixels_.begin() + static_cast<std::ptrdiff_t>(kAtlasSize) * kAtlasSize, a.pixels_.end(), 255);
    a.whiteUv_ = {0.5f * 4 / kAtlasSize, (kAtlasSize + kWhiteRows * 0.5f) / static_cast<float>(a.height_)};

    for (std::size_t i = 0; i < codepoints.size(); ++i) {
        if (stbtt_FindGlyphIndex(&info, codepoints[i]) == 0) continue;
        float x = 0, y = 0;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(packed.data(), kAtlasSize, kAtlasSize, static_cast<int>(i), &x, &y, &q, 0);
        Glyph g;
        g.codepoint = static_cast<char32_t>(codepoints[i]);
        g.x0 = q.x0, g.y0 = q.y0, g.x1 = q.x1, g.y1 = q.y1;
        // The packer measured v against its own rows; the atlas is a little taller.
        float vs = static_cast<float>(kAtlasSize) / static_cast<float>(a.height_);
        g.u0 = q.s0, g.v0 = q.t0 * vs, g.u1 = q.s1, g.v1 = q.t1 * vs;
        g.advance = x;
        a.glyphs_.push_back(g);
    }
    std::sort(a.glyphs_.begin(), a.glyphs_.end(), [](const Glyph& l, const Glyph& r) { return l.codepoint < r.codepoint; });

    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    float scale = stbtt_ScaleForPixelHeight(&info, bakePixels);
    a.ascent_ = static_cast<float>(ascent) * scale;
    a.lineHeight_ = static_cast<float>(ascent - descent + gap) * scale;
    if (!a.has('?')) throw FontError("the font " + file.string() + " has no '?' glyph");
    return a;
}

std::vector<CoverageLevel> halvings(int width, int height, const std::vector<std::uint8_t>& pixels, int levels) {
    std::vector<CoverageLevel> out;
    int w = width, h = height;
    const std::vector<std::uint8_t>* src = &pixels;
    for (int level = 0; level < levels && (w > 1 || h > 1); ++level) {
        CoverageLevel next{std::max(w / 2, 1), std::max(h / 2, 1), {}};
        next.pixels.resize(static_cast<std::size_t>(next.width) * static_cast<std::size_t>(next.height));
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x) {
                int sum = 0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        int sx = std::min(2 * x + dx, w - 1), sy = std::min(2 * y + dy, h - 1);
                        sum += (*src)[static_cast<std::size_t>(sy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(sx)];
                    }
                next.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(next.width) + static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>((sum + 2) / 4);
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
