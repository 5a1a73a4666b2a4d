/*
 * Loads pack pictures as textures and keeps them alive for as long as they are in use, in two
 * ways. The manager fills an entry on the first request, counts later requests on it, and frees
 * texture and image block together when the last holder releases. Texture tables have no counts: a
 * screen loads and frees all rows at once, then copies its layout into sprite records that borrow
 * the textures. In both, the image block must outlive its texture, which keeps a pointer into it
 * and decodes from it again whenever surfaces are rebuilt.
 */
#include "texMng.h"

#include <cstdlib>
#include <new>

#include "drawList.h"
#include "log.h"
#include "memory.h"
#include "pack.h"
#include "texture.h"

CTexMng* g_pTexMng = nullptr;

namespace {

const char kTexTag[] = "TREM";

// Both limits matter because entries lie in one flat array at pack * 999 + image: image 999 of
// pack 0 would land on image 0 of pack 1.
bool InRange(int image, int pack)
{
    return image >= 0 && image < TEXMNG_IMAGE_NUM && pack >= 0 && pack < TEXMNG_PACK_NUM;
}

}  // namespace

// The trailing parentheses zero the array, and a null pTexture is what marks an entry as empty.
CTexMng::CTexMng() : m_pEntry(new TEXMNGENTRY[TEXMNG_IMAGE_NUM * TEXMNG_PACK_NUM]()) {}

CTexMng::~CTexMng()
{
    Clear();
    delete[] m_pEntry;
}

// Deletes the texture before the block it points into, then zeroes the entry so that the next
// GetTexture loads it afresh.
void CTexMng::FreeEntry(TEXMNGENTRY* entry)
{
    delete entry->pTexture;
    if (entry->pImage) g_Memory.Free(entry->pImage, kTexTag);
    *entry = TEXMNGENTRY{};
}

CPackTexture* CTexMng::GetTexture(int image, int pack)
{
    try {
        if (!InRange(image, pack)) {
            DebugPrintf("ix = %d\n", image);
            ORV_THROW("range error");
        }
        TEXMNGENTRY* entry = Entry(image, pack);
        if (!entry->pTexture) {
            const uint32_t size = PackGetEntrySize(image, pack);
            void* block = size ? g_Memory.Alloc(size, kTexTag) : nullptr;
            if (!block) ORV_THROW("alloc error");
            if (!PackReadEntry(image, block, nullptr, pack)) {
                g_Memory.Free(block, kTexTag);
                ORV_THROW("read error");
            }
            CPackTexture* tex = new (std::nothrow) CPackTexture;
            if (!tex) {
                g_Memory.Free(block, kTexTag);
                ORV_THROW("can't new Tex");
            }
            if (!tex->Create(block, size)) {
                delete tex;
                g_Memory.Free(block, kTexTag);
                ORV_THROW("create was fail");
            }
            // The entry is filled only after every step has succeeded, so a failed load leaves it
            // empty and a later call tries again.
            entry->pTexture = tex;
            entry->pImage = block;
        }
        ++entry->refs;
        return entry->pTexture;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CTexMng::GetTexture", text);
        return nullptr;
    }
}

int CTexMng::ReleaseTexture(int image, int pack)
{
    try {
        if (!InRange(image, pack)) {
            DebugPrintf("ix = %d\n", image);
            ORV_THROW("range error");
        }
        TEXMNGENTRY* entry = Entry(image, pack);
        if (!entry->pTexture) {
            DebugPrintf("ix = %d\n", image);
            ORV_THROW("not created");
        }
        // Two GetTexture calls leave refs at 2; the first release makes it 1 and keeps the
        // texture, the second makes it 0 and frees it.
        if (--entry->refs <= 0) FreeEntry(entry);
        return 1;
    } catch (const char* text) {
        DebugPrintf("%s:%s\n", "CTexMng::ReleaseTexture", text);
        return 0;
    }
}

int CTexMng::ReleaseTexture(CPackTexture* texture)
{
    int result = 0;
    // Empty entries hold null too, so a null argument would match them in the scan.
    if (!texture) return 0;
    for (int pack = 0; pack < TEXMNG_PACK_NUM; ++pack) {
        for (int image = 0; image < TEXMNG_IMAGE_NUM; ++image) {
            if (Entry(image, pack)->pTexture == texture) result = ReleaseTexture(image, pack);
        }
    }
    return result;
}

// Ignores the counts, so pointers handed out earlier are invalid afterwards.
void CTexMng::Clear()
{
    for (int pack = 0; pack < TEXMNG_PACK_NUM; ++pack) {
        for (int image = 0; image < TEXMNG_IMAGE_NUM; ++image) {
            TEXMNGENTRY* entry = Entry(image, pack);
            if (!entry->pTexture) continue;
            DebugPrintf("%s, %d still alive\n", "CTexMng::Clear", image);
            FreeEntry(entry);
        }
    }
}

int CTexMng::GetRefs(int image, int pack) const { return InRange(image, pack) ? Entry(image, pack)->refs : 0; }

int TexTblLoad(TEXTBL* table)
{
    int rows = 0;
    for (TEXTBL* row = table; row && row->entry != -1; ++row, ++rows) {
        uint8_t* block = nullptr;
        uint32_t size = 0;
        // A row that fails is still counted, since continue runs the loop's increments.
        if (!PackLoadEntry(row->entry, &block, &size, 0)) continue;
        CPackTexture* tex = new (std::nothrow) CPackTexture;
        if (!tex || !tex->Create(block, size)) {
            delete tex;
            free(block);
            continue;
        }
        row->pImage = block;
        row->dwImageSize = size;
        row->pTexture = tex;
    }
    return rows;
}

void TexTblRelease(TEXTBL* table)
{
    for (TEXTBL* row = table; row && row->entry != -1; ++row) {
        delete row->pTexture;
        free(row->pImage);
        // Cleared fields let the table be released twice or loaded again.
        row->pTexture = nullptr;
        row->pImage = nullptr;
        row->dwImageSize = 0;
    }
}

// The row has no upper check; it must lie within the table.
CPackTexture* TexTblGetTex(const TEXTBL* table, int row) { return table && row >= 0 ? table[row].pTexture : nullptr; }

void TexTblSetupSpr(const TEXTBL* table, const SPRLAYOUT* layout, SPRITEDRAW* sprites, int n)
{
    for (int i = 0; i < n; ++i) {
        SPRITEDRAW& s = sprites[i];
        SprSetTexture(s, TexTblGetTex(table, layout[i].row));
        s.x = layout[i].x;
        s.y = layout[i].y;
        s.priority = layout[i].priority;
        s.flags = layout[i].flags;
        s.scale = layout[i].scale;
        s.rotX = s.rotY = s.rotZ = 0.0f;
    }
}

void SprSetTexture(SPRITEDRAW& sprite, CTexture* texture)
{
    sprite.pTexture = texture;
    uint32_t w = 0, h = 0;
    if (texture) texture->GetSize(&w, &h);
    sprite.rcSize = RECT{0, 0, int32_t(w), int32_t(h)};
}
