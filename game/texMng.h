// The texture manager: pack pictures shared by reference count among every
// screen and control, keyed by (image index, pack); and texture tables, fixed
// lists of pack 00 pictures that a screen loads whole and frees whole.
// Main thread only.
#pragma once
#include <cstdint>

class CPackTexture;
class CTexture;
struct SPRITEDRAW;

constexpr int TEXMNG_IMAGE_NUM = 999;
constexpr int TEXMNG_PACK_NUM = 99;

struct TEXMNGENTRY {
    int32_t refs;            // GetTexture calls not yet matched by a release
    CPackTexture* pTexture;  // null until first use
    void* pImage;            // g_Memory, "TREM"
};

class CTexMng {
public:
    CTexMng();
    virtual ~CTexMng();
    CTexMng(const CTexMng&) = delete;
    CTexMng& operator=(const CTexMng&) = delete;

    // Null on failure (traced).
    CPackTexture* GetTexture(int image, int pack);
    int ReleaseTexture(int image, int pack);
    // The result of the last release made, 0 when no entry holds the texture.
    int ReleaseTexture(CPackTexture* texture);
    // Deletes everything, reporting what was still held.
    void Clear();
    int GetRefs(int image, int pack) const;

private:
    TEXMNGENTRY* Entry(int image, int pack) { return &m_pEntry[pack * TEXMNG_IMAGE_NUM + image]; }
    const TEXMNGENTRY* Entry(int image, int pack) const { return &m_pEntry[pack * TEXMNG_IMAGE_NUM + image]; }
    void FreeEntry(TEXMNGENTRY* entry);

    TEXMNGENTRY* m_pEntry;
};

extern CTexMng* g_pTexMng;

// A screen's fixed list of pack 00 pictures, ended by a row whose entry is -1.
struct TEXTBL {
    int32_t entry;
    uint8_t* pImage;  // ordinary heap
    CPackTexture* pTexture;
    uint32_t dwImageSize;
};

struct SPRLAYOUT {
    int32_t x, y;
    int32_t priority;
    int32_t row;  // of the texture table
    uint32_t flags;
    float scale;
};

// Answers the number of rows; a row whose entry cannot be read keeps null fields.
int TexTblLoad(TEXTBL* table);
void TexTblRelease(TEXTBL* table);
CPackTexture* TexTblGetTex(const TEXTBL* table, int row);
// Fills n sprite records from n layout rows; their alpha is left as it was.
void TexTblSetupSpr(const TEXTBL* table, const SPRLAYOUT* layout, SPRITEDRAW* sprites, int n);
// Gives the sprite a picture and the picture's whole size (none for null).
void SprSetTexture(SPRITEDRAW& sprite, CTexture* texture);
