/*
 * Plays a scripted lesson game between two fixed decks, as one task driven by a table of numbered
 * steps. Each frame TutorialExec finds the row of the task's progno, waits until the row's
 * condition holds, runs its actions and moves on to the row's next step. Pages of text are left
 * another way: the window's close request reaches TutorialMsgCB, which advances the number itself.
 * Card moves and effects are queued as actions and report back through done words or end queries,
 * which later steps poll. The shared state sits in one TutWork behind g_pTut, which lives from
 * TutorialInit to TutorialRelease.
 */
#include "tutorial.h"

#include <algorithm>
#include <cstring>

#include "boardAction.h"
#include "boardRules.h"
#include "boardState.h"
#include "deckTask.h"
#include "formWindow.h"
#include "input.h"
#include "log.h"
#include "memory.h"
#include "setting.h"
#include "sound.h"
#include "startup.h"
#include "taskList.h"
#include "texMng.h"
#include "texture.h"

// The last figures of the rows add up to 40, four for each of ten card numbers, which are the deck
// size and the limit the lesson texts state. A number may come back in later rows (82 has 2, 1 and
// 1). The script picks hand cards by fixed position, such as index 0 in step 81, so a change in
// the order of rows can put a different card under a scripted pick. A row of zeros ends the list.
const DECKENTRY g_TutorialHumanDeck[] = {
    {82, 1, 2},  {156, 1, 3}, {159, 1, 3}, {179, 1, 3}, {181, 1, 3}, {112, 1, 3}, {208, 1, 3}, {209, 1, 2},
    {210, 1, 4}, {222, 1, 3}, {179, 1, 1}, {112, 1, 1}, {181, 1, 1}, {209, 1, 1}, {222, 1, 1}, {209, 1, 1},
    {208, 1, 1}, {159, 1, 1}, {156, 1, 1}, {82, 1, 1},  {82, 1, 1},  {0, 0, 0},
};
// Made up like the human's deck: ten numbers, four of each, 40 in all. The CPU's play is scripted
// by position too: step 173 holds its hand card 1 and step 174 puts that card into area 3.
const DECKENTRY g_TutorialCpuDeck[] = {
    {19, 1, 2},  {20, 1, 4},  {26, 1, 2},  {131, 1, 4}, {139, 1, 2}, {42, 1, 3}, {44, 1, 3}, {55, 1, 2},
    {145, 1, 3}, {149, 1, 3}, {19, 1, 1},  {139, 1, 1}, {149, 1, 1}, {139, 1, 1}, {55, 1, 1}, {145, 1, 1},
    {55, 1, 1},  {44, 1, 1},  {42, 1, 1},  {26, 1, 1},  {26, 1, 1},  {19, 1, 1}, {0, 0, 0},
};
// The rows before the zeros must number kIllustrationNum, because TutorialInit and
// ReleaseIllustration walk the table by that count and read the card number of each row.
const DECKENTRY g_TutorialIllustration[] = {
    {82, 1, 4},  {156, 1, 4}, {159, 1, 4}, {179, 1, 4}, {181, 1, 4}, {112, 1, 4},
    {208, 1, 4}, {209, 1, 4}, {210, 1, 4}, {222, 1, 4}, {0, 0, 0},
};

namespace {

const char kSpriteTag[] = "KORV";
constexpr int kIllustrationNum = 10;
// Four sprites for each of the ten pictures: BuildSprites gives sprite i the picture i / 4, so
// sprite 39 takes picture 9. A larger pile without more pictures would read past pIllus.
constexpr int kPileNum = 40;
constexpr int kSoundList[] = {1, 2, 0};
constexpr uint32_t kVeilColour = 0x80000000;
constexpr int kVeilPriority = 600;
// The size of an upright highlight. The sideways hit tests swap the two figures and test a box 100
// wide and 70 high.
constexpr int kFrameW = 70, kFrameH = 100;
constexpr float kPi = 3.14159265358979f;

// Lesson windows: A across the board, B on the right beside a large card.
constexpr RECT kRectA = {108, 218, 692, 382};
constexpr RECT kRectB = {350, 218, 774, 382};

// The lesson texts, one page each ("$c" digit colours a key word, "$c0" back
// to white). They name no card: the data sets differ.
const char* const kText[] = {
    // 0-7: the rules
    "ようこそ。これは二人以上で遊ぶカードゲームです。$n物語の世界の人物たちをカードにして、勢力どうしが力を競います。まずは基本の流れを覚えましょう。",
    "対戦には$c2相手$c0と、それぞれの$c2デッキ$c0が必要です。$nデッキは自分で選んだカードの束で、対戦中ずっと使います。",
    "デッキは$c2４０枚$c0のカードでできています。$n多すぎても少なすぎても対戦に使えません。",
    "同じカードは$c2４枚まで$c0、$nデッキに入れられます。",
    "対戦では相手と向かい合って座り、お互いのデッキをよく切り混ぜます。",
    "デッキを裏向きにして$c2デッキ置き場$c0に置き、先に始める人を決めたら、それぞれデッキの上から７枚を引きます。",
    "引いたカードが$c2手札$c0です。$n手札は自分にだけ見えています。",
    "カードには大きく分けて二つの種類があります。$nこれは$c2キャラクターカード$c0、場に出して戦う人物です。",
    // 8-11: the large character card
    "左上の数字は$c2精神力$c0。$nこのキャラクターが持てるパワーカードの枚数です。",
    "左下の数字は$c2攻撃力$c0。$n攻撃したときに相手に与える力です。",
    "右下の数字は$c2耐久力$c0。$nこれより大きな攻撃を受けると倒れます。",
    "下の印は$c2クラスアイコン$c0。$nブレイクカードを重ねるときに使います。",
    // 12-16: the large break card
    "こちらは$c2ブレイクカード$c0。$n場の人物が成長し、目覚めた姿です。",
    "左上は$c2精神力$c0です。",
    "左下は$c2攻撃力$c0です。",
    "右下は$c2耐久力$c0です。",
    "下の印は$c2クラスアイコン$c0です。",
    // 17-20: power cards
    "$c2パワーカード$c0はキャラクターの力の源です。",
    "手札のカードを裏向きにして横にし、キャラクターの下に置いたものがパワーカードになります。",
    "パワーカードは手札から作ります。$n一度に何枚作ってもかまいません。",
    "ただし一人のキャラクターが持てるのは、$c2精神力の数まで$c0です。",
    // 21-36: the first turn and the opponent's
    "対戦は二人が交互に自分のターンを進めます。$nひとつのターンは$c2５つのフェイズ$c0に分かれています。",
    "$c2ドローフェイズ$c0。$nデッキの一番上から１枚引きます。デッキ置き場をクリックしてください。",
    "引いたカードは手札に加わります。",
    "$c2影響フェイズ$c0。$n最初のターンは何も起きません。",
    "$c2メインフェイズ$c0。$nここでは三つの行動が、好きな順番で何度でもできます。",
    "ただし最初のターンにできるのは、キャラクターを出すことだけです。",
    "手札から出すキャラクターカードを選びましょう。$n明るく表示されているカードが選べます。",
    "選んだキャラクターは$c2勢力エリア$c0に出ます。",
    "どのエリアに出るかは勢力で決まります。$n右上の印が勢力です。後から出したカードは上に重なります。",
    "もう一人キャラクターを出してみましょう。",
    "行動は好きな順番で、好きなだけできます。$nこれでメインフェイズは終わりです。",
    "$c2パワーカードフェイズ$c0。$n手札のカードをパワーカードにします。",
    "パワーカードを置かなければフェイズは終わります。$n終わりに、精神力の数だけパワーカードを持つ（または精神力０の）各エリアの一番上の人物が$c2ルールエリア$c0へ進みます。",
    "$c2ディスカードフェイズ$c0。$n手札が８枚以上なら７枚まで捨てます。今は必要ありません。",
    "$c2エンドフェイズ$c0。$nこれでターンは終わりです。",
    "相手のターンが終わりました。",
    // 37-49: the second turn
    "あなたのターンです。$nデッキの一番上から１枚引きましょう。",
    "$c2影響フェイズ$c0。$n攻撃の印がついた一番上の人物は自分のプレイヤーを攻撃します。今は何も起きません。",
    "$c2メインフェイズ$c0。$n今度はブレイクカードで人物を強くしてみましょう。",
    "ブレイクカードは手札から場の人物の上に重ねます。$nそれには条件があります。",
    "右上の小さな数字は$c2必要ファクター$c0です。",
    "その右の数字は$c2コスト$c0です。",
    "ファクターとコストの両方を満たし、$n同じ$c2クラスアイコン$c0を持つ人物にだけ重ねられます。",
    "ブレイクカードを出してみましょう。",
    "ルールエリアの人物で$c2必要ファクター$c0は満たされています。",
    "$c2コスト$c0はルールエリアの人物からパワーカードを取り除いて払います。",
    "ブレイクカードは$c2同じクラスアイコン$c0の人物に重ねます。",
    "メインフェイズを終えて、$c2パワーカードフェイズ$c0でパワーカードを置きます。",
    "これでターンは終わり、相手のターンになります。",
    // 50-63: the third turn
    "ルールエリアに$c2ドローボーナス$c0を持つ人物がいると引く枚数が増えます。$n今回は２枚引きます。",
    "$c2メインフェイズ$c0。$n今度は相手を攻撃しましょう。",
    "ルールエリアの人物を一人選び、パワーカードを１枚払うと攻撃できます。",
    "攻撃された側はルールエリアの人物一人でガードできます。$nガードする人物もパワーカードを払い、二人が戦います。",
    "戦いは$c2攻撃力と耐久力$c0で決まり、両方同時に比べます。",
    "耐久力を超えられたカードだけが$c2捨て札$c0になります。",
    "またメインフェイズです。$nもう一度攻撃してみましょう。",
    "今度はガードがありません。$n攻撃されたプレイヤーは攻撃力の数だけデッキの上からカードをめくります。",
    "めくったのはブレイクカード。$nブレイクカードは$c2ダメージゾーン$c0に置かれます。",
    "めくったのはキャラクター。$nキャラクターは自分の勢力エリアの一番上に出ます。",
    "これもキャラクターです。$n同じように勢力エリアに出ます。",
    "こうしてどちらかが負けの条件を満たすまで、交互にターンを進めます。",
    "負けの条件は三つ。$nダメージゾーンが１０枚以上になる、デッキが空でターンを終える、空のデッキから引かなければならない、です。",
    "これでチュートリアルは終わりです。$nタイトルに$c2ストーリー$c0が加わりました。左クリックでタイトルに戻ります。",
};
// 64 pages, numbered 0 to 63. Page clamps its number into this range, while O_TEXT and the spots
// use theirs as it stands, so a number in those rows must stay below this count.
constexpr int kTextNum = sizeof(kText) / sizeof(kText[0]);

// The spots of the kept-open explanations: pointer position, half size, text.
struct TutSpot {
    // A half of 1 draws the pointer at half scale, for small marks on the card; text is an index
    // into kText.
    int x, y, half, text;
};
const TutSpot kCharaSpots[] = {{40, 97, 0, 8}, {40, 440, 0, 9}, {266, 440, 0, 10}, {79, 436, 0, 11}};
const TutSpot kBreakSpots[] = {{40, 97, 0, 13}, {40, 443, 0, 14}, {266, 443, 0, 15}, {79, 436, 0, 16}};
const TutSpot kCostSpots[] = {{255, 117, 1, 41}, {279, 117, 1, 42}, {79, 436, 0, 43}};
// The wait step must be listed in kKeepSteps, and the step after it must run O_SPOTS. For set 0 a
// click takes step 20 to 21, where O_SPOTS either shows the next spot and sets the number back to
// 20, or finds the spots used up, closes the window and lets the row finish.
struct TutSpotSet {
    const TutSpot* spots;
    int count;
    int wait;  // the step that waits for the next click
};
// The index in this table is the operand of O_SPOTS_FIRST and O_SPOTS. Set 0 takes four clicks:
// text 8 is there from the start, three clicks bring 9, 10 and 11, and the fourth ends the set.
const TutSpotSet kSpotSets[] = {{kCharaSpots, 4, 20}, {kBreakSpots, 4, 25}, {kCostSpots, 3, 234}};

// Pages whose close request advances the step: closing, and kept open.
constexpr uint16_t kCloseSteps[] = {3,   5,   8,   10,  13,  29,  32,  36,  38,  42,  51,  55,  61,  66,  72,  76,
                                    79,  85,  87,  93,  106, 123, 139, 146, 152, 205, 214, 217, 222, 228, 237, 245,
                                    247, 253, 261, 301, 366, 373, 384, 388, 394, 400, 405, 411, 415, 420, 425, 441};
// On these steps the window stays open, and a later row changes its text or destroys it. A number
// in either list needs a row for number + 1, because the close request adds one to the step and
// does not read the row's next field.
constexpr uint16_t kKeepSteps[] = {18, 20, 23, 25, 46, 232, 234, 398, 437, 439};

// What a step waits for before its actions run.
enum TutCond : uint8_t {
    C_NONE,
    // TutorialExec does not get past this condition, so such a row's actions would not run and its
    // next field goes unused.
    C_NEVER,      // a page: the close request advances
    C_FADE,       // no fade runs
    C_DEALT,
    C_DONE,       // the tutorial's own done word
    C_DONE2,      // both of its done words
    C_PHASE,
    C_HAND,
    C_HOLD,       // the hand's move and the hold
    C_MOVE,       // the last card move requested
    C_CLICK,      // a new primary press on the highlighted spot
    C_DEALPAIRS,  // queues the first draws itself; holds once all are queued
    C_DEALDONE,   // every draw of the deal finished
    C_DRAW2,      // queues the two draws of the third turn
};

enum TutOp : uint8_t {
    O_NONE,
    O_FADEIN,
    O_FADEOUT,
    O_VEIL,         // a on or off
    O_PAGE,         // a 0 window A, 1 window B; b text
    O_TEXT,         // b text
    O_FX,           // a family-1 command
    O_DEAL,
    O_ILLUS_OFF,    // hide and release the pile's pictures
    O_RESETDEAL,    // the done words and counters of a run of draws
    O_PANEL,        // a player, b in, c phase
    O_LAMP,         // a player, c phase
    O_HAND,         // a player (2 both), b open, c index (-1 the count after the draw)
    O_DRAW,         // a player, c index (-1 the count after the draw)
    O_FRAME,        // a x, b y, c guide
    O_FRAMESIDE,    // at the turned place of (a, b); c guide
    O_DECKFRAME,
    O_FRAMEOFF,     // hide the frame, guide off
    O_MARK,         // a kind of marks
    O_CLEARMARK,
    O_HOLD,         // a player, b hand index
    O_MOVE,         // a kind of move; b, c, d
    O_TORULE,       // a player, b area, c done word (0 or 1)
    O_LAYOUTRULE,   // a player, b n
    O_SHOW,         // a sprite, b 1 shown, 0 hidden
    O_LARGEBREAK,   // the break card upright at full size with the saved picture
    O_POINTER,      // a x, b y, c 1 half size; a < 0 hides
    O_HELDLARGE,    // the held card large at (42, 100), b 1; back to its place, b 0
    O_SPOTS,        // a spot set: next explanation, or close the window
    O_SPOTS_FIRST,  // a spot set
    O_DRAWCOUNT,
    O_FLIP,         // a damage flip of the CPU's deck top, face up already
    O_CLOSEWIN,
    O_END,
};

// The last kind of each list, MARK_BREAKTARGET here and MV_RULEDESTROY below, is handled by the
// default branch of Mark or Move. A kind added to either list needs a case of its own, or it would
// be treated as that last one.
enum { MARK_CHARA, MARK_BREAK, MARK_POWER, MARK_PAY, MARK_ATTACK, MARK_BREAKTARGET };
enum { MV_TOINFL, MV_TOINFLPOWER, MV_RULEPAY, MV_BREAKINFL, MV_TORULEPOWER, MV_BREAKRULE, MV_RULEDESTROY };

// What a, b, c and d mean depends on the op. The default op does nothing, so a row may fill fewer
// than its four places.
struct TutAct {
    TutOp op = O_NONE;
    int16_t a = 0, b = 0, c = 0, d = 0;
};
struct TutStep {
    uint16_t step;
    TutCond cond;
    uint8_t delay = 0;  // frames after the condition holds
    TutAct acts[4] = {};
    uint16_t next = 0;
};

// Stands for a hand index that depends on the state of the game. HandIndex replaces it with
// BlGetHandCountAfterDraw of the player at the moment the action runs.
constexpr int16_t kAfterDraw = -1;

constexpr TutAct Panel(int16_t player, int16_t in, int16_t phase) { return {O_PANEL, player, in, phase}; }
constexpr TutAct Lamp(int16_t player, int16_t phase) { return {O_LAMP, player, 1, phase}; }

// Step numbers are labels. TutorialInit indexes the rows by them, so gaps and jumps are allowed (9
// goes to 44, and 47 back to 10), but a number must be unique and below kStepMax. Starting an
// action and waiting for it take separate rows: 52 moves the phase panel in, 53 waits for it and
// sets the lamp, 54 waits again and opens page 22, and 55 stays until that page is closed.
const TutStep kSteps[] = {
    // The rules.
    {0, C_FADE, 0, {{O_FADEIN}}, 1},
    {1, C_FADE, 0, {{O_VEIL, 1}}, 2},
    {2, C_NONE, 0, {{O_PAGE, 0, 0}}, 3},
    {3, C_NEVER, 0, {}, 4},
    {4, C_NONE, 0, {{O_PAGE, 0, 1}}, 5},
    {5, C_NEVER, 0, {}, 6},
    {6, C_NONE, 0, {{O_FX, 0}}, 7},
    {7, C_DONE, 0, {{O_PAGE, 1, 2}}, 8},
    {8, C_NEVER, 0, {}, 9},
    {9, C_NONE, 0, {}, 44},
    {44, C_NONE, 0, {{O_FX, 4}}, 45},
    {45, C_DONE, 0, {{O_PAGE, 1, 3}}, 46},
    {46, C_NEVER, 0, {}, 47},
    {47, C_NONE, 0, {{O_TEXT, 0, 4}}, 10},
    {10, C_NEVER, 0, {}, 11},
    {11, C_NONE, 0, {{O_VEIL, 0}, {O_ILLUS_OFF}, {O_DEAL}}, 12},
    {12, C_DEALT, 0, {{O_PAGE, 0, 5}, {O_RESETDEAL}}, 13},
    {13, C_NEVER, 0, {}, 14},
    {14, C_NONE, 0, {}, 500},
    {500, C_NONE, 0, {{O_DECKFRAME}}, 501},
    {501, C_CLICK, 0, {{O_FRAMEOFF}}, 503},
    {503, C_NONE, 0, {}, 504},
    {504, C_DEALPAIRS, 0, {}, 505},
    {505, C_DEALDONE, 15, {}, 41},
    {41, C_NONE, 0, {{O_PAGE, 0, 6}}, 42},
    {42, C_NEVER, 0, {}, 43},
    {43, C_NONE, 0, {}, 17},
    {17, C_NONE, 0, {{O_HAND, 2, 0, 0}}, 48},
    {48, C_HAND, 0, {{O_VEIL, 1}, {O_SHOW, TUTSPR_LARGE_CHARA, 1}, {O_PAGE, 1, 7}}, 18},
    {18, C_NEVER, 0, {}, 19},
    {19, C_NONE, 0, {{O_SPOTS_FIRST, 0}}, 20},
    {20, C_NEVER, 0, {}, 21},
    {21, C_NONE, 0, {{O_SPOTS, 0}, {O_SHOW, TUTSPR_LARGE_CHARA, 0}, {O_POINTER, -1}}, 22},
    {22, C_NONE, 15, {{O_PAGE, 1, 12}, {O_SHOW, TUTSPR_LARGE_BREAK, 1}}, 23},
    {23, C_NEVER, 0, {}, 24},
    {24, C_NONE, 0, {{O_SPOTS_FIRST, 1}}, 25},
    {25, C_NEVER, 0, {}, 26},
    {26, C_NONE, 0, {{O_SPOTS, 1}, {O_POINTER, -1}}, 27},
    {27, C_NONE, 15, {{O_FX, 1}}, 28},
    {28, C_DONE, 0, {{O_PAGE, 1, 17}}, 29},
    {29, C_NEVER, 0, {}, 30},
    {30, C_NONE, 0, {{O_FX, 2}}, 31},
    {31, C_DONE, 0, {{O_PAGE, 1, 18}}, 32},
    {32, C_NEVER, 0, {}, 33},
    {33, C_NONE, 0, {{O_SHOW, TUTSPR_LARGE_BREAK, 0}}, 34},
    {34, C_NONE, 15, {}, 35},
    {35, C_NONE, 0, {{O_FX, 3}, {O_PAGE, 1, 19}}, 36},
    {36, C_NEVER, 0, {}, 37},
    {37, C_DONE, 0, {{O_POINTER, 112, 199, 1}, {O_PAGE, 1, 20}}, 38},
    {38, C_NEVER, 0, {}, 39},
    {39, C_NONE, 0, {{O_VEIL, 0}, {O_SHOW, TUTSPR_LARGE_CHARA, 0}, {O_SHOW, TUTSPR_LARGE_BREAK, 0}, {O_POINTER, -1}}, 40},
    {40, C_NONE, 15, {}, 50},
    // The first turn.
    {50, C_NONE, 0, {{O_PAGE, 0, 21}}, 51},
    {51, C_NEVER, 0, {}, 52},
    {52, C_NONE, 0, {Panel(0, 1, 0)}, 53},
    {53, C_PHASE, 0, {Lamp(0, 0)}, 54},
    {54, C_PHASE, 0, {{O_PAGE, 1, 22}}, 55},
    {55, C_NEVER, 0, {}, 56},
    {56, C_NONE, 0, {Panel(0, 0, 0)}, 110},
    {110, C_PHASE, 0, {{O_DECKFRAME}}, 111},
    {111, C_CLICK, 0, {{O_FRAMEOFF}, {O_HAND, 0, 1, 8}}, 112},
    {112, C_HAND, 0, {{O_DRAW, 0, 0, 8}}, 113},
    {113, C_DONE, 0, {}, 60},
    {60, C_NONE, 0, {{O_PAGE, 0, 23}}, 61},
    {61, C_NEVER, 0, {}, 62},
    {62, C_NONE, 0, {{O_HAND, 0, 0, 0}}, 63},
    {63, C_HAND, 0, {Panel(0, 1, 1)}, 64},
    {64, C_PHASE, 0, {Lamp(0, 1)}, 65},
    {65, C_PHASE, 0, {{O_PAGE, 1, 24}}, 66},
    {66, C_NEVER, 0, {}, 67},
    {67, C_NONE, 0, {Panel(0, 0, 1)}, 69},
    {69, C_PHASE, 0, {Panel(0, 1, 2)}, 70},
    {70, C_PHASE, 0, {Lamp(0, 2)}, 71},
    {71, C_PHASE, 0, {{O_PAGE, 1, 25}}, 72},
    {72, C_NEVER, 0, {}, 73},
    {73, C_NONE, 0, {Panel(0, 0, 2)}, 74},
    {74, C_PHASE, 0, {}, 75},
    {75, C_NONE, 0, {{O_PAGE, 0, 26}}, 76},
    {76, C_NEVER, 0, {}, 77},
    {77, C_NONE, 0, {{O_HAND, 0, 1, 0}}, 78},
    {78, C_HAND, 0, {{O_MARK, MARK_CHARA}, {O_PAGE, 0, 27}}, 79},
    {79, C_NEVER, 0, {}, 80},
    {80, C_NONE, 0, {{O_FRAME, 88, 440, 1}}, 81},
    {81, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_HAND, 0, 0, 0}, {O_HOLD, 0, 0}}, 82},
    {82, C_HOLD, 0, {}, 84},
    {84, C_NONE, 0, {{O_PAGE, 1, 28}}, 85},
    {85, C_NEVER, 0, {}, 86},
    {86, C_NONE, 0, {{O_HELDLARGE, 0, 1}, {O_POINTER, 266, 97, 0}, {O_PAGE, 1, 29}}, 87},
    {87, C_NEVER, 0, {}, 88},
    {88, C_NONE, 0, {{O_HELDLARGE, 0, 0}, {O_POINTER, -1}, {O_FRAME, 0, 4, 2}}, 89},
    {89, C_CLICK, 0, {{O_FRAMEOFF}, {O_MOVE, MV_TOINFL, 0, 0, 4}}, 90},
    {90, C_MOVE, 0, {}, 92},
    {92, C_NONE, 0, {{O_PAGE, 1, 30}}, 93},
    {93, C_NEVER, 0, {}, 94},
    {94, C_NONE, 0, {{O_HAND, 0, 1, 0}}, 95},
    {95, C_HAND, 0, {{O_MARK, MARK_CHARA}, {O_FRAME, 228, 440, 1}}, 96},
    {96, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_HAND, 0, 0, 0}, {O_HOLD, 0, 1}}, 97},
    {97, C_HOLD, 0, {}, 100},
    {100, C_NONE, 0, {{O_FRAME, 0, 6, 2}}, 101},
    {101, C_CLICK, 0, {{O_FRAMEOFF}, {O_MOVE, MV_TOINFL, 0, 0, 6}}, 102},
    {102, C_MOVE, 15, {}, 105},
    {105, C_NONE, 0, {{O_PAGE, 0, 31}}, 106},
    {106, C_NEVER, 0, {}, 107},
    {107, C_NONE, 0, {}, 120},
    // Power-card, discard and end phases.
    {120, C_NONE, 0, {Panel(0, 1, 3)}, 121},
    {121, C_PHASE, 0, {Lamp(0, 3)}, 122},
    {122, C_PHASE, 0, {{O_PAGE, 1, 32}}, 123},
    {123, C_NEVER, 0, {}, 124},
    {124, C_NONE, 0, {Panel(0, 0, 3)}, 125},
    {125, C_PHASE, 0, {{O_HAND, 0, 1, 0}}, 126},
    {126, C_HAND, 0, {{O_FRAME, 368, 440, 1}}, 127},
    {127, C_CLICK, 0, {{O_FRAMEOFF}, {O_HAND, 0, 0, 0}, {O_HOLD, 0, 3}, {O_MARK, MARK_POWER}}, 128},
    {128, C_HOLD, 0, {}, 132},
    {132, C_NONE, 0, {{O_FRAME, 0, 4, 1}}, 133},
    {133, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_MOVE, MV_TOINFLPOWER, 0, 0, 4}}, 134},
    {134, C_MOVE, 0, {}, 136},
    {136, C_NONE, 15, {}, 137},
    {137, C_NONE, 0, {}, 138},
    {138, C_NONE, 0, {{O_PAGE, 0, 33}}, 139},
    {139, C_NEVER, 0, {}, 140},
    {140, C_NONE, 0, {{O_LAYOUTRULE, 0, 2}, {O_TORULE, 0, 6, 0}, {O_TORULE, 0, 4, 1}}, 141},
    {141, C_DONE2, 15, {}, 143},
    {143, C_NONE, 0, {Panel(0, 1, 4)}, 144},
    {144, C_PHASE, 0, {Lamp(0, 4)}, 145},
    {145, C_PHASE, 0, {{O_PAGE, 1, 34}}, 146},
    {146, C_NEVER, 0, {}, 147},
    {147, C_NONE, 0, {Panel(0, 0, 4)}, 149},
    {149, C_PHASE, 0, {Panel(0, 1, 5)}, 150},
    {150, C_PHASE, 0, {Lamp(0, 5)}, 151},
    {151, C_PHASE, 0, {{O_PAGE, 1, 35}}, 152},
    {152, C_NEVER, 0, {}, 153},
    {153, C_NONE, 0, {Panel(0, 0, 5)}, 160},
    // The CPU's first turn.
    {160, C_PHASE, 0, {Panel(1, 1, 0)}, 161},
    {161, C_PHASE, 0, {Lamp(1, 0)}, 162},
    {162, C_PHASE, 0, {Panel(1, 0, 0)}, 163},
    {163, C_PHASE, 0, {{O_HAND, 1, 1, 8}}, 164},
    {164, C_HAND, 0, {{O_DRAW, 1, 0, 8}}, 165},
    {165, C_DONE, 30, {{O_HAND, 1, 0, 0}}, 166},
    {166, C_HAND, 0, {Panel(1, 1, 1)}, 167},
    {167, C_PHASE, 0, {Lamp(1, 1)}, 168},
    {168, C_PHASE, 0, {Panel(1, 0, 1)}, 169},
    {169, C_PHASE, 0, {Panel(1, 1, 2)}, 170},
    {170, C_PHASE, 0, {Lamp(1, 2)}, 171},
    {171, C_PHASE, 0, {Panel(1, 0, 2)}, 172},
    {172, C_PHASE, 0, {{O_HAND, 1, 1, 0}}, 173},
    {173, C_HAND, 30, {{O_HAND, 1, 0, 0}, {O_HOLD, 1, 1}}, 174},
    {174, C_HOLD, 0, {{O_MOVE, MV_TOINFL, 1, 1, 3}}, 175},
    {175, C_MOVE, 0, {Panel(1, 1, 3)}, 176},
    {176, C_PHASE, 0, {Lamp(1, 3)}, 177},
    {177, C_PHASE, 0, {Panel(1, 0, 3)}, 178},
    {178, C_PHASE, 0, {{O_HAND, 1, 1, 0}}, 179},
    {179, C_HAND, 30, {{O_HAND, 1, 0, 0}, {O_HOLD, 1, 4}}, 180},
    {180, C_HOLD, 30, {{O_MOVE, MV_TOINFLPOWER, 1, 1, 3}}, 181},
    {181, C_MOVE, 30, {{O_LAYOUTRULE, 1, 1}, {O_TORULE, 1, 3, 0}}, 182},
    {182, C_DONE, 15, {Panel(1, 1, 4)}, 183},
    {183, C_PHASE, 0, {Lamp(1, 4)}, 184},
    {184, C_PHASE, 0, {Panel(1, 0, 4)}, 185},
    {185, C_PHASE, 0, {Panel(1, 1, 5)}, 186},
    {186, C_PHASE, 0, {Lamp(1, 5)}, 187},
    {187, C_PHASE, 0, {Panel(1, 0, 5)}, 204},
    {204, C_PHASE, 0, {{O_PAGE, 0, 36}}, 205},
    {205, C_NEVER, 0, {}, 206},
    {206, C_NONE, 0, {}, 211},
    // The human's second turn.
    {211, C_NONE, 0, {Panel(0, 1, 0)}, 212},
    {212, C_PHASE, 0, {Lamp(0, 0)}, 213},
    {213, C_PHASE, 0, {{O_PAGE, 1, 37}}, 214},
    {214, C_NEVER, 0, {}, 215},
    {215, C_NONE, 0, {Panel(0, 0, 0)}, 305},
    {305, C_PHASE, 0, {{O_DECKFRAME}}, 306},
    {306, C_CLICK, 0, {{O_FRAMEOFF}, {O_FRAME, 88, 440, 0}, {O_FRAMEOFF}, {O_HAND, 0, 1, 6}}, 307},
    {307, C_HAND, 0, {{O_DRAW, 0, 0, 6}}, 216},
    {216, C_DONE, 0, {{O_HAND, 0, 0, 0}}, 218},
    {218, C_HAND, 0, {Panel(0, 1, 1)}, 219},
    {219, C_PHASE, 0, {Lamp(0, 1)}, 221},
    {221, C_PHASE, 0, {{O_PAGE, 1, 38}}, 222},
    {222, C_NEVER, 0, {}, 223},
    {223, C_NONE, 0, {Panel(0, 0, 1)}, 225},
    {225, C_PHASE, 0, {Panel(0, 1, 2)}, 226},
    {226, C_PHASE, 0, {Lamp(0, 2)}, 227},
    {227, C_PHASE, 0, {{O_PAGE, 1, 39}}, 228},
    {228, C_NEVER, 0, {}, 229},
    {229, C_NONE, 0, {Panel(0, 0, 2)}, 230},
    {230, C_PHASE, 0, {}, 231},
    {231, C_NONE, 0, {{O_LARGEBREAK}, {O_PAGE, 1, 40}}, 232},
    {232, C_NEVER, 0, {}, 233},
    {233, C_NONE, 0, {{O_SPOTS_FIRST, 2}}, 234},
    {234, C_NEVER, 0, {}, 235},
    {235, C_NONE, 0, {{O_SPOTS, 2}, {O_SHOW, TUTSPR_LARGE_BREAK, 0}, {O_POINTER, -1}}, 236},
    {236, C_NONE, 15, {{O_PAGE, 0, 44}}, 237},
    {237, C_NEVER, 0, {}, 238},
    {238, C_NONE, 0, {{O_HAND, 0, 1, 0}}, 239},
    {239, C_HAND, 0, {{O_MARK, MARK_BREAK}, {O_FRAME, 438, 440, 1}}, 240},
    {240, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_HAND, 0, 0, 0}, {O_HOLD, 0, 4}}, 241},
    {241, C_HOLD, 0, {}, 244},
    {244, C_NONE, 0, {{O_PAGE, 1, 45}}, 245},
    {245, C_NEVER, 0, {}, 246},
    {246, C_NONE, 0, {{O_HELDLARGE, 0, 1}, {O_POINTER, 280, 117, 1}, {O_PAGE, 1, 46}}, 247},
    {247, C_NEVER, 0, {}, 248},
    {248, C_NONE, 0, {{O_HELDLARGE, 0, 0}, {O_POINTER, -1}, {O_MARK, MARK_PAY}, {O_FRAMESIDE, 156, 490, 3}}, 249},
    {249, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_MOVE, MV_RULEPAY, 0, 0}}, 250},
    {250, C_MOVE, 0, {}, 252},
    {252, C_NONE, 0, {{O_PAGE, 0, 47}}, 253},
    {253, C_NEVER, 0, {}, 254},
    {254, C_NONE, 0, {{O_MARK, MARK_BREAKTARGET}, {O_FRAME, 260, 440, 1}}, 255},
    {255, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_MOVE, MV_BREAKRULE, 0, 0, 1}}, 256},
    {256, C_MOVE, 0, {}, 258},
    {258, C_NONE, 0, {Panel(0, 1, 3)}, 259},
    {259, C_PHASE, 0, {Lamp(0, 3)}, 260},
    {260, C_PHASE, 0, {{O_PAGE, 1, 48}}, 261},
    {261, C_NEVER, 0, {}, 262},
    {262, C_NONE, 0, {Panel(0, 0, 3)}, 264},
    {264, C_PHASE, 0, {{O_HAND, 0, 1, 0}}, 265},
    {265, C_HAND, 0, {{O_FRAME, 368, 440, 1}}, 266},
    {266, C_CLICK, 0, {{O_FRAMEOFF}, {O_HAND, 0, 0, 0}, {O_HOLD, 0, 2}, {O_MARK, MARK_POWER}}, 267},
    {267, C_HOLD, 0, {{O_FRAME, 156, 440, 1}}, 268},
    {268, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_MOVE, MV_TORULEPOWER, 0, 0, 0}}, 269},
    {269, C_MOVE, 0, {}, 274},
    {274, C_NONE, 0, {{O_HAND, 0, 1, 0}}, 275},
    {275, C_HAND, 0, {{O_FRAME, 228, 440, 1}}, 276},
    {276, C_CLICK, 0, {{O_FRAMEOFF}, {O_HAND, 0, 0, 0}, {O_HOLD, 0, 0}, {O_MARK, MARK_POWER}}, 277},
    {277, C_HOLD, 0, {{O_FRAME, 260, 440, 1}}, 278},
    {278, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_MOVE, MV_TORULEPOWER, 0, 0, 1}}, 279},
    {279, C_MOVE, 0, {}, 284},
    {284, C_NONE, 0, {{O_HAND, 0, 1, 0}}, 285},
    {285, C_HAND, 0, {{O_FRAME, 438, 440, 1}}, 286},
    {286, C_CLICK, 0, {{O_FRAMEOFF}, {O_HAND, 0, 0, 0}, {O_HOLD, 0, 2}, {O_MARK, MARK_POWER}}, 287},
    {287, C_HOLD, 0, {{O_FRAME, 260, 440, 1}}, 288},
    {288, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_MOVE, MV_TORULEPOWER, 0, 0, 1}}, 289},
    {289, C_MOVE, 0, {}, 294},
    {294, C_NONE, 15, {Panel(0, 1, 4)}, 295},
    {295, C_PHASE, 0, {Lamp(0, 4)}, 296},
    {296, C_PHASE, 0, {Panel(0, 0, 4)}, 297},
    {297, C_PHASE, 0, {Panel(0, 1, 5)}, 298},
    {298, C_PHASE, 0, {Lamp(0, 5)}, 300},
    {300, C_PHASE, 0, {{O_PAGE, 1, 49}}, 301},
    {301, C_NEVER, 0, {}, 302},
    {302, C_NONE, 0, {Panel(0, 0, 5)}, 310},
    // The CPU's second turn.
    {310, C_PHASE, 0, {Panel(1, 1, 0)}, 311},
    {311, C_PHASE, 0, {Lamp(1, 0)}, 312},
    {312, C_PHASE, 0, {Panel(1, 0, 0)}, 313},
    {313, C_PHASE, 0, {{O_HAND, 1, 1, kAfterDraw}}, 314},
    {314, C_HAND, 0, {{O_DRAW, 1, 0, kAfterDraw}}, 315},
    {315, C_DONE, 30, {{O_HAND, 1, 0, 0}}, 316},
    {316, C_HAND, 0, {Panel(1, 1, 1)}, 317},
    {317, C_PHASE, 0, {Lamp(1, 1)}, 318},
    {318, C_PHASE, 0, {Panel(1, 0, 1)}, 319},
    {319, C_PHASE, 0, {Panel(1, 1, 2)}, 320},
    {320, C_PHASE, 0, {Lamp(1, 2)}, 321},
    {321, C_PHASE, 0, {Panel(1, 0, 2)}, 322},
    {322, C_PHASE, 0, {{O_HAND, 1, 1, 0}}, 323},
    {323, C_HAND, 30, {{O_HAND, 1, 0, 0}, {O_HOLD, 1, 0}}, 324},
    {324, C_HOLD, 0, {{O_MOVE, MV_TOINFL, 1, 1, 3}}, 325},
    {325, C_MOVE, 0, {{O_HAND, 1, 1, 0}}, 326},
    {326, C_HAND, 30, {{O_HAND, 1, 0, 0}, {O_HOLD, 1, 1}}, 327},
    {327, C_HOLD, 0, {{O_MOVE, MV_BREAKINFL, 1, 1, 3}}, 328},
    {328, C_MOVE, 0, {{O_LAYOUTRULE, 1, 2}, {O_TORULE, 1, 3, 0}}, 329},
    {329, C_DONE, 0, {{O_HAND, 1, 1, 0}}, 330},
    {330, C_HAND, 30, {{O_HAND, 1, 0, 0}, {O_HOLD, 1, 4}}, 331},
    {331, C_HOLD, 0, {{O_MOVE, MV_TOINFL, 1, 1, 5}}, 332},
    {332, C_MOVE, 0, {Panel(1, 1, 3)}, 333},
    {333, C_PHASE, 0, {Lamp(1, 3)}, 334},
    {334, C_PHASE, 0, {Panel(1, 0, 3)}, 335},
    {335, C_PHASE, 0, {{O_HAND, 1, 1, 0}}, 336},
    {336, C_HAND, 30, {{O_HAND, 1, 0, 0}, {O_HOLD, 1, 0}}, 337},
    {337, C_HOLD, 30, {{O_MOVE, MV_TOINFLPOWER, 1, 1, 5}}, 338},
    {338, C_MOVE, 30, {{O_LAYOUTRULE, 1, 3}, {O_TORULE, 1, 5, 0}}, 339},
    {339, C_DONE, 15, {Panel(1, 1, 4)}, 340},
    {340, C_PHASE, 0, {Lamp(1, 4)}, 341},
    {341, C_PHASE, 0, {Panel(1, 0, 4)}, 342},
    {342, C_PHASE, 0, {Panel(1, 1, 5)}, 343},
    {343, C_PHASE, 0, {Lamp(1, 5)}, 344},
    {344, C_PHASE, 0, {Panel(1, 0, 5)}, 365},
    {365, C_PHASE, 0, {{O_PAGE, 0, 36}}, 366},
    {366, C_NEVER, 0, {}, 367},
    {367, C_NONE, 0, {}, 370},
    // The human's third turn.
    {370, C_NONE, 0, {Panel(0, 1, 0)}, 371},
    {371, C_PHASE, 0, {Lamp(0, 0), {O_DRAWCOUNT}}, 372},
    {372, C_PHASE, 0, {{O_PAGE, 1, 50}}, 373},
    {373, C_NEVER, 0, {}, 374},
    {374, C_NONE, 0, {Panel(0, 0, 0)}, 450},
    {450, C_PHASE, 0, {{O_DECKFRAME}}, 451},
    {451, C_CLICK, 0, {{O_FRAMEOFF}, {O_FRAME, 88, 440, 0}, {O_FRAMEOFF}, {O_HAND, 0, 1, 6}}, 453},
    {453, C_NONE, 0, {{O_HAND, 0, 1, kAfterDraw}, {O_RESETDEAL}}, 454},
    {454, C_PHASE, 0, {}, 455},
    {455, C_HAND, 0, {}, 456},
    {456, C_DRAW2, 0, {}, 457},
    {457, C_DONE2, 15, {}, 380},
    {380, C_NONE, 0, {{O_HAND, 0, 0, 0}}, 381},
    {381, C_HAND, 0, {Panel(0, 1, 1)}, 460},
    {460, C_PHASE, 0, {Lamp(0, 1)}, 461},
    {461, C_PHASE, 0, {Panel(0, 0, 1)}, 462},
    {462, C_PHASE, 0, {Panel(0, 1, 2)}, 463},
    {463, C_PHASE, 0, {Lamp(0, 2)}, 382},
    {382, C_PHASE, 0, {}, 383},
    {383, C_NONE, 0, {{O_PAGE, 1, 51}}, 384},
    {384, C_NEVER, 0, {}, 385},
    {385, C_NONE, 0, {Panel(0, 0, 2)}, 386},
    {386, C_PHASE, 0, {}, 387},
    {387, C_NONE, 0, {{O_PAGE, 0, 52}}, 388},
    {388, C_NEVER, 0, {}, 389},
    {389, C_NONE, 0, {{O_MARK, MARK_ATTACK}, {O_FRAMESIDE, 260, 490, 3}}, 390},
    {390, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_MOVE, MV_RULEPAY, 0, 1}}, 391},
    {391, C_MOVE, 0, {}, 393},
    {393, C_NONE, 0, {{O_PAGE, 0, 53}}, 394},
    {394, C_NEVER, 0, {}, 395},
    {395, C_NONE, 0, {{O_MOVE, MV_RULEPAY, 1, 0}}, 396},
    {396, C_MOVE, 0, {}, 397},
    {397, C_NONE, 15, {{O_VEIL, 1}, {O_SHOW, TUTSPR_BATTLE0, 1}, {O_PAGE, 1, 54}}, 398},
    {398, C_NEVER, 0, {}, 399},
    {399, C_NONE, 0, {{O_SHOW, TUTSPR_BATTLE0, 0}, {O_SHOW, TUTSPR_BATTLE1, 1}, {O_TEXT, 0, 55}}, 400},
    {400, C_NEVER, 0, {}, 401},
    {401, C_NONE, 0, {{O_VEIL, 0}, {O_SHOW, TUTSPR_BATTLE1, 0}, {O_MOVE, MV_RULEDESTROY, 1, 0}}, 402},
    {402, C_MOVE, 0, {}, 404},
    {404, C_NONE, 0, {{O_PAGE, 0, 56}}, 405},
    {405, C_NEVER, 0, {}, 406},
    {406, C_NONE, 0, {{O_MARK, MARK_ATTACK}, {O_FRAMESIDE, 260, 490, 3}}, 407},
    {407, C_CLICK, 0, {{O_FRAMEOFF}, {O_CLEARMARK}, {O_MOVE, MV_RULEPAY, 0, 1}}, 408},
    {408, C_MOVE, 0, {}, 410},
    {410, C_NONE, 0, {{O_VEIL, 1}, {O_LARGEBREAK}, {O_POINTER, 40, 443, 0}, {O_PAGE, 1, 57}}, 411},
    {411, C_NEVER, 0, {}, 412},
    {412, C_NONE, 0, {{O_VEIL, 0}, {O_SHOW, TUTSPR_LARGE_BREAK, 0}, {O_POINTER, -1}}, 413},
    {413, C_NONE, 0, {{O_FX, 5}}, 414},
    {414, C_DONE, 0, {{O_PAGE, 0, 58}}, 415},
    {415, C_NEVER, 0, {}, 416},
    {416, C_NONE, 0, {{O_FLIP}}, 417},
    {417, C_DONE, 0, {{O_FX, 5}}, 419},
    {419, C_DONE, 0, {{O_PAGE, 0, 59}}, 420},
    {420, C_NEVER, 0, {}, 421},
    {421, C_NONE, 0, {{O_FLIP}}, 422},
    {422, C_DONE, 0, {{O_FX, 5}}, 424},
    {424, C_DONE, 0, {{O_PAGE, 0, 60}}, 425},
    {425, C_NEVER, 0, {}, 426},
    {426, C_NONE, 0, {{O_FLIP}}, 427},
    {427, C_DONE, 0, {}, 428},
    {428, C_NONE, 0, {Panel(0, 1, 3)}, 429},
    {429, C_PHASE, 0, {Lamp(0, 3)}, 430},
    {430, C_PHASE, 0, {Panel(0, 0, 3)}, 431},
    {431, C_PHASE, 0, {Panel(0, 1, 4)}, 432},
    {432, C_PHASE, 0, {Lamp(0, 4)}, 433},
    {433, C_PHASE, 0, {Panel(0, 0, 4)}, 436},
    {436, C_PHASE, 0, {{O_PAGE, 0, 61}}, 437},
    {437, C_NEVER, 0, {}, 438},
    {438, C_NONE, 0, {{O_TEXT, 0, 62}}, 439},
    {439, C_NEVER, 0, {}, 440},
    {440, C_NONE, 0, {{O_TEXT, 0, 63}}, 441},
    {441, C_NEVER, 0, {}, 442},
    {442, C_NONE, 0, {{O_FADEOUT}}, 443},
    {443, C_FADE, 0, {{O_END}}, 443},
};


// One more than the highest step number, 505. A row with a larger number would make TutorialInit
// write past the index array, so this has to grow with the table.
constexpr int kStepMax = 506;

// The task's work (one tutorial at a time).
struct TutWork {
    SPRITEDRAW* pSprites = nullptr;
    TEXTBL texTbl[5] = {};
    CCardTexture* pIllus[kIllustrationNum] = {};
    // Set while the pile's pictures are held. Step 11 and TutorialRelease both call
    // ReleaseIllustration, and this flag keeps the second call from releasing the pictures again.
    int bIllusHeld = 0;
    CCardTexture* pLarge[2] = {};  // cards 1 and 209
    FormWindow* pWindow = nullptr;
    // 0 while a queued action is under way, nonzero once it has ended; the start value of 1 means
    // nothing is awaited. Queued blocks are given the address of this word, so the TutWork must
    // not move or go away while an action may still write to it.
    uint32_t dwDone = 1;
    uint32_t dwDone2 = 1;
    // Two words for each of the seven pairs of first draws: pair k reports to word 2k for the
    // human and to word 2k + 1 for the CPU.
    uint32_t dwDeal[14] = {};
    int nDealQueued = 0;
    int nDealCounter = 0;
    // Counts the frames on which the current step's condition has held. It goes back to 0 when the
    // step's actions run.
    int nWait = 0;
    int nSpot = 0;
    // The MV_ kind whose end query C_MOVE asks. Before the first move it is -1, which MoveEnded
    // takes as ended.
    int nLastMove = -1;
    int nBlink = 0;
    int nPulse = 10;
    int bPulseRising = 0;
    // Chooses the hit test in Clicked, so it has to match the way the frame was last placed.
    int nFrameKind = 0;  // 0 upright, 1 sideways, 2 the deck
    int nSkipped = 0;
    // Maps a step number to its row in kSteps, with -1 where no row has that number.
    int16_t index[kStepMax] = {};
};
TutWork* g_pTut = nullptr;

// Counts and logs a hand card, area or rule stack that the script expects and the board does not
// have. It changes nothing on the board: the caller decides whether the action is still queued.
// TutorialSkippedPicks hands out the count.
void SkipPick(const char* what, int player, int n)
{
    ++g_pTut->nSkipped;
    g_Log.Write("Tutorial: no ");
    g_Log.Write(what);
    g_Log.Write(" ");
    g_Log.WriteNum(n);
    g_Log.Write(" of player ");
    g_Log.WriteNum(player);
    g_Log.Write(", the step goes on without it\n");
}

CPackTexture* Tex(int row) { return TexTblGetTex(g_pTut->texTbl, row); }

void Show(int i, int shown)
{
    SPRITEDRAW& s = g_pTut->pSprites[i];
    if (shown)
        s.flags &= ~DRAWFLAG_HIDE;
    else
        s.flags |= DRAWFLAG_HIDE;
}

// Binds texture pointers into the sprites, so it has to run after the texture table and the card
// textures were fetched. The array comes from g_Memory as plain storage, hence the fill that gives
// each field a start value before any of them is set.
void BuildSprites()
{
    SPRITEDRAW* spr = g_pTut->pSprites;
    std::fill_n(spr, TUTORIAL_SPRITE_NUM, SPRITEDRAW{});
    for (int i = 0; i < kPileNum; ++i) {
        SPRITEDRAW& s = spr[i];
        SprSetTexture(s, g_pTut->pIllus[i / 4]);
        // The pile leans one pixel up and left per sprite: sprite 0 lies at (114, 200) and sprite
        // 39 at (75, 161).
        s.x = 114 - i;
        s.y = 200 - i;
        s.flags = SPRFLAG_TRANSFORM | DRAWFLAG_HIDE;
        s.scale = 0.5f;
        s.priority = 3650;
    }
    // These rows become sprites 40 to 45. Their order must agree with the TUTSPR_ indices by which
    // the actions reach them: the two large cards, the pointer, the frame and the two battle
    // pictures.
    const struct {
        int x, y, priority;
        CTexture* tex;
        uint32_t flags;
        float scale;
    } rows[] = {
        {42, 100, 3651, g_pTut->pLarge[0], DRAWFLAG_HIDE, 1.0f},
        {42, 100, 3650, g_pTut->pLarge[1], DRAWFLAG_HIDE, 1.0f},
        {40, 97, 3652, Tex(0), DRAWFLAG_HIDE | SPRFLAG_ALPHA, 1.0f},
        {88, 440, 3392, Tex(1), SPRFLAG_ALPHA | SPRFLAG_TRANSFORM | DRAWFLAG_HIDE, 0.25f},
        {57, 122, 3652, Tex(2), DRAWFLAG_HIDE, 1.0f},
        {57, 122, 3652, Tex(3), DRAWFLAG_HIDE, 1.0f},
    };
    for (int k = 0; k < 6; ++k) {
        SPRITEDRAW& s = spr[kPileNum + k];
        SprSetTexture(s, rows[k].tex);
        s.x = rows[k].x;
        s.y = rows[k].y;
        s.priority = rows[k].priority;
        s.flags = rows[k].flags;
        s.scale = rows[k].scale;
        s.alpha = 1.0f;
    }
}

void ReleaseIllustration()
{
    if (!g_pTut->bIllusHeld) return;
    g_pTut->bIllusHeld = 0;
    for (int i = 0; i < kIllustrationNum; ++i) {
        // A picture that could not be fetched is null and has nothing to give back.
        if (g_pTut->pIllus[i]) GlobalReleaseCardTex(g_TutorialIllustration[i].cardNo, 1, 0);
        g_pTut->pIllus[i] = nullptr;
    }
    for (int i = 0; i < kPileNum; ++i) {
        // TutorialDraw goes on pushing these sprites each frame, so they are hidden and let go of
        // their textures, which may be gone after the release above.
        g_pTut->pSprites[i].flags |= DRAWFLAG_HIDE;
        g_pTut->pSprites[i].pTexture = nullptr;
    }
}

// Opens a lesson page as the one lesson window, destroying a page that is still open first. The
// form is created with the tutorial's task id, which ties its close request to TutorialMsgCB.
void Page(int rect, int text)
{
    const RECT& r = rect ? kRectB : kRectA;
    if (g_pTut->pWindow) FormDestroy(g_pTut->pWindow);
    g_pTut->pWindow = FormCreate(FORMTYPE_PAGE, r.left, r.top, r.right, r.bottom, FORM_BACK_COLOR,
                                 kText[std::clamp(text, 0, kTextNum - 1)], TUTORIAL_TASK_ID);
}

void RestartBlink()
{
    g_pTut->nBlink = 0;
    g_pTut->pSprites[TUTSPR_POINTER].alpha = 1.0f;
}

void Pointer(int x, int y, int half)
{
    SPRITEDRAW& s = g_pTut->pSprites[TUTSPR_POINTER];
    if (x < 0) {
        s.flags |= DRAWFLAG_HIDE;
        return;
    }
    s.x = x;
    s.y = y;
    // The flags are assigned afresh, which also drops DRAWFLAG_HIDE, so giving the pointer a place
    // shows it. The half scale needs SPRFLAG_TRANSFORM to take effect; at full size the pointer is
    // drawn plain.
    s.flags = SPRFLAG_ALPHA | (half ? SPRFLAG_TRANSFORM : 0);
    s.scale = half ? 0.5f : 1.0f;
    RestartBlink();
}

void ShowSpot(int set, int k)
{
    const TutSpot& spot = kSpotSets[set].spots[k];
    Pointer(spot.x, spot.y, spot.half);
    if (g_pTut->pWindow) FormSetText(g_pTut->pWindow, kText[spot.text]);
}

// Half a pixel for each card below the top one: 33 cards give (33 - 1) / 2 = 16, and a deck of one
// card or none gives 0. The deck frame and TutorialHitDeck both subtract it, so picture and click
// area move together as the deck shrinks.
int DeckOffset()
{
    const int count = BlGetDeck(0)->deck.nCount;
    return count > 0 ? (count - 1) / 2 : 0;
}

void Frame(int x, int y, int sideways, int guide)
{
    SPRITEDRAW& s = g_pTut->pSprites[TUTSPR_FRAME];
    s.x = x;
    s.y = y;
    s.rotZ = sideways ? 3 * kPi / 2 : 0.0f;
    s.flags &= ~DRAWFLAG_HIDE;
    g_pTut->nFrameKind = sideways;
    // A guide of 0 leaves the current guide as it is; O_FRAMEOFF is the action that turns it off.
    if (guide) FormSetGuide(guide);
}

void ShowDeckFrame()
{
    const DECKPOS at = DeckSidewaysPos(DeckGetAreaPos(0, BL_AREA_DECK));
    const int d = DeckOffset();
    Frame(at.x - d, at.y - d, 1, 23);
    // This has to follow Frame, which has just stored 1 here. With 2, Clicked tests the deck's own
    // area and not the turned frame.
    g_pTut->nFrameKind = 2;
}

// Clears dwDone and queues one of the tutorial's own effects; a later C_DONE step waits until the
// word is set again. If no block can be had, the word goes straight back to 1, so the lesson runs
// on without the effect and does not wait forever.
void QueueEffect(int command)
{
    g_pTut->dwDone = 0;
    ActBlock* block = ActNewBlock(ACT_FAMILY_TUTORIAL, command);
    if (!block) {
        g_pTut->dwDone = 1;
        return;
    }
    block->pDone = &g_pTut->dwDone;
    SPRITEDRAW* spr = g_pTut->pSprites;
    // The cast must fit the block that ActNewBlock makes for the command. Commands 0 and 4 get the
    // whole sprite array, 1 and 2 the large break card, and 5 no sprite at all.
    if (command == 0 || command == 4)
        static_cast<ActEffectBlock*>(block)->pSprites = spr;
    else if (command == 3)
        static_cast<ActMoveBlock*>(block)->pSprite = spr;  // the rise moves sprites 40 and 41
    else if (command != 5)
        static_cast<ActMoveBlock*>(block)->pSprite = &spr[TUTSPR_LARGE_BREAK];
    AddAction(ACT_FAMILY_TUTORIAL, block);
}

// The caller chooses the done word because two stacks can move at once: in step 140 area 6 reports
// to dwDone and area 4 to dwDone2, and step 141 waits for both.
void QueueToRule(int player, int area, uint32_t* done)
{
    *done = 0;
    ActMoveBlock* b = static_cast<ActMoveBlock*>(ActNewBlock(ACT_FAMILY_CARD, ACT_INFL_TO_RULE));
    if (!b) {
        *done = 1;
        return;
    }
    // An empty area is recorded here, and the block is queued all the same, so it is left to the
    // action to set the done word.
    if (!BlGetInflTop(player, area)) SkipPick("influence area", player, area);
    b->nUser = player;
    b->nValue = player;
    b->nPosition = area;
    b->pDone = done;
    AddAction(ACT_FAMILY_CARD, b);
}

// Steps 416, 421 and 426 queue one flip each, after effect 5 has ended and the page about the card
// has been closed. As in QueueEffect, a block that cannot be had counts as done.
void QueueFlip()
{
    g_pTut->dwDone = 0;
    ActMoveBlock* b = static_cast<ActMoveBlock*>(ActNewBlock(ACT_FAMILY_CARD, ACT_DAMAGE_FLIP));
    if (!b) {
        g_pTut->dwDone = 1;
        return;
    }
    b->nUser = 1;
    b->nValue = 1;  // face up already: no turn
    b->pDone = &g_pTut->dwDone;
    AddAction(ACT_FAMILY_CARD, b);
}

int HandIndex(int player, int index) { return index == kAfterDraw ? BlGetHandCountAfterDraw(player) : index; }

void Mark(int kind)
{
    switch (kind) {
    case MARK_CHARA: BlMarkHandChara(0, 1, 1.0f); break;
    case MARK_BREAK: BlMarkHandBreak(0, 1, 1.0f); break;
    case MARK_POWER: BlMarkPowerTarget(0, 1, 0.0f); break;
    case MARK_PAY: BlMarkPayChara(0, 1, 1.0f); break;
    case MARK_ATTACK: BlMarkAttackChara(0, 1, 1.0f); break;
    default:
        // With no card in the hold there is nothing to match targets against, so no target is
        // marked and the lesson goes on.
        if (BattleCard* held = BlGetHoldCard(0)) BlChkBreakTarget(0, held, 1, 1.0f);
        break;
    }
}

// The human's rule area stays hidden only while the open hand lies over it:
// a lesson that clears the marks with the hand put away shows it again.
void ClearMarks()
{
    constexpr int kHandOpen = 2;  // the scroll mode of an open hand
    if (BlGetDeck(0)->nScrollMode == kHandOpen)
        BlClearMarkAllRefresh();
    else
        BlClearMarkAll(1);
}

// A missing pick is skipped: the lesson runs on with a card fewer.
void Hold(int player, int index)
{
    // Indices count from 0, so an index equal to the hand count is already past the last card: a
    // hand of five holds 0 to 4.
    if (index >= BlGetDeck(player)->nMyCardCount) {
        SkipPick("hand card", player, index);
        return;
    }
    SetActHandToHold(player, index);
}

int RuleExists(int player, int index)
{
    if (index < BlGetDeck(player)->nRuleCount) return 1;
    SkipPick("rule stack", player, index);
    return 0;
}

// The meaning of dst and n changes with the kind. For a rule payment or destruction dst is the
// index of p's own rule stack. For the break moves dst is the player whose card is covered and n
// the area or rule stack: step 255 passes 0, 0 and 1, so the human covers the human's own rule
// stack 1.
void Move(int kind, int p, int dst, int n)
{
    // Stored before the pick is checked, so that a following C_MOVE asks the end query of this
    // kind even when the move itself was skipped.
    g_pTut->nLastMove = kind;
    switch (kind) {
    case MV_TOINFL: SetActHoldToInfl(p, dst, n); break;
    case MV_TOINFLPOWER: SetActHoldToInflPowerCard(p, dst, n); break;
    case MV_RULEPAY:
        if (RuleExists(p, dst)) SetActRulePowerCardToDustBox(p, dst);
        break;
    case MV_BREAKINFL:
        if (BlGetInflTop(dst, n))
            SetActBreakInfl(p, dst, n, 0);
        else
            SkipPick("influence area", dst, n);
        break;
    case MV_TORULEPOWER: SetActHoldToRulePowerCard(p, dst, n); break;
    case MV_BREAKRULE:
        if (RuleExists(dst, n)) SetActBreakRule(p, dst, n);
        break;
    default:
        if (RuleExists(p, dst)) SetActRuleDestroy(p, dst);
        break;
    }
}

// Asks the end query that belongs to the call Move made. The two switches must stay in step: a
// kind missing here would count as ended at once, and the next step would run while the cards
// still move.
int MoveEnded()
{
    switch (g_pTut->nLastMove) {
    case MV_TOINFL: return IsActHoldToInflEnd();
    case MV_TOINFLPOWER: return IsActHoldToInflPowerCardEnd();
    case MV_RULEPAY: return IsActRulePowerCardToDustBoxEnd();
    case MV_BREAKINFL: return IsActBreakInflEnd();
    case MV_TORULEPOWER: return IsActHoldToRulePowerCardEnd();
    case MV_BREAKRULE: return IsActBreakRuleEnd();
    case MV_RULEDESTROY: return IsActRuleDestroyEnd();
    default: return 1;
    }
}

// Shows the held card at full size while its printed marks are explained, then puts it back at (7,
// 307) in half size. The sprite is changed directly and no action is queued, so no step has to
// wait for it. The transform flag makes the scale count.
void HeldLarge(int large)
{
    BattleCard* held = BlGetHoldCard(0);
    if (!held) return;
    held->sprite.flags |= SPRFLAG_TRANSFORM;
    held->sprite.x = large ? 42 : 7;
    held->sprite.y = large ? 100 : 307;
    held->sprite.scale = large ? 1.0f : 0.5f;
}

int NewPress(const INPUTSTATE* in) { return in && (in->wPush & INPUT_LCLICK); }

// Tests a new press against the highlighted spot in the shape it has on screen; a press elsewhere
// is ignored and the step goes on waiting. A press is new for one frame, which is why the C_CLICK
// rows have no delay: the condition would not hold again on the frames that follow.
int Clicked()
{
    const INPUTSTATE* in = InputDevGetState();
    if (!NewPress(in)) return 0;
    switch (g_pTut->nFrameKind) {
    case 0: return TutorialHitFrame(in->nX, in->nY);
    case 1: return TutorialHitFrameTurned(in->nX, in->nY);
    default: return TutorialHitDeck(in->nX, in->nY);
    }
}

// Queues a pair of first draws every second frame, pausing one more frame at
// multiples of 15; answers 1 once all seven pairs are queued.
int QueueDealPairs(int pairs, int position, int perPlayer)
{
    TutWork& w = *g_pTut;
    ++w.nDealCounter;
    // Draws go out on even counts. For the first deal, counts 2, 4 and so on to 14 queue pairs 0
    // to 6, and the call at count 14 answers 1.
    if (w.nDealCounter % 15 == 0 || w.nDealCounter % 2) return 0;
    const int k = w.nDealQueued++;
    if (perPlayer) {
        ActQueueCardMove(ACT_DRAW, 0, 0, position, &w.dwDeal[2 * k]);
        ActQueueCardMove(ACT_DRAW, 1, 0, position, &w.dwDeal[2 * k + 1]);
    } else {
        // In the third turn the human draws alone, two cards: the first reports to dwDone and the
        // second to dwDone2, and step 457 waits for both.
        ActQueueCardMove(ACT_DRAW, 0, 0, position, k ? &w.dwDone2 : &w.dwDone);
    }
    return w.nDealQueued >= pairs;
}

int Holds(TutCond cond)
{
    TutWork& w = *g_pTut;
    switch (cond) {
    case C_NONE: return 1;
    case C_NEVER: return 0;
    case C_FADE: return g_Fade.GetState() == FADE_IDLE;
    case C_DEALT: return DeckIsDealFinished();
    case C_DONE: return w.dwDone != 0;
    case C_DONE2: return w.dwDone && w.dwDone2;
    case C_PHASE: return IsActPhaseEnd();
    case C_HAND: return IsActHandOpenEnd();
    case C_HOLD: return IsActHandOpenEnd() && IsActHandToHoldEnd();
    case C_MOVE: return MoveEnded();
    case C_CLICK: return Clicked();
    // Asking this condition does work: each call counts a frame and may queue a pair. Its row must
    // keep a delay of 0, because further calls during a delay would queue an eighth pair and write
    // past dwDeal.
    case C_DEALPAIRS: return QueueDealPairs(7, BL_FIRST_HAND, 1);
    case C_DEALDONE: return std::all_of(std::begin(w.dwDeal), std::end(w.dwDeal), [](uint32_t d) { return d != 0; });
    case C_DRAW2: return QueueDealPairs(2, BlGetHandCountAfterDraw(0), 0);
    }
    return 0;
}

// Answers 1 when the step is over: the next one is set.
int Act(TASKDESC* task, const TutAct& act)
{
    TutWork& w = *g_pTut;
    SPRITEDRAW* spr = w.pSprites;
    // The answer steers the loop in TutorialExec: 0 goes on with the row's next action, 1 means
    // progno was already set here, and 2 ends the task.
    switch (act.op) {
    case O_NONE: break;
    case O_FADEIN: g_Fade.Start(FADE_IN, FADE_STEP_SCREEN); break;
    case O_FADEOUT: g_Fade.Start(FADE_OUT, FADE_STEP_SCREEN); break;
    case O_VEIL: g_Fade.SetVeil(act.a, kVeilColour, kVeilPriority, FADE_VEIL_ALL); break;
    case O_PAGE: Page(act.a, act.b); break;
    case O_TEXT:
        if (w.pWindow) FormSetText(w.pWindow, kText[act.b]);
        break;
    case O_FX: QueueEffect(act.a); break;
    case O_DEAL: ActQueueDeal(); break;
    case O_ILLUS_OFF: ReleaseIllustration(); break;
    case O_RESETDEAL:
        std::fill(std::begin(w.dwDeal), std::end(w.dwDeal), 0u);
        // Step 453 needs this before its two draws. With the 7 left over from the first deal, the
        // first draw would report to dwDone2 and the count of 8 would end step 456 after a single
        // card.
        w.nDealQueued = w.nDealCounter = 0;
        break;
    case O_PANEL: SetActPhasePanel(act.a, act.b, act.c); break;
    case O_LAMP: SetActPhaseLamp(act.a, 1, act.c); break;
    case O_HAND: SetActHandOpen(act.a, act.b, HandIndex(act.a, act.c)); break;
    case O_DRAW: ActQueueCardMove(ACT_DRAW, act.a, 0, HandIndex(act.a, act.c), &w.dwDone); break;
    case O_FRAME:
        // An a of 0 turns b from a height into an area of the human: step 88 frames area 4 with
        // guide 2, while step 80 frames the point (88, 440).
        if (act.a == 0) {
            const DECKPOS at = DeckGetAreaPos(0, act.b);
            Frame(at.x, at.y, 0, act.c);
        } else {
            Frame(act.a, act.b, 0, act.c);
        }
        break;
    case O_FRAMESIDE: {
        // The table gives the place before the turn, and CardTurnedPos works out where the 70 by
        // 100 frame has to lie. TutorialHitFrameTurned goes back the other way with
        // CardUnturnedPos.
        const DECKPOS at = CardTurnedPos(act.a, act.b, kFrameW, kFrameH);
        Frame(at.x, at.y, 1, act.c);
        break;
    }
    case O_DECKFRAME: ShowDeckFrame(); break;
    case O_FRAMEOFF:
        spr[TUTSPR_FRAME].flags |= DRAWFLAG_HIDE;
        spr[TUTSPR_FRAME].rotZ = 0;
        FormSetGuide(0);
        break;
    case O_MARK: Mark(act.a); break;
    case O_CLEARMARK: ClearMarks(); break;
    case O_HOLD: Hold(act.a, act.b); break;
    case O_MOVE: Move(act.a, act.b, act.c, act.d); break;
    case O_TORULE: QueueToRule(act.a, act.b, act.c ? &w.dwDone2 : &w.dwDone); break;
    case O_LAYOUTRULE: DeckLayoutRule(act.a, act.b); break;
    case O_SHOW: Show(act.a, act.b); break;
    case O_LARGEBREAK: {
        SPRITEDRAW& s = spr[TUTSPR_LARGE_BREAK];
        SprSetTexture(s, w.pLarge[1]);
        s.x = 42;
        s.y = 100;
        s.scale = 1.0f;
        s.rotX = s.rotY = s.rotZ = 0;
        // Together with the lines above this undoes what earlier effects left in the sprite's
        // texture, place, turn and scale. Flags of 0 drop DRAWFLAG_HIDE as well as
        // SPRFLAG_TRANSFORM, so the card is shown and drawn plain.
        s.flags = 0;
        break;
    }
    case O_POINTER: Pointer(act.a, act.b, act.c); break;
    case O_HELDLARGE: HeldLarge(act.b); break;
    case O_SPOTS_FIRST:
        w.nSpot = 0;
        ShowSpot(act.a, w.nSpot++);
        break;
    case O_SPOTS:
        // O_SPOTS_FIRST leaves nSpot at 1, so for set 0 three calls show spots 1 to 3 and the
        // fourth finds nSpot at 4 and falls through. Until then the answer 1 skips the rest of the
        // row, which keeps the large card and the pointer on screen.
        if (w.nSpot < kSpotSets[act.a].count) {
            ShowSpot(act.a, w.nSpot++);
            task->progno = kSpotSets[act.a].wait;
            return 1;
        }
        if (w.pWindow) FormDestroy(w.pWindow);
        w.pWindow = nullptr;
        break;
    case O_DRAWCOUNT: BlUpdateDrawCount(); break;
    case O_FLIP: QueueFlip(); break;
    case O_CLOSEWIN:
        if (w.pWindow) FormDestroy(w.pWindow);
        w.pWindow = nullptr;
        break;
    case O_END:
        // Set before the menu task is created, so the flag already reads 1 while that task is
        // being set up.
        g_bTutorialClear = 1;
        MenuCreateTask(0);
        return 2;
    }
    return 0;
}

// Makes the frame's alpha swing between 0.75 and 1 in runs of ten frames. TutorialInit starts with
// the counter at 10 and rising at 0, so the first call turns to rising: alpha climbs from 0.75 to
// 0.975, then falls from 1 to 0.775, and so on. It runs whether or not the frame is shown.
void Pulse()
{
    TutWork& w = *g_pTut;
    if (w.nPulse >= 10) {
        w.bPulseRising = !w.bPulseRising;
        w.nPulse = 0;
    }
    const float progress = w.nPulse / 10.0f;
    w.pSprites[TUTSPR_FRAME].alpha = w.bPulseRising ? 0.75f + 0.25f * progress : 1.0f - 0.25f * progress;
    ++w.nPulse;
}

// Switches the pointer every six frames: shown for counts 0 to 5, invisible for 6 to 11, and so
// on. After three gaps it is shown again from count 36, and the counter stops at 42, so the
// pointer stays visible until RestartBlink starts anew.
void Blink()
{
    TutWork& w = *g_pTut;
    const int n = w.nBlink / 6;
    if (n <= 6) {
        w.pSprites[TUTSPR_POINTER].alpha = (n % 2) ? 0.0f : 1.0f;
        ++w.nBlink;
    }
}

int InList(const uint16_t* list, size_t n, int step) { return std::find(list, list + n, step) != list + n; }

}  // namespace

TASKNODE* CreateTutorial()
{
    TASKDESC desc;
    TaskInitDesc(&desc);
    strcpy(desc.name, "Tutorial");
    desc.id = TUTORIAL_TASK_ID;
    desc.priority = TUTORIAL_TASK_PRIORITY;
    desc.init = TutorialInit;
    desc.release = TutorialRelease;
    desc.exec = TutorialExec;
    desc.draw = TutorialDraw;
    desc.message = TutorialMsgCB;
    TASKNODE* node = TaskCreate(&desc);
    // The sounds are loaded once there is a task node for them; TutorialRelease gives the same
    // list back.
    if (node) SoundLoadSEList(kSoundList);
    return node;
}

int TutorialInit(TASKDESC*)
{
    if (g_pTut) return kTaskDelete;
    g_pTut = new TutWork;
    TutWork& w = *g_pTut;
    std::fill(std::begin(w.index), std::end(w.index), int16_t(-1));
    // Row 10 holds step 44, so index[44] becomes 10. If two rows had the same number, the later
    // one would win and the earlier would not be reached.
    for (int i = 0; i < int(sizeof(kSteps) / sizeof(kSteps[0])); ++i) w.index[kSteps[i].step] = int16_t(i);
    const int entries[] = {109, 401, 402, 403};
    for (int i = 0; i < 4; ++i) w.texTbl[i] = TEXTBL{entries[i], nullptr, nullptr, 0};
    // The row with -1 ends the table, which is why texTbl has five places for four textures.
    w.texTbl[4] = TEXTBL{-1, nullptr, nullptr, 0};
    // Allocated before any texture, deck or board task is taken, so a failure here has just the
    // TutWork to undo.
    w.pSprites = static_cast<SPRITEDRAW*>(g_Memory.Alloc(sizeof(SPRITEDRAW) * TUTORIAL_SPRITE_NUM, kSpriteTag));
    if (!w.pSprites) {
        delete g_pTut;
        g_pTut = nullptr;
        return kTaskDelete;
    }
    TexTblLoad(w.texTbl);
    // Card 209 is fetched here for the pile and again below for the large break card. Each fetch
    // has its own release, so the pile can be given back in step 11 while later steps still show
    // the large card.
    for (int i = 0; i < kIllustrationNum; ++i) w.pIllus[i] = GlobalGetCardTex(g_TutorialIllustration[i].cardNo, 1, 0);
    w.bIllusHeld = 1;
    w.pLarge[0] = GlobalGetCardTex(1, 1, 0);
    w.pLarge[1] = GlobalGetCardTex(209, 1, 0);
    BlSetupDeck(0, g_TutorialHumanDeck, 0);
    BlSetupDeck(1, g_TutorialCpuDeck, 0);
    BuildSprites();
    ActResetDoneFlags();
    if (!DeckTaskCreate(0)) g_Log.Write("Tutorial: the board task did not start\n");
    w.nPulse = 10;
    w.bPulseRising = 0;
    RestartBlink();
    return kTaskKeep;
}

int TutorialRelease(TASKDESC*)
{
    // Nothing to release when the setup did not finish or the state is already gone.
    if (!g_pTut) return 0;
    TutWork& w = *g_pTut;
    DeckTaskDelete();
    FormDestroyListed(w.pWindow);
    FormSetGuide(0);
    // Has to come before the sprite array is freed, because it also hides and unbinds the pile's
    // sprites in that array.
    ReleaseIllustration();
    if (w.pLarge[0]) GlobalReleaseCardTex(1, 1, 0);
    if (w.pLarge[1]) GlobalReleaseCardTex(209, 1, 0);
    g_Memory.Free(w.pSprites, kSpriteTag);
    SoundReleaseSEList(kSoundList);
    BlReleaseDeck(1);
    BlReleaseDeck(0);
    TexTblRelease(w.texTbl);
    // The veil belongs to g_Fade and outlasts this task. If the lesson ends while a veiled step is
    // running, this keeps the next screen from staying dark.
    g_Fade.SetVeil(0, kVeilColour, kVeilPriority, FADE_VEIL_ALL);
    delete g_pTut;
    g_pTut = nullptr;
    return 0;
}

int TutorialExec(TASKDESC* task)
{
    if (!g_pTut) return kTaskDelete;
    TutWork& w = *g_pTut;
    Pulse();
    Blink();
    // A number beyond the index array, or one without a row, gives -1. The task then logs it and
    // ends, since there is no row to say how to go on.
    const int row = task->progno < kStepMax ? w.index[task->progno] : -1;
    if (row < 0) {
        g_Log.Write("Tutorial: no step ");
        g_Log.WriteNum(task->progno);
        g_Log.Write("\n");
        return kTaskDelete;
    }
    const TutStep& step = kSteps[row];
    if (!Holds(step.cond)) return kTaskKeep;
    // The condition is asked again on each waiting frame, and a frame counts only if it holds.
    // With a delay of 15 the actions run on the sixteenth such frame, with 0 on the first.
    if (++w.nWait <= step.delay) return kTaskKeep;
    w.nWait = 0;
    for (const TutAct& act : step.acts) {
        const int over = Act(task, act);
        // O_END has created the menu task by now, so the tutorial asks to be deleted.
        if (over == 2) return kTaskDeleteEndPass;
        // O_SPOTS has set progno back to its waiting step; reaching the assignment below would
        // overwrite it with the row's next step.
        if (over) return kTaskKeep;
    }
    task->progno = step.next;
    return kTaskKeep;
}

int TutorialDraw(TASKDESC*)
{
    if (!g_pTut) return kTaskKeep;
    for (int i = 0; i < TUTORIAL_SPRITE_NUM; ++i) DrawListPushSprite(&g_pTut->pSprites[i]);
    return kTaskKeep;
}

int TutorialMsgCB(TASKDESC* task, int32_t code, void*, int32_t)
{
    // Other messages, and a request that comes when no lesson state exists, are left unanswered
    // with 0. A close request on a step in neither list also changes nothing, so repeated clicks
    // cannot carry the lesson past a step that is still waiting for an action.
    if (code != FORM_MSG_CLOSE || !g_pTut) return 0;
    const int step = task->progno;
    if (InList(kCloseSteps, std::size(kCloseSteps), step)) {
        task->progno = uint16_t(step + 1);
        g_pTut->pWindow = nullptr;  // the one lesson window, closed by this answer
        return FORM_ANSWER_CLOSE;
    }
    // The answer stays 0 here, so the window is kept and pWindow remains valid for the row that
    // changes its text.
    if (InList(kKeepSteps, std::size(kKeepSteps), step)) task->progno = uint16_t(step + 1);
    return 0;
}

// The box includes its left and top edges but not its right and bottom ones: a frame at (88, 440)
// is hit for x from 88 to 157 and y from 440 to 539.
int TutorialHitFrame(int x, int y)
{
    if (!g_pTut) return 0;
    const SPRITEDRAW& f = g_pTut->pSprites[TUTSPR_FRAME];
    return x >= f.x && x < f.x + kFrameW && y >= f.y && y < f.y + kFrameH;
}

int TutorialHitFrameTurned(int x, int y)
{
    if (!g_pTut) return 0;
    const SPRITEDRAW& f = g_pTut->pSprites[TUTSPR_FRAME];
    // A sideways frame is stored at the place that makes its turned picture land correctly, not at
    // the corner seen on screen. This finds that corner, and the box is then tested with width and
    // height swapped.
    const DECKPOS at = CardUnturnedPos(f.x, f.y, kFrameW, kFrameH);
    return x >= at.x && x < at.x + kFrameH && y >= at.y && y < at.y + kFrameW;
}

// Reads the deck's place and card count and not the frame sprite, so the click area follows the
// pile even if the frame is hidden. With 33 cards the box starts 16 pixels left of and above the
// area's own place.
int TutorialHitDeck(int x, int y)
{
    const DECKPOS at = DeckGetAreaPos(0, BL_AREA_DECK);
    const int d = DeckOffset();
    return x >= at.x - d && x < at.x - d + kFrameH && y >= at.y - d && y < at.y - d + kFrameW;
}

// Null while no tutorial runs. The array is freed by TutorialRelease, so a caller must not keep
// the pointer beyond the task.
SPRITEDRAW* TutorialGetSprites() { return g_pTut ? g_pTut->pSprites : nullptr; }
FormWindow* TutorialGetWindow() { return g_pTut ? g_pTut->pWindow : nullptr; }
int TutorialSkippedPicks() { return g_pTut ? g_pTut->nSkipped : 0; }
