/*
 * Draws into a 640 x 480 pixel array and renders text onto it. fontconfig finds a monospaced face
 * file, and CanvasFont loads it with FreeType at a 15-pixel cell and caches one-bit glyphs per
 * byte. Canvas owns the CanvasFont it builds in its constructor. If no face loads, drawText still
 * paints the background cells but draws no glyphs. Writes are bounds-checked or clamped, so
 * callers may pass coordinates off the raster.
 */
#include "ui/canvas.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qrx {

namespace {

// Liberation Mono is what fontconfig offers for "courier new" on Linux (same
// metrics); asking by that name keeps an installed Courier New preferred.
std::string findPlotFontFile() {
    // The function-local static mutex makes concurrent calls run one at a time.
    static std::mutex initMutex;
    std::lock_guard lock(initMutex);
    if (!FcInit()) return {};
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("courier new"));
    if (pattern == nullptr) return {};
    // Asking for monospaced spacing steers the best match toward a fixed-pitch face. The two
    // substitution calls fill in the configured and default properties before matching.
    FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match != nullptr) {
        FcChar8* path = nullptr;
        // The path string belongs to the match pattern, so it is copied into file before that
        // pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr)
            file = reinterpret_cast<const char*>(path);
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return file;
}

}  // namespace

// One FreeType face sized to a 15-pixel cell, rendered without anti-aliasing so
// that text pixels are exactly the text or the background colour.
class CanvasFont {
  public:
    // On any failure face_ stays null, so usable() is false. ascent_ and advance_ then keep their
    // defaults of 12 and 8, and text calls only paint backgrounds.
    CanvasFont() {
        if (FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return;
        }
        std::string file = findPlotFontFile();
        if (file.empty() || FT_New_Face(library_, file.c_str(), 0, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_CELL;
        // FreeType sizes are 26.6 fixed point, so 15 pixels is requested as 15 * 64 = 960.
        request.height = Canvas::kFontHeight * 64;
        if (FT_Request_Size(face_, &request) != 0) {
            FT_Done_Face(face_);
            face_ = nullptr;
            return;
        }
        // Adding 32 (half a pixel) before shifting by 6 rounds 26.6 to whole pixels: an ascender
        // of 780 gives (780 + 32) >> 6 = 12.
        ascent_ = static_cast<int>((face_->size->metrics.ascender + 32) >> 6);
        // The advance of 'M' stands for every cell because a fixed-pitch face was requested. A
        // failed load or a non-positive advance leaves 8.
        if (FT_Load_Char(face_, 'M', FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0)
            advance_ = static_cast<int>((face_->glyph->advance.x + 32) >> 6);
        if (advance_ <= 0) advance_ = 8;
    }
    ~CanvasFont() {
        if (face_ != nullptr) FT_Done_Face(face_);
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }
    CanvasFont(const CanvasFont&) = delete;
    CanvasFont& operator=(const CanvasFont&) = delete;

    bool usable() const { return face_ != nullptr; }
    int advance() const { return advance_; }

    // Draws the glyph's set bits with the cell's top-left corner at (x, y).
    void drawGlyph(Canvas& canvas, int x, int y, unsigned char ch, std::uint32_t colour) {
        const Glyph& glyph = glyphFor(ch);
        int originX = x + glyph.left;
        // bitmap_top counts up from the baseline, and the baseline lies ascent_ pixels below the
        // cell top. With ascent 12 and a glyph top of 10, the first bitmap row lands at y + 2.
        int originY = y + ascent_ - glyph.top;
        for (int row = 0; row < glyph.rows; ++row) {
            int py = originY + row;
            // Glyph parts that stick out of the cell are clipped like the cell.
            if (py < y || py >= y + Canvas::kFontHeight) continue;
            const std::uint8_t* bits = glyph.bits.data() + row * glyph.width;
            for (int column = 0; column < glyph.width; ++column) {
                if (bits[column] == 0) continue;
                int px = originX + column;
                // Columns are clipped to the cell width the same way, so a wide glyph does not
                // spill into the next cell.
                if (px < x || px >= x + advance_) continue;
                canvas.setPixel(px, py, colour);
            }
        }
    }

  private:
    // A rendered character: one byte per pixel, row-major.
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        std::vector<std::uint8_t> bits;
    };

    // Rendering once per character keeps text cheap enough to redraw every
    // frame.
    const Glyph& glyphFor(unsigned char ch) {
        // Each byte's slot is filled on first use. A failed render caches an empty glyph with zero
        // rows, so it is not retried and draws nothing.
        std::optional<Glyph>& cached = glyphs_[ch];
        if (!cached) cached = render(ch);
        return *cached;
    }

    Glyph render(unsigned char ch) {
        Glyph glyph;
        if (face_ == nullptr) return glyph;
        // FT_LOAD_TARGET_MONO with FT_LOAD_RENDER asks for a one-bit bitmap. A slot still in
        // another pixel mode is rendered again as mono below.
        if (FT_Load_Char(face_, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return glyph;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_BITMAP) return glyph;
        if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO &&
            FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) != 0)
            return glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.left = slot->bitmap_left;
        glyph.top = slot->bitmap_top;
        glyph.width = static_cast<int>(bitmap.width);
        glyph.rows = static_cast<int>(bitmap.rows);
        glyph.bits.resize(static_cast<std::size_t>(glyph.width) * glyph.rows);
        for (int row = 0; row < glyph.rows; ++row) {
            // Mono rows pack eight pixels per byte, most significant bit first, and each row
            // starts pitch bytes after the last. Column 10 is bit 0x80 >> 2 = 0x20 of byte 1.
            const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
            for (int column = 0; column < glyph.width; ++column)
                glyph.bits[static_cast<std::size_t>(row) * glyph.width + column] =
                    (line[column >> 3] & (0x80 >> (column & 7))) != 0;
        }
        return glyph;
    }

    std::array<std::optional<Glyph>, 256> glyphs_;
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
    int ascent_ = 12;
    int advance_ = 8;
};

// Each Canvas builds its own CanvasFont, so the font lookup and FreeType setup run once per
// canvas.
Canvas::Canvas()
    : pixels_(static_cast<std::size_t>(kWidth) * kHeight, kWhite),
      font_(std::make_unique<CanvasFont>()) {}

Canvas::~Canvas() = default;

std::uint32_t Canvas::pixel(int x, int y) const {
    // Reads outside the raster return kWhite, the colour of a fresh buffer, so probing past an
    // edge sees background.
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return kWhite;
    return pixels_[static_cast<std::size_t>(y) * kWidth + x];
}

void Canvas::setPixel(int x, int y, std::uint32_t colour) {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
    // Clearing the top byte keeps a pixel set here in 0x00RRGGBB form whatever the caller passes.
    pixels_[static_cast<std::size_t>(y) * kWidth + x] = colour & 0x00FFFFFFu;
}

void Canvas::fill(std::uint32_t colour) {
    std::fill(pixels_.begin(), pixels_.end(), colour);
}

void Canvas::fillRect(int left, int top, int right, int bottom, std::uint32_t colour) {
    // Only the edges are clamped. An empty or inverted rectangle leaves the loops with nothing to
    // do and draws nothing.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, kWidth);
    bottom = std::min(bottom, kHeight);
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y) * kWidth;
        for (int x = left; x < right; ++x) row[x] = colour & 0x00FFFFFFu;
    }
}

void Canvas::drawLine(int x1, int y1, int x2, int y2, std::uint32_t colour) {
    colour &= 0x00FFFFFFu;
    // Straight lines (most of the picture) are written directly.
    if (y1 == y2) {
        // A zero-length line draws nothing, because its only pixel would be the excluded end
        // point.
        if (y1 < 0 || y1 >= kHeight || x1 == x2) return;
        // From (10, y) to (5, y) this gives from = 6 and to = 10. The start is drawn and the end
        // is left out, whichever way the line runs.
        int from = x1 < x2 ? x1 : x2 + 1;  // the end point is left out
        int to = x1 < x2 ? x2 - 1 : x1;
        from = std::max(from, 0);
        to = std::min(to, kWidth - 1);
        std::uint32_t* row = pixels_.data() + static_cast<std::size_t>(y1) * kWidth;
        for (int x = from; x <= to; ++x) row[x] = colour;
        return;
    }
    if (x1 == x2) {
        if (x1 < 0 || x1 >= kWidth) return;
        int from = y1 < y2 ? y1 : y2 + 1;
        int to = y1 < y2 ? y2 - 1 : y1;
        from = std::max(from, 0);
        to = std::min(to, kHeight - 1);
        // The pointer steps one row (kWidth pixels) per iteration down the column.
        std::uint32_t* pixel = pixels_.data() + static_cast<std::size_t>(from) * kWidth + x1;
        for (int y = from; y <= to; ++y, pixel += kWidth) *pixel = colour;
        return;
    }
    // Bresenham along the major axis; the end point is the step not taken.
    int dx = std::abs(x2 - x1);
    int dy = std::abs(y2 - y1);
    int sx = x2 >= x1 ? 1 : -1;
    int sy = y2 >= y1 ? 1 : -1;
    int x = x1;
    int y = y1;
    // Exactly dx or dy pixels are set starting at (x1, y1), so the loop stops one step short of
    // (x2, y2). For (0,0) to (4,2) the error starts at 0 and the pixels are (0,0), (1,1), (2,1),
    // (3,2).
    if (dx >= dy) {
        int error = 2 * dy - dx;
        for (int step = 0; step < dx; ++step) {
            setPixel(x, y, colour);
            if (error >= 0) {
                y += sy;
                error -= 2 * dx;
            }
            error += 2 * dy;
            x += sx;
        }
    } else {
        int error = 2 * dx - dy;
        for (int step = 0; step < dy; ++step) {
            setPixel(x, y, colour);
            if (error >= 0) {
                x += sx;
                error -= 2 * dy;
            }
            error += 2 * dx;
            y += sy;
        }
    }
}

void Canvas::drawDoubleRect(int left, int right, int top, int bottom, std::uint32_t colour) {
    // Inset 0 draws the outer frame and inset 1 the frame one pixel inside it.
    for (int inset = 0; inset < 2; ++inset) {
        int l = left + inset;
        int r = right - inset;
        int t = top + inset;
        int b = bottom - inset;
        drawLine(l, t, r, t, colour);
        drawLine(l, b, r, b, colour);
        drawLine(l, t, l, b, colour);
        drawLine(r, t, r, b, colour);
    }
}

int Canvas::drawText(int x, int y, std::string_view text, std::uint32_t colour,
                     std::uint32_t background) {
    int advance = charWidth();
    // The full text width is painted first, so spaces and glyph-less cells still show the
    // background and old pixels under the text are replaced.
    fillRect(x, y, x + advance * static_cast<int>(text.size()), y + kFontHeight, background);
    int cx = x;
    for (char ch : text) {
        // Spaces skip the glyph lookup because the background already covers them. x advances one
        // cell either way, so the result is x + size * advance.
        if (font_->usable() && ch != ' ')
            font_->drawGlyph(*this, cx, y, static_cast<unsigned char>(ch), colour);
        cx += advance;
    }
    return cx;
}

int Canvas::charWidth() const {
    return font_->advance();
}

bool Canvas::hasFont() const {
    return font_->usable();
}

}  // namespace qrx
