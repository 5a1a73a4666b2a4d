// The dictionary decoder on any bytes, and the coder's round trip of them.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dictCoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto decoder = std::make_unique<CDictDecoder>();
    static const auto encoder = std::make_unique<CDictEncoder>();
    if (size < 2) return 0;
    // The first two bytes choose the output capacity, so overruns are met.
    const uint32_t capacity = (data[0] | data[1] << 8) % 8192;
    std::vector<uint8_t> out(capacity);
    decoder->Decode(data + 2, static_cast<uint32_t>(size - 2), out.data(), capacity, 1 + data[0] % 3);
    if (decoder->GetDecodedSize() > capacity) abort();

    std::vector<uint8_t> stream;
    encoder->Encode(data, size, stream);
    std::vector<uint8_t> back(size);
    if (!decoder->Decode(stream.data(), static_cast<uint32_t>(stream.size()), back.data(), static_cast<uint32_t>(size)))
        abort();
    if (decoder->GetDecodedSize() != size || memcmp(back.data(), data, size) != 0) abort();
    return 0;
}
