#include "dictCoder.h"

CDictDecoder g_DictDecoder;

void CDictTable::Reset()
{
    // Codes from 256 up are filled in whole when they are made, so only the
    // single bytes need their links cleared.
    for (uint32_t c = 0; c < DICT_FIRST_CODE; c++) {
        m_Char[c] = static_cast<uint8_t>(c);
        m_Parent[c] = DICT_NONE;
        m_FirstChild[c] = DICT_NONE;
    }
    m_Oldest = DICT_NONE;
    m_Newest = DICT_NONE;
    m_NextFree = DICT_FIRST_CODE;
}

uint16_t CDictTable::FindChild(uint32_t code, uint8_t byte) const
{
    uint16_t c = m_FirstChild[code];
    while (c != DICT_NONE && m_Char[c] != byte) c = m_NextSibling[c];
    return c;
}

void CDictTable::Unlink(uint16_t code)
{
    const uint16_t older = m_Older[code];
    const uint16_t newer = m_Newer[code];
    if (older != DICT_NONE) m_Newer[older] = newer;
    else m_Oldest = newer;
    if (newer != DICT_NONE) m_Older[newer] = older;
    else m_Newest = older;
}

void CDictTable::MakeNewest(uint16_t code)
{
    if (m_Newest == code) return;
    Unlink(code);
    PushNewest(code);
}

void CDictTable::PushNewest(uint16_t code)
{
    m_Older[code] = m_Newest;
    m_Newer[code] = DICT_NONE;
    if (m_Newest != DICT_NONE) m_Newer[m_Newest] = code;
    else m_Oldest = code;
    m_Newest = code;
}

void CDictTable::InsertBefore(uint16_t code, uint16_t before)
{
    const uint16_t older = m_Older[before];
    m_Older[code] = older;
    m_Newer[code] = before;
    m_Older[before] = code;
    if (older != DICT_NONE) m_Newer[older] = code;
    else m_Oldest = code;
}

void CDictTable::RemoveChild(uint16_t code)
{
    const uint16_t prev = m_PrevSibling[code];
    const uint16_t next = m_NextSibling[code];
    if (prev != DICT_NONE) m_NextSibling[prev] = next;
    else m_FirstChild[m_Parent[code]] = next;
    if (next != DICT_NONE) m_PrevSibling[next] = prev;
}

uint8_t* CDictTable::Take(uint32_t code, uint8_t* stackEnd)
{
    uint8_t* p = stackEnd;
    uint32_t len = 0;
    for (;;) {
        if (len == DICT_MAX_STRING) return nullptr;
        *--p = m_Char[code];
        len++;
        if (code < DICT_FIRST_CODE) return p;
        MakeNewest(static_cast<uint16_t>(code));
        code = m_Parent[code];
    }
}

void CDictTable::Grow(uint32_t prev, uint32_t prevLen, const uint8_t* str, uint32_t len)
{
    if (prev == DICT_NONE) return;
    uint16_t cur = static_cast<uint16_t>(prev);
    for (uint32_t i = 0; i < len && prevLen + i + 1 <= DICT_MAX_STRING; i++) {
        const uint16_t child = FindChild(cur, str[i]);
        if (child != DICT_NONE) {
            cur = child;
            continue;
        }
        uint16_t code;
        if (m_NextFree < DICT_CODE_NUM) {
            code = static_cast<uint16_t>(m_NextFree++);
        } else {
            code = m_Oldest;
            if (code == cur) return;
            Unlink(code);
            RemoveChild(code);
        }
        m_Char[code] = str[i];
        m_Parent[code] = cur;
        m_FirstChild[code] = DICT_NONE;
        m_PrevSibling[code] = DICT_NONE;
        m_NextSibling[code] = m_FirstChild[cur];
        if (m_FirstChild[cur] != DICT_NONE) m_PrevSibling[m_FirstChild[cur]] = code;
        m_FirstChild[cur] = code;
        if (cur >= DICT_FIRST_CODE) {
            InsertBefore(code, cur);
        } else {
            PushNewest(code);
        }
        cur = code;
    }
}

bool CDictDecoder::ReadBits(uint32_t count, uint32_t& value)
{
    value = 0;
    while (count > 0) {
        if (m_BitsLeft == 0) {
            if (m_InPos >= m_InSize) return false;
            m_CurByte = m_pIn[m_InPos++];
            m_BitsLeft = 8;
        }
        const uint32_t take = count < m_BitsLeft ? count : m_BitsLeft;
        m_BitsLeft -= take;
        value = (value << take) | ((m_CurByte >> m_BitsLeft) & ((1u << take) - 1));
        count -= take;
    }
    return true;
}

int CDictDecoder::Decode(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize, uint32_t step)
{
    m_Table.Reset();
    m_pIn = in;
    m_InSize = inSize;
    m_InPos = 0;
    m_CurByte = 0;
    m_BitsLeft = 0;
    m_OutCount = 0;
    uint32_t width = 1;
    uint32_t threshold = 2;
    uint64_t outPos = 0;
    uint32_t prev = DICT_NONE;
    uint32_t prevLen = 0;
    while (m_InPos < m_InSize) {
        if (m_Table.NextFree() - DICT_FIRST_CODE >= threshold) {
            threshold <<= 1;
            width++;
        }
        uint32_t flag;
        uint32_t code;
        if (!ReadBits(1, flag)) return 0;
        if (!ReadBits(flag ? width : 8, code)) return 0;
        if (flag) code += DICT_FIRST_CODE;
        if (code >= m_Table.NextFree()) return 0;
        const uint8_t* str = m_Table.Take(code, m_Stack + DICT_MAX_STRING);
        if (!str) return 0;
        const uint32_t len = static_cast<uint32_t>(m_Stack + DICT_MAX_STRING - str);
        if (outPos + static_cast<uint64_t>(len - 1) * step >= outSize) return 0;
        for (uint32_t i = 0; i < len; i++) {
            out[outPos] = str[i];
            outPos += step;
        }
        m_OutCount += len;
        m_Table.Grow(prev, prevLen, str, len);
        prev = code;
        prevLen = len;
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
        const uint8_t* str = m_Table.Take(code, m_Stack + DICT_MAX_STRING);
        m_Table.Grow(prev, prevLen, str, len);
        prev = code;
        prevLen = len;
        pos += len;
    }
    m_pOut = nullptr;
}
