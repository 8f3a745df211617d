#pragma once
// The records of the in-app purchase interface: one product per product the game declared and one
// purchase per purchase started or reported, filled from the game's maps or the store's JSON objects
// and written into maps for the game.

#include <cstdint>
#include <optional>
#include <string>

struct json_object;

// A text that may be unset: unset texts are left out of a product's map.
using IAPText = std::optional<std::string>;

struct IAPProduct {
    IAPText id, title, description, price, type;
    bool verified = false;

    void Clear();
    // The texts only: whether the store has reported the product stays as it is.
    void CopyFrom(const IAPProduct& other);
    void SetFromMap(int32_t mapId);
    void SetFromJSON(json_object* object);
    void WriteToMap(int32_t mapId) const;
};

struct IAPPurchase {
    IAPText orderId, productId, receipt, token, payload;
    int32_t response = 0;
    int32_t time = 0;
    int32_t state = -2; // started by the game, not yet reported by the store

    void Clear();
    void CopyFrom(const IAPPurchase& other);
    // Returns the object's purchase index, or -1 when it names none.
    int32_t SetFromJSON(json_object* object);
    void WriteToMap(int32_t mapId) const;
};
