// RIFF WAVE files: whatever the chunk sizes claim, a file that opens has its
// data chunk inside the file, reads never run past it, and the mixer converts
// what it accepts without growing beyond its rate bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "plat_audio.h"
#include "sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CWaveReader reader;
    if (reader.OpenBytes(std::vector<uint8_t>(data, data + size)) != 0) return 0;
    if (reader.DataSize() > size) abort();
    std::vector<uint8_t> pcm(reader.DataSize());
    if (reader.Read(reader.DataSize() + 1, pcm.data()) != reader.DataSize()) abort();
    if (reader.Read(1, pcm.data()) != 0) abort();
    PlatAudioOpenWithoutDevice();
    const int sound = PlatSoundCreate(reader.Format(), pcm.data(), pcm.size());
    PlatSoundDestroy(sound);
    return 0;
}
