// The JSON, zip and CSV built-ins, and the conversions between JSON text and maps and lists.
#include "Function/Function_File_Json.h"
#include <json-c/json.h>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "Function/Function_File_Builtins.h"
#include "Javascript/JS_Json.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Command.h"
#include "Support/Support_Data_Structures.h"
#include "Support/Support_Various.h"

namespace {

// Releases a parsed JSON value at the end of a scope.
struct JsonHolder {
    // The one reference this holder owns; it may be null, which json_object_put accepts without
    // doing anything.
    json_object* object;
    explicit JsonHolder(json_object* parsed) : object(parsed) {}
    ~JsonHolder() { json_object_put(object); }
    // A copy would put the same reference a second time when it went out of scope, so copying is
    // ruled out.
    JsonHolder(const JsonHolder&) = delete;
    JsonHolder& operator=(const JsonHolder&) = delete;
};

// The id is stored as a real first and the mark is then added on top of the kind. MarkedId reads
// the id back later, and a structure whose mark is lost would be written out as a bare number.
void SetMarkedId(ScriptValue* value, int32_t id, uint32_t mark) {
    ValueSetReal(value, id);
    value->kind |= mark;
}

// A member or element: nested objects and arrays become new structures whose ids carry their marks.
void JsonToStoredValue(json_object* json, ScriptValue* value) {
    switch (json_object_get_type(json)) {
    case json_type_object:
        // The recursion runs through here: JSON_ObjectToNewMap fills its map with AddMembers,
        // which comes back to this function for each member that is not null.
        SetMarkedId(value, JSON_ObjectToNewMap(json), DS_MARK_MAP);
        break;
    case json_type_array:
        SetMarkedId(value, JSON_ArrayToNewList(json, nullptr), DS_MARK_LIST);
        break;
    default:
        JSON_ToValue(json, value);
        break;
    }
}

// Structures on the way down, so a map or list that holds itself is written as null once reached again,
// and so is a structure nested deeper than the printer goes.
std::vector<const void*> Visiting;
// Shared by both directions: VisitGuard stops the writer at this depth and ParseJson sizes its
// parser from it, so text written here can be read back.
constexpr size_t MaxNesting = 256;

// Marks a structure as open for as long as its JSON is being built. The caller must test entered
// and write null when it is false.
struct VisitGuard {
    bool entered;
    explicit VisitGuard(const void* structure) {
        // The size is compared before the push, so 256 structures can be open at once and the
        // 257th is refused.
        entered = Visiting.size() < MaxNesting;
        // Only structures still open are compared. A list held twice side by side is written out
        // in full both times, because the first visit has ended before the second begins.
        for (const void* seen : Visiting)
            if (seen == structure) entered = false;
        // A refused structure is not pushed, and the destructor pops under the same condition, so
        // a refused guard never removes the entry of an outer one.
        if (entered) Visiting.push_back(structure);
    }
    ~VisitGuard() {
        if (entered) Visiting.pop_back();
    }
};

json_object* ListToJson(CDS_List* list) {
    VisitGuard guard(list);
    if (!guard.entered) return nullptr;
    json_object* array = json_object_new_array();
    // An element without a JSON form comes back as a null pointer, which json-c keeps as JSON
    // null, so the later elements hold their positions. The array takes over each new value.
    for (int32_t i = 0; i < list->Size(); ++i)
        json_object_array_add(array, DsMapToJSON(list->GetValue(i)));
    return array;
}

// Rows are written one after another into a single flat JSON array: the rows [1, 2] and [3] come
// out as [1, 2, 3]. A value with no array record gives an empty array.
json_object* ArrayToJson(const ScriptValue* value) {
    json_object* array = json_object_new_array();
    const ArrayRecord* record = value->arr;
    for (int32_t row = 0; record && row < record->rowCount; ++row)
        for (int32_t column = 0; column < record->rows[row].length; ++column)
            json_object_array_add(array, DsMapToJSON(&record->rows[row].values[column]));
    return array;
}

json_object* NumberToJson(double number) {
    // The parser reads back the library's own names of these ("Infinity", "NaN"), never "inf" or "nan".
    if (!std::isfinite(number)) return json_object_new_double(number);
    // The largest double has 309 digits before the point; with a sign, the point and six decimals
    // that is 317 characters, so every finite number fits.
    char text[512];
    snprintf(text, sizeof text, "%f", number);
    // json-c keeps the given text beside the number and prints that text, so 0.5 appears as
    // 0.500000.
    return json_object_new_double_s(number, text);
}

// The id a marked value names; -1 for a negative or fractional number.
int32_t MarkedId(const ScriptValue* value) {
    const double number = ValueKind(value) == VALUE_REAL ? value->real : -1;
    // NaN fails the first comparison and gives -1. The range is tested before the cast because
    // casting a double that does not fit an int32_t is undefined. A value such as 2.7 passes and
    // gives 2.
    return number >= 0 && number < INT32_MAX ? static_cast<int32_t>(number) : -1;
}

// The member name of a map key: a string's text, or a number truncated toward zero.
bool MemberName(const ScriptValue* key, std::string* name) {
    switch (ValueKind(key)) {
    case VALUE_STRING:
        *name = key->str && key->str->text ? key->str->text : "";
        return true;
    case VALUE_REAL:
    // A bool keeps its value in the real field as well, so true as a key is named "1".
    case VALUE_BOOL: {
        char text[32];
        // "%.0f" alone would round 2.9 to "3"; cutting the fraction first gives "2".
        snprintf(text, sizeof text, "%.0f", std::trunc(key->real));
        *name = text;
        return true;
    }
    case VALUE_INT32:
        *name = std::to_string(key->i32);
        return true;
    case VALUE_INT64:
        *name = std::to_string(key->i64);
        return true;
    default:
        // Kinds without a name make DsMapToJSONObject leave the whole entry out.
        return false;
    }
}

// json-c's own parse stops at 32 levels; the reader takes every level the writer above puts out, and
// one more for the member an array is wrapped in.
json_object* ParseJson(const char* text) {
    json_tokener* tokener = json_tokener_new_ex(static_cast<int>(MaxNesting) + 1);
    if (!tokener) return nullptr;
    // A length of -1 tells json-c to read up to the terminating zero.
    json_object* parsed = json_tokener_parse_ex(tokener, text, -1);
    // Text that ends too early is reported as "continue" rather than as success, so an unclosed
    // object counts as a failure here too.
    if (json_tokener_get_error(tokener) != json_tokener_success) {
        json_object_put(parsed);
        parsed = nullptr;
    }
    json_tokener_free(tokener);
    return parsed;
}

// A parse that must give exactly one member "default" of the given type; anything else is refused,
// so no text can add members of its own.
json_object* ParseWrapped(const char* format, const std::string& text, json_type expected) {
    // The longer of the two formats adds 18 characters around the text and the terminator takes
    // one more, so 32 extra bytes are enough. A longer format needs this number raised.
    std::vector<char> wrapped(text.size() + 32);
    snprintf(wrapped.data(), wrapped.size(), format, text.c_str());
    json_object* parsed = ParseJson(wrapped.data());
    json_object* member = nullptr;
    // The text is pasted in unescaped, so it could close its own value early: [1], "x" : [2] wraps
    // into an object with two members, and the count of one refuses it. The member found is only
    // borrowed from the parsed object.
    if (parsed && json_object_get_type(parsed) == json_type_object &&
        json_object_object_length(parsed) == 1 && json_object_object_get_ex(parsed, "default", &member) &&
        json_object_get_type(member) == expected)
        return parsed;
    json_object_put(parsed);
    return nullptr;
}

// Builds the wrapper directly instead of parsing, so quotes or backslashes in the text need no
// escaping.
json_object* DefaultString(const char* text) {
    json_object* object = json_object_new_object();
    json_object_object_add(object, "default", json_object_new_string(text));
    return object;
}

bool IsJsonBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The object json_decode builds its map from, or null.
json_object* DecodeText(const std::string& text) {
    // The trimmed range only decides which form the text has; the parser and the fallback get the
    // whole text.
    size_t first = 0, last = text.size();
    while (first < last && IsJsonBlank(text[first]))
        ++first;
    while (last > first && IsJsonBlank(text[last - 1]))
        --last;
    // The length is tested first because blank text leaves first equal to last, and with an empty
    // string last - 1 would wrap around.
    const bool object = last - first >= 2 && text[first] == '{' && text[last - 1] == '}';
    const bool array = last - first >= 2 && text[first] == '[' && text[last - 1] == ']';
    json_object* parsed = nullptr;
    if (object) {
        parsed = ParseJson(text.c_str());
        if (parsed && json_object_get_type(parsed) != json_type_object) {
            json_object_put(parsed);
            parsed = nullptr;
        }
    } else if (array) {
        // A map needs an object at the root, so an array is wrapped and ends up as a list under
        // the key "default".
        parsed = ParseWrapped("{ \"default\" : %s }", text, json_type_array);
    } else {
        // Everything else is kept as a string, blanks included: the text 42 gives "default" the
        // string "42", not a number.
        return DefaultString(text.c_str());
    }
    // Bracketed text that does not parse gets a second try as a quoted string: {abc} becomes the
    // string "{abc}". Escapes are interpreted on this path and a double quote inside ends the
    // string early, so {"a":} fails again and the answer is null.
    return parsed ? parsed : ParseWrapped("{ \"default\" : \"%s\" }", text, json_type_string);
}

// Members join the map in json-c's order; null members are left out, and a nested structure whose key
// the map already holds is destroyed again.
void AddMembers(CDS_Map* map, json_object* object) {
    json_object_object_foreach(object, name, member) {
        if (json_object_get_type(member) == json_type_null) continue;
        ScriptValue key, value;
        ValueMakeString(&key, name);
        JsonToStoredValue(member, &value);
        if (!map->Add(&key, &value)) {
            DSOwnedRelease release(nullptr);
            release.Entry(&value);
        }
        ValueFree(&key);
        ValueFree(&value);
    }
}

} // namespace

void JSON_ToValue(json_object* json, ScriptValue* value) {
    switch (json_object_get_type(json)) {
    case json_type_string:
        ValueMakeString(value, json_object_get_string(json));
        break;
    case json_type_double:
        ValueSetReal(value, json_object_get_double(json));
        break;
    // Integers turn into doubles, so they are exact only up to 2^53: 9007199254740993 is stored as
    // 9007199254740992.
    case json_type_int:
        ValueSetReal(value, static_cast<double>(json_object_get_int64(json)));
        break;
    case json_type_boolean:
        // Booleans become plain reals, so a true that is read and then written again comes out as
        // 1.000000.
        ValueSetReal(value, json_object_get_boolean(json) ? 1 : 0);
        break;
    default:
        ValueSetUndefined(value);
        break;
    }
}

int32_t JSON_ObjectToNewMap(json_object* object) {
    // Nested objects and arrays take this lock again on the same thread while the outer call still
    // holds it, so it has to stay re-entrant.
    DsMutex_Lock lock;
    CDS_Map* map = new CDS_Map();
    const int32_t id = DS_Maps.Store(map);
    AddMembers(map, object);
    return id;
}

int32_t JSON_ArrayToNewList(json_object* array, const char*) {
    DsMutex_Lock lock;
    CDS_List* list = new CDS_List();
    const int32_t id = DS_Lists.Store(list);
    const size_t count = json_object_array_length(array);
    for (size_t i = 0; i < count; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        ScriptValue value;
        // A null element becomes 0 instead of being skipped as AddMembers does, so that indices
        // stay right: [5, null, 7] gives 5, 0, 7.
        if (json_object_get_type(element) == json_type_null)
            ValueSetReal(&value, 0);
        else
            JsonToStoredValue(element, &value);
        list->Add(&value);
        ValueFree(&value);
    }
    return id;
}

json_object* DsMapToJSON(const ScriptValue* value) {
    DsMutex_Lock lock;
    // The marks are tested before the kind because a marked id is otherwise an ordinary real and
    // would be written as a number. An id that no longer names a structure gives null.
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = DS_Maps.Get(MarkedId(value));
        return map ? DsMapToJSONObject(map) : nullptr;
    }
    if (value->kind & DS_MARK_LIST) {
        CDS_List* list = DS_Lists.Get(MarkedId(value));
        return list ? ListToJson(list) : nullptr;
    }
    switch (ValueKind(value)) {
    case VALUE_REAL:
        return NumberToJson(value->real);
    case VALUE_INT32:
        return json_object_new_int(value->i32);
    case VALUE_INT64:
        return json_object_new_int64(value->i64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->real != 0);
    case VALUE_STRING:
        return json_object_new_string(value->str && value->str->text ? value->str->text : "");
    case VALUE_ARRAY:
        return ArrayToJson(value);
    case VALUE_OBJECT:
        return JS_ObjectToJson(value);
    case VALUE_PTR: {
        char text[32];
        snprintf(text, sizeof text, "%" PRIXPTR, reinterpret_cast<uintptr_t>(value->ptr));
        return json_object_new_string(text);
    }
    default:
        return nullptr;
    }
}

json_object* DsMapToJSONObject(CDS_Map* map) {
    VisitGuard guard(map);
    if (!guard.entered) return nullptr;
    json_object* object = json_object_new_object();
    // Different keys can share one name, such as the number 1 and the string "1". json-c then
    // replaces the earlier member, so the later entry in map order is the one that stays.
    for (CDS_MapElement* element = map->FirstElement(); element; element = map->NextElement(element)) {
        std::string name;
        if (MemberName(&element->key, &name))
            json_object_object_add(object, name.c_str(), DsMapToJSON(&element->value));
    }
    return object;
}

void JSON_MapToText(int32_t mapId, char** text) {
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(mapId);
    // With an unknown id the caller's old text stays in place and is not freed.
    if (!map) return;
    JsonHolder json(DsMapToJSONObject(map));
    // The printed text belongs to the JSON object, so it has to be copied before the holder
    // releases that object.
    const char* printed = json_object_to_json_string(json.object);
    MemoryManager_Free(*text);
    *text = VEL_COPY_TEXT(printed, strlen(printed));
}

int32_t JSON_TextToMap(const char* text, int32_t mapId) {
    if (!text) return -1;
    // Parsing happens before the lock is taken, so the structures are locked only while members
    // are stored.
    JsonHolder json(ParseJson(text));
    if (!json.object || json_object_get_type(json.object) != json_type_object) return -1;
    DsMutex_Lock lock;
    if (mapId < 0) return JSON_ObjectToNewMap(json.object);
    CDS_Map* map = DS_Maps.Get(mapId);
    if (!map) return -1;
    AddMembers(map, json.object);
    return -1;
}

VEL_BUILTIN(F_JsonEncode) {
    DsMutex_Lock lock;
    CDS_Map* map = DS_Maps.Get(GivenInt32(args, argc, 0));
    if (!map) {
        // An unknown map answers with empty text, which differs from the text of an empty map.
        File_SetText(result, "");
        return;
    }
    JsonHolder json(DsMapToJSONObject(map));
    File_SetText(result, json_object_to_json_string(json.object));
}

VEL_BUILTIN(F_JsonDecode) {
    std::string text;
    if (argc > 0 && ValueKind(&args[0]) == VALUE_STRING && args[0].str && args[0].str->text) {
        text = args[0].str->text;
    } else {
        char number[512];
        // An argument that is not a string is turned into text with two decimals and stored under
        // "default": 3 becomes the string "3.00".
        snprintf(number, sizeof number, "%.2f", GivenReal(args, argc, 0));
        JsonHolder json(DefaultString(number));
        File_SetNumber(result, JSON_ObjectToNewMap(json.object));
        return;
    }
    JsonHolder json(DecodeText(text));
    File_SetNumber(result, json.object ? JSON_ObjectToNewMap(json.object) : -1);
}

VEL_BUILTIN(F_ZipUnzip) {
    const char* archive = GivenString(args, argc, 0);
    const std::string archivePath = File_ExistingLocation(archive, true);
    const std::string folder = File_SaveLocation(GivenString(args, argc, 1));
    // Without a usable target folder nothing is unpacked and the answer is 0.
    if (folder.empty()) {
        File_SetNumber(result, 0);
        return;
    }
    File_SetNumber(result, Command_ZipUnzip(archivePath.c_str(), folder.c_str(), 0, 0, nullptr));
}

VEL_BUILTIN(F_LoadCSV) {
    if (argc < 1 || ValueKind(&args[0]) != VALUE_STRING) {
        File_Report("load_csv - parameter should be a filename");
        File_SetNumber(result, -1);
        return;
    }
    File_SetNumber(result, LoadCSV(GivenString(args, argc, 0)));
}
