#pragma once
// The groups of the maker-named family that live in files of their own; the registrar adds them in the
// family's order.

#include "Function/Function_Builtin.h"

void Quoll_AddAchievementBuiltins();
void Quoll_AddCloudBuiltins();
void Quoll_AddUrlBuiltins();
void Quoll_AddAdvertisingBuiltins();
void Quoll_AddSocialScoreBuiltins();
void Quoll_AddSocialNetworkBuiltins();
void Quoll_AddDigestBuiltins();
void Quoll_AddAnalyticsBuiltins();
void Quoll_AddPhoneTileBuiltins();
void Quoll_AddConsoleServiceBuiltins();

// The fixed answer of a service this platform does not have.
enum class QuollAnswer { Undefined, Zero, MinusOne, EmptyText };

inline void SetAnswer(ScriptValue* result, QuollAnswer answer) {
    switch (answer) {
    case QuollAnswer::Undefined:
        break;
    case QuollAnswer::Zero:
        ValueSetReal(result, 0);
        break;
    case QuollAnswer::MinusOne:
        ValueSetReal(result, -1);
        break;
    case QuollAnswer::EmptyText:
        ValueSetString(result, "");
        break;
    }
}

// Reads each argument the service would take ('s' a text, 'n' a number), then answers.
template <QuollAnswer A, char... Kinds>
void QuollStub(ScriptValue* result, CInstance*, CInstance*, [[maybe_unused]] int32_t argc,
               [[maybe_unused]] ScriptValue* args) {
    int32_t index = 0;
    ((Kinds == 's' ? (void)GivenString(args, argc, index++) : (void)GivenInt32(args, argc, index++)), ...);
    (void)index;
    SetAnswer(result, A);
}
