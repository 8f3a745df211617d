// The URL a request goes to: port 443 means TLS whatever the scheme says; everything else as given.
#include "host/http/Http.h"

#include <gtest/gtest.h>

namespace {

TEST(HttpUrl, PortFourFourThreeIsSpokenOverTls) {
    const struct {
        const char* given;
        const char* used;
    } cases[] = {
        {"http://example.invalid:443/a?b=1", "https://example.invalid:443/a?b=1"},
        {"http://example.invalid/a", "http://example.invalid/a"},
        {"http://example.invalid:8443/", "http://example.invalid:8443/"},
        {"https://example.invalid:443/", "https://example.invalid:443/"},
        {"http://user:secret@example.invalid:443/", "https://user:secret@example.invalid:443/"},
        {"not a url", "not a url"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host::http::SecuredUrl(c.given), c.used) << c.given;
    EXPECT_EQ(host::http::SecuredUrl(nullptr), "");
}

} // namespace
