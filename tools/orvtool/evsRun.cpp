/*
 * Drives a script through one event and keeps what it would show as a list of records, and can
 * repeat that for each combination of JUDGE outcomes. The script calls the recorder through the
 * presenter interface while it executes, and the run loop adds the messages, the end and any
 * failure. The presenter and the program folder are global state: each is replaced for a while and
 * then put back.
 */
#include "evsRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "plat_file.h"
#include "plat_text.h"

namespace {

const char kSkipMes[] = "@SKIPMSG@";

}  // namespace

// The position is the script's cursor at the moment of the call, so this must run while the
// instruction is being executed.
void CEvsRecorder::Add(EvsRecord::Kind kind, const std::string& text)
{
    records.push_back({kind, text, m_Script.GetCursorLine(), m_Script.GetCursorColumn()});
}

int CEvsRecorder::SetBackground(const char* picture)
{
    // Only the latest background is kept, and no record is made of it.
    background = picture;
    return 1;
}

int CEvsRecorder::ShowChara(const char* chara, const char* face)
{
    Add(EvsRecord::TALK, std::string(chara) + " " + face);
    return 1;
}

int CEvsRecorder::PlayVoice(int n)
{
    Add(EvsRecord::VOICE, std::to_string(n));
    return 1;
}

int CEvsRecorder::PlaySE(int n)
{
    Add(EvsRecord::SE, std::to_string(n));
    return 1;
}

int CEvsRecorder::ShowEffect(const char* a, const char* b)
{
    Add(EvsRecord::EFFECT, std::string(a) + " " + b);
    return 1;
}

int EvsRunEvent(CEvScript& script, int npc, CEvsRecorder& recorder, int messageLimit)
{
    auto fail = [&](const std::string& text, int line, int column) {
        recorder.records.push_back({EvsRecord::ERROR, text, line, column});
        return 0;
    };
    // The script's own error text and position become the record; the 0 that comes back ends the
    // loop below through result.
    auto failed = [&] { return fail(script.GetLastError(), script.GetErrorLine(), script.GetErrorColumn()); };
    // The former presenter is put back after the loop, which each failure leaves by break and not
    // by return; otherwise the script would keep a pointer to a recorder that is gone.
    CEvsPresenter* const former = EvsGetPresenter();
    EvsSetPresenter(&recorder);
    char number[16];
    snprintf(number, sizeof number, "%03d", npc);
    int result = 1;
    if (!script.StartNPC(number)) result = failed();
    for (int shown = 0; result;) {
        if (!script.Execute()) {
            result = failed();
            break;
        }
        const int line = script.GetCursorLine(), column = script.GetCursorColumn();
        if (script.IsEnded()) {
            recorder.records.push_back({EvsRecord::END, "", line, column});
            break;
        }
        const char* text = script.GetMesText(script.GetCellStr(line, column));
        if (!text) {
            result = fail("message of 1,000 bytes or more", line, column);
            break;
        }
        if (!strcmp(text, kSkipMes)) continue;
        // With the default limit the 4097th message counts as a failure.
        if (++shown > messageLimit) {
            result = fail("the event never ends", line, column);
            break;
        }
        recorder.records.push_back({EvsRecord::MES, text, line, column});
    }
    EvsSetPresenter(former);
    return result;
}

std::string EvsFormatRecord(const EvsRecord& record)
{
    // The order must match EvsRecord::Kind, whose value is the index.
    static const char* const kNames[] = {"talk", "voice", "se", "effect", "mes", "end", "error"};
    std::string out = kNames[record.kind];
    if (record.kind >= EvsRecord::MES) {
        out += ' ';
        out += std::to_string(record.line + 1) + ":" + std::to_string(record.column + 1);
    }
    if (!record.text.empty()) out += " " + PlatSjisToUtf8(record.text.c_str());
    return out;
}

EvsScratchFolder::EvsScratchFolder() : m_Former(PlatGetProgramFolder())
{
    std::string pattern = (std::filesystem::temp_directory_path() / "orv_event_XXXXXX").string();
    // mkdtemp writes the real name over the X characters in place, so the pattern is the path once
    // it succeeds.
    if (mkdtemp(pattern.data())) m_Path = pattern;
    // Without a folder of its own the run goes where no save file can be.
    PlatSetProgramFolder(m_Path.empty() ? "/nonexistent" : m_Path.c_str());
}

EvsScratchFolder::~EvsScratchFolder()
{
    PlatSetProgramFolder(m_Former.c_str());
    // With an error code remove_all reports a failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    if (!m_Path.empty()) std::filesystem::remove_all(m_Path, ec);
}

namespace {

// Takes each JUDGE block the way its path says, and the false way past the
// end of the path, noting that the true way is still to be walked.
class CEvsExplorer : public CEvScript {
public:
    std::vector<int> path;
    size_t asked = 0;

protected:
    int JudgeOutcome(int) override
    {
        // Decisions left from the path are replayed first; a JUDGE beyond them is new and starts
        // with 0.
        if (asked == path.size()) path.push_back(0);
        return path[asked++];
    }
};

}  // namespace

int EvsExploreEvent(const std::string& text, int npc, const std::function<void(const CEvsRecorder&)>& visit, int maxRuns)
{
    auto script = std::make_unique<CEvsExplorer>();
    for (int runs = 1;; runs++) {
        if (runs > maxRuns) return -1;
        // Only the reading position goes back to the start; the path stays, as it tells this run
        // which way to take.
        script->asked = 0;
        CEvsRecorder recorder(*script);
        if (!script->LoadFromMem(text.data(), int(text.size()), 1)) {
            recorder.records.push_back(
                {EvsRecord::ERROR, script->GetLastError(), script->GetErrorLine(), script->GetErrorColumn()});
            visit(recorder);
            return runs;
        }
        EvsRunEvent(*script, npc, recorder);
        visit(recorder);
        // The decisions past the ones this run reached belong to no path.
        script->path.resize(script->asked);
        while (!script->path.empty() && script->path.back() == 1) script->path.pop_back();
        // Trailing ones are finished branches and have been removed; the last 0 left is turned to
        // 1. Two JUDGE blocks in a row run as 0 0, 0 1, 1 0 and 1 1, after which the path is empty
        // and 4 is returned. Twelve in a row give 4096 runs, just within the default limit.
        if (script->path.empty()) return runs;
        script->path.back() = 1;
    }
}
