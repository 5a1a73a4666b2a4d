// The real program in a virtual X display: it shows its window, a second
// start raises the first and ends with 0, two starts at once leave one
// running, and SIGTERM ends it with 0 and its settings written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Takes the program, the work folder and the results file as arguments, and appends each finding
// to the results as a key=value line. It judges nothing itself: the test reads the lines
// afterwards. Without a window it writes window=none, kills the program and still exits with 0.
const char kScript[] = R"sh(set -u
B="$1"; D="$2"; R="$3"
export XDG_RUNTIME_DIR="$D/rt"
unset SDL_VIDEODRIVER
# Under the sanitizers the game's own leaks are the in-process tests' to find:
# here the X display's GL driver is unloaded at exit before the leak check
# runs, so what it keeps can no longer be told apart by its library's name.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
out() { echo "$1=$2" >> "$R"; }
"$B" /path "$D/prog" & P=$!
# The display may replace the window once while it starts: the window is the
# one that two searches a moment apart agree on.
W=
for i in $(seq 40); do
    A=$(xdotool search --name '^Orvinta$' 2>/dev/null | head -1)
    sleep 0.25
    C=$(xdotool search --name '^Orvinta$' 2>/dev/null | head -1)
    [ -n "$A" ] && [ "$A" = "$C" ] && { W=$A; break; }
done
out window "${W:-none}"
[ -n "$W" ] || { kill -KILL $P; exit 0; }
out class "$(xprop -id "$W" WM_CLASS | sed 's/.*= //')"
xdotool windowunmap --sync "$W"
timeout 10 "$B" /path "$D/prog"; out second $?
for i in $(seq 100); do
    xwininfo -id "$W" | grep -q IsViewable && break
    sleep 0.05
done
out raised "$(xwininfo -id "$W" | sed -n 's/.*Map State: //p')"
out alive "$(kill -0 $P 2>/dev/null && echo yes || echo no)"
kill -TERM $P; wait $P; out first $?

"$B" /path "$D/prog" & A=$!
"$B" /path "$D/prog" & C=$!
for i in $(seq 100); do
    n=0
    kill -0 $A 2>/dev/null && n=$((n+1))
    kill -0 $C 2>/dev/null && n=$((n+1))
    [ $n -le 1 ] && break
    sleep 0.05
done
sleep 0.3
n=0
kill -0 $A 2>/dev/null && n=$((n+1))
kill -0 $C 2>/dev/null && n=$((n+1))
out together $n
# The one left running ends on SIGTERM once it is up: on a busy machine that
# can take longer than the loser's exit.
timeout 20 xdotool search --sync --name '^Orvinta$' >/dev/null 2>&1
kill -TERM $A $C 2>/dev/null
wait $A; a=$?
wait $C; c=$?
out together_codes "$a,$c"
)sh";

// The shell's command -v exits with 0 only when it finds the name.
bool HaveTool(const char* name) { return std::system(("command -v " + std::string(name) + " >/dev/null 2>&1").c_str()) == 0; }

// Splits at the first '=', so a value may hold more of them. Lines without one are skipped, a
// repeated key keeps its last value, and a file that cannot be opened gives an empty map.
std::map<std::string, std::string> ReadResults(const fs::path& p)
{
    std::map<std::string, std::string> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) out[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return out;
}

// A file that cannot be opened reads as an empty string, so the searches in it fail and the test
// reports that.
std::string ReadFile(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

TEST(OrvintaSmokeTest, WindowSecondStartAndTermination)
{
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "xprop"})
        if (!HaveTool(tool)) GTEST_SKIP() << tool << " is missing";
    const char* buildDir = getenv("ORV_BUILD_DIR");
    ASSERT_NE(buildDir, nullptr);
    const fs::path binary = fs::path(buildDir) / "game" / "orvinta";
    ASSERT_TRUE(fs::exists(binary)) << binary;

    // The process id keeps runs at the same time apart; a folder left by an earlier run with the
    // same id is cleared first.
    const fs::path dir = fs::temp_directory_path() / ("orv_smoke_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "prog");
    fs::create_directories(dir / "rt");
    // The folder serves as XDG_RUNTIME_DIR, which must be open to its owner only.
    fs::permissions(dir / "rt", fs::perms::owner_all);
    // The temporary stream closes at the end of this statement, so the script is fully written
    // before bash reads it.
    std::ofstream(dir / "smoke.sh") << kScript;
    const fs::path results = dir / "results";

    // With -a, xvfb-run picks a free display number, so other X servers do not clash. The single
    // quotes keep paths with spaces whole.
    const std::string cmd = "xvfb-run -a -s '-screen 0 1024x768x24' bash '" + (dir / "smoke.sh").string() + "' '" +
                            binary.string() + "' '" + dir.string() + "' '" + results.string() + "' >/dev/null 2>&1";
    // A nonzero status means the display or the script could not run to its end; a missing window
    // shows up in the results instead.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    auto r = ReadResults(results);

    ASSERT_NE(r["window"], "none") << "no window captioned Orvinta";
    EXPECT_EQ(r["class"], "\"Lumbrook\", \"Lumbrook\"");
    // Had the second start kept running, timeout would have ended it after 10 seconds and given
    // 124.
    EXPECT_EQ(r["second"], "0") << "a second start ends at once with 0";
    // The script unmaps the window beforehand, so it is viewable again only if something mapped
    // it.
    EXPECT_EQ(r["raised"], "IsViewable") << "the second start brings the first window back";
    EXPECT_EQ(r["alive"], "yes");
    // Death by the signal itself would read as 143, so 0 shows that the program handled it and
    // left normally.
    EXPECT_EQ(r["first"], "0") << "SIGTERM ends the program with 0";
    const std::string ini = ReadFile(dir / "prog" / "Lumbrook.ini");
    EXPECT_NE(ini.find("[ORV]"), std::string::npos) << ini;
    // Bit 1 of "001" follows the texture memory at every start.
    EXPECT_TRUE(ini.find("001=6") != std::string::npos || ini.find("001=7") != std::string::npos) << ini;
    EXPECT_NE(ini.find("002=0"), std::string::npos) << ini;
    EXPECT_NE(ini.find("003=1"), std::string::npos) << ini;
    EXPECT_TRUE(fs::exists(dir / "prog" / "Lumbrook.log"));
    EXPECT_EQ(r["together"], "1") << "of two starts at once, one runs";
    // One code is the loser's own exit, the other that of the survivor ended by SIGTERM. Which
    // start wins does not matter, since both must be 0.
    EXPECT_EQ(r["together_codes"], "0,0");

    // A failed ASSERT returns before this, so the folder then stays for a look at its log and
    // results.
    fs::remove_all(dir);
}
