// The card table, the card picture cache, the player's user data and the save file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class CCardTexture;

// ---------------------------------------------------------------------------
// Card records
// ---------------------------------------------------------------------------

// Bytes of one stored card record; the record in memory is our own structure,
// filled field by field from those bytes.
constexpr uint32_t CARDDATA_FILE_SIZE = 36;
constexpr int CARD_SET_NUM = 2;
constexpr int CARD_CATEGORY_NUM = 3;
// One owned-count byte per sorted-index position: the table never holds more cards.
constexpr uint32_t CARD_TABLE_MAX = 16384;

constexpr uint8_t CARD_KIND_CHARACTER = 0;
constexpr uint8_t CARD_KIND_BREAK = 1;
constexpr uint32_t CARD_FLAG_AGGRESSIVE = 1;

struct CARDDATA {
    uint16_t cardNo = 0;     // number within its category, 1 and up
    uint16_t category = 0;   // 0 to 2; the game's cards use 1
    uint16_t pictSet = 0;    // card file (0 or 1) that holds the pictures
    uint16_t pictIx = 0;     // picture index within that card file
    uint8_t kind = 0;        // CARD_KIND_*
    uint8_t mental = 0;      // mental power
    uint8_t attack = 0;
    uint8_t endurance = 0;
    uint8_t cost = 0;
    uint8_t factor = 0;      // required factor
    uint8_t faction = 0;     // 0 to 4
    uint8_t drawBonus = 0;
    uint16_t nameId = 0;     // 0: no name; equal non-zero ids count as one name
    uint16_t reserved = 0;
    uint32_t flags = 0;      // CARD_FLAG_*
    uint32_t iconMask0 = 0;  // first class-icon mask
    uint32_t iconMask1 = 0;  // second class-icon mask
    const char* name = "";  // Shift-JIS, owned by the table; "" for none, never null
};

// The first 17 bytes of entry 0 of a card file.
struct CardSetHeader {
    uint16_t wUnused0 = 0;
    uint16_t wCardNum = 0;
    uint32_t dwUnused4 = 0;
    uint32_t dwUnpackSize = 0;  // the records and their names
    uint32_t dwPackSize = 0;    // the compressed stream
    uint8_t byExtraLen = 0;     // length of the skipped field that follows
};
constexpr uint32_t CARD_SET_HEADER_SIZE = 17;

// The records of one set and the names they point to, as read from or written to a card file.
struct CardSetRecords {
    std::vector<CARDDATA> records;
    std::vector<char> names;  // zero-terminated names; the records point into it
};

// Parses an unpacked block (count records of 36 bytes, then the names). Every
// name offset must lie in the name area; a name that runs to the end of the
// block ends there. Answers 0 for a block too small for its records or a bad
// offset.
int CardParseRecords(const uint8_t* block, size_t size, uint32_t count, CardSetRecords& out);
// The unpacked block of a set: its records, then their names.
std::vector<uint8_t> CardPackRecords(const std::vector<CARDDATA>& records);
// The largest unpacked block a card file may ask for.
constexpr uint32_t CARD_UNPACK_MAX = 16 * 1024 * 1024;
// Parses entry 0 of a card file: header, extra field and the compressed block,
// which must decode to exactly the unpacked size. 0 for anything else.
int CardParseEntry0(const uint8_t* entry, size_t size, CardSetHeader& header, CardSetRecords& out);
// Entry 0 of a card file holding these records (at most 65,535), with no extra field.
std::vector<uint8_t> CardMakeEntry0(const std::vector<CARDDATA>& records);
// The header and data files of a card set: entry 0 holds the records, entry
// i + 1 is pictures[i] (so pictures[0] stands at picture index 1).
void CardMakeFiles(const std::vector<CARDDATA>& records, const std::vector<std::vector<uint8_t>>& pictures,
                   std::vector<uint8_t>& hed, std::vector<uint8_t>& dat);

// ---------------------------------------------------------------------------
// Card table
// ---------------------------------------------------------------------------

struct CardTable {
    CardSetRecords sets[CARD_SET_NUM];
    CardSetHeader headers[CARD_SET_NUM];
    std::vector<const CARDDATA*> index;  // sorted by category, then card number
    uint32_t firstIx[CARD_CATEGORY_NUM] = {};
};

// Builds the table from entry 0 of each card set that the pack set-up did not
// leave out, read through its scratch block; a set whose entry 0 cannot be
// read or decoded contributes no cards. Records of a category above 2, and
// records past CARD_TABLE_MAX, are left out of the index. 1.
int CardTableSetup();
// Builds the table from records held in memory (the data tool and tests); the
// names are copied, so the caller's strings need not outlive the call. 1.
int CardTableSetupFromRecords(const std::vector<CARDDATA>& set0, const std::vector<CARDDATA>& set1);
// Frees the records and the index (the card header files belong to the packs).
void CardTableRelease();
const CardTable& CardTableGet();

int GlobalGetCardNum();
const CARDDATA* GlobalGetCardByIx(uint32_t ix);
const CARDDATA* GlobalFindCard(uint16_t cardNo, uint16_t category);
// 0 for an absent card, like the first card: check with GlobalFindCard first.
uint32_t GlobalGetCardIx(uint16_t cardNo, uint16_t category);

// Card pictures: picture 1 of picture index p is entry p + the set's card
// count. CardReadSize answers 0 for a set left out or an entry outside its
// header file; CardReadPtr fills a buffer of CardReadSize bytes and answers 1
// only when the whole entry was read. Both may run on a worker thread.
uint32_t CardReadSize(int set, uint32_t pictIx, int kind);
int CardReadPtr(int set, uint32_t pictIx, void* buffer, uint32_t* read, int kind);

// ---------------------------------------------------------------------------
// Card picture cache
// ---------------------------------------------------------------------------

constexpr int CARD_CACHE_SLOT_NUM = 1024;

struct CardCacheSlot {
    uint16_t cardNo = 0;  // 0: empty
    uint16_t category = 0;
    int32_t refs = 0;
    uint8_t* pImage = nullptr;  // the picture entry's bytes
    int32_t kind = 0;
    CCardTexture* pTexture = nullptr;
};

// Makes a card texture from a picture entry and the outline image of its kind,
// and frees one; the program-wide set-up installs them. Without a maker no texture
// is made, so every picture counts as one that failed.
using CardTexMakeProc = CCardTexture* (*)(const uint8_t* image, uint32_t size, int kind);
using CardTexFreeProc = void (*)(CCardTexture* tex);
void GlobalSetCardTexProcs(CardTexMakeProc make, CardTexFreeProc free);

void GlobalCardCacheInit();
void GlobalCardCacheRelease();
void GlobalCardCacheClear();
CCardTexture* GlobalGetCardTexByData(const CARDDATA* card, int kind);
CCardTexture* GlobalGetCardTex(uint16_t cardNo, uint16_t category, int kind);
int GlobalReleaseCardTexByData(const CARDDATA* card, int kind);
int GlobalReleaseCardTex(uint16_t cardNo, uint16_t category, int kind);
// Slots in use so far (the high-water mark), for tests.
int GlobalCardCacheUsed();

// ---------------------------------------------------------------------------
// User data
// ---------------------------------------------------------------------------

constexpr int USER_DECK_NUM = 9;
constexpr int DECK_ENTRY_NUM = 100;
constexpr int DECK_NAME_SIZE = 17;  // 16 bytes of text and the terminator
constexpr int DECK_CARD_NUM = 40;
constexpr int DECK_NAME_LIMIT = 4;  // copies of one name in a deck
constexpr uint32_t OWNCARD_TABLE_SIZE = 16384;
constexpr uint8_t OWNCARD_MAX = 9;

struct DECKENTRY {
    uint16_t cardNo = 0;  // 0 ends the list
    uint16_t category = 0;
    uint16_t num = 0;     // copies
};

struct DECKDATA {
    char szName[DECK_NAME_SIZE] = {};
    DECKENTRY entry[DECK_ENTRY_NUM] = {};
};

struct USERDATA {
    int32_t nCurDeck = 0;
    int32_t nMainDeck = 0;  // the deck taken into matches
    DECKDATA deck[USER_DECK_NUM] = {};
    uint8_t byOwnCard[OWNCARD_TABLE_SIZE] = {};  // per sorted card-table position
};

struct OPTDATA {
    float fSpeed = 1.0f;  // board animation speed factor: 1.0, 2.0 or 4.0
    int32_t bFullScreen = 0;
};

extern USERDATA g_UserData;

// The starter deck of a new user and the owned counts that go with it.
struct STARTERCARD {
    uint16_t cardNo;
    uint16_t num;
};
constexpr int STARTER_DECK_ENTRY_NUM = 29;
constexpr uint16_t STARTER_DECK_CATEGORY = 1;
extern const STARTERCARD g_StarterDeck[STARTER_DECK_ENTRY_NUM];
constexpr int DEFAULT_OWNCARD_NUM = 230;
extern const uint8_t g_DefaultOwnCard[DEFAULT_OWNCARD_NUM];

DECKDATA* GlobalGetCurDeck();
DECKDATA* GlobalGetDeck(int i);
void GlobalSetCurDeckIx(int i);
int32_t GlobalGetCurDeckIx();
int GlobalSetMainDeckIx(int i);
int32_t GlobalGetMainDeckIx();
uint8_t* GlobalGetOwnCardTbl();

enum {
    DECKCHK_OK = 0,
    DECKCHK_TOO_MANY = 2,
    DECKCHK_TOO_FEW = 3,
    DECKCHK_NAME_LIMIT = 4,
    DECKCHK_NOT_OWNED = 5,
    DECKCHK_NO_CARD = 7,
};
int GlobalCheckDeck(const DECKDATA* deck);

// ---------------------------------------------------------------------------
// Save file
// ---------------------------------------------------------------------------

// Chunk ids: four ASCII characters in file order, read as a little-endian u32.
constexpr uint32_t SaveChunkId(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
           uint32_t(uint8_t(s[3])) << 24;
}
constexpr uint32_t GLOBAL_SAVEID_OPT = SaveChunkId("OPT ");
constexpr uint32_t GLOBAL_SAVEID_LASTDECKED_CARD_INFO = SaveChunkId("LDEI");
constexpr uint32_t GLOBAL_SAVEID_DECK = SaveChunkId("DECK");
constexpr uint32_t GLOBAL_SAVEID_EVDT = SaveChunkId("EVDT");
constexpr uint32_t GLOBAL_SAVEID_END = 0xFFFFFFFF;

constexpr uint32_t SAVE_OPT_SIZE = 8;
constexpr uint32_t SAVE_LDEI_SIZE = OWNCARD_TABLE_SIZE;
constexpr uint32_t SAVE_DECKDATA_SIZE = 617;
constexpr uint32_t SAVE_DECK_SIZE = 21948;
constexpr uint32_t SAVE_EVDT_SIZE = 8192;

// Stored forms of the blocks. Loading checks what it reads: deck indices
// outside 0 to 8 become 0, a deck name gets its terminator and loses a
// dangling lead byte, a speed factor other than 1, 2 or 4 becomes 1.
void UserDataToBytes(const USERDATA& user, uint8_t* out);  // SAVE_DECK_SIZE bytes
void UserDataFromBytes(const uint8_t* in, USERDATA& user);
void OptDataToBytes(const OPTDATA& opt, uint8_t* out);  // SAVE_OPT_SIZE bytes
void OptDataFromBytes(const uint8_t* in, OPTDATA& opt);

// The payload size of the chunks the program reads; 0 for any other id.
uint32_t SaveChunkKnownSize(uint32_t id);
int ChunkGetChunkStartAndSize(const std::vector<uint8_t>& run, uint32_t id, const uint8_t** payload, uint32_t* size);
int ChunkAddChunkToVector(std::vector<uint8_t>& run, uint32_t id, uint32_t size, const void* payload);

int LoadSaveDataToVector(std::vector<uint8_t>& out);
int SaveSaveDataFromVector(const std::vector<uint8_t>& data);
int GlobalSavePart(uint32_t id, const void* data, uint32_t size);
int GlobalLoadPart(uint32_t id, void* buffer, uint32_t size);
int SaveUserCardDeckData();
int LoadUserCardDeckData();
int GlobalSaveOption();
int GlobalSaveOwnCardAtDeckEditEnd();
int GlobalLoadOwnCardAtDeckEditEnd(uint8_t* buffer);
int SaveFileExists();
int SaveData();
int LoadData();
void UserDataInit();
// The in-memory halves of LoadData and SaveData, on a whole chunk run. The
// save repairs a run that is not new and does not parse (keeping the chunks
// it can read) and puts in "EVDT", "DECK" and "OPT " (and "LDEI" in a new run).
int LoadDataFromRun(const std::vector<uint8_t>& run);
int SaveDataToRun(std::vector<uint8_t>& run, bool newFile);

// What the save file holds but other modules own: the story's event flags
// (SAVE_EVDT_SIZE bytes), the board's speed factor and the display's
// full-screen option. Each owner installs its procedures at set-up (null
// removes them); without them the whole save keeps the file's "EVDT" as it is
// (zeros in a new file), the speed is 1.0 and the screen mode windowed, and a
// load hands nothing on.
void GlobalSetEvFlagProcs(void (*get)(uint8_t* out), void (*set)(const uint8_t* in));
void GlobalSetSpeedProcs(float (*get)(), void (*set)(float speed));
void GlobalSetFullScreenProc(int (*get)());
// The options as they stand now: the board's speed and the screen mode.
OPTDATA OptDataFill();
