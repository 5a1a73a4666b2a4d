#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dictCoder.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Writes hand-made streams: bits most significant first, padded with zeros.
struct BitWriter {
    std::vector<uint8_t> out;
    uint32_t used = 0;
    void Put(uint32_t value, uint32_t count)
    {
        while (count--) {
            if (used == 0) out.push_back(0);
            out.back() |= static_cast<uint8_t>(((value >> count) & 1) << (7 - used));
            used = (used + 1) & 7;
        }
    }
    void Literal(uint8_t b) { Put(b, 9); }
    void Code(uint32_t code, uint32_t width)
    {
        Put(1, 1);
        Put(code - 256, width);
    }
};

class DictCoderTest : public testing::Test {
protected:
    std::vector<uint8_t> Encode(const std::vector<uint8_t>& in)
    {
        std::vector<uint8_t> stream;
        encoder->Encode(in.data(), in.size(), stream);
        return stream;
    }
    void ExpectRoundTrip(const std::vector<uint8_t>& in, const std::string& what)
    {
        const std::vector<uint8_t> stream = Encode(in);
        std::vector<uint8_t> out(in.size() + 1, 0xEE);
        ASSERT_EQ(decoder->Decode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(),
                                  static_cast<uint32_t>(in.size())),
                  1)
            << what;
        EXPECT_EQ(decoder->GetDecodedSize(), in.size()) << what;
        EXPECT_EQ(out.back(), 0xEE) << what;
        out.pop_back();
        EXPECT_TRUE(out == in) << what;
    }
    std::unique_ptr<CDictEncoder> encoder = std::make_unique<CDictEncoder>();
    std::unique_ptr<CDictDecoder> decoder = std::make_unique<CDictDecoder>();
};

TEST_F(DictCoderTest, RoundTripsStructuredAndRandomInputs)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> random(300000);
    for (auto& b : random) b = static_cast<uint8_t>(rng());
    // Few distinct bytes in long runs, like the colour planes of pictures.
    std::vector<uint8_t> picture;
    for (int y = 0; y < 400; y++)
        for (int x = 0; x < 400; x++) picture.push_back(static_cast<uint8_t>((x / 13 + y / 29) % 6 + ((x * y) % 97 == 0)));
    std::string text;
    for (int i = 0; i < 3000; i++) text += "object BTN_" + std::to_string(i % 37) + ": TGrButton\r\n";

    const struct {
        const char* what;
        std::vector<uint8_t> in;
    } cases[] = {
        {"empty", {}},
        {"one byte", {0x41}},
        {"two bytes", Bytes("ab")},
        {"zeros", std::vector<uint8_t>(70000, 0)},
        {"all byte values", [] {
             std::vector<uint8_t> v;
             for (int r = 0; r < 40; r++)
                 for (int b = 0; b < 256; b++) v.push_back(static_cast<uint8_t>(b));
             return v;
         }()},
        // 300,000 random bytes make far more than 8,192 codes, so the oldest
        // codes are taken over again and again.
        {"random", random},
        {"picture", picture},
        {"text", Bytes(text)},
    };
    for (const auto& c : cases) ExpectRoundTrip(c.in, c.what);
}

TEST_F(DictCoderTest, EveryLengthEndsWithACodeTheDecoderReads)
{
    // The last code may end anywhere inside its byte; all of them must be read.
    std::mt19937 rng(3);
    std::vector<uint8_t> in;
    for (int n = 0; n < 400; n++) {
        ExpectRoundTrip(in, "length " + std::to_string(n));
        in.push_back(static_cast<uint8_t>("aab"[rng() % 3]));
    }
}

TEST_F(DictCoderTest, CompressesRepetitiveData)
{
    const std::vector<uint8_t> in(100000, 7);
    EXPECT_LT(Encode(in).size(), in.size() / 20);
}

TEST(DictTable, AFullDictionaryTakesOverTheLeastRecentlyUsedCode)
{
    const auto table = std::make_unique<CDictTable>();
    table->Reset();
    // 256 x 31 pairs of single bytes fill codes 256 to 8191 in that order.
    for (uint32_t b = 0; b < 31; b++)
        for (uint32_t p = 0; p < 256; p++) {
            const uint8_t byte = static_cast<uint8_t>(b);
            table->Grow(p, 1, 0, &byte, 1);
        }
    ASSERT_EQ(table->NextFree(), DICT_CODE_NUM);
    EXPECT_EQ(table->FindChild(0, 0), 256);
    EXPECT_EQ(table->FindChild(1, 0), 257);
    table->Take(257);  // 257 becomes the newest
    EXPECT_EQ(table->Length(257), 2u);

    const uint8_t x = 200;
    table->Grow(0, 1, 0, &x, 1);
    EXPECT_EQ(table->FindChild(0, 0), DICT_NONE);
    EXPECT_EQ(table->FindChild(0, 200), 256);
    table->Grow(5, 1, 0, &x, 1);
    EXPECT_EQ(table->FindChild(1, 0), 257) << "a code just used is not the oldest";
    EXPECT_EQ(table->FindChild(2, 0), DICT_NONE);
    EXPECT_EQ(table->FindChild(5, 200), 258);
    EXPECT_EQ(table->NextFree(), DICT_CODE_NUM);
}

TEST(DictTable, TakingPartOfAStringMadeInOneStepLeavesTheRestOlder)
{
    const auto table = std::make_unique<CDictTable>();
    table->Reset();
    // "ab" to "abcde" are made in one step, each just older than its parent;
    // "xy" comes after them and is newer than all four.
    const std::string bcde = "bcde";
    table->Grow('a', 1, 0, reinterpret_cast<const uint8_t*>(bcde.data()), 4);
    const uint8_t y = 'y';
    table->Grow('x', 1, 5, &y, 1);
    ASSERT_EQ(table->FindChild(258, 'e'), 259);
    EXPECT_EQ(table->Length(259), 5u);
    EXPECT_EQ(table->Start(259), 0u);
    EXPECT_EQ(table->Start(260), 5u);
    // Using "abc" makes it and "ab" newest; "abcde" and "abcd" stay behind "xy".
    table->Take(257);
    for (uint32_t b = 0; table->NextFree() < DICT_CODE_NUM; b++) {
        const uint8_t byte = static_cast<uint8_t>(b / 256);
        table->Grow(b % 256, 1, 0, &byte, 1);
    }
    const struct {
        uint32_t parent;
        uint16_t takesOver;
    } order[] = {{1, 259}, {2, 258}, {3, 260}};
    const uint8_t z = 201;
    for (const auto& o : order) {
        table->Grow(o.parent, 1, 0, &z, 1);
        EXPECT_EQ(table->FindChild(o.parent, z), o.takesOver);
    }
    EXPECT_EQ(table->FindChild(256, 'c'), 257) << "the codes taken are not the oldest";
}

TEST_F(DictCoderTest, LiteralsDecodeWhileTheDictionaryGrows)
{
    BitWriter w;
    for (char c : std::string("ABCDEFGH")) w.Literal(static_cast<uint8_t>(c));
    // Code 256 is "AB", made while the second code was decoded; after seven
    // new codes the ninth code is read with three bits, and it starts a new
    // byte, so the decoder reads it.
    w.Code(256, 3);
    uint8_t out[10] = {};
    ASSERT_EQ(decoder->Decode(w.out.data(), static_cast<uint32_t>(w.out.size()), out, sizeof out), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 10), "ABCDEFGHAB");
}

TEST_F(DictCoderTest, StopsAfterTheCodeThatFetchedTheLastByte)
{
    BitWriter w;
    for (char c : std::string("ABCD")) w.Literal(static_cast<uint8_t>(c));
    w.Code(256, 2);  // lies in the byte that the fourth literal fetched
    uint8_t out[6] = {};
    ASSERT_EQ(decoder->Decode(w.out.data(), static_cast<uint32_t>(w.out.size()), out, sizeof out), 1);
    EXPECT_EQ(decoder->GetDecodedSize(), 4u);
}

TEST_F(DictCoderTest, FailsOnBadCodesTruncatedInputAndOverrun)
{
    BitWriter secondCode;  // no code 256 exists before the second code is decoded
    secondCode.Literal('A');
    secondCode.Code(256, 1);
    BitWriter beyondFree;  // after three literals the codes are 256 and 257 only
    for (char c : std::string("ABC")) beyondFree.Literal(static_cast<uint8_t>(c));
    beyondFree.Code(258, 2);
    BitWriter firstIsCode;
    firstIsCode.Code(256, 1);
    const std::vector<uint8_t> midLiteral = {0x20};  // a flag and seven bits of a literal
    const std::vector<uint8_t> good = Encode(Bytes("the quick brown fox, the quick brown fox"));
    const std::vector<uint8_t> cut(good.begin(), good.end() - 1);
    // The bad codes end inside a byte that was already fetched; one more
    // input byte makes the decoder read them.
    for (BitWriter* w : {&secondCode, &beyondFree, &firstIsCode}) w->out.push_back(0);

    const struct {
        const char* what;
        std::vector<uint8_t> in;
    } cases[] = {
        {"second code from the dictionary", secondCode.out},
        {"code beyond the next free code", beyondFree.out},
        {"first code from the dictionary", firstIsCode.out},
        {"input ends inside a literal", midLiteral},
    };
    uint8_t out[64];
    for (const auto& c : cases)
        EXPECT_EQ(decoder->Decode(c.in.data(), static_cast<uint32_t>(c.in.size()), out, sizeof out), 0) << c.what;

    // A cut stream either ends inside a code or decodes to less than was coded.
    const int cutOk = decoder->Decode(cut.data(), static_cast<uint32_t>(cut.size()), out, sizeof out);
    EXPECT_TRUE(cutOk == 0 || decoder->GetDecodedSize() < 41);
}

TEST_F(DictCoderTest, NeverWritesPastTheOutput)
{
    const std::vector<uint8_t> in = Bytes("abcabcabcabcabcabcabcabcabcabcabcabc");
    const std::vector<uint8_t> stream = Encode(in);
    for (uint32_t cap = 0; cap < in.size(); cap++) {
        std::vector<uint8_t> out(in.size(), 0xEE);
        EXPECT_EQ(decoder->Decode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), cap), 0) << cap;
        EXPECT_LE(decoder->GetDecodedSize(), cap);
        for (uint32_t i = cap; i < out.size(); i++) ASSERT_EQ(out[i], 0xEE) << cap << " " << i;
    }
}

TEST_F(DictCoderTest, OutputStepSpreadsTheBytes)
{
    const std::vector<uint8_t> in = Bytes("xyzxyz");
    const std::vector<uint8_t> stream = Encode(in);
    std::vector<uint8_t> out(11, '.');
    ASSERT_EQ(decoder->Decode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), 11, 2), 1);
    EXPECT_EQ(std::string(out.begin(), out.end()), "x.y.z.x.y.z");
    EXPECT_EQ(decoder->Decode(stream.data(), static_cast<uint32_t>(stream.size()), out.data(), 10, 2), 0);
}

TEST_F(DictCoderTest, StreamsAreIndependent)
{
    const std::vector<uint8_t> a = Bytes("first stream first stream first stream");
    const std::vector<uint8_t> b = Bytes("second");
    const std::vector<uint8_t> sa = Encode(a);
    const std::vector<uint8_t> sb = Encode(b);
    std::vector<uint8_t> out(a.size());
    ASSERT_EQ(decoder->Decode(sa.data(), static_cast<uint32_t>(sa.size()), out.data(), static_cast<uint32_t>(out.size())), 1);
    ASSERT_EQ(decoder->Decode(sb.data(), static_cast<uint32_t>(sb.size()), out.data(), static_cast<uint32_t>(out.size())), 1);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "second");
}

}  // namespace
