/*
 * Converts between a one-line text form of a player's side and the live board state, in both
 * directions. Building parses the text into zones, collects every card number in written order,
 * lets the game's set-up create the cards in that order, then walks the zones a second time to
 * move each card to its place. Both walks have to visit the cards in the same order, and a check
 * on each card taken enforces this. Describing reads piles, hand, rings and rule stacks back into
 * text. The replacement board links write to one shared counter and one shared log, which are
 * reset on each installation.
 */
#include "boardBuilder.h"

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>

#include "deckTask.h"
#include "startup.h"
#include "texture.h"

namespace {

FaceCounter g_FaceCounter;
std::vector<std::string> g_LinkLog;
// Owns the test textures, one per card record. The board gets raw pointers into this map, so
// entries stay until the test links are removed, even when a face's count is back at zero.
std::map<const CARDDATA*, std::unique_ptr<CCardTexture>> g_FakeFaces;

// Two cards with the same record share one texture but count as two references: two gets leave
// refs at 2 with a single entry in g_FakeFaces.
CCardTexture* TestGetFace(const CARDDATA* card)
{
    ++g_FaceCounter.gets;
    ++g_FaceCounter.refs[card];
    std::unique_ptr<CCardTexture>& face = g_FakeFaces[card];
    if (!face) face = std::make_unique<CCardTexture>();
    return face.get();
}

// Nothing is freed here, and the count is signed, so a release without a matching get shows up as
// -1 rather than passing unseen.
void TestReleaseFace(const CARDDATA* card)
{
    ++g_FaceCounter.releases;
    --g_FaceCounter.refs[card];
}

void TestLayoutRule(int player, int n) { g_LinkLog.push_back("rule " + std::to_string(player) + " " + std::to_string(n)); }

void TestLayoutHand(int player, int n) { g_LinkLog.push_back("hand " + std::to_string(player) + " " + std::to_string(n)); }

// A stream prints floats in short form, so 0.5 is logged as "0.5", where std::to_string would give
// "0.500000". Expected lines in tests have to use the short form.
void TestRefreshMarks(int who, float t, float humanRuleT, int in, int withHand)
{
    std::ostringstream line;
    line << "refresh " << who << " " << t << " " << humanRuleT << " " << in << " " << withHand;
    g_LinkLog.push_back(line.str());
}

void TestHoldChanged(int player) { g_LinkLog.push_back("hold " + std::to_string(player)); }

// Strips spaces and tabs at both ends. In "  4 5 " the first kept index is 2 and the last is 4, so
// 4 - 2 + 1 = 3 characters remain, "4 5". Blank text has no such index and is answered early,
// since substr would throw on npos.
std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// An empty string gives no parts at all, and a delimiter at the very end adds no empty part:
// "1/2/" gives "1" and "2". An empty part between two delimiters is kept, so callers have to
// expect "".
std::vector<std::string> Split(const std::string& s, char delimiter)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, delimiter)) parts.push_back(Trim(part));
    return parts;
}

// Reading ends at the first text that is not a number; what follows it is not looked at.
std::vector<uint16_t> Numbers(const std::string& s)
{
    std::vector<uint16_t> numbers;
    std::istringstream in(s);
    int n = 0;
    while (in >> n) numbers.push_back(uint16_t(n));
    return numbers;
}

// One stack as written: its top, the covered cards newest first, the power cards.
struct StackText {
    uint16_t top = 0;
    std::vector<uint16_t> covered;
    std::vector<uint16_t> power;
};

// Splitting at "+" first leaves the "/" chain whole in the first part. "5/6+7" becomes "5/6" and
// "7", which gives top 5, covered {6} and power {7}. The text has to begin with a top card;
// std::stoi throws when a part does not start with a number.
StackText ParseStack(const std::string& s)
{
    StackText stack;
    const std::vector<std::string> powerParts = Split(s, '+');
    const std::vector<std::string> chain = Split(powerParts[0], '/');
    stack.top = uint16_t(std::stoi(chain[0]));
    for (size_t i = 1; i < chain.size(); ++i) stack.covered.push_back(uint16_t(std::stoi(chain[i])));
    for (size_t i = 1; i < powerParts.size(); ++i) stack.power.push_back(uint16_t(std::stoi(powerParts[i])));
    return stack;
}

struct Zone {
    std::string name;
    std::string items;
};

// Line breaks are turned into ";" first, so both ways of writing a side go through the same split.
// Empty parts are skipped, which allows blank lines and a closing separator, while text without a
// colon throws instead of being dropped.
std::vector<Zone> ParseZones(const std::string& description)
{
    std::vector<Zone> zones;
    std::string flat = description;
    for (char& c : flat) {
        if (c == '\n') c = ';';
    }
    for (const std::string& part : Split(flat, ';')) {
        if (part.empty()) continue;
        const size_t colon = part.find(':');
        if (colon == std::string::npos) throw std::invalid_argument("zone without ':': " + part);
        zones.push_back({Trim(part.substr(0, colon)), Trim(part.substr(colon + 1))});
    }
    return zones;
}

// Hands out the side's BattleCards in the order the description names them.
struct CardSource {
    int player;
    int next = 0;
    // Advances through the side's cards by one per call and compares the card found with the
    // number the text asks for. If the collecting walk and the placing walk ever differ in order,
    // the test stops here instead of playing with swapped cards. A slot without a record fails in
    // the same way.
    BattleCard* Take(uint16_t no)
    {
        BattleCard* const card = BlGetBattleCard(player, next++);
        if (!card->pCard || card->pCard->cardNo != no) throw std::logic_error("card order mismatch");
        return card;
    }
};

// Flattens the zones into the order in which the cards will later be taken: for each stack the
// top, then its covered cards, then its power cards. "infl0: 5/6+7 | 8" gives 5, 6, 7, 8. A change
// to the order in MakeStack or BuildSide has to be made here too.
void CollectNumbers(const std::vector<Zone>& zones, std::vector<uint16_t>& out)
{
    for (const Zone& zone : zones) {
        // rfind with position 0 can match at the start of the name only, so this is a prefix test.
        if (zone.name.rfind("infl", 0) == 0 || zone.name == "rule") {
            for (const std::string& text : Split(zone.items, '|')) {
                if (text.empty()) continue;
                const StackText stack = ParseStack(text);
                out.push_back(stack.top);
                out.insert(out.end(), stack.covered.begin(), stack.covered.end());
                out.insert(out.end(), stack.power.begin(), stack.power.end());
            }
        } else {
            const std::vector<uint16_t> numbers = Numbers(zone.items);
            out.insert(out.end(), numbers.begin(), numbers.end());
        }
    }
}

// Cards are taken from the source strictly in written order, top, covered, power, although the
// covering below runs backwards. Taking them inside the reversed loop would trip the check in
// Take.
CardStack* MakeStack(CardSource& source, const StackText& text)
{
    CardStack* const stack = CardStackNew(source.Take(text.top));
    // Written newest first; the stack keeps them oldest first.
    std::vector<BattleCard*> covered;
    for (uint16_t no : text.covered) covered.push_back(source.Take(no));
    for (auto it = covered.rbegin(); it != covered.rend(); ++it) {
        // The real top steps aside while a covered card holds the top place, then is laid over it.
        // For "5/6/9" card 9 goes under 5 first, then 6, so 5 is on top again after each round.
        BattleCard* const top = stack->pTop;
        stack->pTop = *it;
        CardStackCover(stack, top);
    }
    for (uint16_t no : text.power) CardStackAddPower(stack, source.Take(no));
    return stack;
}

// The dim mark is tested first, so a card with both marks shows "*" alone.
std::string CardToken(const BattleCard* card, bool withMarks)
{
    std::string token = std::to_string(card->pCard->cardNo);
    if (withMarks && (card->marks & BL_MARK_DIM)) token += "*";
    else if (withMarks && (card->marks & BL_MARK_NOT_SELECT)) token += "!";
    return token;
}

// Walks the covers from the last index down because the newest is stored last: top 5 over covers
// {9, 6} with power card 7 reads "5/6/9+7". Marks are written for the top card alone, even when a
// covered or power card carries some.
std::string StackToken(const CardStack* stack, bool withMarks)
{
    std::string token = CardToken(stack->pTop, withMarks);
    for (int i = stack->nCoverCount - 1; i >= 0; --i) token += "/" + CardToken(stack->pCover[i], false);
    for (int i = 0; i < stack->nPowerCount; ++i) token += "+" + CardToken(stack->pPower[i], false);
    return token;
}

// A zone without items is left out entirely, so an empty side is described by an empty string.
// Items "5/6+7" and "8" with separator " | " give "infl0: 5/6+7 | 8".
void AddZone(std::vector<std::string>& zones, const std::string& name, const std::vector<std::string>& items,
             const char* separator)
{
    if (items.empty()) return;
    std::string text = name + ":";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? separator : " ") + items[i];
    zones.push_back(text);
}

std::vector<std::string> PileTokens(const CardPile& pile, bool withMarks)
{
    std::vector<std::string> items;
    for (int i = 0; i < pile.nCount; ++i) items.push_back(CardToken(pile.pCard[i], withMarks));
    return items;
}

constexpr float kPi = 3.14159265358979f;

// Overwrites the whole sprite state used here, flags included, so anything extra such as hiding
// has to be set after this call.
void Rest(BattleCard* card, DECKPOS pos, float rotZ, int priority, bool faceDown)
{
    SPRITEDRAW& s = card->sprite;
    s.x = pos.x;
    s.y = pos.y;
    s.rotX = s.rotY = 0;
    s.rotZ = rotZ;
    s.scale = 0.25f;
    s.flags = SPRFLAG_TRANSFORM;
    s.priority = priority;
    // A null picture marks a face-up card still waiting for its face; ShowFaces relies on this to
    // tell it from a card showing its back.
    s.pTexture = faceDown ? g_pCardBackTex : nullptr;
    // Face-up cards get the card back's size as well, since they have no picture to measure yet.
    // Without a card back the source rectangle keeps its former value.
    if (g_pCardBackTex) {
        uint32_t w = 0, h = 0;
        g_pCardBackTex->GetSize(&w, &h);
        s.rcSize = RECT{0, 0, int32_t(w), int32_t(h)};
    }
}

void PlaceStack(int player, CardStack* stack, DECKPOS pos)
{
    const float upright = player ? kPi : 0.0f;
    // The two players' angles are half a turn apart: 3π/2 for player 0 and π/2 for player 1, just
    // as upright is 0 and π.
    const float sideways = player ? kPi / 2 : 3 * kPi / 2;
    Rest(stack->pTop, pos, upright, DECK_PRI_FIELD, false);
    const DECKPOS side = DeckSidewaysPos(pos);
    const DECKPOS off = DeckGetPowerOffset(player);
    for (int i = 0; i < stack->nPowerCount; ++i)
        Rest(stack->pPower[i], {side.x + off.x, side.y + off.y}, sideways, DECK_PRI_POWER, true);
    // Covered cards lie under the top, out of sight.
    for (int i = 0; i < stack->nCoverCount; ++i) {
        Rest(stack->pCover[i], pos, upright, DECK_PRI_FIELD, false);
        stack->pCover[i]->sprite.flags |= DRAWFLAG_HIDE;
    }
}

// Reads the finished piles, hand, rings and rule stacks, so it has to run after every card is in
// its place; positions in the hand depend on the final count.
void PlaceSide(int player)
{
    PlayerDeck* const deck = BlGetDeck(player);
    const float upright = player ? kPi : 0.0f;
    const float sideways = player ? kPi / 2 : 3 * kPi / 2;
    const DECKPOS deckPos = DeckSidewaysPos(DeckGetAreaPos(player, BL_AREA_DECK));
    for (int k = 0; k < deck->deck.nCount; ++k) {
        // The deck is drawn slightly slanted, one unit further for every second card and mirrored
        // for player 1. Integer division truncates toward zero, so card 5 is shifted by -2 for
        // player 0 and by +2 for player 1.
        const int d = player ? k / 2 : -k / 2;
        Rest(deck->deck.pCard[k], {deckPos.x + d, deckPos.y + d}, sideways, DECK_PRI_DEAL, true);
    }
    for (int k = 0; k < deck->dust.nCount; ++k)
        Rest(deck->dust.pCard[k], DeckSidewaysPos(DeckGetAreaPos(player, BL_AREA_DUST)), sideways, DeckDustPriority(player), false);
    for (int k = 0; k < deck->damage.nCount; ++k)
        Rest(deck->damage.pCard[k], DeckGetAreaPos(player, BL_AREA_DAMAGE), upright, DeckDamagePriority(player), false);
    // Hand cards past the shown window all rest on its last position, which std::min on the index
    // below takes care of.
    const int shown = std::min(deck->nMyCardCount, DECK_HAND_SHOWN);
    for (int i = 0; i < deck->nMyCardCount; ++i) {
        Rest(deck->pHand[i], DeckGetHandPos(player, shown, std::min(i, DECK_HAND_SHOWN - 1)), upright, DECK_PRI_HAND, player == 1);
    }
    for (int area = 0; area < BL_INFL_NUM; ++area) {
        CardStack* const top = deck->pInfl[area];
        if (!top) continue;
        CardStack* stack = top;
        // The stacks of an area form a ring without a null end, so the walk stops on returning to
        // the top. The test comes after the body because a lone stack is its own successor and
        // would otherwise be skipped.
        do {
            PlaceStack(player, stack, DeckGetAreaPos(player, BL_AREA_INFL + area));
            stack = stack->pNext;
        } while (stack != top);
    }
    for (int i = 0; i < deck->nRuleCount; ++i)
        PlaceStack(player, deck->pRule[i], DeckGetRuleSlotPos(player, std::min(i, DECK_RULE_SHOWN - 1)));
}

// The deck lists the sides point to, alive until the next build of the side.
std::vector<DECKENTRY>& SideDeckList(int player)
{
    static std::vector<DECKENTRY> lists[BL_PLAYER_NUM];
    return lists[player];
}

}  // namespace

void TestCardTableSetup(const std::vector<TestCard>& cards)
{
    std::vector<CARDDATA> records;
    for (const TestCard& t : cards) {
        CARDDATA c;
        c.cardNo = t.no;
        c.category = 1;
        c.kind = t.kind;
        c.faction = t.faction;
        c.mental = t.mental;
        c.nameId = t.nameId;
        c.cost = t.cost;
        c.factor = t.factor;
        c.drawBonus = t.drawBonus;
        c.attack = t.attack;
        c.endurance = t.endurance;
        c.iconMask0 = t.icons0;
        c.iconMask1 = t.icons1;
        c.flags = t.flags;
        c.name = t.name;
        records.push_back(c);
    }
    CardTableSetupFromRecords(records, {});
}

// Records whose count has returned to zero stay in the map and add nothing; counts of 2 and 1 for
// two records give 3.
int FaceCounter::Outstanding() const
{
    int sum = 0;
    for (const auto& [card, n] : refs) sum += n;
    return sum;
}

// The reference answered is to the one shared counter, so a reference kept from an earlier call
// sees the reset as well. Existing test textures are kept and reused.
FaceCounter& InstallTestBoardLinks()
{
    g_FaceCounter = FaceCounter{};
    g_LinkLog.clear();
    BLBOARDLINKS links;
    links.pfnGetFace = TestGetFace;
    links.pfnReleaseFace = TestReleaseFace;
    links.pfnLayoutRule = TestLayoutRule;
    links.pfnLayoutHand = TestLayoutHand;
    links.pfnRefreshMarks = TestRefreshMarks;
    links.pfnHoldChanged = TestHoldChanged;
    BlSetBoardLinks(links);
    return g_FaceCounter;
}

// Cards that still hold a test face would point at freed textures after this, so release the sides
// first.
void RemoveTestBoardLinks()
{
    BlSetBoardLinks(BlDefaultBoardLinks());
    g_FakeFaces.clear();
}

// Gives the log itself, not a copy, so a test can clear it between two steps.
std::vector<std::string>& BoardLinkLog() { return g_LinkLog; }

// Replaces whatever the side held before. Too many cards, a number without a record, an unknown
// zone or a bad area throws std::invalid_argument.
void BuildSide(int player, const std::string& description)
{
    const std::vector<Zone> zones = ParseZones(description);
    std::vector<uint16_t> numbers;
    CollectNumbers(zones, numbers);
    if (numbers.size() > size_t(BL_CARD_NUM)) throw std::invalid_argument("more than 40 cards");
    std::vector<DECKENTRY> list;
    // One entry per written card: a number that appears twice gets two entries and so two separate
    // BattleCards.
    for (uint16_t no : numbers) list.push_back({no, 1, 1});
    list.push_back({0, 0, 0});

    // Set-up puts every card into the deck in list order; the builder then
    // moves each one to where the description has it.
    // Built cards start without faces, so that only the moves under test take any.
    const BLBOARDLINKS links = BlGetBoardLinks();
    BLBOARDLINKS faceless = links;
    faceless.pfnGetFace = nullptr;
    faceless.pfnReleaseFace = nullptr;
    // With the face callbacks null, neither releasing the old side nor setting up the new one can
    // change the face counter.
    BlSetBoardLinks(faceless);
    BlReleaseDeck(player);
    // The old deck is released before its list is overwritten, since the assignment may move the
    // storage the side points to.
    std::vector<DECKENTRY>& kept = SideDeckList(player);
    kept = list;
    BlSetupDeck(player, kept.data(), 0);
    BlSetBoardLinks(links);
    PlayerDeck* const deck = BlGetDeck(player);
    // Compared while set-up still has every card in the deck pile; a smaller count means some
    // number was not found.
    if (deck->deck.nCount != int(numbers.size())) throw std::invalid_argument("a card is not in the table");
    // Empties the pile's list of pointers only. The BattleCards stay in the side's own slots, from
    // which the source hands them out again.
    deck->deck = CardPile{};

    CardSource source{player};
    for (const Zone& zone : zones) {
        if (zone.name == "deck" || zone.name == "dust" || zone.name == "damage") {
            CardPile& pile = zone.name == "deck" ? deck->deck : zone.name == "dust" ? deck->dust : deck->damage;
            for (uint16_t no : Numbers(zone.items)) pile.pCard[pile.nCount++] = source.Take(no);
        } else if (zone.name == "hand") {
            for (uint16_t no : Numbers(zone.items)) deck->pHand[deck->nMyCardCount++] = source.Take(no);
        } else if (zone.name.size() == 5 && zone.name.rfind("infl", 0) == 0) {
            // The name has exactly five characters here, so one digit is enough: "infl3" gives 3.
            // A name like "infl12" fails the length test and ends as an unknown zone.
            const int area = zone.name[4] - '0';
            if (area < 0 || area >= BL_INFL_NUM) throw std::invalid_argument("bad area " + zone.name);
            // Pushing from the oldest up leaves the first written on top.
            std::vector<CardStack*> stacks;
            // All stacks are made in written order before any is pushed, because making them draws
            // cards from the source. For "5 | 8" the cards are taken as 5, 8, but 8 is pushed
            // first and 5 last.
            for (const std::string& text : Split(zone.items, '|')) stacks.push_back(MakeStack(source, ParseStack(text)));
            for (auto it = stacks.rbegin(); it != stacks.rend(); ++it) CardStackPushTop(*it, &deck->pInfl[area]);
        } else if (zone.name == "rule") {
            for (const std::string& text : Split(zone.items, '|'))
                deck->pRule[deck->nRuleCount++] = MakeStack(source, ParseStack(text));
        } else {
            throw std::invalid_argument("unknown zone " + zone.name);
        }
    }
    PlaceSide(player);
}

// Passes over empty slots, cards that already have a face and cards showing a picture, which after
// BuildSide is the card back. A second call therefore takes no second reference for a card that
// got its face. Hidden covered cards do get one, as they lie face up.
void ShowFaces(int player)
{
    const BLBOARDLINKS& links = BlGetBoardLinks();
    for (int k = 0; k < BL_CARD_NUM; ++k) {
        BattleCard* const card = BlGetBattleCard(player, k);
        if (!card->pCard || card->pFace || card->sprite.pTexture || !links.pfnGetFace) continue;
        card->pFace = links.pfnGetFace(card->pCard);
        card->sprite.pTexture = card->pFace;
    }
}

// Zones come out in a fixed order, whatever order they were built in: "hand: 4; deck: 1 2" is read
// back as "deck: 1 2; hand: 4". Expected strings in tests have to follow this order.
std::string DescribeSide(int player, bool withMarks)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    std::vector<std::string> zones;
    AddZone(zones, "deck", PileTokens(deck->deck, withMarks), " ");
    std::vector<std::string> hand;
    for (int i = 0; i < deck->nMyCardCount; ++i) hand.push_back(CardToken(deck->pHand[i], withMarks));
    AddZone(zones, "hand", hand, " ");
    AddZone(zones, "dust", PileTokens(deck->dust, withMarks), " ");
    AddZone(zones, "damage", PileTokens(deck->damage, withMarks), " ");
    for (int area = 0; area < BL_INFL_NUM; ++area) {
        std::vector<std::string> ring;
        if (CardStack* const top = deck->pInfl[area]) {
            const CardStack* stack = top;
            do {
                ring.push_back(StackToken(stack, withMarks));
                stack = stack->pNext;
            } while (stack != top);
        }
        AddZone(zones, "infl" + std::to_string(area), ring, " | ");
    }
    std::vector<std::string> rule;
    for (int i = 0; i < deck->nRuleCount; ++i) rule.push_back(StackToken(deck->pRule[i], withMarks));
    AddZone(zones, "rule", rule, " | ");
    std::string text;
    for (size_t i = 0; i < zones.size(); ++i) text += (i ? "; " : "") + zones[i];
    return text;
}

// Counts how often each card pointer turns up in piles, hand, rings and rule stacks, then compares
// that with the cards set up for the player.
bool SideIsConsistent(int player)
{
    const PlayerDeck* const deck = BlGetDeck(player);
    std::map<const BattleCard*, int> seen;
    for (const CardPile* pile : {&deck->deck, &deck->dust, &deck->damage}) {
        for (int i = 0; i < pile->nCount; ++i) ++seen[pile->pCard[i]];
    }
    for (int i = 0; i < deck->nMyCardCount; ++i) ++seen[deck->pHand[i]];
    const auto countStack = [&](const CardStack* stack) {
        ++seen[stack->pTop];
        for (int i = 0; i < stack->nCoverCount; ++i) ++seen[stack->pCover[i]];
        for (int i = 0; i < stack->nPowerCount; ++i) ++seen[stack->pPower[i]];
    };
    // One set serves all areas and the rule zone, so a stack found in two places fails. It also
    // ends the walk through a damaged ring that loops without coming back to its top, since a
    // stack met twice cannot be inserted again.
    std::set<const CardStack*> stacks;
    for (const CardStack* top : deck->pInfl) {
        if (!top) continue;
        const CardStack* stack = top;
        do {
            // Both links of a ring agree.
            if (stack->pNext->pPrev != stack || !stacks.insert(stack).second) return false;
            countStack(stack);
            stack = stack->pNext;
        } while (stack != top);
    }
    for (int i = 0; i < deck->nRuleCount; ++i) {
        if (!stacks.insert(deck->pRule[i]).second) return false;
        countStack(deck->pRule[i]);
    }
    int cards = 0;
    for (int k = 0; k < BL_CARD_NUM; ++k) {
        const BattleCard* const card = BlGetBattleCard(player, k);
        if (!card->pCard) continue;
        ++cards;
        // Looking up a missing card adds it with count 0, but the function returns at once, so the
        // size compared below is not disturbed.
        if (seen[card] != 1) return false;
    }
    // Catches cards that do not belong here: with 3 cards set up and each seen once, a fourth
    // pointer from elsewhere makes the size 4.
    return int(seen.size()) == cards;
}

// Swaps the list alone; the cards already placed stay as they are. The pointer is taken after the
// end entry is added, because push_back may move the storage.
void SetSideDeckList(int player, const std::vector<DECKENTRY>& list)
{
    std::vector<DECKENTRY>& kept = SideDeckList(player);
    kept = list;
    kept.push_back({0, 0, 0});
    BlGetDeck(player)->pDeckList = kept.data();
}

// Searches the slots, which BuildSide fills in written order, so among equal numbers the one
// written first is found. Answers null when the side has no such card.
BattleCard* SideCard(int player, uint16_t no)
{
    for (int k = 0; k < BL_CARD_NUM; ++k) {
        BattleCard* const card = BlGetBattleCard(player, k);
        if (card->pCard && card->pCard->cardNo == no) return card;
    }
    return nullptr;
}
