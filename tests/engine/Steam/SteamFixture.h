#pragma once
// The Steam family under test: one registration as a package load runs it, with the production back end
// or a fake client, and frames of the Steam phase followed by the async phase.
#include "Base/LoadSave.h"
#include "Platform/MemoryManager.h"
#include "Base/Runner_Package.h"
#include "Base/Process.h"
#include "Steam/Steam_Bridge.h"
#include "Support/Support_FileM.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/FakeSteamBackend.h"
#include "tests/support/PackageFixture.h"
#include "IO/LoadSaveFOpen_Async.h"
#include "Runner/Runner_Form.h"
#include "Runner/VellmarkM.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

inline std::string AppIdFilePath() {
    char* folder = ExtractFilePath(GetExecutablePath());
    std::string path = std::string(folder) + "/steam_appid.txt";
    MemoryManager_Free(folder);
    return path;
}

struct SteamTest : BuiltinFamilyTest<> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        savedAppId_ = PackageHeader.steamAppId;
        Steam_Reset();
        unlink(AppIdFilePath().c_str());
        Async_ClearList();
        RaisedAsyncEvents().clear();
    }
    void TearDown() override {
        Steam_Shutdown();
        Steam_Reset();
        Steam_SetBackend(nullptr);
        PackageHeader.steamAppId = savedAppId_;
        unlink(AppIdFilePath().c_str());
        Async_ClearList();
        RaisedAsyncEvents().clear();
        BuiltinFamilyTest::TearDown();
    }
    // One registration of the family, as a package load runs it; returns what it logged.
    std::string Register(int32_t appId) {
        PackageHeader.steamAppId = uint32_t(appId);
        ConsoleCapture consoles;
        BuiltinFunction_FreeAll();
        Function_Steam_Init();
        return consoles.debug.text;
    }
    std::string AppIdFile() {
        std::ifstream file(AppIdFilePath(), std::ios::binary);
        if (!file) return "<none>";
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    void UseFake() { Steam_SetBackend(&fake); }
    // The layer started on the fake client, its first frame run (the statistics have arrived).
    void StartOnFake() {
        UseFake();
        Register(480);
        Frame();
        RaisedAsyncEvents().clear();
    }
    // The frame's Steam phase and then its async phase; returns what they logged.
    std::string Frame() {
        ConsoleCapture consoles;
        Steam_Update();
        RunAsyncPhase();
        return consoles.debug.text;
    }
    // Calls a built-in; returns what it logged.
    std::string Logged(const char* name, std::vector<vel::Value> args, vel::Value* result = nullptr) {
        ConsoleCapture consoles;
        vel::Value value = CallBuiltin(name, std::move(args));
        if (result) *result = value;
        return consoles.debug.text;
    }
    std::vector<RaisedAsyncEvent>& Events() { return RaisedAsyncEvents(); }

    FakeSteamBackend fake;

  private:
    uint32_t savedAppId_ = 0;
};

inline vel::Value Int64Value(int64_t number) {
    vel::Value value;
    value.i64 = number;
    value.flags = 0;
    value.kind = VALUE_INT64;
    return value;
}
