// The card table that the board and rules tests play with (all category 1).
#pragma once
#include <vector>

#include "boardBuilder.h"

// 1 plain character (faction 0, mental power 2); 2 and 3 characters of one
// name (id 10); 4 plain break card; 5 break card of name 10; 6 character of
// mental power 0; 7 to 9 fillers; 11 break card of cost 3; 12 break card that
// needs 2 of faction 1; 13 faction 1 character with draw bonus 2; 14
// aggressive character; 15 character without the first class icon; 16 break
// card and 17 character of the second class icon only.
inline const std::vector<TestCard>& BoardTestCards()
{
    static const std::vector<TestCard> cards = [] {
        std::vector<TestCard> c;
        const auto chara = [&](uint16_t no, uint8_t faction, uint8_t mental) -> TestCard& {
            c.push_back(TestCard{no});
            c.back().faction = faction;
            c.back().mental = mental;
            return c.back();
        };
        const auto breaker = [&](uint16_t no, uint8_t faction) -> TestCard& {
            c.push_back(TestCard{no});
            c.back().kind = CARD_KIND_BREAK;
            c.back().faction = faction;
            return c.back();
        };
        chara(1, 0, 2).name = "Ash";
        TestCard& two = chara(2, 1, 1);
        two.nameId = 10;
        two.drawBonus = 1;
        chara(3, 0, 3).nameId = 10;
        breaker(4, 0);
        breaker(5, 0).nameId = 10;
        chara(6, 2, 0);
        chara(7, 0, 1);
        chara(8, 0, 1);
        chara(9, 0, 1);
        breaker(11, 0).cost = 3;
        breaker(12, 1).factor = 2;
        chara(13, 1, 2).drawBonus = 2;
        chara(14, 3, 1).flags = CARD_FLAG_AGGRESSIVE;
        chara(15, 0, 1).icons0 = 2;
        TestCard& sixteen = breaker(16, 0);
        sixteen.icons0 = 0;
        sixteen.icons1 = 4;
        TestCard& seventeen = chara(17, 0, 1);
        seventeen.icons0 = 0;
        seventeen.icons1 = 4;
        return c;
    }();
    return cards;
}
