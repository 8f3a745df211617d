// The iap_ built-ins and the status machine behind them. Requests that reach the store while it is
// loading or busy wait in the deferred queue until the store reports itself available again.

#include "Store/IAP_Records.h"
#include "Store/IAP_Store.h"

#include "Value/ValueConversion.h"
#include "Function/Function_Builtin.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File_Json.h"
#include "Object/Object_Class.h"
#include "Platform/Mutex.h"
#include "Run/Run_Event.h"
#include "Run/Run_Step.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_Instance.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Tracks products, purchases and the store's status for in-app purchases, and passes requests and
// events between scripts and a store layer. A built-in builds a request, and StoreStatus decides
// whether it runs, waits or is dropped. The layer answers by posting events to a locked queue.
// IAPEvents_Drain takes them out, updates the records and the status, and then raises the game's
// event with a temporary map. An event that makes the store available also starts the next waiting
// request, so requests run one after another. Function_IAP_Init creates the queue's lock and has
// to come before posting or draining.
struct IAPRequest {
    int32_t type = 0;
    IAPText product;
    IAPText payload;
    int32_t purchaseIndex = 0;
};

// Copies share the json pointer and nothing here frees it on destruction, so each queued event
// needs exactly one json_object_put, made by IAPEvents_Drain or IAP_Reset. The pointer is null for
// status events and for text that did not parse.
struct PostedEvent {
    int32_t type = 0;
    int32_t status = 0;
    json_object* json = nullptr; // owned until the event is handled
};

// Stands in where no store layer is installed. Activation is answered through the event queue like
// any store's reply, so the status changes at the next drain and not during the call. The other
// operations post nothing.
class NoStoreLayer final : public IAPStoreLayer {
  public:
    void Activate() override { IAP_PostStatusEvent(IAP_STATUS_UNAVAILABLE); }
    void Purchase(const char*, const char*, int32_t) override {}
    void Consume(const char*) override {}
    void QueryProduct(const char*) override {}
    void Restore() override {}
};

// Decides what happens to a new request. It changes when a request is executed, when an event is
// processed and in IAP_Reset.
int32_t StoreStatus = IAP_STATUS_NEVER_ACTIVATED;
// Scripts refer to products by position here. An entry can be null, where an activation list held
// something that was not a map id.
std::vector<std::unique_ptr<IAPProduct>> Products;
// The position is the purchase index scripts hold. An invalidated purchase leaves a null entry, so
// the others keep their indexes, and IAP_NewPurchase fills the gap later.
std::vector<std::unique_ptr<IAPPurchase>> Purchases;
std::deque<IAPRequest> DeferredRequests;
// Touched only under EventsLock, through Enqueue and TakePostedEvents.
std::vector<PostedEvent> PostedEvents;
Mutex* EventsLock = nullptr;
// Not owned; null selects the platform's store.
IAPStoreLayer* InstalledStore = nullptr;
std::function<void()> EventRunner;

IAPStoreLayer& Store() {
    return InstalledStore ? *InstalledStore : IAP_PlatformStore();
}

// The pointer is borrowed from the text and lasts only as long as that text stays unchanged.
const char* TextOrNull(const IAPText& text) {
    return text ? text->c_str() : nullptr;
}

// A number is an index as given (the caller checks its range); a text is a product id.
int32_t ProductIndexOf(const ScriptValue* argument) {
    // A fraction is cut off, so 2.7 means index 2.
    if (ValueKind(argument) == VALUE_REAL) return TruncateToInt32(argument->real);
    if (ValueKind(argument) != VALUE_STRING || !argument->str || !argument->str->text) return -1;
    for (size_t i = 0; i < Products.size(); ++i)
        if (Products[i] && Products[i]->id == argument->str->text) return int32_t(i);
    return -1;
}

// The last test refuses empty entries, so an index that passes can be dereferenced.
bool ValidProduct(int32_t index) {
    return index >= 0 && index < int32_t(Products.size()) && Products[size_t(index)];
}

// Works as ProductIndexOf does, but a text is an order id. A number comes back unchecked, so the
// caller tests the range and the empty slot.
int32_t IAP_FindPurchase(const ScriptValue* argument) {
    if (ValueKind(argument) == VALUE_REAL) return TruncateToInt32(argument->real);
    if (ValueKind(argument) != VALUE_STRING || !argument->str || !argument->str->text) return -1;
    for (size_t i = 0; i < Purchases.size(); ++i)
        if (Purchases[i] && Purchases[i]->orderId == argument->str->text) return int32_t(i);
    return -1;
}

int32_t FindPurchaseByOrder(const IAPText& orderId) {
    // Two absent texts compare equal, so without the orderId test a report lacking an order id
    // would match the first purchase that has none yet.
    for (size_t i = 0; orderId && i < Purchases.size(); ++i)
        if (Purchases[i] && Purchases[i]->orderId == orderId) return int32_t(i);
    return -1;
}

// Only a record whose state is 0 counts as purchased; the first such record for the product is
// returned, or -1.
int32_t IAP_FindPurchasedProduct(const std::string& productId) {
    for (size_t i = 0; i < Purchases.size(); ++i)
        if (Purchases[i] && Purchases[i]->productId == productId && Purchases[i]->state == 0)
            return int32_t(i);
    return -1;
}

// Fills the first empty slot before growing: with slots A, empty, B the result is 1; with A, B it
// is 2. An index can thus come to mean a new purchase after the old one was invalidated.
int32_t IAP_NewPurchase() {
    for (size_t i = 0; i < Purchases.size(); ++i)
        if (!Purchases[i]) {
            Purchases[i] = std::make_unique<IAPPurchase>();
            return int32_t(i);
        }
    Purchases.push_back(std::make_unique<IAPPurchase>());
    return int32_t(Purchases.size() - 1);
}

void IAP_InvalidatePurchase(const std::string& productId, const IAPText& token) {
    for (size_t i = 0; i < Purchases.size(); ++i) {
        // Product and token must both match, and two absent tokens count as equal. The loop goes
        // on after a match, so every matching record is cleared.
        if (!Purchases[i] || Purchases[i]->productId != productId || Purchases[i]->token != token) continue;
        ErrorConsole->Output("BILLING(R): Invalidating purchase %d\n", int32_t(i));
        Purchases[i].reset();
    }
}

// Replaces all products, leaving none if the list does not exist. A product's index is its
// position in the list: for a map id, a text and a map id, products 0 and 2 exist and 1 stays
// empty.
void IAP_SetProductsFromList(int32_t listId) {
    Products.clear();
    CDS_List* list = DS_GetList(listId);
    if (!list) return;
    Products.resize(size_t(list->Size()));
    for (int32_t i = 0; i < list->Size(); ++i) {
        const ScriptValue* entry = list->GetValue(i);
        if (!entry || ValueKind(entry) != VALUE_REAL || entry->real < 0) continue;
        Products[size_t(i)] = std::make_unique<IAPProduct>();
        Products[size_t(i)]->SetFromMap(TruncateToInt32(entry->real));
    }
}

// Each member of the object is a product: its name the id, its value (an object) the details.
void IAP_AddProductsFromJSON(const char* text) {
    // Adds to the products already declared instead of replacing them. A text that does not parse
    // gives null, which the json-c calls below accept.
    json_object* json = json_tokener_parse(text);
    // Only an object names products; anything else declares none.
    if (!json_object_is_type(json, json_type_object)) {
        json_object_put(json);
        return;
    }
    const int32_t mapId = JSON_ObjectToNewMap(json);
    json_object_put(json);
    if (mapId < 0) return;
    {
        DsMutex_Lock ds;
        CDS_Map* map = DS_GetMap(mapId);
        for (CDS_MapElement* entry = map ? map->FirstElement() : nullptr; entry;
             entry = map->NextElement(entry)) {
            auto product = std::make_unique<IAPProduct>();
            if (ValueKind(&entry->key) == VALUE_STRING && entry->key.str && entry->key.str->text)
                product->id = entry->key.str->text;
            // A nested object appears in the converted map as the number of its own map. A member
            // with any other value still becomes a product, with only its id filled in.
            if (ValueKind(&entry->value) == VALUE_REAL && entry->value.real >= 0)
                product->SetFromMap(TruncateToInt32(entry->value.real));
            Products.push_back(std::move(product));
        }
    }
    // The converted map is needed until each product has read its details, so it is destroyed
    // last.
    DS_MapDestroy(mapId);
}

// The status is set before the layer is called, so the store already counts as occupied during the
// call and a request submitted from there waits.
void IAP_ExecuteRequest(const IAPRequest& request) {
    IAPStoreLayer& store = Store();
    switch (request.type) {
    case 0:
        StoreStatus = IAP_STATUS_LOADING;
        store.Activate();
        break;
    case 1:
        StoreStatus = IAP_STATUS_BUSY;
        store.Purchase(TextOrNull(request.product), TextOrNull(request.payload), request.purchaseIndex);
        break;
    case 2:
        StoreStatus = IAP_STATUS_BUSY;
        store.Consume(TextOrNull(request.product));
        break;
    case 3:
        StoreStatus = IAP_STATUS_BUSY;
        store.QueryProduct(TextOrNull(request.product));
        break;
    case 4:
        StoreStatus = IAP_STATUS_RESTORING;
        store.Restore();
        break;
    default:
        // An unknown type reaches no store, so no reply would come to end a busy status.
        StoreStatus = IAP_STATUS_AVAILABLE;
        break;
    }
}

void Defer(const IAPRequest& request) {
    ErrorConsole->Output("BILLING: Request deferred, store isn't available right now\n");
    DeferredRequests.push_back(request);
}

// Never activated or unavailable: only an activation passes, which lets a game try again. Loading
// or busy: everything waits. Available: everything but a second activation runs.
void IAP_SubmitRequest(const IAPRequest& request) {
    switch (StoreStatus) {
    case IAP_STATUS_NEVER_ACTIVATED:
    case IAP_STATUS_UNAVAILABLE:
        if (request.type == 0)
            IAP_ExecuteRequest(request);
        else
            ErrorConsole->Output("BILLING: Request ignored; Store is not available\n");
        break;
    case IAP_STATUS_LOADING:
    case IAP_STATUS_BUSY:
        Defer(request);
        break;
    case IAP_STATUS_AVAILABLE:
        if (request.type == 0)
            ErrorConsole->Output("BILLING: Activate request ignored; Store has already loaded\n");
        else
            IAP_ExecuteRequest(request);
        break;
    default:
        break; // restoring: dropped
    }
}

// Runs one waiting request at most, because executing it occupies the store again. With two
// purchases waiting, the first starts here and the second when the first one's reply comes
// through.
void StoreAvailable() {
    StoreStatus = IAP_STATUS_AVAILABLE;
    if (DeferredRequests.empty()) return;
    // Copied before the pop, which destroys the queue's element. The request then goes straight to
    // execution, without the status check in IAP_SubmitRequest.
    const IAPRequest request = DeferredRequests.front();
    DeferredRequests.pop_front();
    ErrorConsole->Output("BILLING: Executing deferred request=%d\n", request.type);
    IAP_ExecuteRequest(request);
}

// An absent text is written as an empty one, so the key is there in either case; a map that no
// longer exists is passed over.
void AddText(int32_t mapId, const char* key, const IAPText& text) {
    if (CDS_Map* map = DS_GetMap(mapId)) map->AddKeyValue(key, 0, text.value_or("").c_str());
}

void AddNumber(int32_t mapId, const char* key, double number) {
    if (CDS_Map* map = DS_GetMap(mapId)) map->AddKeyValue(key, number, nullptr);
}

// Updates the product with the reported id, or appends one if none matches or the report has no
// id. The index in the event's map is the one to use in later calls.
void IAP_OnProductEvent(json_object* json, int32_t mapId) {
    IAPProduct reported;
    reported.SetFromJSON(json);
    int32_t index = -1;
    for (size_t i = 0; reported.id && i < Products.size(); ++i)
        if (Products[i] && Products[i]->id == reported.id) {
            index = int32_t(i);
            break;
        }
    if (index < 0) {
        Products.push_back(std::make_unique<IAPProduct>());
        index = int32_t(Products.size() - 1);
    }
    Products[size_t(index)]->CopyFrom(reported);
    // Stops F_IapProductDetails from asking the store about this product again.
    Products[size_t(index)]->verified = true;
    AddText(mapId, "product", reported.id);
    AddNumber(mapId, "index", index);
}

// Unlike a plain comparison of the two, absent texts do not match each other here.
bool SameTextIgnoringCase(const IAPText& a, const IAPText& b) {
    return a && b && strcasecmp(a->c_str(), b->c_str()) == 0;
}

// Tries the index the store sent back, then the order id, then a purchased record of the same
// product, and last a new slot. The index counts only if that slot names the same product: index 2
// holding "Gems" fits a report for "gems", but not one for "coins". The reported product id must
// be present, which IAP_OnPurchaseEvent checks.
int32_t SlotOfReportedPurchase(const IAPPurchase& reported, int32_t purchaseIndex) {
    if (purchaseIndex >= 0 && purchaseIndex < int32_t(Purchases.size()) && Purchases[size_t(purchaseIndex)] &&
        SameTextIgnoringCase(Purchases[size_t(purchaseIndex)]->productId, reported.productId))
        return purchaseIndex;
    int32_t slot = FindPurchaseByOrder(reported.orderId);
    if (slot < 0) slot = IAP_FindPurchasedProduct(*reported.productId);
    if (slot < 0) slot = IAP_NewPurchase();
    return slot;
}

void IAP_OnPurchaseEvent(json_object* json, int32_t mapId) {
    IAPPurchase reported;
    const int32_t purchaseIndex = reported.SetFromJSON(json);
    // Without a product id there is nothing to file; the game gets the index and response as
    // reported and no record changes.
    if (!reported.productId) {
        AddNumber(mapId, "index", purchaseIndex);
        AddNumber(mapId, "response", reported.response);
        return;
    }
    const int32_t slot = SlotOfReportedPurchase(reported, purchaseIndex);
    Purchases[size_t(slot)]->CopyFrom(reported);
    AddNumber(mapId, "index", slot);
    AddNumber(mapId, "response", reported.response);
}

void IAP_OnConsumeEvent(json_object* json, int32_t mapId) {
    IAPText productId, token;
    bool consumed = false;
    json_object* member = nullptr;
    // Anything but an object is treated as no data: no purchase is invalidated and the event says
    // consumed 0.
    if (!json_object_is_type(json, json_type_object)) json = nullptr;
    if (json && json_object_object_get_ex(json, "productId", &member))
        productId = json_object_get_string(member);
    if (json && json_object_object_get_ex(json, "token", &member)) token = json_object_get_string(member);
    if (json && json_object_object_get_ex(json, "consumed", &member)) {
        const char* text = json_object_get_string(member);
        // json-c gives a boolean as text, so both the JSON value true and a text such as "True"
        // count.
        consumed = text && strcasecmp(text, "true") == 0;
    }
    if (productId && consumed) {
        ErrorConsole->Output("BILLING(R): Product %s has been consumed\n", productId->c_str());
        IAP_InvalidatePurchase(*productId, token);
    }
    AddText(mapId, "product", productId);
    AddNumber(mapId, "consumed", consumed ? 1 : 0);
}

// Leaving the switch by break makes the store available; a return keeps the status. Products and
// purchases reported while loading are part of the load, which a status event of 0 ends. Purchases
// during a restore likewise leave it running until the restore-finished event. Any non-zero status
// makes the store unavailable, and an unknown type changes nothing.
void IAP_ProcessEvent(const PostedEvent& event, int32_t mapId) {
    switch (event.type) {
    case IAP_EVENT_STATUS:
        if (event.status != 0) {
            StoreStatus = IAP_STATUS_UNAVAILABLE;
            return;
        }
        break;
    case IAP_EVENT_PRODUCT:
        IAP_OnProductEvent(event.json, mapId);
        if (StoreStatus == IAP_STATUS_LOADING) return;
        break;
    case IAP_EVENT_PURCHASE:
        IAP_OnPurchaseEvent(event.json, mapId);
        if (StoreStatus == IAP_STATUS_LOADING || StoreStatus == IAP_STATUS_RESTORING) return;
        break;
    case IAP_EVENT_CONSUME:
        IAP_OnConsumeEvent(event.json, mapId);
        break;
    case IAP_EVENT_RESTORE_FINISHED:
        break;
    default:
        return;
    }
    StoreAvailable();
}

void Enqueue(const PostedEvent& event) {
    MutexGuard guard(EventsLock);
    PostedEvents.push_back(event);
}

// Swapping keeps the lock short and leaves it free while events are handled, so a handler can
// post. What it posts waits for the next drain.
std::vector<PostedEvent> TakePostedEvents() {
    MutexGuard guard(EventsLock);
    std::vector<PostedEvent> taken;
    taken.swap(PostedEvents);
    return taken;
}

// Both map variables are valid only while the event runs and go back to -1 afterwards. An
// installed runner replaces the event for all instances.
void RaiseForGame(int32_t mapId) {
    AsyncLoadMap = mapId;
    IapDataMap = mapId;
    ++EventDispatchCounter;
    if (EventRunner)
        EventRunner();
    else
        PerformEventAllInstances(EVENT_OTHER, IAP_EVENT_SUBTYPE);
    AsyncLoadMap = -1;
    IapDataMap = -1;
}

// Sets only type and product; F_IapAcquire adds the payload and purchase index itself.
IAPRequest Request(int32_t type, const IAPText& product = std::nullopt) {
    IAPRequest request;
    request.type = type;
    request.product = product;
    return request;
}

const IAPProduct* ProductAt(int32_t index) {
    return ValidProduct(index) ? Products[size_t(index)].get() : nullptr;
}

// The text of a product argument for the message about an unknown product.
std::string ArgumentText(const ScriptValue* argument) {
    if (ValueKind(argument) == VALUE_STRING)
        return argument->str && argument->str->text ? argument->str->text : "";
    char text[64];
    // %g prints a whole number without decimals, so product 3 appears as "3"; a value that is
    // neither text nor number appears as "0".
    snprintf(text, sizeof text, "%g", ValueKind(argument) == VALUE_REAL ? argument->real : 0.0);
    return text;
}

// A number is a list of maps and replaces the products; a text is JSON and adds to them. This
// happens before the request is judged, so the products change even if the store has already
// loaded.
VEL_BUILTIN(F_IapActivate) {
    if (argc < 1) return;
    if (ValueKind(&args[0]) == VALUE_REAL)
        IAP_SetProductsFromList(TruncateToInt32(args[0].real));
    else if (ValueKind(&args[0]) == VALUE_STRING)
        IAP_AddProductsFromJSON(GivenString(args, argc, 0));
    IAP_SubmitRequest(Request(0));
}

VEL_BUILTIN(F_IapStatus) {
    ValueSetReal(result, StoreStatus);
}

VEL_BUILTIN(F_IapAcquire) {
    ValueSetReal(result, -1);
    if (argc < 1) return;
    const IAPProduct* product = ProductAt(ProductIndexOf(&args[0]));
    if (!product) {
        ErrorConsole->Output("BILLING(R): Error, product %s does not exist\n",
                             ArgumentText(&args[0]).c_str());
        return;
    }
    // The slot is taken before the store answers, so the script gets its index at once. The same
    // index travels with the request for the store to report back.
    const int32_t slot = IAP_NewPurchase();
    Purchases[size_t(slot)]->productId = product->id;
    IAPRequest request = Request(1, product->id);
    request.payload = std::string(GivenString(args, argc, 1));
    request.purchaseIndex = slot;
    IAP_SubmitRequest(request);
    ValueSetReal(result, slot);
}

VEL_BUILTIN(F_IapConsume) {
    const int32_t index = argc > 0 ? ProductIndexOf(&args[0]) : -1;
    const IAPProduct* product = ProductAt(index);
    if (!product) {
        ErrorConsole->Output("BILLING(R): Error, product %d does not exist\n", index);
        return;
    }
    // Only asks the store; the purchase record stays until a consume event confirms it.
    IAP_SubmitRequest(Request(2, product->id));
}

VEL_BUILTIN(F_IapIsPurchased) {
    ResultBool(result, IAP_FindPurchasedProduct(GivenString(args, argc, 0)) >= 0);
}

VEL_BUILTIN(F_IapEnumerateProducts) {
    CDS_List* list = DS_GetList(GivenInt32(args, argc, 0));
    if (!list) {
        DS_ReportBadIndex();
        return;
    }
    for (const auto& product : Products) {
        // Empty entries are left out, so a position in the script's list can differ from the
        // product's index.
        if (!product) continue;
        ScriptValue id{};
        ValueSetString(&id, product->id.value_or("").c_str());
        list->Add(&id);
        ValueFree(&id);
    }
}

// Follows the rules of IAP_SubmitRequest for a restore: ignored without a store, deferred while
// occupied, and dropped if a restore is already running.
VEL_BUILTIN(F_IapRestoreAll) {
    switch (StoreStatus) {
    case IAP_STATUS_NEVER_ACTIVATED:
    case IAP_STATUS_UNAVAILABLE:
        ErrorConsole->Output("BILLING: Request ignored; Store is not available\n");
        break;
    case IAP_STATUS_LOADING:
    case IAP_STATUS_BUSY:
        Defer(Request(4));
        break;
    case IAP_STATUS_AVAILABLE:
        IAP_ExecuteRequest(Request(4));
        break;
    default:
        break;
    }
}

VEL_BUILTIN(F_IapProductDetails) {
    ValueSetReal(result, 0);
    IAPProduct* product = argc > 0 ? const_cast<IAPProduct*>(ProductAt(ProductIndexOf(&args[0]))) : nullptr;
    if (!product) return;
    // An unverified product is also requested from the store, but the call does not wait: the
    // script gets the details known now and the store's answer in a later product event.
    if (!product->verified) IAP_SubmitRequest(Request(3, product->id));
    product->WriteToMap(GivenInt32(args, argc, 1));
    ValueSetReal(result, 1);
}

VEL_BUILTIN(F_IapPurchaseDetails) {
    ValueSetReal(result, 0);
    const int32_t index = argc > 0 ? IAP_FindPurchase(&args[0]) : -1;
    // IAP_FindPurchase returns a number as given, so range and empty slot are checked here; either
    // failure leaves the result at 0.
    if (index < 0 || index >= int32_t(Purchases.size()) || !Purchases[size_t(index)]) return;
    Purchases[size_t(index)]->WriteToMap(GivenInt32(args, argc, 1));
    ValueSetReal(result, 1);
}

VEL_BUILTIN(F_IapDeprecated) {
    ReportError("IAP routine has been deprecated", true);
}

// Two names lead to F_IapStatus. The retired names stay in the table so that a script using one
// gets the deprecation error.
const BuiltinRow IAPBuiltins[] = {
    {"iap_activate", F_IapActivate, 1, 0},
    {"iap_status", F_IapStatus, 0, 0},
    {"iap_acquire", F_IapAcquire, 2, 0},
    {"iap_consume", F_IapConsume, 1, 0},
    {"iap_is_purchased", F_IapIsPurchased, 1, 0},
    {"iap_enumerate_products", F_IapEnumerateProducts, 1, 0},
    {"iap_restore_all", F_IapRestoreAll, 0, 0},
    {"iap_product_details", F_IapProductDetails, 2, 0},
    {"iap_purchase_details", F_IapPurchaseDetails, 2, 0},
    {"iap_store_status", F_IapStatus, 0, 0},
    {"iap_event_queue", F_IapDeprecated, 0, 0},
    {"iap_product_status", F_IapDeprecated, 1, 0},
    {"iap_is_downloaded", F_IapDeprecated, 1, 0},
    {"iap_product_files", F_IapDeprecated, 2, 0},
    {"iap_files_purchased", F_IapDeprecated, 0, 0},
};

} // namespace

IAPStoreLayer& IAP_PlatformStore() {
    static NoStoreLayer store;
    return store;
}

// The layer is not owned, so it must outlive its use here; null goes back to the platform's store.
void IAP_SetStoreLayer(IAPStoreLayer* layer) {
    InstalledStore = layer;
}

void IAP_SetEventRunner(std::function<void()> runner) {
    EventRunner = std::move(runner);
}

void IAP_PostStatusEvent(int32_t status) {
    Enqueue(PostedEvent{IAP_EVENT_STATUS, status, nullptr});
}

// The text is parsed before Enqueue takes the lock. Null or unreadable text still queues the
// event, with null json.
void IAP_PostEvent(int32_t type, const char* json) {
    Enqueue(PostedEvent{type, 0, json ? json_tokener_parse(json) : nullptr});
}

// Holds the data-structure lock for the whole drain, the game's event included.
void IAPEvents_Drain() {
    DsMutex_Lock ds;
    for (const PostedEvent& event : TakePostedEvents()) {
        const int32_t mapId =
            event.type == IAP_EVENT_STATUS
                ? CreateDsMap(2, "type", double(event.type), nullptr, "status", double(event.status), nullptr)
                : CreateDsMap(1, "type", double(event.type), nullptr);
        // The records and status are updated before the game's event, so a script sees the new
        // state in it. The map is destroyed right after, so a script has to copy what it wants to
        // keep.
        IAP_ProcessEvent(event, mapId);
        json_object_put(event.json);
        RaiseForGame(mapId);
        DS_MapDestroy(mapId);
    }
}

int32_t IAP_StoreStatus() {
    return StoreStatus;
}

void IAP_Reset() {
    StoreStatus = IAP_STATUS_NEVER_ACTIVATED;
    Products.clear();
    Purchases.clear();
    DeferredRequests.clear();
    // Events not yet handled are dropped, and their JSON has to be freed here because no drain
    // will see them. The installed layer and event runner stay.
    for (const PostedEvent& event : TakePostedEvents())
        json_object_put(event.json);
}

void Function_IAP_Init() {
    // The test keeps the existing lock when Init runs again.
    if (!EventsLock) Mutex_Create(EventsLock, "comsiapevents");
    BuiltinRows_Add(IAPBuiltins);
}
