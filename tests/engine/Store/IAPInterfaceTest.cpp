// The iap_ built-ins over the platform's store (none) and over a store of the test's own.
#include "Store/IAP_Store.h"
#include "Function/Function_Data_Structures.h"
#include "Support/Support_Data_Structures.h"
#include "Variable/Variable_Instance.h"
#include "tests/engine/Function/BuiltinCall.h"
#include "tests/support/AsyncEvents.h"
#include "tests/support/PackageFixture.h"

#include <algorithm>

namespace {

// A store that keeps the requests; the test posts its answers.
struct RecordingStore final : IAPStoreLayer {
    // One line of text per call, in order, so a test can compare the whole exchange with the store
    // at once.
    std::vector<std::string> calls;
    // Only notes the call. The store stays in its loading state until the test posts a status
    // event.
    void Activate() override { calls.push_back("activate"); }
    void Purchase(const char* product, const char* payload, int32_t index) override {
        calls.push_back(std::string("purchase ") + product + " " + payload + " " + std::to_string(index));
    }
    void Consume(const char* product) override { calls.push_back(std::string("consume ") + product); }
    void QueryProduct(const char* product) override { calls.push_back(std::string("query ") + product); }
    void Restore() override { calls.push_back("restore"); }
};

struct IAPTest : BuiltinFamilyTest<Function_IAP_Init> {
    void SetUp() override {
        BuiltinFamilyTest::SetUp();
        // The shop's state is global, so it is reset before and after each test.
        IAP_Reset();
        IAP_SetEventRunner([this] {
            // The event's map is reachable under both names while the event runs; once it is over,
            // IapDataMap is back at -1, so the contents are copied here.
            EXPECT_EQ(IapDataMap, AsyncLoadMap);
            events.push_back(AsyncMapContents(AsyncLoadMap));
        });
    }
    void TearDown() override {
        IAP_Reset();
        // The runner holds a pointer to this fixture, and the store layer may be a local of the
        // finished test, so neither may stay registered.
        IAP_SetEventRunner(nullptr);
        IAP_SetStoreLayer(nullptr);
        // The helpers create lists and maps without freeing them; all of them go here.
        DS_DestroyAll();
        BuiltinFamilyTest::TearDown();
    }
    // A list of product maps with these ids.
    static double ProductList(std::vector<const char*> ids) {
        const int32_t list = DS_ListCreate();
        for (const char* id : ids) {
            // Each entry is a key, a number and a text. The text is used where there is one, as
            // for "id", and the number where it is null, as for "price".
            vel::Value entry = double(CreateDsMap(2, "id", 0.0, id, "price", 2.0, nullptr));
            DS_GetList(list)->Add(&entry);
        }
        return list;
    }
    std::vector<std::string> Enumerated() {
        const int32_t list = DS_ListCreate();
        CallBuiltin("iap_enumerate_products", {double(list)});
        std::vector<std::string> ids;
        // Goes by position, so the result also shows the order of the product table.
        for (int32_t i = 0; i < DS_GetList(list)->Size(); ++i)
            ids.push_back(AsyncValueText(*DS_GetList(list)->GetValue(i)));
        return ids;
    }
    double Status() { return CallBuiltin("iap_status", {}).real; }

    std::vector<std::map<std::string, std::string>> events;
    ConsoleCapture consoles;
};

using Map = std::map<std::string, std::string>;

TEST_F(IAPTest, TheStoreOfThisPlatformAnswersUnavailableOneFrameAfterActivation) {
    // The status goes from -2 before any activation to 0 while the store is loading, and to -1
    // once the drain delivers its answer.
    EXPECT_EQ(Status(), -2);
    CallBuiltin("iap_activate", {ProductList({"gems", "coins", "key"})});
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Enumerated(), (std::vector<std::string>{"gems", "coins", "key"}));
    IAPEvents_Drain();
    EXPECT_EQ(Status(), -1);
    EXPECT_EQ(events, (std::vector<Map>{{{"type", "0"}, {"status", "-1"}}}));
    EXPECT_EQ(IapDataMap, -1);

    EXPECT_EQ(CallBuiltin("iap_acquire", {"nope", ""}).real, -1);
    // The answer is the purchase's index and not the product's: coins is product 1 but gets 0. An
    // index is handed out even though the request is then ignored.
    EXPECT_EQ(CallBuiltin("iap_acquire", {"coins", ""}).real, 0);
    // A number selects a product by its place in the table, so 1.0 is coins again, and this second
    // purchase gets index 1.
    EXPECT_EQ(CallBuiltin("iap_acquire", {1.0, ""}).real, 1);
    CallBuiltin("iap_consume", {7.0});
    CallBuiltin("iap_restore_all", {});
    // One line for each of the five calls, in order: the two unknown products are named, and the
    // other three requests fail on the missing store.
    EXPECT_EQ(consoles.error.text, "BILLING(R): Error, product nope does not exist\n"
                                   "BILLING: Request ignored; Store is not available\n"
                                   "BILLING: Request ignored; Store is not available\n"
                                   "BILLING(R): Error, product 7 does not exist\n"
                                   "BILLING: Request ignored; Store is not available\n");
    // A purchase the store never reported is not a purchase of the product.
    EXPECT_EQ(CallBuiltin("iap_is_purchased", {"coins"}).real, 0);

    // A new activation replaces the products and repeats the cycle.
    CallBuiltin("iap_activate", {ProductList({"gems"})});
    EXPECT_EQ(Enumerated(), (std::vector<std::string>{"gems"}));
    IAPEvents_Drain();
    // One status event from each activation.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(IAPTest, ProductsComeFromAJsonTextAndAreWrittenForTheGame) {
    // The keys are the product ids. "coins" has a plain 0 instead of an object and is still
    // declared.
    CallBuiltin("iap_activate", {R"({"gems": {"title": "Gems", "price": 0.5}, "coins": 0})"});
    // The decoded map's own order gives the table order.
    std::vector<std::string> ids = Enumerated();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"coins", "gems"}));
    const int32_t map = CreateDsMap(0);
    EXPECT_EQ(CallBuiltin("iap_product_details", {"gems", double(map)}).real, 1);
    // The price 0.5 is written with two decimals. The product counts as unverified, since no store
    // has confirmed it.
    EXPECT_EQ(AsyncMapContents(map),
              (Map{{"id", "gems"}, {"title", "Gems"}, {"price", "0.50"}, {"verified", "0"}}));
    EXPECT_EQ(CallBuiltin("iap_product_details", {"none", double(map)}).real, 0);
    EXPECT_EQ(CallBuiltin("iap_purchase_details", {0.0, double(map)}).real, 0);
    // Text that is not a JSON object declares no products.
    for (const char* text : {"1", "[1, 2]", "{", ""})
        CallBuiltin("iap_activate", {text});
    // The rejected texts leave the table alone, so the two products of the first activation
    // remain.
    EXPECT_EQ(Enumerated().size(), 2u);
    CallBuiltin("iap_enumerate_products", {-5.0});
    EXPECT_NE(ErrorLast.find("Data structure with index does not exist."), std::string::npos);
}

TEST_F(IAPTest, DeprecatedRoutinesEndTheGame) {
    for (const char* name : {"iap_event_queue", "iap_product_status", "iap_is_downloaded",
                             "iap_product_files", "iap_files_purchased"}) {
        // Cleared on each pass, so each routine has to raise the error and the abort itself and
        // cannot pass on what the one before it left.
        ErrorReport_ClearAborting();
        ErrorLast.clear();
        CallBuiltin(name, {});
        EXPECT_EQ(ErrorLast, "IAP routine has been deprecated") << name;
        EXPECT_TRUE(ErrorAborting) << name;
    }
}

TEST_F(IAPTest, AStoreThatAnswersRunsDeferredRequestsAndKeepsPurchases) {
    RecordingStore store;
    // The layer has to be in place before the activation, which is the first call it should
    // receive.
    IAP_SetStoreLayer(&store);
    CallBuiltin("iap_activate", {ProductList({"gems", "coins"})});
    // The store is still loading, so the request is put off, but its purchase index 0 is already
    // given out.
    EXPECT_EQ(CallBuiltin("iap_acquire", {"gems", "dev"}).real, 0);
    CallBuiltin("iap_activate", {ProductList({"gems", "coins"})});
    // The purchase and the second activation are both waiting, so the store has seen only the
    // first activation.
    EXPECT_EQ(store.calls, (std::vector<std::string>{"activate"}));

    // The store loads: the first deferred request runs.
    IAP_PostStatusEvent(0);
    IAPEvents_Drain();
    // Only one waiting request is started, with the index that iap_acquire returned and the
    // payload "dev".
    EXPECT_EQ(store.calls, (std::vector<std::string>{"activate", "purchase gems dev 0"}));
    // The status is 2 while the purchase is unanswered. It keeps the second activation waiting
    // until the answer is handled.
    EXPECT_EQ(Status(), 2);
    EXPECT_EQ(consoles.error.text, "BILLING: Request deferred, store isn't available right now\n"
                                   "BILLING: Request deferred, store isn't available right now\n"
                                   "BILLING: Executing deferred request=1\n");

    IAP_PostEvent(2, R"({"orderId": "A-1", "productId": "GEMS", "purchaseState": 0, "purchaseToken": "t",
                         "purchaseIndex": 0, "response": 0})");
    IAPEvents_Drain();
    // The deferred activation comes next and finds the store loaded again.
    EXPECT_EQ(Status(), 0);
    // The event carries only the index and the response; the game fetches the rest with
    // iap_purchase_details.
    EXPECT_EQ(events.back(), (Map{{"type", "2"}, {"index", "0"}, {"response", "0"}}));
    EXPECT_EQ(CallBuiltin("iap_is_purchased", {"GEMS"}).real, 1);
    const int32_t map = CreateDsMap(0);
    // A purchase can be looked up by its order id as well as by its index.
    EXPECT_EQ(CallBuiltin("iap_purchase_details", {"A-1", double(map)}).real, 1);
    EXPECT_EQ(AsyncMapContents(map)["token"], "t");

    // Answers the second activation. It is posted before the consumption, and one drain handles
    // both in that order.
    IAP_PostStatusEvent(0);
    IAP_PostEvent(3, R"({"productId": "GEMS", "token": "t", "consumed": "True"})");
    IAPEvents_Drain();
    // The store's text "True" reaches the game as 1.
    EXPECT_EQ(events.back(), (Map{{"type", "3"}, {"product", "GEMS"}, {"consumed", "1"}}));
    EXPECT_NE(consoles.error.text.find("BILLING(R): Product GEMS has been consumed\n"
                                       "BILLING(R): Invalidating purchase 0\n"),
              std::string::npos);
    // Consuming the product invalidated purchase 0, so it no longer counts as purchased and could
    // be bought again.
    EXPECT_EQ(CallBuiltin("iap_is_purchased", {"GEMS"}).real, 0);
    EXPECT_EQ(Status(), 1);

    // An unverified product is asked for; the store's answer verifies it.
    store.calls.clear();
    CallBuiltin("iap_product_details", {"coins", double(map)});
    EXPECT_EQ(store.calls, (std::vector<std::string>{"query coins"}));
    IAP_PostEvent(1, R"({"productId": "coins", "price": "1.00"})");
    IAPEvents_Drain();
    // The index is the product's place in the table, 1 for coins.
    EXPECT_EQ(events.back(), (Map{{"type", "1"}, {"product", "coins"}, {"index", "1"}}));
    CallBuiltin("iap_product_details", {"coins", double(map)});
    EXPECT_EQ(AsyncMapContents(map)["verified"], "1");
    // The second request for the details found the product verified, so the store was not asked
    // again.
    EXPECT_EQ(store.calls.size(), 1u);
}

} // namespace
