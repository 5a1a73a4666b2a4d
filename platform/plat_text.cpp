#include "plat_text.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace {

// The bytes of the UTF-8 sequence that starts with c, at least 1.
size_t Utf8SequenceLength(unsigned char c)
{
    if (c >= 0xF0 && c <= 0xF4) return 4;
    if (c >= 0xE0) return c <= 0xEF ? 3 : 1;
    if (c >= 0xC2) return 2;
    return 1;
}

std::string Convert(const char* to, const char* from, std::string_view in, bool dropWhole = false)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1)) return std::string(in);
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buf[1024];
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, size_t(dst - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL (a character cut off at the end): skip one
            // byte as '?', or the whole character.
            size_t skip = 1;
            if (dropWhole) {
                skip = std::min(srcLeft, Utf8SequenceLength(static_cast<unsigned char>(*src)));
            } else {
                out.push_back('?');
            }
            src += skip;
            srcLeft -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::string PlatSjisToUtf8(std::string_view sjis) { return Convert("UTF-8", "CP932", sjis); }
std::string PlatUtf8ToSjis(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8); }
std::string PlatUtf8ToSjisDropping(std::string_view utf8) { return Convert("CP932", "UTF-8", utf8, true); }
