// Textures: pictures cut into square tiles, one renderer texture per tile.
// Every texture sits in one list under one lock, so that all of them can be
// rebuilt from their kept pictures when the display is re-created and
// deleted when it is released. Tiles may be built on any thread (the card
// picture loader builds under the list lock); they reach the renderer on the
// main thread when first drawn.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "plat_display.h"

struct SPRITEDRAW;
class CMclSection;

constexpr int32_t TEX_S_OK = 0;
constexpr int32_t TEX_E_FAIL = int32_t(0x80004005);

class CTexture {
public:
    CTexture();
    virtual ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    // (Re)builds the tiles from the kept picture.
    virtual int CreateSurface() = 0;
    // Answers 0 without a record.
    virtual int Draw(const SPRITEDRAW* sprite) = 0;
    virtual void GetSize(uint32_t* width, uint32_t* height) const;
    virtual PlatTexture* GetSurface() const { return m_pSurface; }

    uint32_t m_dwWidth = 0;
    uint32_t m_dwHeight = 0;
    // Released by the destructor when set; the tiled classes leave it null.
    PlatTexture* m_pSurface = nullptr;
    CTexture* m_pNext = nullptr;
};

struct TEXTILESIZE {
    int32_t width, height;  // the tile texture's size, which may exceed the tile's pixels
};

// One way of drawing a picture (plain with its flips and alpha, or
// transformed with its turns, scale and flips) and, once the picture was
// drawn that way twice, the picture drawn that way into one texture of its
// size on screen, copied from then on in one call.
struct TEXSCALEDCOPY {
    bool used = false;
    bool refused = false;  // no copy for this way: too large, over the budget, no targets
    bool transformed = false;
    float rotX = 0, rotY = 0, rotZ = 0, scale = 0;
    uint32_t flips = 0;    // SPRFLAG_FLIPX, SPRFLAG_FLIPY
    uint32_t diffuse = 0;  // the grey that modulates the picture, its alpha included
    uint32_t copyArgb = 0xFFFFFFFF;  // what modulates the copy: the alpha of an opaque one
    uint32_t lastFrame = 0;
    PlatTexture* picture = nullptr;
    int dx = 0, dy = 0;  // the copy's top-left corner from the record's position
    int width = 0, height = 0;
};

struct TEXTRANSFORM;

// The copies of all pictures together take at most this much memory; a
// copy is at most TEX_COPY_MAX_PIXELS pixels of four bytes.
constexpr size_t TEX_COPY_BUDGET = size_t(16) << 20;
constexpr int TEX_COPY_MAX_PIXELS = 512 * 512;
// The memory the copies take now, in bytes.
size_t TexGetCopyBytes();

class CPackTexture : public CTexture {
public:
    CPackTexture() = default;
    ~CPackTexture() override;

    // Keeps the image block (not owned; it must outlive the texture) and
    // builds the tiles. Answers 0 for a block that holds no well-formed picture.
    int Create(const void* image, uint32_t size);
    int CreateSurface() override;
    int Draw(const SPRITEDRAW* sprite) override;
    virtual int DrawPlain(const SPRITEDRAW* sprite);
    virtual int DrawTransformed(const SPRITEDRAW* sprite);
    void FreeTiles();

    uint32_t GetTileCount() const { return m_nTiles; }
    // Null where the tile's texture could not be made.
    PlatTexture* GetTile(uint32_t tile) const { return tile < m_vTile.size() ? m_vTile[tile] : nullptr; }
    TEXTILESIZE GetTileSize(uint32_t tile) const { return tile < m_vTileSize.size() ? m_vTileSize[tile] : TEXTILESIZE{}; }

protected:
    // No tiles and no size: answers 0 for a picture its block cannot hold.
    int Malformed();
    // Sets the grid and makes room for the tiles.
    void SetGrid(uint32_t width, uint32_t height, uint32_t columns, uint32_t rows, uint32_t tileSize);
    // The tile's texture in the format, with size stored; null when it cannot be made.
    PlatTexture* MakeTile(uint32_t tile, uint32_t w, uint32_t h, PlatTexFormat format);
    void TileRect(uint32_t tile, uint32_t* x, uint32_t* y, uint32_t* w, uint32_t* h) const;
    // The tile's quad on screen under the record's transform.
    void TileQuad(uint32_t tile, const SPRITEDRAW* sprite, const TEXTRANSFORM& transform, PlatVertex quad[4]) const;
    // A record drawn from its way's copy; false where it must be drawn tile
    // by tile. Without a transform the record is drawn plain.
    bool DrawCopy(const SPRITEDRAW* sprite, uint32_t diffuse, const TEXTRANSFORM* transform);
    bool BuildCopy(TEXSCALEDCOPY& copy, const SPRITEDRAW* sprite, const TEXTRANSFORM* transform);
    bool BuildTransformedCopy(TEXSCALEDCOPY& copy, const SPRITEDRAW* sprite, const TEXTRANSFORM& transform);
    // The tiles drawn plain into the copy, modulated by diffuse.
    bool DrawPlainInto(TEXSCALEDCOPY& copy, const SPRITEDRAW* sprite, uint32_t diffuse);
    void FreeCopies();

    std::vector<PlatTexture*> m_vTile;
    std::vector<TEXTILESIZE> m_vTileSize;
    const uint8_t* m_pImage = nullptr;
    uint32_t m_dwImageSize = 0;
    uint32_t m_nColumns = 0;
    uint32_t m_nRows = 0;
    uint32_t m_nTiles = 0;
    uint32_t m_nTileSize = 0;
    // One picture is drawn several ways in one frame: the card back in the
    // four quarter turns, a card on the board and in a battle, a side's
    // pictures turned over for the other side.
    TEXSCALEDCOPY m_Copy[4];
};

// A card picture whose alpha comes from an outline image of the same grid.
class CCardTexture : public CPackTexture {
public:
    CCardTexture() = default;
    // Neither block is owned.
    int Create(const void* card, uint32_t cardSize, const void* outline, uint32_t outlineSize);
    int CreateSurface() override;

protected:
    const uint8_t* m_pOutline = nullptr;
    uint32_t m_dwOutlineSize = 0;
};

// Made by text rendering from a text image (raw A4R4G4B4 tiles) with CPackTexture::Create.
class CTextTexture : public CPackTexture {
public:
    CTextTexture() = default;
    int CreateSurface() override;
};

// CTexture::CreateSurface of every listed texture, newest first.
void TexRestoreAll();
// Deletes the listed textures until the list is empty.
void TexDeleteAll();
// The texture-list lock (re-entrant).
void TexListLock();
void TexListUnlock();
// The same lock, for a CMclAutoLock.
CMclSection& TexListSection();
// Sets or clears the 32-bit-texture bit of the options under the list lock,
// so that a texture built on another thread takes one depth throughout.
void TexSetDepth32(int on);
// The textures alive.
int TexGetCount();

// Free texture memory in bytes; TEX_S_OK, or TEX_E_FAIL before the display exists.
int32_t TexGetVidMem(uint64_t* total, uint64_t* free);
// The texture memory the renderer is taken to have, in MiB (the "vram"
// setting); modern machines have far more than the old rules ask for.
void TexSetVidMemSetting(uint32_t mib);
constexpr uint32_t TEX_VRAM_DEFAULT_MIB = 256;

void TexCalcSize(int w, int h, int forceSquare, int* surfaceWidth, int* surfaceHeight);
PlatTexture* TexCreateSurface(int width, int height, PlatTexFormat format);
