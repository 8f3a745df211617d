#pragma once
// The time-line table: one time line per index, filled from the TMLN chunk and by timeline_add. A time
// line is a list of moments in ascending step order, each an event's code or a script.

#include <cstdint>
#include <string>
#include <vector>
#include "Run/Run_Event.h"

class PackageChunk;

class CTimeLine {
  public:
    CTimeLine() = default;
    ~CTimeLine() { Clear(); }
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Reads a record {name, moment count, {step, action list}...}; false (damage reported) when it
    // does not fit the package.
    bool LoadFromChunk(const PackageChunk& chunk, uint32_t recordOffset);
    int32_t GetMomentCount() const { return static_cast<int32_t>(moments_.size()); }
    // Step of moment i; 0 outside the moments.
    int32_t GetMomentTime(int32_t i) const;
    const TimeLineMoment& Moment(int32_t i) const { return moments_[static_cast<size_t>(i)]; }
    // The moment with exactly this step; -1 when none.
    int32_t FindMoment(int32_t step) const;
    // The lowest moment whose step is at or above the position; the count when none is.
    int32_t FirstMomentFrom(double position) const;
    // The highest moment whose step is at or below the position; -1 when none is.
    int32_t LastMomentUpTo(double position) const;
    // Adds the script to the moment at the step (after what it runs already), adding the moment when
    // there is none.
    void AddScript(int32_t step, int32_t scriptIndex);
    // Removes the moment at exactly this step, if there is one.
    void ClearMoment(int32_t step);
    void Clear();

  private:
    std::vector<TimeLineMoment> moments_;
};

// Reads the chunk: a count and one record offset per index (0: an empty slot).
bool TMLN_Load(const PackageChunk& chunk);
// Empties the table (before a package is read, and at shutdown).
void TimeLine_Reset();
int32_t TimeLine_Number();
bool TimeLine_Exists(int32_t index);
// Null outside the table.
CTimeLine* TimeLine_Data(int32_t index);
// "<undefined>" when the index names no time line.
const char* TimeLine_Name(int32_t index);
int32_t TimeLine_Find(const char* name);
// A new empty time line named "__newtimeline<index>"; returns its index.
int32_t TimeLine_Add();
// Later time lines move down one index; false when the index names no time line.
bool TimeLine_Delete(int32_t index);
// Readies every time line's moments before the game starts; false stops start-up.
bool TimeLine_Prepare();
