// Products and purchases filled from the game's maps and the store's JSON, and written back into maps.
#include "Store/IAP_Records.h"
#include "Support/Support_Data_Structures.h"
#include "tests/support/AsyncEvents.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

namespace {

// Drops the structures a test created once it ends, so map ids and contents do not carry over into
// the next test.
struct IAPRecords : testing::Test {
    void TearDown() override { DS_DestroyAll(); }

    // The map starts with a "stale" entry that no expected result lists, so the comparisons also
    // show that WriteToMap empties the map before it writes.
    static std::map<std::string, std::string> Written(const IAPProduct& product) {
        const int32_t map = CreateDsMap(1, "stale", 1.0, nullptr);
        product.WriteToMap(map);
        return AsyncMapContents(map);
    }
};

// Owns the one reference that json_tokener_parse returns and gives it back with json_object_put,
// so the object must not be used after this holder is gone. Malformed text parses to null.
struct Json {
    explicit Json(const char* text) : object(json_tokener_parse(text)) {}
    ~Json() { json_object_put(object); }
    json_object* object;
};

TEST_F(IAPRecords, AProductFromAMapTakesTextsAndFormatsANumericPrice) {
    IAPProduct product;
    // After the count come triples of key, number and text, where a null text means that the
    // number is the value. So "price" holds the number 1.5, which becomes "1.50" with two
    // decimals.
    product.SetFromMap(CreateDsMap(4, "id", 0.0, "gems", "title", 0.0, "Gems", "price", 1.5, nullptr,
                                   "itemType", 0.0, "consumable"));
    EXPECT_EQ(product.id, "gems");
    EXPECT_EQ(product.title, "Gems");
    EXPECT_EQ(product.price, "1.50");
    EXPECT_EQ(product.type, "consumable"); // "itemType" stands in for a missing "type"
    EXPECT_EQ(product.description, std::nullopt);

    // A text price is kept as it is; an empty id leaves the id.
    product.SetFromMap(CreateDsMap(3, "id", 0.0, "", "price", 0.0, "1,99 EUR", "type", 0.0, "durable"));
    EXPECT_EQ(product.id, "gems");
    EXPECT_EQ(product.price, "1,99 EUR");
    EXPECT_EQ(product.type, "durable");
}

TEST_F(IAPRecords, AProductWritesOnlyTheTextsItHas) {
    IAPProduct product;
    product.id = "gems";
    // The flag is written even when false, as "0", while texts that were not set leave no key
    // behind.
    EXPECT_EQ(Written(product), (std::map<std::string, std::string>{{"id", "gems"}, {"verified", "0"}}));
    product.price = "0.99";
    product.verified = true;
    EXPECT_EQ(Written(product),
              (std::map<std::string, std::string>{{"id", "gems"}, {"price", "0.99"}, {"verified", "1"}}));
}

TEST_F(IAPRecords, AProductFromJsonMatchesNamesWithoutCaseAndKeepsItsFlag) {
    Json json(R"({"PRODUCTID": "gems", "title": "Gems", "price": "0.99", "price_currency_code": "EUR",
                  "description": 5, "Type": "inapp"})");
    IAPProduct product;
    product.SetFromJSON(json.object);
    EXPECT_EQ(product.id, "gems");
    EXPECT_EQ(product.price, "0.99");
    EXPECT_EQ(product.type, "inapp");
    EXPECT_EQ(product.description, std::nullopt); // not a string

    IAPProduct copy;
    // CopyFrom must leave the target's own flag alone: nothing set it on product, yet copy stays
    // verified while taking over the texts.
    copy.verified = true;
    copy.CopyFrom(product);
    EXPECT_TRUE(copy.verified);
    EXPECT_EQ(copy.title, "Gems");
    copy.Clear();
    EXPECT_EQ(copy.id, std::nullopt);
}

TEST_F(IAPRecords, APurchaseFromJsonGivesItsIndexAndWritesEveryKey) {
    Json json(R"({"orderid": "A-1", "productId": "gems", "purchaseToken": "t", "receipt": {"r": 1},
                  "purchaseState": 0, "purchaseTime": 1234.9, "RESPONSE": 7, "purchaseIndex": 2})");
    IAPPurchase purchase;
    // The return value is "purchaseIndex", here 2, and -1 below where the JSON has no such member.
    EXPECT_EQ(purchase.SetFromJSON(json.object), 2);
    EXPECT_EQ(purchase.receipt, R"({ "r": 1 })"); // a member that is not a string gives its JSON text
    const int32_t map = CreateDsMap(0);
    purchase.WriteToMap(map);
    // The absent payload is still written, as empty text, and the time loses its fraction, 1234.9
    // giving "1234".
    EXPECT_EQ(AsyncMapContents(map), (std::map<std::string, std::string>{{"product", "gems"},
                                                                         {"order", "A-1"},
                                                                         {"receipt", R"({ "r": 1 })"},
                                                                         {"payload", ""},
                                                                         {"token", "t"},
                                                                         {"status", "0"},
                                                                         {"time", "1234"},
                                                                         {"response", "7"}}));
    Json noIndex(R"({"productId": "gems"})");
    IAPPurchase other;
    EXPECT_EQ(other.SetFromJSON(noIndex.object), -1);
    // Without "purchaseState" the state reads -2, which keeps it apart from the real state 0
    // above.
    EXPECT_EQ(other.state, -2);
}

} // namespace
