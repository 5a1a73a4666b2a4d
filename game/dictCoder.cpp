#include "dictCoder.h"

#include <cstring>

CDictDecoder g_DictDecoder;

namespace {

// A child byte's bit in Children::bytes: the byte's halves folded together,
// since alpha edges step by 16; looked up, since every code made needs one.
struct ByteBitTable {
    uint16_t bit[256];
    constexpr ByteBitTable() : bit()
    {
        for (uint32_t b = 0; b < 256; b++) bit[b] = static_cast<uint16_t>(1u << ((b ^ b >> 4) & 15));
    }
};
constexpr ByteBitTable kByteBits;

uint16_t ByteBit(uint8_t byte)
{
    return kByteBits.bit[byte];
}

}  // namespace

void CDictTable::Reset()
{
    // Codes from 256 up are filled in whole when they are made, so only the
    // single bytes need their links cleared. Bytes are never in the recency
    // list, but walks read their links beside those of the codes above.
    for (uint32_t c = 0; c < DICT_FIRST_CODE; c++) {
        m_Char[c] = static_cast<uint8_t>(c);
        m_Link[c] = {DICT_NONE, DICT_NONE};
        m_Children[c] = {DICT_NONE, 0};
    }
    m_Older[DICT_NONE] = DICT_NONE;
    m_Link[DICT_NONE].newer = DICT_NONE;
    m_NextFree = DICT_FIRST_CODE;
}

uint16_t CDictTable::FindChild(uint32_t code, uint8_t byte) const
{
    const Children children = m_Children[code];
    if ((children.bytes & ByteBit(byte)) == 0) return DICT_NONE;
    uint16_t c = children.first;
    while (c != DICT_NONE && m_Char[c] != byte) c = m_Sibling[c].next;
    return c;
}

inline void CDictTable::RemoveChild(uint16_t code)
{
    const uint16_t prev = m_Sibling[code].prev;
    const uint16_t next = m_Sibling[code].next;
    if (prev != DICT_NONE) m_Sibling[prev].next = next;
    else m_Children[m_Link[code].parent].first = next;
    if (next != DICT_NONE) m_Sibling[next].prev = prev;
}

void CDictTable::Take(uint32_t code)
{
    while (code >= DICT_FIRST_CODE) {
        // A child that already lies just older than its parent moves together
        // with it: a string made in one growth step lies so in the list, and
        // moving the run whole ends in the order that moving each code would.
        const uint16_t first = static_cast<uint16_t>(code);
        uint32_t last = first;
        uint32_t parent;
        for (;;) {
            // Codes made in one step from fresh ones count down by one, so
            // the next address is known before the parent link is loaded;
            // the test is kept from being read as last = parent, which would
            // chain the loads again. Code 256 never passes it, since no newer
            // link is 255.
            for (;;) {
                // Four codes at a time: each link holds (code - 1) twice.
                static constexpr uint16_t kSteps[8] = {0, 0, 1, 1, 2, 2, 3, 3};
                uint64_t steps[2];
                memcpy(steps, kSteps, sizeof steps);
                uint64_t links[2];
                memcpy(links, &m_Link[last - 3], sizeof links);
                const uint64_t base = (last - 4) * 0x0001000100010001ull;
                if (((links[0] ^ (base + steps[0])) | (links[1] ^ (base + steps[1]))) != 0) break;
                last -= 4;
            }
            for (;;) {
                uint32_t pair;
                memcpy(&pair, &m_Link[last], sizeof pair);
                if (pair != (last - 1) * 0x10001u) break;
                last--;
            }
            parent = m_Link[last].parent;
            if (parent < DICT_FIRST_CODE || m_Link[last].newer != parent) break;
            last = parent;
        }
        if (m_Link[last].newer != DICT_NONE) {
            const uint16_t older = m_Older[first];
            const uint16_t newer = m_Link[last].newer;
            m_Link[older].newer = newer;
            m_Older[newer] = older;
            const uint16_t newest = m_Older[DICT_NONE];
            m_Older[first] = newest;
            m_Link[newest].newer = first;
            m_Link[last].newer = DICT_NONE;
            m_Older[DICT_NONE] = last;
        }
        code = parent;
    }
}

inline void CDictTable::Attach(uint16_t code, uint16_t parent, uint8_t byte, uint32_t len, uint32_t start)
{
    m_Char[code] = byte;
    m_Len[code] = static_cast<uint8_t>(len);
    m_Start[code] = start;
    m_Link[code].parent = parent;
    m_Children[code] = {DICT_NONE, 0};
    const Children children = m_Children[parent];
    const uint16_t sibling = children.first;
    m_Sibling[code] = {DICT_NONE, sibling};
    if (sibling != DICT_NONE) m_Sibling[sibling].prev = code;
    m_Children[parent] = {code, static_cast<uint16_t>(children.bytes | ByteBit(byte))};
    // Just older than its parent, or newest when the parent is a byte.
    const uint16_t before = parent >= DICT_FIRST_CODE ? parent : DICT_NONE;
    const uint16_t older = m_Older[before];
    m_Older[code] = older;
    m_Link[code].newer = before;
    m_Older[before] = code;
    m_Link[older].newer = code;
}

void CDictTable::Grow(uint32_t prev, uint32_t prevLen, uint32_t prevStart, const uint8_t* str, uint32_t len)
{
    if (prev == DICT_NONE) return;
    const uint32_t room = DICT_MAX_STRING - prevLen;
    const uint32_t end = len < room ? len : room;
    uint16_t cur = static_cast<uint16_t>(prev);
    uint32_t i = 0;
    for (; i < end; i++) {
        const uint16_t child = FindChild(cur, str[i]);
        if (child == DICT_NONE) break;
        cur = child;
    }
    uint32_t next = m_NextFree;
    while (i < end) {
        uint16_t code;
        if (next < DICT_CODE_NUM) {
            code = static_cast<uint16_t>(next++);
        } else {
            code = m_Link[DICT_NONE].newer;
            if (code == cur) break;
            const uint16_t older = m_Older[code];
            const uint16_t newer = m_Link[code].newer;
            m_Link[older].newer = newer;
            m_Older[newer] = older;
            RemoveChild(code);
            // The next code to be taken over, whose links lie far from the
            // ones in use.
            __builtin_prefetch(&m_Sibling[newer], 1);
            __builtin_prefetch(&m_Link[newer], 1);
        }
        Attach(code, cur, str[i], prevLen + i + 1, prevStart);
        cur = code;
        i++;
        if (next + (end - i) > DICT_CODE_NUM) continue;
        // The rest are fresh codes, each the only child of the one before and
        // lying just older than it; the run ends where the first one was put.
        const uint16_t olderEnd = m_Older[cur];
        for (; i < end; i++) {
            const uint16_t child = static_cast<uint16_t>(next++);
            m_Char[child] = str[i];
            m_Len[child] = static_cast<uint8_t>(prevLen + i + 1);
            m_Start[child] = prevStart;
            m_Link[child] = {cur, cur};
            m_Sibling[child] = {DICT_NONE, DICT_NONE};
            m_Children[cur] = {child, ByteBit(str[i])};
            m_Older[cur] = child;
            cur = child;
        }
        m_Children[cur] = {DICT_NONE, 0};
        m_Older[cur] = olderEnd;
        m_Link[olderEnd].newer = cur;
    }
    m_NextFree = next;
}

namespace {

// Strings are short and never overlap their copy: whole words, the last one
// ending flush with the string, beat a call to memcpy.
void CopyString(uint8_t* to, const uint8_t* from, uint32_t len)
{
    uint64_t word;
    if (len >= 8) {
        for (uint32_t i = 0; i + 8 < len; i += 8) {
            memcpy(&word, from + i, 8);
            memcpy(to + i, &word, 8);
        }
        memcpy(&word, from + len - 8, 8);
        memcpy(to + len - 8, &word, 8);
        return;
    }
    uint32_t half;
    if (len >= 4) {
        memcpy(&half, from, 4);
        memcpy(to, &half, 4);
        memcpy(&half, from + len - 4, 4);
        memcpy(to + len - 4, &half, 4);
        return;
    }
    for (uint32_t i = 0; i < len; i++) to[i] = from[i];
}

}  // namespace

int CDictDecoder::Decode(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize, uint32_t step)
{
    m_Table.Reset();
    m_OutCount = 0;
    // The unread bits of the fetched bytes, most significant first. A byte is
    // fetched only when a code needs more bits than are left.
    uint64_t bits = 0;
    uint32_t bitCount = 0;
    uint32_t inPos = 0;
    const auto read = [&](uint32_t count, uint32_t& value) {
        while (bitCount < count) {
            if (inPos >= inSize) return false;
            bits |= static_cast<uint64_t>(in[inPos++]) << (56 - bitCount);
            bitCount += 8;
        }
        value = static_cast<uint32_t>(bits >> (64 - count));
        bits <<= count;
        bitCount -= count;
        return true;
    };
    uint32_t width = 1;
    uint32_t threshold = 2;
    uint32_t prev = DICT_NONE;
    uint32_t prevLen = 0;
    uint32_t prevStart = 0;
    while (inPos < inSize) {
        if (m_Table.NextFree() - DICT_FIRST_CODE >= threshold) {
            threshold <<= 1;
            width++;
        }
        uint32_t flag;
        uint32_t code;
        if (!read(1, flag)) return 0;
        if (!read(flag ? width : 8, code)) return 0;
        if (flag) code += DICT_FIRST_CODE;
        if (code >= m_Table.NextFree()) return 0;
        const uint32_t len = code < DICT_FIRST_CODE ? 1 : m_Table.Length(code);
        const uint64_t outPos = static_cast<uint64_t>(m_OutCount) * step;
        if (outPos + static_cast<uint64_t>(len - 1) * step >= outSize) return 0;
        const uint8_t* str;
        if (code < DICT_FIRST_CODE) {
            out[outPos] = static_cast<uint8_t>(code);
            str = out + outPos;
        } else {
            m_Table.Take(code);
            // The string was made from bytes already written, wholly before
            // the place it is copied to.
            const uint64_t from = static_cast<uint64_t>(m_Table.Start(code)) * step;
            if (step == 1) {
                CopyString(out + outPos, out + from, len);
                str = out + outPos;
            } else {
                for (uint32_t i = 0; i < len; i++) {
                    m_Stack[i] = out[from + i * step];
                    out[outPos + i * step] = m_Stack[i];
                }
                str = m_Stack;
            }
        }
        m_Table.Grow(prev, prevLen, prevStart, str, len);
        prev = code;
        prevLen = len;
        prevStart = m_OutCount;
        m_OutCount += len;
    }
    return 1;
}

void CDictEncoder::PutBits(uint32_t value, uint32_t count)
{
    while (count > 0) {
        if (m_BitsUsed == 0) m_pOut->push_back(0);
        const uint32_t room = 8 - m_BitsUsed;
        const uint32_t take = count < room ? count : room;
        count -= take;
        const uint32_t bits = (value >> count) & ((1u << take) - 1);
        m_pOut->back() |= static_cast<uint8_t>(bits << (room - take));
        m_BitsUsed = (m_BitsUsed + take) & 7;
    }
}

bool CDictEncoder::NextCodeFetches(uint32_t count) const
{
    return m_BitsUsed == 0 || count > 8 - m_BitsUsed;
}

void CDictEncoder::Encode(const uint8_t* in, size_t n, std::vector<uint8_t>& out)
{
    out.clear();
    m_pOut = &out;
    m_BitsUsed = 0;
    m_Table.Reset();
    uint32_t width = 1;
    uint32_t threshold = 2;
    uint32_t prev = DICT_NONE;
    uint32_t prevLen = 0;
    size_t pos = 0;
    while (pos < n) {
        if (m_Table.NextFree() - DICT_FIRST_CODE >= threshold) {
            threshold <<= 1;
            width++;
        }
        // The longest string the decoder already holds whose index fits the
        // width it will read; codes deep in the dictionary may lag behind.
        uint32_t code = in[pos];
        uint32_t len = 1;
        uint32_t c = code;
        for (uint32_t k = 1; k < DICT_MAX_STRING && pos + k < n; k++) {
            c = m_Table.FindChild(c, in[pos + k]);
            if (c == DICT_NONE) break;
            if (c - DICT_FIRST_CODE < threshold) {
                code = c;
                len = k + 1;
            }
        }
        // The decoder stops after the code that fetched the stream's last
        // byte, so the last code must start a byte of its own; a literal is
        // nine bits and always does.
        if (code >= DICT_FIRST_CODE && pos + len == n && !NextCodeFetches(1 + width)) {
            code = in[pos];
            len = 1;
        }
        if (code < DICT_FIRST_CODE) {
            PutBits(code, 9);
        } else {
            PutBits(1, 1);
            PutBits(code - DICT_FIRST_CODE, width);
        }
        if (code >= DICT_FIRST_CODE) m_Table.Take(code);
        m_Table.Grow(prev, prevLen, static_cast<uint32_t>(pos - prevLen), in + pos, len);
        prev = code;
        prevLen = len;
        pos += len;
    }
    m_pOut = nullptr;
}
