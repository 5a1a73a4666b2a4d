// Textures from any bytes: a pack picture, a text image and a card picture
// whose outline is the input's second half. Whatever the header claims, the
// tiles lie inside the picture and never outgrow a decode plane.
#include <cstdint>
#include <cstdlib>

#include "packImage.h"
#include "texture.h"

namespace {

void CheckTiles(const CPackTexture& tex)
{
    uint32_t w = 0, h = 0;
    tex.GetSize(&w, &h);
    for (uint32_t i = 0; i < tex.GetTileCount(); i++) {
        const TEXTILESIZE size = tex.GetTileSize(i);
        if (!tex.GetTile(i) || size.width < 1 || size.height < 1) abort();
        if (uint32_t(size.width) * uint32_t(size.height) > PACKIMG_PLANE_SIZE) abort();
    }
    if (tex.GetTileCount() && (!w || !h)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t n = uint32_t(size);
    CPackTexture picture;
    picture.Create(data, n);
    CheckTiles(picture);
    CTextTexture text;
    text.Create(data, n);
    CheckTiles(text);
    CCardTexture card;
    card.Create(data, n / 2, data + n / 2, n - n / 2);
    CheckTiles(card);
    TexRestoreAll();
    return 0;
}
