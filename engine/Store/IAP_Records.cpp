/*
 * Carries product and purchase records between script maps, json-c objects and the two structs.
 * Reading merges: an entry that is absent or of an unusable kind leaves its field as it was, so
 * old contents survive unless the record is cleared first. Writing replaces: the target map is
 * emptied before the record goes in. Maps are looked up by id on each call, and an id that finds
 * no map turns the call into a no-op.
 */
#include "Store/IAP_Records.h"

#include "Value/ScriptValue.h"
#include "Value/ValueConversion.h"
#include "Support/Support_Data_Structures.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdio>

namespace {

// The key is wrapped in a temporary value only for the lookup. The result points into the map's
// own element, so it must be used before the map is changed.
const ScriptValue* MapValue(CDS_Map* map, const char* key) {
    ScriptValue name{};
    ValueSetString(&name, key);
    CDS_MapElement* element = map->Find(&name);
    ValueFree(&name);
    return element ? &element->value : nullptr;
}

// An empty string counts as no text, so a blank map entry cannot wipe a field that is already set.
bool HasText(const ScriptValue* value) {
    return value && ValueKind(value) == VALUE_STRING && value->str && value->str->text &&
           value->str->text[0] != '\0';
}

// A string with text replaces the field; anything else leaves it.
bool TakeText(IAPText& field, const ScriptValue* value) {
    if (!HasText(value)) return false;
    field = value->str->text;
    return true;
}

void AddText(CDS_Map* map, const char* key, const std::string& text) {
    map->AddKeyValue(key, 0, text.c_str());
}

void AddNumber(CDS_Map* map, const char* key, double number) {
    map->AddKeyValue(key, number, nullptr);
}

bool NameIs(const char* name, const char* wanted) {
    return strcasecmp(name, wanted) == 0;
}

// A member's string, or its JSON text when it holds something else.
std::string MemberText(json_object* value) {
    // json-c owns the characters it returns; building a std::string copies them, so the field
    // outlives the JSON object. A number 12 becomes the text "12".
    if (json_object_is_type(value, json_type_string)) return json_object_get_string(value);
    const char* text = json_object_to_json_string(value);
    return text ? text : "";
}

} // namespace

// Unsets the texts only; verified keeps its value.
void IAPProduct::Clear() {
    id = title = description = price = type = std::nullopt;
}

void IAPProduct::CopyFrom(const IAPProduct& other) {
    id = other.id;
    title = other.title;
    description = other.description;
    price = other.price;
    type = other.type;
}

void IAPProduct::SetFromMap(int32_t mapId) {
    CDS_Map* map = DS_GetMap(mapId);
    if (!map) return;
    TakeText(id, MapValue(map, "id"));
    TakeText(title, MapValue(map, "title"));
    TakeText(description, MapValue(map, "description"));
    // Price has its own rules: a string is taken even when empty, and a real is formatted with two
    // decimals, so 1.5 becomes "1.50".
    const ScriptValue* shownPrice = MapValue(map, "price");
    if (shownPrice && ValueKind(shownPrice) == VALUE_STRING) {
        price = shownPrice->str && shownPrice->str->text ? shownPrice->str->text : "";
    } else if (shownPrice && ValueKind(shownPrice) == VALUE_REAL) {
        // Large enough for the widest double: sign, 309 digits, point and two decimals come to 313
        // characters plus the terminator.
        char text[512];
        snprintf(text, sizeof text, "%.2f", shownPrice->real);
        price = text;
    }
    // "itemType" is consulted only when "type" is missing, not a string or empty.
    if (!TakeText(type, MapValue(map, "type"))) TakeText(type, MapValue(map, "itemType"));
}

void IAPProduct::SetFromJSON(json_object* object) {
    if (!json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, name, value) {
        // Skipping everything but strings also skips JSON null, so text below is a real string.
        // Unlike the map path, an empty string does replace a field here.
        if (!json_object_is_type(value, json_type_string)) continue;
        const char* text = json_object_get_string(value);
        if (NameIs(name, "productId"))
            id = text;
        else if (NameIs(name, "title"))
            title = text;
        else if (NameIs(name, "price"))
            price = text;
        else if (NameIs(name, "description"))
            description = text;
        else if (NameIs(name, "type"))
            type = text;
    }
}

// The id key is written even when unset, as an empty text, while the other texts appear only when
// set.
void IAPProduct::WriteToMap(int32_t mapId) const {
    CDS_Map* map = DS_GetMap(mapId);
    if (!map) return;
    map->Clear();
    AddText(map, "id", id.value_or(""));
    // The one spelled-out pair gives the list its element type; the bare braces after it convert
    // to that type, so one entry has to keep it.
    for (const auto& [key, field] : {std::pair<const char*, const IAPText*>{"title", &title},
                                     {"description", &description},
                                     {"price", &price},
                                     {"type", &type}})
        if (*field) AddText(map, key, **field);
    AddNumber(map, "verified", verified ? 1 : 0);
}

// Unsets the texts only; response, time and state keep their values.
void IAPPurchase::Clear() {
    orderId = productId = receipt = token = payload = std::nullopt;
}

// Copies the numbers too, unlike the product's CopyFrom, so the target also takes over the state.
void IAPPurchase::CopyFrom(const IAPPurchase& other) {
    orderId = other.orderId;
    productId = other.productId;
    receipt = other.receipt;
    token = other.token;
    payload = other.payload;
    response = other.response;
    time = other.time;
    state = other.state;
}

// The purchase index is handed back rather than stored, because the record has no field for it. A
// value that is not an object gives -1 and changes nothing.
int32_t IAPPurchase::SetFromJSON(json_object* object) {
    int32_t purchaseIndex = -1;
    if (!json_object_is_type(object, json_type_object)) return purchaseIndex;
    json_object_object_foreach(object, name, value) {
        if (NameIs(name, "orderId"))
            orderId = MemberText(value);
        else if (NameIs(name, "productId"))
            productId = MemberText(value);
        else if (NameIs(name, "purchaseToken"))
            token = MemberText(value);
        else if (NameIs(name, "developerPayload"))
            payload = MemberText(value);
        else if (NameIs(name, "receipt"))
            receipt = MemberText(value);
        else if (NameIs(name, "purchaseState"))
            state = json_object_get_int(value);
        else if (NameIs(name, "response"))
            response = json_object_get_int(value);
        else if (NameIs(name, "purchaseTime"))
            time = TruncateToInt32(json_object_get_double(value));
        else if (NameIs(name, "purchaseIndex"))
            purchaseIndex = json_object_get_int(value);
    }
    return purchaseIndex;
}

// All eight keys are written, with unset texts as empty strings. The map's names differ from the
// JSON ones: "purchaseState" is read into state and leaves as "status".
void IAPPurchase::WriteToMap(int32_t mapId) const {
    CDS_Map* map = DS_GetMap(mapId);
    if (!map) return;
    map->Clear();
    for (const auto& [key, field] : {std::pair<const char*, const IAPText*>{"product", &productId},
                                     {"order", &orderId},
                                     {"receipt", &receipt},
                                     {"payload", &payload},
                                     {"token", &token}})
        AddText(map, key, field->value_or(""));
    AddNumber(map, "status", state);
    AddNumber(map, "time", time);
    AddNumber(map, "response", response);
}
