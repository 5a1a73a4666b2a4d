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
// children and the oldest code is always a leaf.
class CDictTable {
public:
    void Reset();
    uint32_t NextFree() const { return m_NextFree; }
    uint16_t FindChild(uint32_t code, uint8_t byte) const;
    // Writes the code's string back to front so that it ends at stackEnd, marks
    // the code and its ancestors newest, and answers the string's start (null
    // when the string would be longer than DICT_MAX_STRING).
    uint8_t* Take(uint32_t code, uint8_t* stackEnd);
    // Adds every prefix of (previous string, string) longer than the previous
    // string, up to DICT_MAX_STRING bytes in all.
    void Grow(uint32_t prev, uint32_t prevLen, const uint8_t* str, uint32_t len);

private:
    void MakeNewest(uint16_t code);
    void PushNewest(uint16_t code);
    void Unlink(uint16_t code);
    void InsertBefore(uint16_t code, uint16_t before);
    void RemoveChild(uint16_t code);

    uint8_t m_Char[DICT_CODE_NUM];
    uint16_t m_Parent[DICT_CODE_NUM];
    uint16_t m_FirstChild[DICT_CODE_NUM];
    uint16_t m_NextSibling[DICT_CODE_NUM];
    uint16_t m_PrevSibling[DICT_CODE_NUM];
    uint16_t m_Older[DICT_CODE_NUM];
    uint16_t m_Newer[DICT_CODE_NUM];
    uint16_t m_Oldest = DICT_NONE;
    uint16_t m_Newest = DICT_NONE;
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
    bool ReadBits(uint32_t count, uint32_t& value);

    CDictTable m_Table;
    const uint8_t* m_pIn = nullptr;
    uint32_t m_InSize = 0;
    uint32_t m_InPos = 0;
    uint32_t m_CurByte = 0;
    uint32_t m_BitsLeft = 0;
    uint32_t m_OutCount = 0;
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
    uint8_t m_Stack[DICT_MAX_STRING];
};
