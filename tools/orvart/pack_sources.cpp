// orvart pack DESC SRCDIR OUTDIR: renders the pictures of one image pack, in
// the pack image layout, and writes the entry list that `orvtool pack-build`
// takes (which stores such files as they are).
//
// DESC lines (tab-separated; '#' starts a comment line):
//   ENTRY  NAME  WIDTH  HEIGHT  MODE  SVG  [KEY=VALUE ...]
// ENTRY is the entry number, or '+' for the one after the previous line; a
// number may skip ahead (the entries between get a blank filler picture, so
// the numbers the game fetches entries by stay fixed) but never go back. MODE
// is rgba, rgb or mask; SVG is a template below SRCDIR whose {{KEY}}s take the
// values given.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "jobs.h"
#include "raster.h"
#include "table.h"
#include "verbs.h"

namespace art {

namespace {

struct Picture {
    int entry;
    std::string name, svg;
    int width, height;
    PngMode mode;
    std::map<std::string, std::string> values;
    int line;
};

constexpr const char* kBlankSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' fill='#000' "
    "fill-opacity='0'/></svg>";

bool ParseDesc(const std::string& path, std::vector<Picture>& out, std::string& err)
{
    std::string text;
    if (!ReadTextFile(path, text)) {
        err = path + ": cannot read";
        return false;
    }
    std::istringstream in(text);
    std::string line;
    int number = 0, next = 0;
    std::set<std::string> names;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const std::vector<std::string> f = SplitTabs(line);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        Picture p;
        p.line = number;
        if (f.size() < 6) {
            err = where + "needs ENTRY NAME WIDTH HEIGHT MODE SVG";
            return false;
        }
        char* end = nullptr;
        p.entry = f[0] == "+" ? next : static_cast<int>(strtol(f[0].c_str(), &end, 10));
        if (f[0] != "+" && (*end || p.entry < next)) {
            err = where + "entry " + f[0] + " is not a number at or after " + std::to_string(next);
            return false;
        }
        p.name = f[1];
        p.width = atoi(f[2].c_str());
        p.height = atoi(f[3].c_str());
        if (p.width < 1 || p.height < 1 || p.width > 4096 || p.height > 4096) {
            err = where + "bad size";
            return false;
        }
        if (!ParseMode(f[4], p.mode)) {
            err = where + "mode must be rgba, rgb or mask";
            return false;
        }
        if (!names.insert(p.name).second) {
            err = where + "name " + p.name + " given twice";
            return false;
        }
        p.svg = f[5];
        for (size_t i = 6; i < f.size(); ++i) {
            const size_t eq = f[i].find('=');
            if (eq == std::string::npos) {
                err = where + "'" + f[i] + "' is not KEY=VALUE";
                return false;
            }
            p.values[f[i].substr(0, eq)] = f[i].substr(eq + 1);
        }
        next = p.entry + 1;
        out.push_back(p);
    }
    return true;
}

}  // namespace

int VerbPack(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: orvart pack DESC SRCDIR OUTDIR\n");
        return 2;
    }
    const std::string desc = argv[0], src = argv[1], out = argv[2];
    std::vector<Picture> pictures;
    std::string err;
    if (!ParseDesc(desc, pictures, err)) {
        fprintf(stderr, "orvart: %s\n", err.c_str());
        return 1;
    }
    mkdir(out.c_str(), 0755);

    std::vector<Job> jobs;
    jobs.push_back([out](std::string& e) { return RenderSvgToPackImage(kBlankSvg, 8, 8, PngMode::Rgba, out + "/_blank.img", e); });
    for (const Picture& p : pictures) {
        jobs.push_back([&p, &desc, src, out](std::string& e) {
            std::string tmpl, svg;
            if (!ReadTextFile(src + "/" + p.svg, tmpl)) {
                e = desc + ":" + std::to_string(p.line) + ": cannot read " + p.svg;
                return false;
            }
            if (!FillTemplate(tmpl, p.values, svg, e)) {
                e = desc + ":" + std::to_string(p.line) + ": " + p.svg + ": " + e;
                return false;
            }
            if (!RenderSvgToPackImage(svg, p.width, p.height, p.mode, out + "/" + p.name + ".img", e)) {
                e = desc + ":" + std::to_string(p.line) + ": " + p.svg + ": " + e;
                return false;
            }
            return true;
        });
    }
    if (!RunJobs(jobs)) return 1;

    // The entry list, in entry order, with fillers in the gaps.
    const std::string listPath = out + "/pack.list";
    FILE* list = fopen(listPath.c_str(), "w");
    if (!list) {
        fprintf(stderr, "orvart: cannot write %s\n", listPath.c_str());
        return 1;
    }
    int entry = 0;
    for (const Picture& p : pictures) {
        for (; entry < p.entry; ++entry) fprintf(list, "blank_%03d.bmp\t%s/_blank.img\n", entry, out.c_str());
        fprintf(list, "%s\t%s/%s.img\n", p.name.c_str(), out.c_str(), p.name.c_str());
        ++entry;
    }
    return fclose(list) == 0 ? 0 : 1;
}

}  // namespace art
