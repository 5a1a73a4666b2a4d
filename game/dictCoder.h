// The program's dictionary coder: pack pictures and card records are streams
// of codes, each either a literal byte or the index of a string that the
// dictionary learnt from the stream so far. The decoder is the program's; the
// coder is for the data tool and tests, and mirrors the decoder step by step.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr uint32_t DICT_CODE_NUM = 8192;
// The "no code" value of every link.
constexpr uint16_t DICT_NONE = 8192;
constexpr uint32_t DICT_FIRST_CODE = 256;
constexpr uint32_t DICT_MAX_STRING = 100;

// The dictionary both sides build: codes 0 to 255 are single bytes; every
// further code is a parent code plus one byte. Once all codes are in use the
// least recently used one is taken over, so a parent is always newer than its
// children and the oldest code is always a leaf. A live code's string thus
// never changes, and both sides keep where in the plain bytes it was made
// instead of walking its parents for the bytes.
class CDictTable {
public:
    void Reset();
    uint32_t NextFree() const { return m_NextFree; }
    uint16_t FindChild(uint32_t code, uint8_t byte) const;
    // For codes from 256 up: the string's length and where it starts in the
    // plain bytes of the stream.
    uint32_t Length(uint32_t code) const { return m_Len[code]; }
    uint32_t Start(uint32_t code) const { return m_Start[code]; }
    // Marks a code from 256 up and then each of its ancestors newest.
    void Take(uint32_t code);
    // Adds every prefix of (previous string, string) longer than the previous
    // string, up to DICT_MAX_STRING bytes in all; the previous string starts
    // at prevStart in the plain bytes and str follows it there.
    void Grow(uint32_t prev, uint32_t prevLen, uint32_t prevStart, const uint8_t* str, uint32_t len);

private:
    void RemoveChild(uint16_t code);
    // Makes code the newest child of parent and puts it in the recency list.
    void Attach(uint16_t code, uint16_t parent, uint8_t byte, uint32_t len, uint32_t start);

    uint8_t m_Char[DICT_CODE_NUM];
    uint8_t m_Len[DICT_CODE_NUM];
    // A code's newest child, and a bit for the byte of each child it has had
    // since it was made: most lookups find no child, and most of those need
    // not walk the siblings. A removed child's bit stays; it only costs a walk.
    struct Children {
        uint16_t first;
        uint16_t bytes;
    };
    Children m_Children[DICT_CODE_NUM];
    struct Siblings {
        uint16_t prev;
        uint16_t next;
    };
    Siblings m_Sibling[DICT_CODE_NUM];
    uint32_t m_Start[DICT_CODE_NUM];
    // The recency list is a ring through DICT_NONE: its older link is the
    // newest code and its newer link the oldest, so no move needs a branch.
    // A code's parent sits beside its newer link, since walking a string
    // compares the two.
    struct Link {
        uint16_t parent;
        uint16_t newer;
    };
    Link m_Link[DICT_CODE_NUM + 1];
    uint16_t m_Older[DICT_CODE_NUM + 1];
    uint32_t m_NextFree = DICT_FIRST_CODE;
};

class CDictDecoder {
public:
    // Decodes one stream into out, writing every step-th byte. Answers 1, or 0
    // on a bad code, on input that ends inside a code, or when a string would
    // not fit below outSize (nothing is written past it). The stream ends with
    // the code during which its last byte was fetched.
    int Decode(const uint8_t* in, uint32_t inSize, uint8_t* out, uint32_t outSize, uint32_t step = 1);
    // The bytes that the last Decode wrote.
    uint32_t GetDecodedSize() const { return m_OutCount; }

private:
    CDictTable m_Table;
    uint32_t m_OutCount = 0;
    // A string gathered for strided output, where it is not contiguous.
    uint8_t m_Stack[DICT_MAX_STRING];
};

// The program-wide decoder of the card table set-up.
extern CDictDecoder g_DictDecoder;

class CDictEncoder {
public:
    // Replaces out with the stream that decodes to exactly the n input bytes.
    void Encode(const uint8_t* in, size_t n, std::vector<uint8_t>& out);

private:
    void PutBits(uint32_t value, uint32_t count);
    bool NextCodeFetches(uint32_t count) const;

    CDictTable m_Table;
    std::vector<uint8_t>* m_pOut = nullptr;
    uint32_t m_BitsUsed = 0;
};
