// orvart cards SRCDIR OUTDIR CARDS.csv...: the two pictures of every card.
//
// Each card gets picture 0, the large one (280 x 400: the board draws it at a
// quarter and at a half, the tutorial and deck edit at full size), and
// picture 1, the small one (70 x 100, drawn at its own size in the item
// lists), filled from the templates card_large.svg and card_small.svg of
// SRCDIR with the card's numbers, its faction's palette and mark
// (factions.csv), its races (races.csv, by class-icon bit) and an emblem
// drawn from its number, so that no two cards look alike. Pictures go to
// OUTDIR/SET/largeNNNN.img and smallNNNN.img in the pack image layout, by
// picture set and picture index, as `orvtool card-build` takes them.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

#include "jobs.h"
#include "raster.h"
#include "table.h"
#include "verbs.h"

namespace art {

namespace {

struct Faction {
    std::string name, base, dark, light, accent;
    int motif;
};

struct Card {
    int no, set, index, kind, mental, attack, endurance, cost, factor, faction, drawBonus, flags, nameId;
    uint64_t races;
    std::string name;
    int line;
};

// Deterministic numbers from a card number, for the emblem's shapes.
struct Dice {
    uint32_t s;
    int Below(int n)
    {
        s = s * 1103515245u + 12345u;
        return static_cast<int>((s >> 16) % static_cast<uint32_t>(n));
    }
};

std::string Num(double v)
{
    char b[32];
    snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// The background motif of a faction, in the emblem's 200 × 200 space.
std::string Motif(int motif, const Faction& f, Dice& d)
{
    std::string s;
    switch (motif) {
    case 0:  // circuit lines
        for (int i = 0; i < 7; ++i) {
            const int y = 20 + d.Below(160), x = d.Below(120);
            s += "<path d='M" + std::to_string(x) + " " + std::to_string(y) + " h" + std::to_string(30 + d.Below(50)) +
                 " l12 -12 h" + std::to_string(20 + d.Below(40)) + "' stroke='" + f.light +
                 "' stroke-width='2' fill='none' opacity='0.45'/>";
            s += "<circle cx='" + std::to_string(x) + "' cy='" + std::to_string(y) + "' r='3' fill='" + f.accent + "'/>";
        }
        break;
    case 1:  // stars
        for (int i = 0; i < 14; ++i) {
            const int x = d.Below(200), y = d.Below(200), r = 1 + d.Below(3);
            s += "<circle cx='" + std::to_string(x) + "' cy='" + std::to_string(y) + "' r='" + std::to_string(r) +
                 "' fill='" + f.accent + "' opacity='0.8'/>";
        }
        s += "<path d='M0 170 Q50 130 100 160 T200 150 V200 H0Z' fill='" + f.dark + "' opacity='0.6'/>";
        break;
    case 2:  // gears
        for (int i = 0; i < 3; ++i) {
            const int x = 30 + d.Below(140), y = 30 + d.Below(140), r = 18 + d.Below(22);
            s += "<circle cx='" + std::to_string(x) + "' cy='" + std::to_string(y) + "' r='" + std::to_string(r) +
                 "' fill='none' stroke='" + f.light + "' stroke-width='7' stroke-dasharray='6 5' opacity='0.5'/>";
        }
        break;
    case 3:  // moon and mist
        s += "<circle cx='" + std::to_string(140 + d.Below(30)) + "' cy='" + std::to_string(40 + d.Below(20)) +
             "' r='26' fill='" + f.accent + "' opacity='0.85'/>";
        s += "<path d='M0 150 Q60 120 120 150 T200 140 V200 H0Z' fill='" + f.light + "' opacity='0.25'/>";
        break;
    default:  // rays
        for (int i = 0; i < 10; ++i) {
            const int a = d.Below(360);
            s += "<path d='M100 110 L" + std::to_string(100 + 140 * (a % 2 ? 1 : -1)) + " " +
                 std::to_string(a % 200) + " L" + std::to_string(100 + 140 * (a % 2 ? 1 : -1)) + " " +
                 std::to_string(a % 200 + 18) + "Z' fill='" + f.accent + "' opacity='0.18'/>";
        }
        break;
    }
    return s;
}

// The figure: a bust for characters, a sigil behind a smaller bust for
// breaks; its head piece follows the first race.
std::string Figure(const Card& c, const Faction& f, Dice& d)
{
    std::string s;
    const bool brk = c.kind == 1;
    if (brk) {
        std::string star;
        const int points = 5 + d.Below(4);
        for (int i = 0; i < points * 2; ++i) {
            const double a = 3.14159265 * i / points;
            const double r = i % 2 ? 40 : 92;
            star += (i ? " L" : "M") + Num(100 + r * std::sin(a)) + " " + Num(100 - r * std::cos(a));
        }
        s += "<path d='" + star + "Z' fill='" + f.accent + "' opacity='0.55'/>";
        s += "<circle cx='100' cy='100' r='70' fill='none' stroke='" + f.light + "' stroke-width='3' opacity='0.7'/>";
    }
    const double k = brk ? 0.8 : 1.0;
    auto X = [k](double v) { return Num(100 + (v - 100) * k); };
    auto Y = [k](double v) { return Num(200 + (v - 200) * k); };
    int race = 0;
    while (race < 45 && !(c.races >> race & 1)) ++race;
    const std::string body = f.dark, rim = f.light;
    // Head piece by race group.
    const int piece = race / 2 % 6;
    std::string head;
    switch (piece) {
    case 0:  // horns
        head = "<path d='M" + X(78) + " " + Y(70) + " L" + X(66) + " " + Y(30) + " L" + X(88) + " " + Y(62) + "Z M" +
               X(122) + " " + Y(70) + " L" + X(134) + " " + Y(30) + " L" + X(112) + " " + Y(62) + "Z' fill='" + rim + "'/>";
        break;
    case 1:  // halo
        head = "<ellipse cx='" + X(100) + "' cy='" + Y(40) + "' rx='" + Num(26 * k) + "' ry='" + Num(7 * k) +
               "' fill='none' stroke='" + f.accent + "' stroke-width='4'/>";
        break;
    case 2:  // visor
        head = "<rect x='" + X(78) + "' y='" + Y(68) + "' width='" + Num(44 * k) + "' height='" + Num(9 * k) +
               "' rx='3' fill='" + f.accent + "'/>";
        break;
    case 3:  // ears
        head = "<path d='M" + X(76) + " " + Y(62) + " L" + X(80) + " " + Y(34) + " L" + X(94) + " " + Y(52) + "Z M" +
               X(124) + " " + Y(62) + " L" + X(120) + " " + Y(34) + " L" + X(106) + " " + Y(52) + "Z' fill='" + body +
               "' stroke='" + rim + "' stroke-width='2'/>";
        break;
    case 4:  // crown
        head = "<path d='M" + X(80) + " " + Y(52) + " L" + X(84) + " " + Y(32) + " L" + X(92) + " " + Y(44) + " L" +
               X(100) + " " + Y(28) + " L" + X(108) + " " + Y(44) + " L" + X(116) + " " + Y(32) + " L" + X(120) + " " +
               Y(52) + "Z' fill='" + f.accent + "'/>";
        break;
    default:  // hood
        head = "<path d='M" + X(70) + " " + Y(92) + " Q" + X(100) + " " + Y(20) + " " + X(130) + " " + Y(92) +
               "' fill='none' stroke='" + rim + "' stroke-width='6'/>";
        break;
    }
    const int shoulder = 40 + d.Below(25);
    s += "<path d='M" + X(100 - shoulder - 20) + " " + Y(200) + " Q" + X(100 - shoulder) + " " + Y(118) + " " + X(100) +
         " " + Y(112) + " Q" + X(100 + shoulder) + " " + Y(118) + " " + X(100 + shoulder + 20) + " " + Y(200) +
         "Z' fill='" + body + "' stroke='" + rim + "' stroke-width='3'/>";
    s += "<circle cx='" + X(100) + "' cy='" + Y(76) + "' r='" + Num(27 * k) + "' fill='" + body + "' stroke='" + rim +
         "' stroke-width='3'/>";
    s += head;
    // Eyes, so the figure looks out of the card.
    s += "<ellipse cx='" + X(90) + "' cy='" + Y(78) + "' rx='" + Num(3.5 * k) + "' ry='" + Num(2.5 * k) + "' fill='" +
         f.accent + "'/><ellipse cx='" + X(110) + "' cy='" + Y(78) + "' rx='" + Num(3.5 * k) + "' ry='" + Num(2.5 * k) +
         "' fill='" + f.accent + "'/>";
    // A mark on the chest in the faction's accent colour.
    s += "<circle cx='" + X(100) + "' cy='" + Y(160) + "' r='" + Num((8 + d.Below(6)) * k) + "' fill='" + f.accent + "'/>";
    // What the figure holds.
    switch (d.Below(5)) {
    case 0:  // sword
        s += "<path d='M" + X(150) + " " + Y(190) + " L" + X(170) + " " + Y(60) + " L" + X(176) + " " + Y(62) + " L" + X(158) +
             " " + Y(192) + "Z' fill='" + rim + "'/><rect x='" + X(142) + "' y='" + Y(160) + "' width='" + Num(26 * k) +
             "' height='" + Num(6 * k) + "' fill='" + f.accent + "' transform='rotate(8 " + X(155) + " " + Y(163) + ")'/>";
        break;
    case 1:  // staff with an orb
        s += "<rect x='" + X(152) + "' y='" + Y(70) + "' width='" + Num(6 * k) + "' height='" + Num(130 * k) + "' fill='" +
             rim + "'/><circle cx='" + X(155) + "' cy='" + Y(62) + "' r='" + Num(13 * k) + "' fill='" + f.accent +
             "' stroke='" + rim + "' stroke-width='2'/>";
        break;
    case 2:  // shield
        s += "<path d='M" + X(30) + " " + Y(130) + " H" + X(70) + " V" + Y(160) + " Q" + X(70) + " " + Y(185) + " " + X(50) +
             " " + Y(195) + " Q" + X(30) + " " + Y(185) + " " + X(30) + " " + Y(160) + "Z' fill='" + f.base + "' stroke='" +
             f.accent + "' stroke-width='3'/>";
        break;
    case 3:  // floating sigils
        for (int i = 0; i < 2; ++i)
            s += "<rect x='" + X(24 + 138 * i) + "' y='" + Y(40 + 30 * i) + "' width='" + Num(14 * k) + "' height='" +
                 Num(14 * k) + "' fill='none' stroke='" + f.accent + "' stroke-width='2' transform='rotate(45 " +
                 X(31 + 138 * i) + " " + Y(47 + 30 * i) + ")'/>";
        break;
    default:  // an aura
        s += "<circle cx='" + X(100) + "' cy='" + Y(110) + "' r='" + Num(80 * k) + "' fill='none' stroke='" + f.accent +
             "' stroke-width='2' stroke-dasharray='3 6' opacity='0.8'/>";
        break;
    }
    return s;
}

// The first character (UTF-8) of a text.
std::string FirstChar(const std::string& text)
{
    if (text.empty()) return text;
    const unsigned char b0 = static_cast<unsigned char>(text[0]);
    const size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 1;
    return text.substr(0, len);
}

// Characters of a UTF-8 text, a half-width one counting half, for fitting names.
double TextWidth(const std::string& text)
{
    double w = 0;
    for (unsigned char b : text) {
        if (b < 0x80) w += 0.55;
        else if (b >= 0xC0) w += 1;
    }
    return w;
}

// The largest font size up to most at which the text fits the width.
std::string FitSize(const std::string& text, double width, double most)
{
    const double w = TextWidth(text);
    return Num(w > 0 && width / w < most ? width / w : most);
}

// The class icons in a row from (x, y): a disc per race with the race's first
// character where the disc is large enough to read it. Each race has its own
// colour, so that two cards sharing an icon show it alike at any size.
std::string Icons(const Card& c, const std::vector<std::string>& races, double x, double y, double size, double gap,
                  double rim)
{
    std::string s;
    for (int bit = 0; bit < 45; ++bit) {
        if (!(c.races >> bit & 1)) continue;
        char colour[32];
        const int hue = bit * 137 % 360;
        snprintf(colour, sizeof colour, "hsl(%d,55%%,30%%)", hue);
        s += "<g transform='translate(" + Num(x) + " " + Num(y) + ")'><circle cx='" + Num(size / 2) + "' cy='" +
             Num(size / 2) + "' r='" + Num(size / 2 - rim / 2) + "' fill='" + colour +
             "' stroke='#f4e7b0' stroke-width='" + Num(rim) + "'/>";
        if (size >= 16)
            s += "<text x='" + Num(size / 2) + "' y='" + Num(size * 0.69) + "' font-size='" + Num(size * 0.56) +
                 "' text-anchor='middle' fill='#ffffff'>" + XmlEscape(FirstChar(races[static_cast<size_t>(bit)])) +
                 "</text>";
        s += "</g>";
        x += size + gap;
    }
    return s;
}

// The faction's mark: a disc of its dark colour holding its sign in its
// accent colour, centred on (cx, cy). The signs differ in outline, so the
// five tell apart at a few pixels.
std::string FactionMark(const Faction& f, double cx, double cy, double r)
{
    std::string sign;
    switch (f.motif) {
    case 0:  // a chip
        sign = "<rect x='30' y='30' width='40' height='40' rx='4'/><path d='M40 18 V82 M60 18 V82 M18 40 H82 M18 60 H82' "
               "stroke='" + f.accent + "' stroke-width='9'/>";
        break;
    case 1:  // a star
        sign = "<path d='M50 12 L60 38 L88 39 L66 56 L74 84 L50 68 L26 84 L34 56 L12 39 L40 38 Z'/>";
        break;
    case 2:  // a gear
        sign = "<circle cx='50' cy='50' r='24' fill='none' stroke='" + f.accent +
               "' stroke-width='14'/><circle cx='50' cy='50' r='34' fill='none' stroke='" + f.accent +
               "' stroke-width='12' stroke-dasharray='10 8'/>";
        break;
    case 3:  // a crescent
        sign = "<path d='M62 14 A37 37 0 1 0 86 62 A30 30 0 1 1 62 14 Z'/>";
        break;
    default:  // a crown
        sign = "<path d='M16 74 L20 30 L36 50 L50 22 L64 50 L80 30 L84 74 Z'/>";
        break;
    }
    return "<circle cx='" + Num(cx) + "' cy='" + Num(cy) + "' r='" + Num(r) + "' fill='" + f.dark + "' stroke='" +
           f.accent + "' stroke-width='" + Num(r / 6) + "'/><svg x='" + Num(cx - r * 0.8) + "' y='" + Num(cy - r * 0.8) +
           "' width='" + Num(r * 1.6) + "' height='" + Num(r * 1.6) + "' viewBox='0 0 100 100'><g fill='" + f.accent +
           "'>" + sign + "</g></svg>";
}

// The name on two lines for the small picture: split at its "・" or after its
// first "の"; else on one line.
void SplitName(const std::string& name, std::string& first, std::string& second)
{
    const struct {
        std::string at;
        bool kept;  // on the first line
    } splits[] = {{"・", false}, {"の", true}};
    for (const auto& split : splits) {
        const size_t p = name.find(split.at);
        if (p != std::string::npos && p > 0) {
            first = name.substr(0, p + (split.kept ? split.at.size() : 0));
            second = name.substr(p + split.at.size());
            return;
        }
    }
    first = name;
    second.clear();
}

bool LoadCards(const std::string& path, std::vector<Card>& cards, std::string& err)
{
    Table t;
    if (!ReadTable(path, t, err)) return false;
    const char* columns[] = {"cardNo",    "pictSet", "pictIx", "kind",      "mental",    "attack", "endurance", "cost",
                             "factor",    "faction", "drawBonus", "flags", "iconMask0", "iconMask1", "name", "nameId"};
    int col[16];
    for (int i = 0; i < 16; ++i) {
        col[i] = t.Column(columns[i]);
        if (col[i] < 0) {
            err = path + ": no column " + columns[i];
            return false;
        }
    }
    for (size_t r = 0; r < t.rows.size(); ++r) {
        const auto& row = t.rows[r];
        auto n = [&](int i) { return static_cast<int>(strtol(row[static_cast<size_t>(col[i])].c_str(), nullptr, 0)); };
        Card c;
        c.no = n(0);
        c.set = n(1);
        c.index = n(2);
        c.kind = n(3);
        c.mental = n(4);
        c.attack = n(5);
        c.endurance = n(6);
        c.cost = n(7);
        c.factor = n(8);
        c.faction = n(9);
        c.drawBonus = n(10);
        c.flags = n(11);
        c.races = strtoull(row[static_cast<size_t>(col[12])].c_str(), nullptr, 0) |
                  strtoull(row[static_cast<size_t>(col[13])].c_str(), nullptr, 0) << 32;
        c.name = row[static_cast<size_t>(col[14])];
        c.nameId = n(15);
        c.line = t.lines[r];
        if (c.faction < 0 || c.faction > 4 || c.set < 0 || c.set > 1 || c.index < 1) {
            err = path + ":" + std::to_string(c.line) + ": faction, picture set or index out of range";
            return false;
        }
        cards.push_back(c);
    }
    return true;
}

}  // namespace

int VerbCards(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: orvart cards SRCDIR OUTDIR CARDS.csv...\n");
        return 2;
    }
    const std::string src = argv[0], out = argv[1];
    std::string err, small, large;
    std::vector<Card> cards;
    Table factionTable, raceTable;
    for (int i = 2; i < argc; ++i) {
        if (!LoadCards(argv[i], cards, err)) {
            fprintf(stderr, "orvart: %s\n", err.c_str());
            return 1;
        }
    }
    if (!ReadTable(src + "/factions.csv", factionTable, err) ||
        !ReadTable(src + "/races.csv", raceTable, err)) {
        fprintf(stderr, "orvart: %s\n", err.c_str());
        return 1;
    }
    if (!ReadTextFile(src + "/card_small.svg", small) || !ReadTextFile(src + "/card_large.svg", large)) {
        fprintf(stderr, "orvart: cannot read the card templates in %s\n", src.c_str());
        return 1;
    }
    std::vector<Faction> factions;
    for (const auto& r : factionTable.rows) {
        if (r.size() != 5) continue;
        factions.push_back({r[0], r[1], r[2], r[3], r[4], static_cast<int>(factions.size())});
    }
    std::vector<std::string> races(45, "?");
    for (const auto& r : raceTable.rows) {
        const int bit = atoi(r[0].c_str());
        if (bit >= 0 && bit < 45) races[static_cast<size_t>(bit)] = r[1];
    }
    if (factions.size() != 5) {
        fprintf(stderr, "orvart: %s/factions.csv must hold the five factions\n", src.c_str());
        return 1;
    }
    mkdir(out.c_str(), 0755);
    mkdir((out + "/000").c_str(), 0755);
    mkdir((out + "/001").c_str(), 0755);

    std::vector<Job> jobs;
    for (const Card& c : cards) {
        jobs.push_back([&, c](std::string& e) {
            const Faction& f = factions[static_cast<size_t>(c.faction)];
            Dice d{static_cast<uint32_t>(c.no) * 7919u + 17u};
            std::string raceText;
            for (int bit = 0; bit < 45; ++bit)
                if (c.races >> bit & 1) raceText += (raceText.empty() ? "" : "・") + races[static_cast<size_t>(bit)];
            std::string tags;
            if (c.drawBonus) tags += "ドロー+" + std::to_string(c.drawBonus) + "　";
            if (c.flags & 1) tags += "好戦";
            const std::string art = Motif(f.motif, f, d) + Figure(c, f, d);
            const bool brk = c.kind == 1;
            // A named card (one name on the field at a time) carries a star.
            const std::string star = c.nameId ? "★" : "";
            std::string name1, name2;
            SplitName(c.name, name1, name2);
            std::map<std::string, std::string> v = {
                {"FACTION", XmlEscape(f.name)},
                {"KIND", brk ? "ブレイク" : "キャラクター"},
                {"BASE", f.base},
                {"DARK", f.dark},
                {"LIGHT", f.light},
                {"ACCENT", f.accent},
                {"MENTAL", std::to_string(c.mental)},
                {"ATTACK", std::to_string(c.attack)},
                {"ENDURANCE", std::to_string(c.endurance)},
                {"COST", std::to_string(c.cost)},
                {"FACTOR", std::to_string(c.factor)},
                {"BREAK", brk ? "inline" : "none"},
                {"FRAME", brk ? "#e9c46a" : f.light},
                {"RACES", XmlEscape(raceText)},
                {"TAGS", XmlEscape(tags)},
                {"NUMBER", std::to_string(c.no)},
                {"ART", art},
            };
            // What differs between the two pictures: where the marks go and how large.
            std::map<std::string, std::string> large0 = v, small1 = v;
            large0["NAME"] = XmlEscape(star + c.name);
            large0["NAMESIZE"] = FitSize(star + c.name, 256, 24);
            large0["MARK"] = brk ? FactionMark(f, 178, 31, 24) : FactionMark(f, 250, 31, 26);
            large0["ICONS"] = Icons(c, races, 41, 340, 52, 4, 4);
            small1["NAME1"] = XmlEscape(star + name1);
            small1["NAME2"] = XmlEscape(name2);
            small1["NAMESIZE1"] = FitSize(star + name1, 64, 11);
            small1["NAMESIZE2"] = FitSize(name2, 64, 11);
            small1["MARK"] = brk ? FactionMark(f, 28, 10, 7.5) : FactionMark(f, 60, 10, 8);
            small1["ICONS"] = Icons(c, races, 21, 84.5, 9, 1, 1.5);
            const std::string where = "card " + std::to_string(c.no) + ": ";
            const struct {
                const std::string& tmpl;
                const std::map<std::string, std::string>& values;
                const char* file;
                int w, h;
            } pictures[] = {{large, large0, "large", 280, 400}, {small, small1, "small", 70, 100}};
            for (const auto& p : pictures) {
                char path[40];
                snprintf(path, sizeof path, "/%03d/%s%04d.img", c.set, p.file, c.index);
                std::string svg;
                if (!FillTemplate(p.tmpl, p.values, svg, e) ||
                    !RenderSvgToPackImage(svg, p.w, p.h, PngMode::Rgb, out + path, e)) {
                    e = where + e;
                    return false;
                }
            }
            return true;
        });
    }
    return RunJobs(jobs) ? 0 : 1;
}

}  // namespace art
