// Every request is read within its packet: each command is handed every shorter length of a well-formed
// packet (in a block of exactly that size, so the sanitizer build sees any read past it), and packets
// whose counts promise more entries than they hold.
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/VM_Exec.h"
#include "Debug/DebugLink.h"
#include "Run/Run_Main.h"
#include "Run/Run_Command.h"
#include "Base/Runner_Package.h"
#include "tests/support/DebugClient.h"
#include "tests/support/FixtureGame.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/VMAssembler.h"

#include <gtest/gtest.h>

namespace {

// Appends the words in the order given and adds no count or size of its own. The caller spells out
// every count, which is what lets a test write one that disagrees with the data after it.
std::vector<uint8_t> RequestWords(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        DebugClient::Put(bytes, word);
    return bytes;
}

// Concatenates the parts in order with nothing between them. A part can also be a bare byte list
// such as {'a', 'b'}, which supplies string bytes without a matching length.
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> joined;
    for (const std::vector<uint8_t>& part : parts)
        joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

std::vector<uint8_t> String(const std::string& text) {
    std::vector<uint8_t> bytes;
    DebugClient::PutString(bytes, text);
    return bytes;
}

std::vector<uint8_t> U64(uint64_t value) {
    std::vector<uint8_t> bytes;
    DebugClient::Put64(bytes, value);
    return bytes;
}

// A watch block with one fix-up of each kind, a string and a patch.
std::vector<uint8_t> WatchBlock() {
    // The code size is taken from the assembled bytes, so the block stays well formed if the
    // snippet changes. After the code come four lists, each led by its own count, here 1.
    const AssembledCode code = VM_Assemble("push.d 3\nconv.d.v\n");
    std::vector<uint8_t> block = String("watch");
    DebugClient::Put(block, uint32_t(code.bytes.size()));
    block.insert(block.end(), code.bytes.begin(), code.bytes.end());
    return Join({block, RequestWords({1}), String("x"), RequestWords({1, 1, 0}), RequestWords({1}),
                 String("sqrt"), RequestWords({1, 0}), RequestWords({1}), String("text"),
                 RequestWords({1, 4})});
}

// A loaded game and a live buffer give the requests something real to act on. If loading fails,
// the assertion ends SetUp early and gtest skips the test body but still runs TearDown.
struct DebugRequestBounds : testing::Test {
    void SetUp() override {
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
        buffer = Buffer_Create(3000, BUFFER_FIXED, 1);
    }
    void TearDown() override {
        Debug_Reset();
        Buffer_DeleteAll();
    }
    // Hands the first `length` bytes over in a block of exactly that size, the length word set to match.
    void Deliver(const std::vector<uint8_t>& packet, size_t length) {
        // Copying the range makes a separate allocation of the cut size. The length must not
        // exceed packet.size(), or the copy itself would read past the source.
        std::vector<uint8_t> cut(packet.begin(), packet.begin() + long(length));
        // The length word fills bytes 8 to 11, so it can be rewritten only once 12 bytes exist.
        // Left alone, it would keep the full packet's value in a shortened one.
        if (length >= 12) {
            const uint32_t word = uint32_t(length);
            memcpy(&cut[8], &word, 4);
        }
        IBuffer reply(16, BUFFER_GROW, 1);
        // A new link and reply serve each delivery, but Debug_Reset runs only in TearDown, so the
        // state it clears carries over between lengths.
        DebugLink link;
        ProcessDebugPacket(&link, &reply, cut.empty() ? nullptr : cut.data(), int32_t(length));
        // Commands that steer the game are undone between deliveries.
        VM_StepRequest = VMStepRequest{};
        Run_DebuggerPaused = false;
        Run_PacingEnabled = true;
        DebugState.quitRequested = false;
        PendingRoomChange = -1;
    }
    // Both ends are included: length 0 passes a null pointer, and the last pass delivers the whole
    // packet. A two-word payload after the 16-byte header makes 24 bytes, hence 25 deliveries.
    void DeliverEveryLength(const std::vector<uint8_t>& packet) {
        for (size_t length = 0; length <= packet.size(); ++length)
            Deliver(packet, length);
    }

    ConsoleCapture consoles;
    fixture_game::FixtureGame game;
    int32_t buffer = -1;
};

TEST_F(DebugRequestBounds, EveryShorterLengthOfEveryCommandStaysInsideThePacket) {
    // Built inside the test body because two rows need the handle that SetUp stored in buffer.
    // Command 17 has two rows, one carrying a string and one an eight-byte value. The row for 19
    // bundles four requests, each a command number followed by its payload.
    const std::vector<std::pair<uint32_t, std::vector<uint8_t>>> requests = {
        {0, {}},
        {1, RequestWords({7, 3})},
        {2, {}},
        {3, {}},
        {4, {}},
        {5, {}},
        {6, RequestWords({1})},
        {7, RequestWords({2, 100001, 5})},
        {8, Join({RequestWords({2}), U64(1), U64(0xFFFFFFFFFFFFull)})},
        {9, Join({RequestWords({2}), U64(0x10), RequestWords({1, 4, 1, 2, 3, 4}), U64(0x20),
                  RequestWords({0, 0})})},
        {10, Join({RequestWords({1, 9}), WatchBlock()})},
        {11, RequestWords({0x7F})},
        {12, Join({RequestWords({2}), U64(1), RequestWords({0}), U64(99), RequestWords({uint32_t(-1)})})},
        {13, RequestWords({3, 0, 0, 0, 1, 5, uint32_t(-5), 7, 1, 1})},
        {14, {}},
        {15, {}},
        {16, RequestWords({2, uint32_t(buffer), 2, 4242, 0})},
        {17, Join({RequestWords({1, 0, 0, 0, 1}), String("value")})},
        {17, Join({RequestWords({5, 0, 1, 2, 0}), U64(0x4045000000000000ull)})},
        {18, RequestWords({2, 0, 0, 1, 1})},
        {19, Join({RequestWords({4, 1, 7, 0, 7, 1, 100001, 16, 1, uint32_t(buffer), 0, 10, 1, 3}),
                   WatchBlock()})},
        {20, {}},
        {21, {}},
        {22, RequestWords({1, 2, 3})},
    };
    for (const auto& [command, payload] : requests) {
        SCOPED_TRACE(command);
        DeliverEveryLength(DebugClient::Packet(command, payload));
    }
}

TEST_F(DebugRequestBounds, CountsPastThePacketReadOnlyWhatIsThere) {
    for (uint32_t command : {7u, 8u, 9u, 10u, 12u, 13u, 16u, 18u, 19u}) {
        SCOPED_TRACE(command);
        // 0xFFFFFFFF is -1 as a signed word, and 0x7FFFFFFF times 4 wraps to -4 in 32 bits. The
        // count 3 is the near miss.
        for (uint32_t count : {0xFFFFFFFFu, 0x7FFFFFFFu, 1000u, 3u}) {
            // The header is 16 bytes, so four words make 32 and the count alone makes 20. With
            // count 3, one-word entries just fit the first packet, while the second holds none.
            Deliver(DebugClient::Packet(command, RequestWords({count, 1, 2, 3})), 32);
            Deliver(DebugClient::Packet(command, RequestWords({count})), 20);
        }
    }
    // Strings, code and condition sizes past the packet.
    const std::vector<std::vector<uint8_t>> overlong = {
        Join({RequestWords({1, 1}), RequestWords({0xFFFFFFF0u}), {'a', 'b'}}),
        Join({RequestWords({1, 1}), String("w"), RequestWords({0x7FFFFFFF, 1, 2})}),
        Join({RequestWords({1, 1}), String("w"), RequestWords({0, 0xFFFFFFFFu}), String("v"),
              RequestWords({0xFFFFFFFFu, 1, 2})}),
        Join({RequestWords({1, 1}), String("w"), RequestWords({0, 0, 0, 0xFFFFFFFFu}), String("s")}),
        Join({RequestWords({1, 1}), String("w"), RequestWords({0, 0, 0, 0, 0xFFFFFFFFu, 8})}),
    };
    for (const std::vector<uint8_t>& payload : overlong) {
        const std::vector<uint8_t> packet = DebugClient::Packet(10, payload);
        Deliver(packet, packet.size());
    }
    // The flag is a global that outlives the test, so its old value is put back at the end.
    // Nothing in between returns early.
    const bool wasVersion2 = PackageIsVersion2;
    PackageIsVersion2 = true;
    const std::vector<uint8_t> breakpoints =
        DebugClient::Packet(9, Join({RequestWords({1}), U64(0x10), RequestWords({1, 0xFFFFFFFFu, 5})}));
    Deliver(breakpoints, breakpoints.size());
    // The text's length word is written by hand, claiming 0xFFFFFFFF bytes where only one follows.
    const std::vector<uint8_t> text =
        DebugClient::Packet(17, Join({RequestWords({1, 0, 0, 0, 1, 0xFFFFFFFFu}), {'x'}}));
    Deliver(text, text.size());
    PackageIsVersion2 = wasVersion2;
}

} // namespace
