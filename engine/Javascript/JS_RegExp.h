#pragma once
// RegExp objects of the script-object runtime over PCRE in byte mode: construction from a pattern and a
// flags text, exec, test and toString. Every position ("index", "lastIndex") is a byte offset into the UTF-8
// subject. A RegExp's compiled pattern is owned by the object and freed with it.

#include <cstdint>

struct ScriptValue;
class CInstance;
class CScriptRef;
class QQObjectBase;

// The RegExp prototype (null until RegExp_Setup).
extern QQObjectBase* JS_RegExpPrototype;

// A compiled pattern (pcre and its study data, both opaque here).
struct JSRegExpPattern {
    void* code = nullptr;
    void* study = nullptr;
    bool anchorsAtStart = false; // the source holds \G: a search from a later offset can still match
};

// The compiled pattern of a RegExp object, or null for anything else.
const JSRegExpPattern* RegExp_PatternOf(const QQObjectBase* object);
bool RegExp_IsRegExp(const ScriptValue* value);
// The number of capture groups of the pattern.
int32_t RegExp_CaptureCount(const JSRegExpPattern* pattern);

// Runs the pattern over the subject from start on, as a script's search does: PCRE's match count (above 0,
// the vector filled) or -1 when there is no match at or after start. An error of PCRE other than "no
// match" counts as no match, after its text on the debug console when unknownText (the text of codes without
// a name of their own) is given.
int32_t RegExp_Search(const JSRegExpPattern* pattern, const char* subject, int32_t length, int32_t start,
                      int32_t* vector, int32_t vectorSize, const char* unknownText = "unkown error\n");

// `RegExp(pattern, flags)` and `new RegExp(pattern, flags)`: the same construction.
void RegExp_Construct(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc,
                      ScriptValue* args);
void RegExp_New(ScriptValue* result, CScriptRef* function, CInstance* other, int32_t argc, ScriptValue* args);
void RegExp_Exec(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void RegExp_Test(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void RegExp_ToString(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);

// The RegExp's "global" flag; its "lastIndex" as a 32-bit integer; writing "lastIndex" as a script's
// assignment does (a refusal throws the TypeError "NoMessage" only with the throw flag).
bool RegExp_Global(QQObjectBase* regExp);
int32_t RegExp_LastIndex(QQObjectBase* regExp);
void RegExp_PutLastIndex(QQObjectBase* regExp, double index, bool throwOnRefusal);

void RegExp_Setup();
