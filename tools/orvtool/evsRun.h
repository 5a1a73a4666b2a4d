// Runs one event of the story the way the intermission does, with a
// recorder in place of the talk screen: what the event shows and plays, its
// messages and its end, each with the cell it came from.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "EvScript.h"

struct EvsRecord {
    enum Kind { TALK, VOICE, SE, EFFECT, MES, END, ERROR } kind;
    std::string text;  // Shift-JIS: "001 00", "1001", "001 01", a message, an error
    int line;          // of the cell, from 0; -1 when there is none
    int column;
};

class CEvsRecorder : public CEvsPresenter {
public:
    explicit CEvsRecorder(const CEvScript& script) : m_Script(script) {}
    int SetBackground(const char* picture) override;
    int ShowChara(const char* chara, const char* face) override;
    int PlayVoice(int n) override;
    int PlaySE(int n) override;
    int ShowEffect(const char* a, const char* b) override;
    int IsFadeBusy() override { return 0; }
    void EndEvent() override {}
    void ReleaseSound() override {}

    std::vector<EvsRecord> records;
    std::string background;

private:
    void Add(EvsRecord::Kind kind, const std::string& text);
    const CEvScript& m_Script;
};

// Starts the event of NPC npc on the loaded script and runs it to EVENTEND,
// passing over "@SKIPMSG@" messages; a failure ends it with an ERROR record.
// An event that shows more than messageLimit messages is taken as one that
// never ends. Answers 1 when the event ended.
int EvsRunEvent(CEvScript& script, int npc, CEvsRecorder& recorder, int messageLimit = 4096);

// "talk 001 00", "voice 1001", "mes 3:2 text", "end 5:2", "error 4:2 text":
// lines and columns from 1, text in UTF-8.
std::string EvsFormatRecord(const EvsRecord& record);

// While it lives the program folder is an empty folder of its own, so the
// save at EVENTEND finds no save file and writes nowhere.
class EvsScratchFolder {
public:
    EvsScratchFolder();
    ~EvsScratchFolder();
    EvsScratchFolder(const EvsScratchFolder&) = delete;
    EvsScratchFolder& operator=(const EvsScratchFolder&) = delete;

private:
    std::string m_Former;
    std::string m_Path;
};

// Runs the event of NPC npc once for every way through its JUDGE blocks,
// each run on the script loaded afresh from text, with all flags clear; visit
// gets each run's records. Answers the number of runs, or -1 when there were
// more than maxRuns (a JUDGE inside a loop).
int EvsExploreEvent(const std::string& text, int npc, const std::function<void(const CEvsRecorder&)>& visit,
                    int maxRuns = 4096);
