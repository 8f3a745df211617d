/*
 * Speaks the debugger's wire format from the client side and decodes what comes back. A
 * DebugClient holds one connection: Connect comes first, then Login, then Send and Reply, whose
 * result still carries its 8-byte head. ReplyReader walks such a buffer with a position and a
 * short mark that is never cleared, so a decoder can read on and check once at the end.
 * ReadGameStructure works that way to turn one large reply into a GameStructure that tests can
 * inspect.
 */
#pragma once
// A remote-debugger client for tests: connects to a debug server on loopback, performs the login, sends
// debugger packets and reads the raw replies. `pump` runs between waits (in-process tests tick the
// link there); every wait is bounded by a count of short polls.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "host/net/Net.h"

class DebugClient {
  public:
    using Pump = std::function<void()>;

    explicit DebugClient(Pump pump = {}) : pump(std::move(pump)) {}
    ~DebugClient() { Close(); }
    // The client owns its socket handle; a copy would close the same handle a second time.
    DebugClient(const DebugClient&) = delete;
    DebugClient& operator=(const DebugClient&) = delete;

    // The handle stays set when the connection fails, so Close or the destructor still releases
    // it.
    bool Connect(int32_t port) {
        handle = host::net::CreateStream();
        return handle >= 0 &&
               host::net::Connect(handle, host::net::Address{host::net::LoopbackAddress()}, port) == 0;
    }
    void Close() {
        if (handle >= 0) host::net::Close(handle);
        // The reset makes a second Close do nothing, as when the destructor follows an explicit
        // call.
        handle = -1;
    }
    // The greeting, the proof and the server's answer.
    bool Login() {
        std::vector<uint8_t> greeting;
        // The 18 bytes are the 17 visible characters and the closing zero, so the terminator is
        // compared too.
        if (!ReadExactly(18, greeting) || std::memcmp(greeting.data(), "KJ:Ardent-Connect", 18) != 0)
            return false;
        std::vector<uint8_t> proof;
        for (uint32_t word : {0xCAFEBABEu, 0xDEADB00Bu, 16u, 1u})
            Put(proof, word);
        if (!SendBytes(proof)) return false;
        std::vector<uint8_t> answer;
        // All 12 bytes must arrive, but the first word alone decides; the other eight are dropped.
        return ReadExactly(12, answer) && Word(answer, 0) == 0xDEAFBEADu;
    }
    // A packet: magic, 44, the total length, the command, then the payload.
    static std::vector<uint8_t> Packet(uint32_t command, const std::vector<uint8_t>& payload = {}) {
        std::vector<uint8_t> packet;
        Put(packet, 0xBE11C0DEu);
        Put(packet, 44);
        // The length counts the 16 header bytes as well: a payload of 4 bytes gives 20.
        Put(packet, uint32_t(16 + payload.size()));
        Put(packet, command);
        packet.insert(packet.end(), payload.begin(), payload.end());
        return packet;
    }
    bool Send(uint32_t command, const std::vector<uint8_t>& payload = {}) {
        return SendBytes(Packet(command, payload));
    }
    bool SendBytes(const std::vector<uint8_t>& bytes) {
        // A partial send counts as failure; the remaining bytes are not tried again.
        return host::net::Send(handle, bytes.data(), int32_t(bytes.size()), 0) == int32_t(bytes.size());
    }
    // One reply: the magic and its length word, then the rest; empty when none came.
    std::vector<uint8_t> Reply() {
        std::vector<uint8_t> head;
        if (!ReadExactly(8, head) || Word(head, 0) != 0xBE11C0DEu) return {};
        const uint32_t length = Word(head, 4);
        // The length includes the 8 bytes already read, so 8 means an empty rest, and a smaller
        // value would wrap around in the subtraction below. The upper bound of 64 MiB keeps a
        // garbled length from asking for a huge buffer.
        if (length < 8 || length > (64u << 20)) return {};
        std::vector<uint8_t> rest;
        if (!ReadExactly(length - 8, rest)) return {};
        head.insert(head.end(), rest.begin(), rest.end());
        return head;
    }
    // Whether any byte arrives within the polls (pumping between them).
    bool AnythingArrives(int polls = 20) {
        for (int i = 0; i < polls; ++i) {
            if (pump) pump();
            // Waits without receiving, so whatever has arrived is still there for Reply.
            if (host::net::WaitReadable(handle, 5) > 0) return true;
        }
        return false;
    }
    // Waits up to 200 polls for the socket to become readable, then tries to receive one byte:
    // zero or less means the connection has ended. If data comes instead, the answer is false and
    // that byte is gone from the stream. Silence through all the polls gives false too.
    bool Closed() {
        for (int i = 0; i < 200; ++i) {
            if (pump) pump();
            if (host::net::WaitReadable(handle, 5) > 0) {
                uint8_t byte;
                return host::net::Recv(handle, &byte, 1, 0) <= 0;
            }
        }
        return false;
    }

    // Lowest byte first, whatever the host's order: 44 goes out as 2C 00 00 00.
    static void Put(std::vector<uint8_t>& bytes, uint32_t word) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(word >> (8 * i)));
    }
    static void Put64(std::vector<uint8_t>& bytes, uint64_t word) {
        Put(bytes, uint32_t(word));
        Put(bytes, uint32_t(word >> 32));
    }
    // The count includes the closing zero: "abc" becomes the word 4 and then four bytes, the form
    // that ReplyReader::String takes apart.
    static void PutString(std::vector<uint8_t>& bytes, const std::string& text) {
        Put(bytes, uint32_t(text.size() + 1));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    // Gives 0 when fewer than four bytes are left, which looks the same as a real zero, so
    // ReplyReader checks the bounds itself. The copy uses the host's byte order and matches Put on
    // a little-endian machine.
    static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
        uint32_t word = 0;
        if (at + 4 <= bytes.size()) std::memcpy(&word, &bytes[at], 4);
        return word;
    }

    int handle = -1;
    // Polls of 5 milliseconds before a read is given up (a loaded machine gets far more than it needs).
    int pollLimit = 4000;

  private:
    // Gathers the bytes over as many receives as it takes. Passes that bring data count against
    // pollLimit just as idle ones do. The buffer gets its full size at the start, so after a false
    // result its size does not tell how much came.
    bool ReadExactly(size_t count, std::vector<uint8_t>& out) {
        out.resize(count);
        size_t got = 0;
        for (int polls = 0; got < count && polls < pollLimit; ++polls) {
            if (pump) pump();
            if (host::net::WaitReadable(handle, 5) <= 0) continue;
            const int32_t r = host::net::Recv(handle, out.data() + got, int32_t(count - got), 0);
            // Readable but with nothing to receive means the peer closed or the socket failed, so
            // further polling is pointless.
            if (r <= 0) return false;
            got += size_t(r);
        }
        return got == count;
    }

    Pump pump;
};

// Reads a reply word by word; reads past the end give 0 and mark it short.
class ReplyReader {
  public:
    explicit ReplyReader(std::vector<uint8_t> bytes, size_t start = 0) : bytes(std::move(bytes)), at(start) {}
    uint32_t U32() {
        const uint32_t word = DebugClient::Word(bytes, at);
        if (at + 4 > bytes.size()) shortRead = true;
        // Moves on even when the word was missing, which leaves the position beyond the end and
        // AtEnd false.
        at += 4;
        return word;
    }
    int32_t S32() { return int32_t(U32()); }
    uint16_t U16() {
        uint16_t half = 0;
        if (at + 2 <= bytes.size())
            std::memcpy(&half, &bytes[at], 2);
        else
            shortRead = true;
        at += 2;
        return half;
    }
    uint64_t U64() {
        // The low half is read in a statement of its own, because C++ does not fix the order in
        // which the two operands of | are evaluated.
        const uint64_t low = U32();
        return low | uint64_t(U32()) << 32;
    }
    float F32() {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    double F64() {
        const uint64_t bits = U64();
        double value;
        std::memcpy(&value, &bits, 8);
        return value;
    }
    std::string String() {
        const uint32_t count = U32();
        // Checked before anything is copied. A count that is too large sends the position to the
        // end, so the words read afterwards are 0.
        if (at + count > bytes.size()) {
            shortRead = true;
            at = bytes.size();
            return "";
        }
        // Leaves the closing zero out of the text; a count of 0 has no terminator to remove and
        // gives an empty string.
        std::string text(reinterpret_cast<const char*>(&bytes[at]), count ? count - 1 : 0);
        at += count;
        return text;
    }
    std::vector<uint8_t> Block() {
        const uint32_t count = U32();
        if (at + count > bytes.size()) {
            shortRead = true;
            at = bytes.size();
            return {};
        }
        std::vector<uint8_t> block(bytes.begin() + long(at), bytes.begin() + long(at + count));
        // Blocks are padded to whole words: one of 5 bytes moves the position by 8, though only
        // the 5 are returned. Strings have no such padding.
        at += (count + 3) & ~3u;
        return block;
    }
    std::vector<uint8_t> Raw(size_t count) {
        // Cut down to what remains, so the caller gets a shorter result, with the short mark set,
        // when the data runs out.
        const size_t taken = std::min(count, bytes.size() - std::min(at, bytes.size()));
        if (taken < count) shortRead = true;
        std::vector<uint8_t> raw(bytes.begin() + long(at), bytes.begin() + long(at + taken));
        at += count;
        return raw;
    }
    bool AtEnd() const { return at == bytes.size(); }
    bool Short() const { return shortRead; }
    size_t Position() const { return at; }

  private:
    std::vector<uint8_t> bytes;
    size_t at;
    bool shortRead = false;
};

// The game-structure reply, read section by section.
struct GameStructure {
    struct Code {
        uint32_t index;
        std::string name;
        std::vector<uint8_t> bytes;
    };
    struct Room {
        std::string name;
        // 0xFFFFFFFF means the room has no code; the reply then holds no address and codeAddress
        // stays 0.
        uint32_t codeIndex = 0xFFFFFFFFu;
        uint64_t codeAddress = 0;
        uint32_t instanceCount = 0;
        std::vector<std::string> instanceCodeNames;
    };
    struct EventCode {
        uint32_t object, type, subtype, codeIndex;
        uint64_t address;
    };
    // The first six words of the reply, then the section tags CODE, OBJ_, SCRT, FUNC, CCOD and
    // TMLN at indexes 6 to 11. They are stored unchecked, for the caller to compare.
    std::vector<uint32_t> tags;
    std::vector<Code> codes;
    std::vector<EventCode> eventCodes;
    uint32_t objectCount = 0;
    uint32_t scriptCount = 0;
    struct Script {
        int32_t codeIndex;
        uint64_t block, code;
        std::string name;
    };
    std::vector<Script> scripts;
    std::vector<std::string> functionNames;
    struct CodeLocals {
        std::string code;
        std::vector<std::pair<int32_t, std::string>> locals; // id and name
    };
    std::vector<CodeLocals> codeLocals;
    std::vector<Room> rooms;
    uint32_t timelineCount = 0;
    bool complete = false;
};

// Nothing in the layout gives section offsets, so parts that are not kept must still be read in
// order to reach the next one. version2 selects the layout without the variable names and the
// later string list; a wrong value shifts everything that follows.
inline GameStructure ReadGameStructure(const std::vector<uint8_t>& reply, bool version2) {
    GameStructure structure;
    ReplyReader read(reply);
    for (int i = 0; i < 6; ++i)
        structure.tags.push_back(read.U32());
    structure.tags.push_back(read.U32()); // CODE
    const uint32_t codes = read.U32();
    // The short check matters because the count comes from the data: without it a garbled one
    // could run billions of rounds adding empty entries. The loops below are guarded for the same
    // reason.
    for (uint32_t i = 0; i < codes && !read.Short(); ++i) {
        GameStructure::Code code;
        code.index = read.U32();
        code.name = read.String();
        code.bytes = read.Block();
        structure.codes.push_back(code);
    }
    auto codeReference = [&](uint32_t* index, uint64_t* address) {
        *index = read.U32();
        *address = read.U64();
    };
    structure.tags.push_back(read.U32()); // OBJ_
    structure.objectCount = read.U32();
    for (uint32_t o = 0; o < structure.objectCount && !read.Short(); ++o) {
        const uint32_t object = read.U32();
        // Five words and a string that are not kept, read only to move the position.
        for (int i = 0; i < 5; ++i)
            read.U32();
        read.String();
        // An object carries 15 event lists in type order, each with its own count, so a type
        // without events still takes up one word.
        for (uint32_t type = 0; type < 15; ++type) {
            const uint32_t events = read.U32();
            for (uint32_t e = 0; e < events && !read.Short(); ++e) {
                GameStructure::EventCode code{object, type, read.U32(), 0, 0};
                codeReference(&code.codeIndex, &code.address);
                read.String();
                structure.eventCodes.push_back(code);
            }
        }
    }
    structure.tags.push_back(read.U32()); // SCRT
    structure.scriptCount = read.U32();
    for (uint32_t s = 0; s < structure.scriptCount && !read.Short(); ++s) {
        GameStructure::Script script{read.S32(), 0, 0, {}};
        // A negative index marks a script without code: its two addresses are left out of the
        // reply and stay 0 here.
        if (script.codeIndex >= 0) {
            script.block = read.U64();
            script.code = read.U64();
        }
        script.name = read.String();
        structure.scripts.push_back(script);
    }
    structure.tags.push_back(read.U32()); // FUNC
    const uint32_t functions = read.U32();
    for (uint32_t f = 0; f < functions && !read.Short(); ++f)
        structure.functionNames.push_back(read.String());
    if (!version2) {
        const uint32_t variables = read.U32();
        for (uint32_t v = 0; v < variables && !read.Short(); ++v)
            read.String();
    }
    // Two tables of number and name pairs, stepped over without being kept.
    for (int table = 0; table < 2; ++table) {
        const uint32_t names = read.U32();
        for (uint32_t n = 0; n < names && !read.Short(); ++n) {
            read.S32();
            read.String();
        }
    }
    const uint32_t localsEntries = read.U32();
    for (uint32_t e = 0; e < localsEntries && !read.Short(); ++e) {
        GameStructure::CodeLocals entry{read.String(), {}};
        const uint32_t locals = read.U32();
        for (uint32_t l = 0; l < locals && !read.Short(); ++l) {
            // Read before the call below, since the order in which function arguments are
            // evaluated is unspecified and the id comes first in the data.
            const int32_t id = read.S32();
            entry.locals.emplace_back(id, read.String());
        }
        structure.codeLocals.push_back(entry);
    }
    if (!version2) {
        read.U64();
        const uint32_t strings = read.U32();
        for (uint32_t s = 0; s < strings && !read.Short(); ++s)
            read.String();
    }
    structure.tags.push_back(read.U32()); // CCOD
    const uint32_t rooms = read.U32();
    for (uint32_t r = 0; r < rooms && !read.Short(); ++r) {
        GameStructure::Room room;
        room.name = read.String();
        room.codeIndex = read.U32();
        // The address depends on the index here, unlike the instance references below, which carry
        // both parts in any case.
        if (room.codeIndex != 0xFFFFFFFFu) room.codeAddress = read.U64();
        room.instanceCount = read.U32();
        for (uint32_t i = 0; i < room.instanceCount && !read.Short(); ++i) {
            uint32_t index;
            uint64_t address;
            codeReference(&index, &address);
            room.instanceCodeNames.push_back(read.String());
            read.U32();
        }
        structure.rooms.push_back(room);
    }
    structure.tags.push_back(read.U32()); // TMLN
    structure.timelineCount = read.U32();
    // Only the number of timelines is kept; names and moments are read so that the end check below
    // can hold.
    for (uint32_t t = 0; t < structure.timelineCount && !read.Short(); ++t) {
        read.String();
        const uint32_t moments = read.U32();
        for (uint32_t m = 0; m < moments && !read.Short(); ++m) {
            read.U32();
            uint32_t index;
            uint64_t address;
            codeReference(&index, &address);
        }
    }
    // Both conditions are needed: the short mark catches a reply that ends too early, and AtEnd
    // one with bytes left over, as a mismatched layout may leave.
    structure.complete = !read.Short() && read.AtEnd();
    return structure;
}
