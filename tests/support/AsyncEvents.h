#pragma once
// Runs the async phase as the frame step does and keeps what each raised event saw in async_load, so a
// test reads the maps after they are gone.

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Base/LoadSave.h"
#include "Platform/Thread.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_Instance.h"
#include "IO/LoadSave_Http.h"

struct RaisedAsyncEvent {
    int32_t subtype;
    std::map<std::string, std::string> map;     // numbers printed as integers when they are whole
    std::map<std::string, std::string> headers; // the map named by "response_headers", when there is one
};

inline std::string AsyncValueText(const ScriptValue& value) {
    if (ValueKind(&value) == VALUE_STRING) return value.str && value.str->text ? value.str->text : "";
    if (ValueKind(&value) == VALUE_INT64) return std::to_string(value.i64);
    const double number = ValueKind(&value) == VALUE_REAL ? value.real : NAN;
    char text[64];
    if (std::isfinite(number) && number == std::floor(number))
        std::snprintf(text, sizeof text, "%" PRId64, int64_t(number));
    else
        std::snprintf(text, sizeof text, "%.17g", number);
    return text;
}

inline std::map<std::string, std::string> AsyncMapContents(int32_t id) {
    std::map<std::string, std::string> contents;
    DsMutex_Lock ds;
    const CDS_Map* map = DS_GetMap(id);
    for (CDS_MapElement* entry = map ? map->FirstElement() : nullptr; entry; entry = map->NextElement(entry))
        contents[AsyncValueText(entry->key)] = AsyncValueText(entry->value);
    return contents;
}

inline std::vector<RaisedAsyncEvent>& RaisedAsyncEvents() {
    static std::vector<RaisedAsyncEvent> events;
    return events;
}

// One pass of the frame step's async phase.
inline void RunAsyncPhase() {
    HttpProcessErrors();
    Async_HandleList([](int32_t subtype) {
        RaisedAsyncEvent event{subtype, AsyncMapContents(AsyncLoadMap), {}};
        const auto headers = event.map.find("response_headers");
        if (headers != event.map.end()) event.headers = AsyncMapContents(std::stoi(headers->second));
        RaisedAsyncEvents().push_back(event);
    });
}

// Runs async phases until `done` holds, in a bounded number of passes with a short sleep between them
// (a loaded machine gets there later, never by a deadline); false when it never held.
inline bool RunAsyncPhasesUntil(const std::function<bool()>& done, int passes = 6000) {
    for (int pass = 0; pass < passes; ++pass) {
        RunAsyncPhase();
        if (done()) return true;
        Thread_Sleep(5);
    }
    return false;
}

// The completions (event 62 without "status" 1, or any other event) raised so far.
inline std::vector<RaisedAsyncEvent> AsyncCompletions() {
    std::vector<RaisedAsyncEvent> completions;
    for (const RaisedAsyncEvent& event : RaisedAsyncEvents())
        if (event.subtype != ASYNC_EVENT_HTTP || event.map.count("status") == 0 ||
            event.map.at("status") != "1")
            completions.push_back(event);
    return completions;
}
