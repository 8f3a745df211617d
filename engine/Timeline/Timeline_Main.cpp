/*
 * Holds the game's time lines in one table, where a slot's position is the index scripts use.
 * TMLN_Load fills the table from the package, one slot per record, and hands each record to
 * CTimeLine::LoadFromChunk, which builds the moments and their events. Later edits go through
 * TimeLine_Add, TimeLine_Delete, AddScript and ClearMoment. The searches by position scan the
 * moments in order, so they depend on ascending steps. A moment's event is a raw pointer that its
 * time line must delete.
 */
#include "Timeline/Timeline_Main.h"

#include <memory>
#include "Object/Object_Class.h"
#include "Base/Runner_Package.h"

namespace {
// A slot with a null timeLine is an empty index of the package: it counts in TimeLine_Number but
// does not exist for the other calls.
struct TimeLineSlot {
    std::unique_ptr<CTimeLine> timeLine;
    std::string name;
};
std::vector<TimeLineSlot> g_timeLines;

// A moment's action list {count, action offsets}: the event takes its first action's code.
bool ReadMomentEvent(const PackageChunk& chunk, uint32_t listOffset, CEvent*& event) {
    const uint8_t* list = chunk.Record(listOffset, 4);
    if (!list) return Package_ReportDamage(chunk, "action list out of bounds");
    // Stored through the caller's reference at once, so the caller owns the event even when the
    // action fails to load.
    event = new CEvent();
    event->text = "";
    if (Package_ReadU32(list) == 0) return true;
    const uint8_t* first = chunk.Record(listOffset + 4, 4);
    if (first && event->LoadFromChunk(chunk, Package_ReadU32(first))) return true;
    return Package_ReportDamage(chunk, "action out of bounds");
}
} // namespace

bool CTimeLine::LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset) {
    Clear();
    const uint8_t* record = chunk.Record(recordOffset, 8);
    if (!record) return Package_ReportDamage(chunk, "record out of bounds");
    const uint32_t count = Package_ReadU32(record + 4);
    const uint8_t* pairs = chunk.Record(recordOffset + 8, count * 8);
    // The product count * 8 wraps in 32 bits: a count of 0x20000001 would ask Record for just 8
    // bytes. Comparing the count itself with the file size refuses it.
    if (count > chunk.FileSize() / 8 || (count > 0 && !pairs))
        return Package_ReportDamage(chunk, "moments out of bounds");
    for (uint32_t i = 0; i < count; ++i) {
        TimeLineMoment moment;
        moment.step = static_cast<int32_t>(Package_ReadU32(pairs + 8 * i));
        const bool read = ReadMomentEvent(chunk, Package_ReadU32(pairs + 8 * i + 4), moment.event);
        // Added before the result is checked, so that Clear can delete the event of a moment that
        // failed halfway.
        moments_.push_back(moment);
        if (!read) return false;
    }
    return true;
}

int32_t CTimeLine::GetMomentTime(int32_t i) const {
    return i >= 0 && i < GetMomentCount() ? static_cast<int32_t>(Moment(i).step) : 0;
}

int32_t CTimeLine::FindMoment(int32_t step) const {
    for (int32_t i = 0; i < GetMomentCount(); ++i)
        if (Moment(i).step == step) return i;
    return -1;
}

// With steps 5, 10 and 20, position 10 gives 1, 10.5 gives 2 and 21 gives 3, the count.
int32_t CTimeLine::FirstMomentFrom(double position) const {
    int32_t i = 0;
    while (i < GetMomentCount() && Moment(i).step < position)
        ++i;
    return i;
}

int32_t CTimeLine::LastMomentUpTo(double position) const {
    int32_t i = GetMomentCount() - 1;
    while (i >= 0 && Moment(i).step > position)
        --i;
    return i;
}

void CTimeLine::AddScript(int32_t step, int32_t scriptIndex) {
    if (int32_t at = FindMoment(step); at >= 0) {
        moments_[static_cast<size_t>(at)].scripts.push_back(scriptIndex);
        return;
    }
    TimeLineMoment moment;
    moment.step = step;
    moment.scripts = {scriptIndex};
    // Inserting after the last moment at or below the step keeps the order: adding 15 to 5, 10, 20
    // goes in at index 2. When no step is that low, -1 + 1 puts it at the front.
    moments_.insert(moments_.begin() + (LastMomentUpTo(step) + 1), moment);
}

void CTimeLine::ClearMoment(int32_t step) {
    const int32_t at = FindMoment(step);
    if (at < 0) return;
    // Erasing the moment does not free its event, so that goes first.
    delete moments_[static_cast<size_t>(at)].event;
    moments_.erase(moments_.begin() + at);
}

void CTimeLine::Clear() {
    for (TimeLineMoment& moment : moments_)
        delete moment.event;
    moments_.clear();
}

// ---- the table ---------------------------------------------------------------------------------------

bool TMLN_Load(const PackageChunk& chunk) {
    g_timeLines.clear();
    std::vector<uint8_t*> records;
    if (!Package_ReadRecordList(chunk, 8, records)) return false;
    g_timeLines.resize(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // An empty slot is kept, so the time lines after it hold their package indices.
        if (!records[i]) continue;
        const char* name;
        if (!chunk.Text(Package_ReadU32(records[i]), name))
            return Package_ReportDamage(chunk, "name out of bounds");
        g_timeLines[i].name = name ? name : "";
        g_timeLines[i].timeLine = std::make_unique<CTimeLine>();
        if (!g_timeLines[i].timeLine->LoadFromChunk(chunk, static_cast<uint32_t>(records[i] - chunk.File())))
            return false;
    }
    return true;
}

void TimeLine_Reset() {
    g_timeLines.clear();
}

int32_t TimeLine_Number() {
    return static_cast<int32_t>(g_timeLines.size());
}

bool TimeLine_Exists(int32_t index) {
    return TimeLine_Data(index) != nullptr;
}

// The time line is held by pointer, so the result survives growth of the table, until that time
// line is deleted or the table cleared.
CTimeLine* TimeLine_Data(int32_t index) {
    if (index < 0 || index >= TimeLine_Number()) return nullptr;
    return g_timeLines[static_cast<size_t>(index)].timeLine.get();
}

// The text belongs to the slot: copy it if the table may change while it is in use.
const char* TimeLine_Name(int32_t index) {
    return TimeLine_Exists(index) ? g_timeLines[static_cast<size_t>(index)].name.c_str() : "<undefined>";
}

// The lowest index wins when names repeat, and empty slots are passed over.
int32_t TimeLine_Find(const char* name) {
    for (int32_t i = 0; i < TimeLine_Number(); ++i)
        if (TimeLine_Exists(i) && g_timeLines[static_cast<size_t>(i)].name == name) return i;
    return -1;
}

int32_t TimeLine_Add() {
    const int32_t index = TimeLine_Number();
    g_timeLines.push_back({std::make_unique<CTimeLine>(), "__newtimeline" + std::to_string(index)});
    return index;
}

bool TimeLine_Delete(int32_t index) {
    if (!TimeLine_Exists(index)) return false;
    g_timeLines.erase(g_timeLines.begin() + index);
    return true;
}

// Event code is compiled ahead of time, so the moments are ready as read.
bool TimeLine_Prepare() {
    return true;
}
