// Base64 and the MD5 and SHA-1 digests of texts and files, for scripts.
#include "Function/Function_Quoll.h"

#include "Function/Function_Builtin.h"
#include "Base/Function_Math_UTF8.h"
#include "Base/LoadSave.h"
#include "Support/Support_Base64.h"
#include "Support/Support_MD5.h"
#include "Support/Support_SHA1.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t kFileChunk = 2048;
constexpr int kPathLimit = 2048;
constexpr uint16_t kReplacementCharacter = 0xFFFD;

// What a digest is fed: one of the two algorithms behind one interface.
class Digest {
  public:
    explicit Digest(bool md5) : md5_(md5) {
        if (md5_)
            MD5Init(&md5Context_);
        else
            SHA1Reset(&sha1Context_);
    }
    void Add(const uint8_t* bytes, size_t count) {
        if (md5_)
            MD5Update(&md5Context_, bytes, count);
        else
            SHA1Input(&sha1Context_, bytes, count);
    }
    std::string Hex() {
        if (!md5_) return SHA1_HexDigest(&sha1Context_);
        MD5Final(&md5Context_);
        char text[33];
        for (int i = 0; i < 16; ++i)
            snprintf(text + 2 * i, 3, "%02x", md5Context_.digest[i]);
        return text;
    }

  private:
    bool md5_;
    MD5Context md5Context_{};
    SHA1Context sha1Context_{};
};

// The text as 16-bit units, low byte first. A character of four UTF-8 bytes has no 16-bit code of its
// own here and stands as U+FFFD, consuming all four bytes.
std::vector<uint8_t> Utf16LittleEndian(const char* text) {
    std::vector<uint8_t> bytes;
    const char* at = text;
    while (*at) {
        uint16_t unit;
        if (static_cast<uint8_t>(*at) >= 0xF0) {
            unit = kReplacementCharacter;
            int32_t used = 1;
            while (used < 4 && at[used])
                ++used;
            at += used;
        } else {
            unit = UTF8_GetChar(&at);
        }
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    return bytes;
}

std::string TextDigest(const char* text, bool md5, bool unicode) {
    Digest digest(md5);
    if (unicode) {
        const std::vector<uint8_t> bytes = Utf16LittleEndian(text);
        digest.Add(bytes.data(), bytes.size());
    } else {
        digest.Add(reinterpret_cast<const uint8_t*>(text), strlen(text));
    }
    return digest.Hex();
}

// The save-area copy wins over the game's own file; empty when the file is in neither place or
// cannot be read.
std::string FileDigest(const char* name, bool md5) {
    char path[kPathLimit];
    const bool found =
        (LoadSave_SaveFileExists(name) && LoadSave_GetSaveFileName(path, sizeof path, name)) ||
        (LoadSave_BundleFileExists(name) && LoadSave_GetBundleFileName(path, sizeof path, name));
    if (!found) return "";
    FILE* file = LoadSave_FileOpen(path, "rb");
    if (!file) return "";
    Digest digest(md5);
    uint8_t chunk[kFileChunk];
    size_t read;
    while ((read = fread(chunk, 1, sizeof chunk, file)) > 0)
        digest.Add(chunk, read);
    fclose(file);
    return digest.Hex();
}

VEL_BUILTIN(F_Base64Encode) {
    const char* text = GivenString(args, argc, 0);
    const size_t length = strlen(text);
    std::vector<char> encoded(4 * length / 3 + 4 + 1, '\0');
    Base64Encode(reinterpret_cast<const uint8_t*>(text), length, encoded.data());
    ValueSetString(result, encoded.data());
}

// Decoded bytes are seen up to the first zero byte among them.
VEL_BUILTIN(F_Base64Decode) {
    const char* text = GivenString(args, argc, 0);
    std::vector<uint8_t> decoded(3 * strlen(text) / 4 + 4, 0);
    Base64Decode(text, decoded.size(), decoded.data(), true);
    ValueSetString(result, reinterpret_cast<const char*>(decoded.data()));
}

VEL_BUILTIN(F_MD5StringUnicode) {
    ValueSetString(result, TextDigest(GivenString(args, argc, 0), true, true).c_str());
}
VEL_BUILTIN(F_MD5StringUTF8) {
    ValueSetString(result, TextDigest(GivenString(args, argc, 0), true, false).c_str());
}
VEL_BUILTIN(F_MD5File) {
    ValueSetString(result, FileDigest(GivenString(args, argc, 0), true).c_str());
}
VEL_BUILTIN(F_SHA1StringUnicode) {
    ValueSetString(result, TextDigest(GivenString(args, argc, 0), false, true).c_str());
}
VEL_BUILTIN(F_SHA1StringUTF8) {
    ValueSetString(result, TextDigest(GivenString(args, argc, 0), false, false).c_str());
}
VEL_BUILTIN(F_SHA1File) {
    ValueSetString(result, FileDigest(GivenString(args, argc, 0), false).c_str());
}

const BuiltinRow DigestBuiltins[] = {
    {"base64_encode", F_Base64Encode, 1, 0},
    {"base64_decode", F_Base64Decode, 1, 0},
    {"md5_string_unicode", F_MD5StringUnicode, 1, 0},
    {"md5_string_utf8", F_MD5StringUTF8, 1, 0},
    {"md5_file", F_MD5File, 1, 0},
    {"sha1_string_unicode", F_SHA1StringUnicode, 1, 0},
    {"sha1_string_utf8", F_SHA1StringUTF8, 1, 0},
    {"sha1_file", F_SHA1File, 1, 0},
};

} // namespace

void Quoll_AddDigestBuiltins() {
    BuiltinRows_Add(DigestBuiltins);
}
