#pragma once
// The in-app purchase interface: the store status, the product and purchase tables, the requests that
// wait for the store, and the store's events, which reach the game as the purchase event (other 66).

#include <cstdint>
#include <functional>

// Store status values.
enum : int32_t {
    IAP_STATUS_NEVER_ACTIVATED = -2,
    IAP_STATUS_UNAVAILABLE = -1,
    IAP_STATUS_LOADING = 0,
    IAP_STATUS_AVAILABLE = 1,
    IAP_STATUS_BUSY = 2,
    IAP_STATUS_RESTORING = 3,
};

// Event types a store layer posts.
enum : int32_t {
    IAP_EVENT_STATUS = 0,
    IAP_EVENT_PRODUCT = 1,
    IAP_EVENT_PURCHASE = 2,
    IAP_EVENT_CONSUME = 3,
    IAP_EVENT_RESTORE_FINISHED = 4,
};

constexpr int32_t IAP_EVENT_SUBTYPE = 66;

// The platform's side of the store: one operation per request. Texts may be null.
class IAPStoreLayer {
  public:
    virtual ~IAPStoreLayer() = default;
    virtual void Activate() = 0;
    virtual void Purchase(const char* productId, const char* payload, int32_t purchaseIndex) = 0;
    virtual void Consume(const char* productId) = 0;
    virtual void QueryProduct(const char* productId) = 0;
    virtual void Restore() = 0;
};

// This platform has no store: activation answers that the store is unavailable.
IAPStoreLayer& IAP_PlatformStore();
// Installs a store layer; null restores the platform's.
void IAP_SetStoreLayer(IAPStoreLayer* layer);

// Posting is safe from any thread.
void IAP_PostStatusEvent(int32_t status);
// A product, purchase or consume event carrying the store's JSON object as text.
void IAP_PostEvent(int32_t type, const char* json);

// Once per frame from the async phase: each posted event updates the tables and is raised for the
// game with its map as async_load.
void IAPEvents_Drain();
// Who runs the purchase event for the game (tests observe it; null restores the instances' event).
void IAP_SetEventRunner(std::function<void()> runner);

int32_t IAP_StoreStatus();
// Back to the state of process start: never activated, no products, purchases, requests or events.
void IAP_Reset();

void Function_IAP_Init();
