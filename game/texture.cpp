#include "texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CMclAutoLock.h"
#include "display.h"
#include "drawList.h"
#include "packImage.h"

namespace {

CMclSection g_TexListSection;
CTexture* g_pTexList = nullptr;
uint32_t g_dwVramMiB = TEX_VRAM_DEFAULT_MIB;

// Decoding needs two planes and a dictionary; one set per building thread
// keeps textures small while the loader's worker builds beside the main thread.
struct TileScratch {
    CDictDecoder decoder;
    uint8_t plane[2][PACKIMG_PLANE_SIZE];
};
thread_local TileScratch t_Scratch;

bool Use32BitTextures()
{
    return g_pDspDriver && g_pDspDriver->bArgb32Texture && (g_dwOptFlags & OPTFLAG_TEX32);
}

// A tile that does not decode to exactly its pixels makes the whole picture
// malformed: its header then claims more than its data holds, and building on
// would spend texture memory on what the block cannot fill.
bool DecodePlane(const PackImageInfo& info, uint32_t entry, uint8_t* plane)
{
    memset(plane, 0, PACKIMG_PLANE_SIZE);
    return PackImageDecodeTile(info, t_Scratch.decoder, entry, plane, PACKIMG_PLANE_SIZE) == 1;
}

uint32_t PaletteArgb(const uint8_t* palette, uint8_t index, uint8_t alpha)
{
    const uint8_t* p = palette + 4 * index;
    return uint32_t(alpha) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

uint16_t Argb4444(const uint8_t* palette, uint8_t index, uint8_t alpha)
{
    const uint8_t* p = palette + 4 * index;
    return uint16_t((alpha >> 4) << 12 | (p[2] >> 4) << 8 | (p[1] >> 4) << 4 | (p[0] >> 4));
}

uint16_t Argb1555(const uint8_t* palette, uint8_t index)
{
    const uint8_t* p = palette + 4 * index;
    return uint16_t(0x8000 | (p[2] >> 3) << 10 | (p[1] >> 3) << 5 | (p[0] >> 3));
}

// Writes a decoded tile into its texture: colour indices, alpha or null for opaque.
void FillTile(PlatTexture* tex, PlatTexFormat format, const uint8_t* palette, const uint8_t* index,
              const uint8_t* alpha, uint32_t w, uint32_t h)
{
    int pitch = 0;
    uint8_t* dst = static_cast<uint8_t*>(PlatTexLock(tex, &pitch));
    if (!dst) return;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = dst + ptrdiff_t(y) * pitch;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t i = y * w + x;
            const uint8_t a = alpha ? alpha[i] : 255;
            if (format == PLAT_TEX_ARGB8888) {
                const uint32_t v = PaletteArgb(palette, index[i], a);
                memcpy(row + 4 * x, &v, 4);
            } else {
                const uint16_t v = format == PLAT_TEX_ARGB1555 ? Argb1555(palette, index[i]) : Argb4444(palette, index[i], a);
                memcpy(row + 2 * x, &v, 2);
            }
        }
    }
    PlatTexUnlock(tex);
}

// The quad of one tile: corners clockwise from the top-left, texture
// coordinates swapped by the flips.
void SetQuadUv(PlatVertex* v, float u1, float v1, uint32_t flags)
{
    float ua = 0.0f, ub = u1, va = 0.0f, vb = v1;
    if (flags & SPRFLAG_FLIPX) std::swap(ua, ub);
    if (flags & SPRFLAG_FLIPY) std::swap(va, vb);
    v[0].u = ua, v[0].v = va;
    v[1].u = ub, v[1].v = va;
    v[2].u = ub, v[2].v = vb;
    v[3].u = ua, v[3].v = vb;
}

const int kFanIndices[6] = {0, 1, 2, 0, 2, 3};

uint32_t DiffuseGrey(const SPRITEDRAW* sprite)
{
    float a = (sprite->flags & SPRFLAG_ALPHA) ? sprite->alpha : 1.0f;
    a = std::fmin(std::fmax(a, 0.0f), 1.0f);
    const uint32_t g = uint32_t(a * 255.0f);
    return g << 24 | g << 16 | g << 8 | g;
}

}  // namespace

// Rx x Ry x Rz x S for row vectors; only its upper 2 x 2 matters, since every
// point starts at z 0 and the projection is orthographic. (tx, ty) is where
// the picture's centre lands.
struct TEXTRANSFORM {
    float m[2][2];
    float tx, ty;
};

namespace {

TEXTRANSFORM TransformOf(const SPRITEDRAW* sprite, uint32_t width, uint32_t height)
{
    const float hw = float(width / 2), hh = float(height / 2), s = sprite->scale;
    const float cx = std::cos(sprite->rotX), sx = std::sin(sprite->rotX);
    const float cy = std::cos(sprite->rotY), sy = std::sin(sprite->rotY);
    const float cz = std::cos(sprite->rotZ), sz = std::sin(sprite->rotZ);
    const float rx[3][3] = {{1, 0, 0}, {0, cx, sx}, {0, -sx, cx}};
    const float ry[3][3] = {{cy, 0, -sy}, {0, 1, 0}, {sy, 0, cy}};
    const float rz[3][3] = {{cz, sz, 0}, {-sz, cz, 0}, {0, 0, 1}};
    float rxy[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) rxy[i][j] += rx[i][k] * ry[k][j];
    TEXTRANSFORM t = {};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            float m = 0;
            for (int k = 0; k < 3; ++k) m += rxy[i][k] * rz[k][j];
            t.m[i][j] = m * s;
        }
    t.tx = float(sprite->x) + hw * s;
    t.ty = float(sprite->y) + hh * s;
    return t;
}

uint32_t FlipsOf(const SPRITEDRAW& s) { return s.flags & (SPRFLAG_FLIPX | SPRFLAG_FLIPY); }

bool SameWay(const TEXSCALEDCOPY& c, const SPRITEDRAW& s, uint32_t diffuse, bool transformed)
{
    if (c.transformed != transformed || c.flips != FlipsOf(s) || c.diffuse != diffuse) return false;
    return !transformed || (c.rotX == s.rotX && c.rotY == s.rotY && c.rotZ == s.rotZ && c.scale == s.scale);
}

// Every copy that holds a picture, under the texture-list lock: a texture
// may be rebuilt or deleted on another thread while the main thread makes
// room.
std::vector<TEXSCALEDCOPY*> g_vCopies;
size_t g_nCopyBytes = 0;

size_t CopyBytes(int width, int height) { return size_t(width) * size_t(height) * 4; }

void RegisterCopy(TEXSCALEDCOPY* copy)
{
    CMclAutoLock lock(g_TexListSection);
    g_vCopies.push_back(copy);
    g_nCopyBytes += CopyBytes(copy->width, copy->height);
}

// The copy's picture and its memory; the way stays noted.
void FreeCopy(TEXSCALEDCOPY& copy)
{
    CMclAutoLock lock(g_TexListSection);
    if (!copy.picture) return;
    g_vCopies.erase(std::find(g_vCopies.begin(), g_vCopies.end(), &copy));
    g_nCopyBytes -= CopyBytes(copy.width, copy.height);
    PlatTexDestroy(copy.picture);
    copy.picture = nullptr;
}

// Copies drawn neither this frame nor the one before give their memory to
// a new one that would not fit.
bool ReserveCopyBytes(size_t bytes, uint32_t frame)
{
    CMclAutoLock lock(g_TexListSection);
    if (g_nCopyBytes + bytes <= TEX_COPY_BUDGET) return true;
    for (size_t i = 0; i < g_vCopies.size();) {
        if (frame - g_vCopies[i]->lastFrame > 1) {
            FreeCopy(*g_vCopies[i]);
        } else {
            ++i;
        }
    }
    return g_nCopyBytes + bytes <= TEX_COPY_BUDGET;
}

// The copy's texture, made within the budget where it has none yet.
bool MakeCopyPicture(TEXSCALEDCOPY& copy, int width, int height)
{
    if (copy.picture) return true;
    if (!ReserveCopyBytes(CopyBytes(width, height), copy.lastFrame)) return false;
    copy.picture = PlatTexCreateTarget(width, height);
    if (!copy.picture) return false;
    copy.width = width;
    copy.height = height;
    RegisterCopy(&copy);
    return true;
}

}  // namespace

size_t TexGetCopyBytes()
{
    CMclAutoLock lock(g_TexListSection);
    return g_nCopyBytes;
}

CTexture::CTexture()
{
    CMclAutoLock lock(g_TexListSection);
    m_pNext = g_pTexList;
    g_pTexList = this;
}

CTexture::~CTexture()
{
    if (m_pSurface) PlatTexDestroy(m_pSurface);
    CMclAutoLock lock(g_TexListSection);
    for (CTexture** p = &g_pTexList; *p; p = &(*p)->m_pNext) {
        if (*p == this) {
            *p = m_pNext;
            break;
        }
    }
}

void CTexture::GetSize(uint32_t* width, uint32_t* height) const
{
    if (width) *width = m_dwWidth;
    if (height) *height = m_dwHeight;
}

CPackTexture::~CPackTexture() { FreeTiles(); }

void CPackTexture::FreeTiles()
{
    FreeCopies();
    for (PlatTexture* t : m_vTile) PlatTexDestroy(t);
    m_vTile.clear();
    m_vTileSize.clear();
    m_nTiles = 0;
}

int CPackTexture::Create(const void* image, uint32_t size)
{
    m_pImage = static_cast<const uint8_t*>(image);
    m_dwImageSize = size;
    return CreateSurface();
}

int CPackTexture::Malformed()
{
    FreeTiles();
    m_dwWidth = m_dwHeight = 0;
    return 0;
}

void CPackTexture::SetGrid(uint32_t width, uint32_t height, uint32_t columns, uint32_t rows, uint32_t tileSize)
{
    m_dwWidth = width;
    m_dwHeight = height;
    m_nColumns = columns;
    m_nRows = rows;
    m_nTiles = columns * rows;
    m_nTileSize = tileSize;
    m_vTile.assign(m_nTiles, nullptr);
    m_vTileSize.assign(m_nTiles, TEXTILESIZE{});
}

void CPackTexture::TileRect(uint32_t tile, uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h) const
{
    *x = tile % m_nColumns * m_nTileSize;
    *y = tile / m_nColumns * m_nTileSize;
    *w = std::min(m_nTileSize, m_dwWidth - *x);
    *h = std::min(m_nTileSize, m_dwHeight - *y);
}

PlatTexture* CPackTexture::MakeTile(uint32_t tile, uint32_t w, uint32_t h, PlatTexFormat format)
{
    int sw = 0, sh = 0;
    TexCalcSize(int(w), int(h), 0, &sw, &sh);
    PlatTexture* tex = TexCreateSurface(sw, sh, format);
    if (!tex) return nullptr;
    m_vTile[tile] = tex;
    m_vTileSize[tile] = TEXTILESIZE{sw, sh};
    return tex;
}

int CPackTexture::CreateSurface()
{
    FreeTiles();
    if (!m_pImage) return 1;
    PackImageInfo info;
    if (!PackImageParse(m_pImage, m_dwImageSize, info)) return Malformed();
    SetGrid(info.width, info.height, info.columns, info.rows, info.tileSize);
    const bool alpha = info.planes == 2;
    const PlatTexFormat format = Use32BitTextures() ? PLAT_TEX_ARGB8888 : alpha ? PLAT_TEX_ARGB4444 : PLAT_TEX_ARGB1555;
    for (uint32_t i = 0; i < m_nTiles; ++i) {
        uint32_t x, y, w, h;
        TileRect(i, &x, &y, &w, &h);
        if (!DecodePlane(info, i, t_Scratch.plane[0]) || (alpha && !DecodePlane(info, info.count + i, t_Scratch.plane[1]))) {
            return Malformed();
        }
        PlatTexture* tex = MakeTile(i, w, h, format);
        if (tex) FillTile(tex, format, info.pPalette, t_Scratch.plane[0], alpha ? t_Scratch.plane[1] : nullptr, w, h);
    }
    return 1;
}

int CPackTexture::Draw(const SPRITEDRAW* sprite)
{
    if (!sprite) return 0;
    return (sprite->flags & SPRFLAG_TRANSFORM) ? DrawTransformed(sprite) : DrawPlain(sprite);
}

int CPackTexture::DrawPlain(const SPRITEDRAW* sprite)
{
    if (!sprite) return 0;
    const uint32_t diffuse = DiffuseGrey(sprite);
    // Blended at alpha 0, nothing of the picture shows.
    if (!diffuse) return 1;
    // The renderer turns a flipped picture over through a picture of its own
    // on every draw, and modulates a see-through one the slow way: a copy
    // already turned over or modulated is blended in one plain copy.
    if ((FlipsOf(*sprite) || diffuse != 0xFFFFFFFF) && DrawCopy(sprite, diffuse, nullptr)) return 1;
    for (uint32_t i = 0; i < m_nTiles; ++i) {
        if (!m_vTile[i]) continue;
        uint32_t cx, cy, w, h;
        TileRect(i, &cx, &cy, &w, &h);
        const int x = (sprite->flags & SPRFLAG_FLIPX) ? int(m_dwWidth) + sprite->x - int(cx) - int(w) : sprite->x + int(cx);
        const int y = (sprite->flags & SPRFLAG_FLIPY) ? int(m_dwHeight) + sprite->y - int(cy) - int(h) : sprite->y + int(cy);
        // The quad from (x - 0.5, y - 0.5) to (x + w - 0.5, y + h - 0.5) puts
        // each texel on one pixel centre: a plain copy of the tile's pixels.
        PlatDrawSprite(m_vTile[i], x, y, int(w), int(h), diffuse, (sprite->flags & SPRFLAG_FLIPX) != 0,
                       (sprite->flags & SPRFLAG_FLIPY) != 0);
    }
    return 1;
}

int CPackTexture::DrawTransformed(const SPRITEDRAW* sprite)
{
    if (!sprite) return 0;
    const uint32_t diffuse = DiffuseGrey(sprite);
    if (!diffuse) return 1;
    const TEXTRANSFORM transform = TransformOf(sprite, m_dwWidth, m_dwHeight);
    if (diffuse == 0xFFFFFFFF && DrawCopy(sprite, diffuse, &transform)) return 1;
    for (uint32_t i = 0; i < m_nTiles; ++i) {
        if (!m_vTile[i]) continue;
        PlatVertex v[4];
        TileQuad(i, sprite, transform, v);
        for (PlatVertex& corner : v) corner.argb = diffuse;
        PlatDrawTriangles(m_vTile[i], v, 4, kFanIndices, 6, PLAT_BLEND_ALPHA);
    }
    return 1;
}

void CPackTexture::TileQuad(uint32_t tile, const SPRITEDRAW* sprite, const TEXTRANSFORM& t, PlatVertex quad[4]) const
{
    uint32_t tcx, tcy, w, h;
    TileRect(tile, &tcx, &tcy, &w, &h);
    const float hw = float(m_dwWidth / 2), hh = float(m_dwHeight / 2);
    const float px = (sprite->flags & SPRFLAG_FLIPX) ? float(m_dwWidth - tcx - w) : float(tcx);
    const float py = (sprite->flags & SPRFLAG_FLIPY) ? float(m_dwHeight - tcy - h) : float(tcy);
    const float centreX = px - hw + float(w) / 2, centreY = py - hh + float(h) / 2;
    const float lx[4] = {-float(w) / 2, float(w) / 2, float(w) / 2, -float(w) / 2};
    const float ly[4] = {-float(h) / 2, -float(h) / 2, float(h) / 2, float(h) / 2};
    for (int k = 0; k < 4; ++k) {
        const float ax = lx[k] + centreX, ay = ly[k] + centreY;
        quad[k].x = ax * t.m[0][0] + ay * t.m[1][0] + t.tx;
        quad[k].y = ax * t.m[0][1] + ay * t.m[1][1] + t.ty;
        quad[k].argb = 0xFFFFFFFF;
    }
    SetQuadUv(quad, float(w) / float(m_vTileSize[tile].width), float(h) / float(m_vTileSize[tile].height), sprite->flags);
}

bool CPackTexture::DrawCopy(const SPRITEDRAW* sprite, uint32_t diffuse, const TEXTRANSFORM* transform)
{
    if (!m_nTiles || !PlatDisplayGetCaps().targets) return false;
    const uint32_t frame = DrawListGetFrame();
    TEXSCALEDCOPY* copy = nullptr;
    for (TEXSCALEDCOPY& c : m_Copy) {
        if (c.used && SameWay(c, *sprite, diffuse, transform != nullptr)) copy = &c;
    }
    if (!copy) {
        // A way seen for the first time is only noted: a turn or a zoom in
        // progress changes its way every frame and would build copies for
        // nothing. The way drawn longest ago gives place.
        TEXSCALEDCOPY& slot = *std::min_element(std::begin(m_Copy), std::end(m_Copy),
                                                [](const TEXSCALEDCOPY& a, const TEXSCALEDCOPY& b) { return a.lastFrame < b.lastFrame; });
        FreeCopy(slot);
        slot = TEXSCALEDCOPY{};
        slot.used = true;
        slot.transformed = transform != nullptr;
        slot.rotX = sprite->rotX;
        slot.rotY = sprite->rotY;
        slot.rotZ = sprite->rotZ;
        slot.scale = sprite->scale;
        slot.flips = FlipsOf(*sprite);
        slot.diffuse = diffuse;
        slot.lastFrame = frame;
        return false;
    }
    copy->lastFrame = frame;
    if (copy->refused) return false;
    if (!PlatTexHoldsDrawing(copy->picture) && !BuildCopy(*copy, sprite, transform)) {
        FreeCopy(*copy);
        copy->refused = true;
        return false;
    }
    return PlatDrawSprite(copy->picture, sprite->x + copy->dx, sprite->y + copy->dy, copy->width, copy->height,
                          copy->copyArgb, false, false);
}

bool CPackTexture::BuildCopy(TEXSCALEDCOPY& copy, const SPRITEDRAW* sprite, const TEXTRANSFORM* transform)
{
    if (transform) return BuildTransformedCopy(copy, sprite, *transform);
    if (!(float(m_dwWidth) * float(m_dwHeight) <= float(TEX_COPY_MAX_PIXELS)) || !MakeCopyPicture(copy, int(m_dwWidth), int(m_dwHeight)))
        return false;
    // Opaque, the copy takes the grey alone and is blended at the alpha, the
    // faster blend; else it takes the alpha too and blends by its own.
    const uint32_t alpha = copy.diffuse & 0xFF000000;
    if (!DrawPlainInto(copy, sprite, copy.diffuse | 0xFF000000)) return false;
    copy.copyArgb = alpha | 0xFFFFFF;
    if (alpha != 0xFF000000 && !PlatTexIsOpaque(copy.picture)) {
        if (!DrawPlainInto(copy, sprite, copy.diffuse)) return false;
        copy.copyArgb = 0xFFFFFFFF;
    }
    copy.dx = copy.dy = 0;
    return true;
}

bool CPackTexture::DrawPlainInto(TEXSCALEDCOPY& copy, const SPRITEDRAW* sprite, uint32_t diffuse)
{
    if (!PlatDisplayBeginTarget(copy.picture)) return false;
    const bool flipX = (sprite->flags & SPRFLAG_FLIPX) != 0, flipY = (sprite->flags & SPRFLAG_FLIPY) != 0;
    for (uint32_t i = 0; i < m_nTiles; ++i) {
        if (!m_vTile[i]) continue;
        uint32_t cx, cy, w, h;
        TileRect(i, &cx, &cy, &w, &h);
        const int x = flipX ? int(m_dwWidth - cx - w) : int(cx), y = flipY ? int(m_dwHeight - cy - h) : int(cy);
        // Unblended, so the copy holds the modulated colours and alpha for its own blend.
        PlatDrawSprite(m_vTile[i], x, y, int(w), int(h), diffuse, flipX, flipY, PLAT_BLEND_NONE);
    }
    PlatDisplayEndTarget();
    return true;
}

bool CPackTexture::BuildTransformedCopy(TEXSCALEDCOPY& copy, const SPRITEDRAW* sprite, const TEXTRANSFORM& transform)
{
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (uint32_t i = 0; i < m_nTiles; ++i) {
        PlatVertex v[4];
        TileQuad(i, sprite, transform, v);
        for (const PlatVertex& corner : v) {
            minX = std::fmin(minX, corner.x), maxX = std::fmax(maxX, corner.x);
            minY = std::fmin(minY, corner.y), maxY = std::fmax(maxY, corner.y);
        }
    }
    // A pixel is drawn where its centre lies inside a quad; one pixel to
    // spare on the far sides keeps every such centre inside the copy.
    const float x0 = std::floor(minX), y0 = std::floor(minY);
    const float w = std::ceil(maxX) - x0 + 1, h = std::ceil(maxY) - y0 + 1;
    if (!(w * h <= float(TEX_COPY_MAX_PIXELS)) || !MakeCopyPicture(copy, int(w), int(h))) return false;
    if (!PlatDisplayBeginTarget(copy.picture)) return false;
    for (uint32_t i = 0; i < m_nTiles; ++i) {
        if (!m_vTile[i]) continue;
        PlatVertex v[4];
        TileQuad(i, sprite, transform, v);
        for (PlatVertex& corner : v) corner.x -= x0, corner.y -= y0;
        // Unblended, so the copy keeps the picture's own alpha for the copy's blend.
        PlatDrawTriangles(m_vTile[i], v, 4, kFanIndices, 6, PLAT_BLEND_NONE);
    }
    PlatDisplayEndTarget();
    copy.dx = int(x0) - sprite->x;
    copy.dy = int(y0) - sprite->y;
    return true;
}

void CPackTexture::FreeCopies()
{
    CMclAutoLock lock(g_TexListSection);
    for (TEXSCALEDCOPY& c : m_Copy) {
        FreeCopy(c);
        c = TEXSCALEDCOPY{};
    }
}

int CCardTexture::Create(const void* card, uint32_t cardSize, const void* outline, uint32_t outlineSize)
{
    m_pImage = static_cast<const uint8_t*>(card);
    m_dwImageSize = cardSize;
    m_pOutline = static_cast<const uint8_t*>(outline);
    m_dwOutlineSize = outlineSize;
    return CreateSurface();
}

int CCardTexture::CreateSurface()
{
    FreeTiles();
    if (!m_pImage) return 1;
    PackImageInfo info, outline;
    if (!PackImageParse(m_pImage, m_dwImageSize, info)) return Malformed();
    // An outline of another grid cannot give this picture its alpha; the card is then drawn square.
    const bool alpha = m_pOutline && PackImageParse(m_pOutline, m_dwOutlineSize, outline) &&
                       outline.width == info.width && outline.height == info.height && outline.tileSize == info.tileSize;
    SetGrid(info.width, info.height, info.columns, info.rows, info.tileSize);
    const PlatTexFormat format = Use32BitTextures() ? PLAT_TEX_ARGB8888 : PLAT_TEX_ARGB4444;
    for (uint32_t i = 0; i < m_nTiles; ++i) {
        uint32_t x, y, w, h;
        TileRect(i, &x, &y, &w, &h);
        if (!DecodePlane(info, i, t_Scratch.plane[0]) || (alpha && !DecodePlane(outline, i, t_Scratch.plane[1]))) {
            return Malformed();
        }
        PlatTexture* tex = MakeTile(i, w, h, format);
        if (tex) FillTile(tex, format, info.pPalette, t_Scratch.plane[0], alpha ? t_Scratch.plane[1] : nullptr, w, h);
    }
    return 1;
}

int CTextTexture::CreateSurface()
{
    FreeTiles();
    if (!m_pImage) return 1;
    PackImageInfo info;
    if (!PackImageParseText(m_pImage, m_dwImageSize, info)) return Malformed();
    SetGrid(info.width, info.height, info.columns, info.rows, info.tileSize);
    for (uint32_t i = 0; i < m_nTiles; ++i) {
        uint32_t x, y, w, h;
        TileRect(i, &x, &y, &w, &h);
        PlatTexture* tex = MakeTile(i, w, h, PLAT_TEX_ARGB4444);
        if (!tex) continue;
        int pitch = 0;
        uint8_t* dst = static_cast<uint8_t*>(PlatTexLock(tex, &pitch));
        if (!dst) continue;
        for (uint32_t row = 0; row < h; ++row) memcpy(dst + ptrdiff_t(row) * pitch, info.entryData[i] + 2 * w * row, 2 * w);
        PlatTexUnlock(tex);
    }
    return 1;
}

void TexRestoreAll()
{
    CMclAutoLock lock(g_TexListSection);
    for (CTexture* t = g_pTexList; t; t = t->m_pNext) t->CreateSurface();
}

void TexDeleteAll()
{
    CMclAutoLock lock(g_TexListSection);
    while (g_pTexList) delete g_pTexList;
}

void TexListLock() { g_TexListSection.Enter(); }
void TexListUnlock() { g_TexListSection.Leave(); }
CMclSection& TexListSection() { return g_TexListSection; }

void TexSetDepth32(int on)
{
    CMclAutoLock lock(g_TexListSection);
    if (on)
        g_dwOptFlags |= OPTFLAG_TEX32;
    else
        g_dwOptFlags &= ~OPTFLAG_TEX32;
}

int TexGetCount()
{
    CMclAutoLock lock(g_TexListSection);
    int n = 0;
    for (const CTexture* t = g_pTexList; t; t = t->m_pNext) ++n;
    return n;
}

int32_t TexGetVidMem(uint64_t* total, uint64_t* free)
{
    if (!PlatDisplayExists()) return TEX_E_FAIL;
    const uint64_t bytes = uint64_t(g_dwVramMiB) << 20;
    if (total) *total = bytes;
    if (free) *free = bytes;
    return TEX_S_OK;
}

void TexSetVidMemSetting(uint32_t mib) { g_dwVramMiB = mib; }

void TexCalcSize(int w, int h, int forceSquare, int* surfaceWidth, int* surfaceHeight)
{
    const DSPDEVICE* device = g_pDspDriver ? g_pDspDriver->pDevice : nullptr;
    const uint32_t caps = device ? device->dwTextureCaps : 0;
    if (caps & DSP_TEXCAPS_POW2) {
        int pw = 1, ph = 1;
        while (pw < w) pw <<= 1;
        while (ph < h) ph <<= 1;
        w = pw;
        h = ph;
    }
    const int maxW = device && device->dwMaxTextureWidth ? int(device->dwMaxTextureWidth) : 256;
    const int maxH = device && device->dwMaxTextureHeight ? int(device->dwMaxTextureHeight) : 256;
    w = std::min(w, maxW);
    h = std::min(h, maxH);
    if ((caps & DSP_TEXCAPS_SQUAREONLY) || forceSquare) w = h = std::max(w, h);
    *surfaceWidth = w;
    *surfaceHeight = h;
}

PlatTexture* TexCreateSurface(int width, int height, PlatTexFormat format)
{
    return PlatTexCreate(width, height, format);
}
