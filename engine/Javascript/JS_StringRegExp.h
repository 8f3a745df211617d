#pragma once
// The String methods that take a regular expression: match, replace, search and split. Unlike the other
// String methods, every position here is a byte offset into the UTF-8 text.

#include <cstdint>

struct JSRegExpPattern;
struct ScriptValue;
class CInstance;
class QQObjectBase;

void String_Match(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_Replace(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_Search(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);
void String_Split(ScriptValue* result, CInstance* self, CInstance* other, int32_t argc, ScriptValue* args);

// The next match of the RegExp at or after start: the end offset of the whole match, with "lastIndex" set to
// it and the match count given; -1 with "lastIndex" set to 0 when there is none.
int32_t String_RegExpSearch(QQObjectBase* regExp, const char* subject, int32_t length, int32_t* vector,
                            int32_t vectorSize, int32_t* matchCount, int32_t start);
// result := the subject with the RegExp's matches (every one when it is global, at most 100) replaced.
void String_ReplaceRegExp(ScriptValue* result, QQObjectBase* regExp, const ScriptValue* subject,
                          ScriptValue* replacement);
// Appends to the Array the pieces of the subject between the RegExp's matches and their groups.
void String_SplitRegExp(ScriptValue* array, QQObjectBase* regExp, const char* subject, int32_t limit,
                        int32_t length);
