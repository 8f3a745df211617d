/*
 * Checks base64 in both directions and MD5 digests against known vectors, then both together on a
 * larger set read from an installed package. Encode and Decode wrap the raw buffer calls and
 * verify the terminator on the way, so tests can compare plain strings. MD5Hex runs Init, Update
 * and Final in the order a context needs, and DigestHex turns the finished digest into text.
 * ReadStringValue walks the package's JSON with a position that its caller keeps between calls.
 */
#include <gtest/gtest.h>
#include "Support/Support_Base64.h"
#include "Support/Support_MD5.h"
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Room is four characters for each started group of three bytes plus the terminator: two bytes
// need 4 * ((2 + 2) / 3) + 1 = 5. The 0x7f filling lets the check tell a written terminator from
// an untouched byte.
std::string Encode(const std::string& bytes) {
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\x7f');
    Base64Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text.data());
    EXPECT_EQ(text.back(), '\0') << "terminated at the last byte of the room asked for";
    text.pop_back();
    return text;
}

// Decodes into a buffer of the size the callers use.
std::string Decode(const std::string& text) {
    // The four spare bytes leave room for the terminator, and the 0xEE filling shows whether it
    // was written. Four characters get 4 * 3 / 4 + 4 = 7 bytes for three of data.
    std::vector<uint8_t> buffer(text.size() * 3 / 4 + 4, 0xEE);
    const size_t written = Base64Decode(text.c_str(), buffer.size(), buffer.data(), true);
    EXPECT_EQ(buffer[written], 0) << "terminator after the data";
    return std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
}

std::string DigestHex(const MD5Context& context) {
    // Holds 32 digits and a terminator. Each snprintf ends its pair with a zero that the next pair
    // overwrites; the last one lands in hex[32].
    char hex[33];
    for (int i = 0; i < 16; ++i)
        snprintf(hex + 2 * i, 3, "%02x", context.digest[i]);
    return hex;
}

std::string MD5Hex(const std::string& bytes) {
    MD5Context context;
    MD5Init(&context);
    MD5Update(&context, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    MD5Final(&context);
    return DigestHex(context);
}

// The quoted string value that follows `"key":` from `position` on; empty when there is none.
bool ReadStringValue(const std::string& json, const std::string& key, size_t& position, std::string& value) {
    // Searching from position makes repeated calls walk the file; value and position change only
    // on success. A value ends at the next quote, with escapes not interpreted, which suits base64
    // and hex digits.
    const size_t keyAt = json.find("\"" + key + "\"", position);
    if (keyAt == std::string::npos) return false;
    const size_t open = json.find('"', json.find(':', keyAt) + 1);
    const size_t close = json.find('"', open + 1);
    if (open == std::string::npos || close == std::string::npos) return false;
    value = json.substr(open + 1, close - open - 1);
    position = close + 1;
    return true;
}

} // namespace

TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [bytes, text] : vectors) {
        EXPECT_EQ(Encode(bytes), text);
        EXPECT_EQ(Decode(text), bytes);
    }
    // The length is given because the bytes include a zero. FB FF 00 splits into the six-bit
    // groups 62, 63, 60 and 0, hence "+/8A".
    EXPECT_EQ(Encode(std::string("\xfb\xff\x00", 3)), "+/8A") << "the two last alphabet characters";
    EXPECT_EQ(Decode("+/8A"), std::string("\xfb\xff\x00", 3));
}

TEST(Base64, DecoderStopsAtTheFirstCharacterOutsideTheAlphabet) {
    // Padding ends the data like other characters outside the alphabet, yet it is not required:
    // "Zm9vYg" also gives "foob".
    const std::pair<std::string, std::string> cases[] = {
        {"Zm9v!Zm9v", "foo"},
        {"Zm9v Zm9v", "foo"},
        {"Zm9vYg==Zm9v", "foob"},
        {"Zm9v\nYmFy", "foo"},
        {"Zm9vYg", "foob"},
        {"Zm9vYmE", "fooba"},
        {"Zm9vY", "foo"}, // a single leftover gives nothing
        {"Z", ""},
        {"", ""},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Decode(text), bytes) << text;
}

TEST(Base64, DecoderNeverWritesTheBuffersLastByte) {
    struct Case {
        const char* text;
        size_t size;
        bool terminate;
        std::string expected; // the whole buffer afterwards ('.' untouched)
    } cases[] = {
        {"Zm9vYmFy", 4, true, "foo."},    // six bytes into four: three bytes, no terminator
        {"Zm9vYmFy", 7, true, "foobar."}, // exactly full: no room for the terminator
        {"Zm9vYmFy", 8, true, std::string("foobar\0.", 8)},
        {"Zm9vYmFy", 8, false, "foobar.."},
        {"Zm9vYmFy", 1, true, "."},
        {"Zm9vYmFy", 0, true, ""},
    };
    for (const Case& c : cases) {
        // The dots make untouched bytes visible. With size 7, six bytes are decoded and the
        // seventh stays a dot; size 8 is the first with room for the terminator.
        std::string buffer(c.size, '.');
        Base64Decode(c.text, c.size, reinterpret_cast<uint8_t*>(buffer.data()), c.terminate);
        EXPECT_EQ(buffer, c.expected) << c.size;
    }
}

TEST(MD5, Rfc1321Suite) {
    const std::pair<std::string, std::string> suite[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, digest] : suite)
        EXPECT_EQ(MD5Hex(message), digest) << message;
}

TEST(MD5, PiecesGiveTheSameDigestAsTheWhole) {
    std::string message;
    for (int i = 0; i < 300; ++i)
        message += static_cast<char>(i * 7);
    const std::string whole = MD5Hex(message);
    // Lengths around MD5's 64-byte block make the context carry partial blocks from one update to
    // the next. The last piece may be shorter: 300 bytes in steps of 129 end with 42.
    for (size_t piece : {1, 3, 55, 56, 63, 64, 65, 129}) {
        MD5Context context;
        MD5Init(&context);
        for (size_t at = 0; at < message.size(); at += piece)
            MD5Update(&context, reinterpret_cast<const uint8_t*>(message.data()) + at,
                      std::min(piece, message.size() - at));
        MD5Final(&context);
        EXPECT_EQ(DigestHex(context), whole) << piece;
    }
}

// Vectors written by others: base64 inputs with their MD5 digests.
TEST(Base64MD5, HashTestVectorsPackage) {
    const char* path = "/usr/share/nodejs/hash-test-vectors/index.json";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path << " is missing: the test command installs node-hash-test-vectors";
    std::stringstream content;
    content << file.rdbuf();
    const std::string json = content.str();
    size_t position = 0;
    int vectors = 0;
    std::string input, md5;
    while (ReadStringValue(json, "input", position, input)) {
        // Both calls share position, so an input is paired with the next "md5" after it.
        ASSERT_TRUE(ReadStringValue(json, "md5", position, md5)) << "vector " << vectors;
        const std::string bytes = Decode(input);
        EXPECT_EQ(Encode(bytes), input) << "vector " << vectors;
        EXPECT_EQ(MD5Hex(bytes), md5) << "vector " << vectors;
        ++vectors;
    }
    // A file without matching keys would skip the loop and pass unnoticed but for this lower
    // bound.
    EXPECT_GE(vectors, 100);
}
