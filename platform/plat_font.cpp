/*
 * Measures and draws Shift-JIS text: each character goes through a code table to Unicode, FreeType
 * renders its glyph once, and the coverage is blended into the bitmap. PlatFontCreate only finds
 * the font file through fontconfig; the face is opened when GetGlyph first needs it.
 * PlatFontPrepare can do the slow set-up on a thread, and EnsureLibraries joins that thread before
 * the shared flag and table are used, which is why they carry no lock.
 */
#include "plat_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <iconv.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "plat_debug.h"
#include "plat_text.h"

namespace {

// One rendered character, with a coverage byte per pixel in rows of exactly width bytes. left and
// top place the bitmap relative to the pen and the baseline, top counting upwards. The default
// values stand for a glyph that could not be loaded: nothing is drawn and its own advance is 0.
struct Glyph {
    std::vector<uint8_t> coverage;
    int width = 0, rows = 0, left = 0, top = 0, advance = 0;
};

// The faces the game names, and the installed families drawn in their place.
struct Substitute {
    const char* face;     // UTF-8 spelling of the game's face name
    const char* pattern;  // fontconfig pattern of the stand-in
    const char* family;   // the family the match must have
};
const Substitute kSubstitutes[] = {
    {"ＭＳ ゴシック", "IPAGothic", "IPAGothic"},
    {"HGSｺﾞｼｯｸE", "Noto Sans CJK JP:style=Bold", "Noto Sans CJK JP"},
};

FT_Library g_FtLibrary = nullptr;
bool g_bFcReady = false;
// A value of 0 means that the code has no character.
std::vector<char32_t> g_Cp932;  // Shift-JIS code (one byte, or lead << 8 | trail) to Unicode

void EnsureCp932Table();

// Reads fontconfig's configuration and makes the code table on a thread of
// its own; whoever needs either waits for it first.
struct Preparer {
    std::thread thread;
    void Wait()
    {
        if (thread.joinable()) thread.join();
    }
    // Destroying a std::thread that is still joinable would end the program.
    ~Preparer() { Wait(); }
};
// Declared after the table that its thread fills, so at exit it is destroyed, and the thread
// joined, before the table goes.
Preparer g_Preparer;

bool EnsureLibraries()
{
    // The thread writes g_bFcReady, so the join must come before the flag is read. A library that
    // failed to start is tried again on the next call.
    g_Preparer.Wait();
    if (!g_bFcReady) g_bFcReady = FcInit() == FcTrue;
    if (!g_FtLibrary && FT_Init_FreeType(&g_FtLibrary) != 0) g_FtLibrary = nullptr;
    return g_bFcReady && g_FtLibrary;
}

char32_t ConvertOne(iconv_t cd, const unsigned char* bytes, size_t len)
{
    char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    char32_t out[2] = {};
    char* dst = reinterpret_cast<char*>(out);
    size_t srcLeft = len, dstLeft = sizeof out;
    // Puts the converter back into its initial state, so a failed code cannot affect the next one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Success means that all input was used and exactly one character came out: of the 8 bytes of
    // room, 4 must be left. Anything else answers 0.
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1) || srcLeft != 0 || dstLeft != sizeof out - 4) return 0;
    return out[0];
}

// Converting character by character through iconv would cost more than the
// drawing; one table of every code is made once instead.
void EnsureCp932Table()
{
    // A filled table marks the work as done, and that includes the ASCII-only fallback below.
    if (!g_Cp932.empty()) return;
    g_Cp932.assign(65536, 0);
    iconv_t cd = iconv_open("UTF-32LE", "CP932");
    if (cd == iconv_t(-1)) {
        // Without the converter ASCII text still works; NextChar puts its replacement characters
        // for the rest.
        for (char32_t c = 0; c < 0x80; ++c) g_Cp932[c] = c;
        return;
    }
    for (unsigned b = 0; b < 0x100; ++b) {
        // A lead byte alone is no character and keeps its 0.
        if (PlatIsSjisLead(static_cast<unsigned char>(b))) continue;
        const unsigned char one = static_cast<unsigned char>(b);
        g_Cp932[b] = ConvertOne(cd, &one, 1);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!PlatIsSjisLead(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            const unsigned char two[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            // The bytes 0x82 0xA0 are stored at index 0x82A0 as U+3042, for example.
            g_Cp932[lead << 8 | trail] = ConvertOne(cd, two, 2);
        }
    }
    iconv_close(cd);
}

// The next character of a Shift-JIS string: its Unicode value and byte count.
char32_t NextChar(const unsigned char* s, size_t len, size_t i, size_t* used)
{
    // A lead byte at the very end counts as a single byte, so nothing past len is read. Its table
    // entry is 0 and it shows as a question mark.
    if (PlatIsSjisLead(s[i]) && i + 1 < len) {
        *used = 2;
        const char32_t c = g_Cp932[s[i] << 8 | s[i + 1]];
        return c ? c : U'・';
    }
    *used = 1;
    const char32_t c = g_Cp932[s[i]];
    return c ? c : U'?';
}

// fontconfig answers with the nearest font when the wanted one is absent, so the family has to be
// checked. A font can list several family names, and one that matches without regard to case is
// enough.
bool FamilyMatches(FcPattern* match, const char* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0) return true;
    }
    return false;
}

// The font file and face index that stand in for the game's face name.
bool MatchFace(const std::string& face, std::string* file, int* index)
{
    // A face that is not in the substitute table is looked up under its own name.
    std::string pattern = face, family = face;
    for (const Substitute& s : kSubstitutes) {
        if (face == s.face) {
            pattern = s.pattern;
            family = s.family;
        }
    }
    FcPattern* want = FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str()));
    if (!want) return false;
    // FcFontMatch expects both substitutions to have been applied to the pattern.
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    if (!match) return false;
    bool found = FamilyMatches(match, family.c_str());
    FcChar8* path = nullptr;
    int faceIndex = 0;
    // The path belongs to the match, so it is copied before the match is destroyed.
    if (found && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        *file = reinterpret_cast<const char*>(path);
        // The upper 16 bits of the index select a named instance of a variable font; only the face
        // number below them is kept.
        FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
        *index = faceIndex & 0xFFFF;
    } else {
        found = false;
    }
    FcPatternDestroy(match);
    return found;
}

// Six fonts name two faces: each is matched once.
struct FaceFile {
    bool found = false;
    std::string file;
    int index = 0;
};
// Keyed by the UTF-8 face name; failed matches are remembered as well. Adding entries does not
// move existing ones, so a pointer from FindFace holds until PlatFontShutdown clears the map.
std::unordered_map<std::string, FaceFile> g_FaceFiles;

const FaceFile* FindFace(const char* sjisFace)
{
    if (!EnsureLibraries()) return nullptr;
    const std::string face = PlatSjisToUtf8(sjisFace ? sjisFace : "");
    auto it = g_FaceFiles.find(face);
    if (it == g_FaceFiles.end()) {
        FaceFile f;
        f.found = MatchFace(face, &f.file, &f.index);
        it = g_FaceFiles.emplace(face, std::move(f)).first;
    }
    return it->second.found ? &it->second : nullptr;
}

}  // namespace

struct PlatFont {
    // Opened when a glyph is first needed: most of a face's cost at start-up
    // is in opening it, and a fixed-pitch font measures without it.
    FT_Face face = nullptr;
    // Set before the attempt, so a face that fails is tried and reported once only.
    bool faceTried = false;
    std::string file;
    int index = 0;
    int height = 0;
    // Pixels from the cell's top down to the baseline: a height of 16 gives (1408 + 50) / 100 =
    // 14.
    int ascent = 0;
    int half = 0;  // the fixed-pitch advance of a single-byte character
    bool fixedPitch = false;
    std::unordered_map<char32_t, Glyph> glyphs;

    // A face that cannot be opened any more draws nothing.
    bool OpenFace()
    {
        if (faceTried) return face != nullptr;
        faceTried = true;
        if (FT_New_Face(g_FtLibrary, file.c_str(), index, &face) != 0) {
            face = nullptr;
        } else if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(height)) != 0) {
            FT_Done_Face(face);
            face = nullptr;
        }
        if (!face) PlatDebugOutput(("PlatFont: cannot open " + file + "\n").c_str());
        return face != nullptr;
    }

    // Answers from the cache or renders the character and stores it, failures included. The
    // reference stays valid while further glyphs are added, because the map does not move its
    // elements.
    const Glyph& GetGlyph(char32_t c)
    {
        auto it = glyphs.find(c);
        if (it != glyphs.end()) return it->second;
        Glyph g;
        // Embedded bitmaps are skipped so that the outline is rendered, which gives the grey
        // coverage copied below.
        if (OpenFace() && FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) == 0) {
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            // The advance comes in 64ths of a pixel and is rounded to the nearest: 500 gives 532
            // >> 6 = 8.
            g.advance = int((slot->advance.x + 32) >> 6);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                g.width = int(bm.width);
                g.rows = int(bm.rows);
                g.coverage.resize(size_t(g.width) * g.rows);
                for (int y = 0; y < g.rows; ++y) {
                    // FreeType's rows may be padded, so they are copied one at a time into the
                    // tightly packed coverage.
                    const unsigned char* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
                    std::copy(src, src + g.width, g.coverage.begin() + ptrdiff_t(y) * g.width);
                }
            }
        }
        return glyphs.emplace(c, std::move(g)).first->second;
    }

    int FixedAdvance(size_t bytes) const { return bytes == 2 ? half * 2 : half; }

    int Advance(const Glyph& g, size_t bytes) const { return fixedPitch ? FixedAdvance(bytes) : g.advance; }
};

void PlatFontPrepare()
{
    // The flag is the thread's own until it is joined.
    if (g_Preparer.thread.joinable() || g_bFcReady) return;
    try {
        // Until the thread is joined, the flag and the table are its own; EnsureLibraries does the
        // join.
        g_Preparer.thread = std::thread([] {
            g_bFcReady = FcInit() == FcTrue;
            EnsureCp932Table();
        });
    } catch (const std::system_error&) {
        // Then the first font call reads it.
    }
}

bool PlatFontFamilyInstalled(const char* sjisFace) { return FindFace(sjisFace) != nullptr; }

PlatFont* PlatFontCreate(const char* sjisFace, int height, bool fixedPitch)
{
    if (height < 1 || height > 256) return nullptr;
    const FaceFile* found = FindFace(sjisFace);
    // The match comes from fontconfig's cache, which may name a file that is gone.
    if (!found || access(found->file.c_str(), R_OK) != 0) return nullptr;
    // FindFace has already joined the preparing thread, so this finds the table complete or builds
    // it here.
    EnsureCp932Table();
    PlatFont* font = new PlatFont;
    font->file = found->file;
    font->index = found->index;
    font->height = height;
    // The Japanese faces put the ideographic em box's top at 0.88 em.
    font->ascent = (height * 88 + 50) / 100;
    // A height of 15 gives 8, so a double-byte character advances by 16, one more than the height.
    font->half = (height + 1) / 2;
    font->fixedPitch = fixedPitch;
    return font;
}

void PlatFontDestroy(PlatFont* font)
{
    if (!font) return;
    // The face belongs to the shared FreeType library and must go before PlatFontShutdown frees
    // that.
    if (font->face) FT_Done_Face(font->face);
    delete font;
}

bool PlatFontMeasure(PlatFont* font, const char* sjis, size_t len, int* width, int* height)
{
    if (!font || (!sjis && len)) return false;
    const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
    int w = 0;
    for (size_t i = 0; i < len;) {
        size_t used = 1;
        const char32_t c = NextChar(s, len, i, &used);
        // GetGlyph is called only for proportional fonts, where measuring also renders and caches
        // the glyphs.
        w += font->fixedPitch ? font->FixedAdvance(used) : font->GetGlyph(c).advance;
        i += used;
    }
    if (width) *width = w;
    if (height) *height = font->height;
    return true;
}

bool PlatFontDraw(PlatFont* font, const char* sjis, size_t len, int x, int y, uint32_t colour, bool opaque,
                  uint32_t background, const PlatBitmap32& bitmap)
{
    if (!font || !bitmap.bits || (!sjis && len)) return false;
    // Swaps the red and blue bytes: 0x00332211 becomes 0x00112233.
    auto toPixel = [](uint32_t colorref) {
        return (colorref & 0xFF) << 16 | (colorref & 0xFF00) | (colorref >> 16 & 0xFF);
    };
    const uint32_t fg = toPixel(colour);
    if (opaque) {
        int w = 0;
        PlatFontMeasure(font, sjis, len, &w, nullptr);
        const uint32_t bg = toPixel(background);
        // The box is cut to the bitmap here; one that lies wholly outside gives an empty loop.
        for (int py = std::max(y, 0); py < std::min(y + font->height, bitmap.height); ++py) {
            for (int px = std::max(x, 0); px < std::min(x + w, bitmap.width); ++px) {
                bitmap.bits[ptrdiff_t(py) * bitmap.width + px] = bg;
            }
        }
    }
    const unsigned char* s = reinterpret_cast<const unsigned char*>(sjis);
    int pen = x;
    for (size_t i = 0; i < len;) {
        size_t used = 1;
        // NextChar also sets used, which the advance and the step to the next character need.
        const Glyph& g = font->GetGlyph(NextChar(s, len, i, &used));
        const int advance = font->Advance(g, used);
        // In fixed pitch the glyph is centred in its advance: 8 against the face's own 6 moves it
        // right by 1. A glyph wider than its advance moves left instead.
        const int gx = pen + (font->fixedPitch ? (advance - g.advance) / 2 : 0) + g.left;
        // top counts up from the baseline, so it is subtracted: an ascent of 14 and a top of 12
        // start the glyph 2 rows below y.
        const int gy = y + font->ascent - g.top;
        for (int row = 0; row < g.rows; ++row) {
            const int py = gy + row;
            if (py < 0 || py >= bitmap.height) continue;
            for (int col = 0; col < g.width; ++col) {
                const int px = gx + col;
                const unsigned a = g.coverage[size_t(row) * g.width + col];
                if (px < 0 || px >= bitmap.width || a == 0) continue;
                uint32_t& d = bitmap.bits[ptrdiff_t(py) * bitmap.width + px];
                uint32_t out = 0;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const int dc = int(d >> shift & 0xFF), fc = int(fg >> shift & 0xFF);
                    // Moves each channel towards the text colour by a / 255: from 200 to 100 with
                    // a = 128 gives 200 - 50 = 150. Full coverage gives the text colour exactly.
                    // The top byte of the pixel becomes 0.
                    out |= uint32_t(dc + (fc - dc) * int(a) / 255) << shift;
                }
                d = out;
            }
        }
        pen += advance;
        i += used;
    }
    return true;
}

void PlatFontShutdown()
{
    // The thread may still be inside FcInit, so it has to finish before FcFini.
    g_Preparer.Wait();
    g_FaceFiles.clear();
    if (g_FtLibrary) FT_Done_FreeType(g_FtLibrary);
    g_FtLibrary = nullptr;
    if (g_bFcReady) FcFini();
    // With the flag and the library pointer reset, a later font call starts both libraries again.
    // The code table depends on neither and is kept.
    g_bFcReady = false;
}
