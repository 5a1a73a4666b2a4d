// A text file as an array of lines, loaded plain or keyed (every byte XOR-ed
// with the data-file key), and the helpers that cut Shift-JIS text into words
// and cells. Wherever the helpers step through text they step by whole
// characters, so a trail byte (0x40 to 0xFC, '\' included) never starts a
// word, a cell or a separator.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

class StrControl {
public:
    StrControl() = default;
    StrControl(const StrControl&) = delete;
    StrControl& operator=(const StrControl&) = delete;

    // Splits the zero-terminated text into lines. With strip set the line ends
    // are dropped; "\r\n", "\r" and "\n" each end one line.
    virtual int CommonProcOfAfterLoad(const char* text, int size, int strip);
    virtual ~StrControl() = default;
    virtual int LoadFromFile(const char* path, int strip);
    virtual int LoadFromMem(const char* text, int size, int strip);
    virtual int LoadFromFile(const char* path, const char* key, int strip);
    virtual int SaveToFile(const char* path);
    virtual int SaveToFile(const char* path, const char* key);
    virtual void Clear();

    int Add(const char* text);
    int ReplaceLine(int line, const char* text);
    int GetStringNum() const { return m_StringNum; }
    // Null for a line outside 0 to GetStringNum() - 1.
    const char* GetLine(int line) const;

    static bool IsCommentLine(const char* line);
    static bool InRangeLetter(char c, char low, char high);
    // vCharRange holds (low, high) pairs.
    static bool InMultiRangeLetter(char c, const std::vector<char>& vCharRange);
    // Replaces the lines of out with the runs of characters whose first byte
    // lies in vCharRange; every other character separates words.
    static int ExtractWord(const char* text, StrControl& out, const std::vector<char>& vCharRange);
    // Appends the cells of one line to out. Inside a quoted part the delimiter
    // is copied, and an escape that isEsc accepts with its next character puts
    // escCB's answer for that character in its place.
    static int SplitStr(const char* text, StrControl& out, char delimiter, char esc, char quote, char (*escCB)(char),
                        bool (*isEscCB)(char, char));
    // Copies at most length bytes from byte start into out, which must hold
    // length + 1 bytes. With whole set the copy starts at the first character
    // boundary at or after start and takes only whole characters.
    static int Mid(const char* src, char* out, int start, int length, bool whole);
    static const char* SkipZero(const char* text);
    static const char* GetLastChar(const char* text);
    // 2 for a lead byte followed by a trail byte, else 1.
    static int CharLen(const char* p);

protected:
    // Reads the whole file with three zero bytes behind it, XOR-ed with key
    // when one is given, and hands it to the after-load hook.
    int LoadWhole(const char* path, const char* key, int strip);
    int m_StringNum = 0;

private:
    std::vector<std::string> m_Lines;
};

// XOR-s bytes with the key repeated from the first byte; applying it twice
// gives the bytes back. An empty key changes nothing.
void StrApplyKey(char* data, size_t size, const char* key);
