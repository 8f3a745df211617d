// The debugger link in-process: a debug server on loopback, a test client that logs in and sends
// packets while the test ticks the link, and the replies read byte by byte.
#include "Buffer/Buffer_Manager.h"
#include "Buffer/IBuffer.h"
#include "Code/CCode.h"
#include "Code/Code_Function.h"
#include "Code/Code_Variable.h"
#include "Code/VMBuffer.h"
#include "Code/VM_Debug.h"
#include "Code/VM_Exec.h"
#include "Debug/DebugLink.h"
#include "Debug/DebugWire.h"
#include "Graphics_API/Graphics_3D.h"
#include "Graphics_API/Graphics_Batch.h"
#include "Graphics_API/Graphics_FunctionsM.h"
#include "Graphics_API/TexturesM.h"
#include "Javascript/JS_Object.h"
#include "Network/Network.h"
#include "Network/qqSocket.h"
#include "Object/QQObjectBase.h"
#include "Platform/MemoryManager.h"
#include "Run/Run_Main.h"
#include "Runner/Runner_Form.h"
#include "Support/Support_Various.h"
#include "host/net/Net.h"
#include "tests/support/DebugClient.h"
#include "tests/support/FixtureGame.h"
#include "tests/support/PackageFixture.h"
#include "tests/support/RoomGame.h"
#include "tests/support/RuntimeErrorCapture.h"
#include "tests/support/VMAssembler.h"

#include "Runner/Runner_Startup.h"

#include <gtest/gtest.h>

namespace {

// The time in microseconds that the link sees. It stands still until a test changes it, which
// makes the timing checks exact.
int64_t g_now = 0;
int64_t Clock() {
    return g_now;
}

// Builds a payload from 32-bit words. Tests append 64-bit references, strings or code to the
// result when a request needs them.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    for (uint32_t word : words)
        DebugClient::Put(bytes, word);
    return bytes;
}

// Runs the server and the client in one thread. The client is given a callback that ticks the
// link, so waiting for a reply also drives the side that has to send it. Logging in is left to
// Attach because some tests need to act before a debugger is connected.
struct DebugLinkTest : testing::Test {
    void SetUp() override {
        // Ten seconds into the run, as the clock counts from when it is set: the link's first
        // half-second has passed.
        g_now = 0;
        Timing_SetClock(Clock, nullptr);
        g_now = 10000000;
        // Port 0 lets the system choose a free port, which is read back for the client; runs in
        // parallel then do not collide.
        ASSERT_TRUE(Debug_StartServer(0));
        port = Debug_ServerPort();
    }
    void TearDown() override {
        client.Close();
        Runner_FreePass();
        // A status request can switch pacing off, and the setting is global, so it is put back for
        // the tests that follow.
        Run_PacingEnabled = true;
        Timing_SetClock(nullptr, nullptr);
    }
    // The final check looks at the link's own state: a login that satisfied the client must also
    // have been noticed by the server.
    void Attach() {
        ASSERT_TRUE(client.Connect(port));
        ASSERT_TRUE(client.Login());
        ASSERT_TRUE(DebugState.connected);
    }
    // The reply of a typed request, read after its three header words.
    ReplyReader Typed(uint32_t command, const std::vector<uint8_t>& payload) {
        EXPECT_TRUE(client.Send(command, payload));
        // The header is made of the magic, the packet length and the command, four bytes each. The
        // command therefore sits at byte 8 and the body starts at byte 12.
        std::vector<uint8_t> reply = client.Reply();
        EXPECT_EQ(DebugClient::Word(reply, 8), command);
        return ReplyReader(reply, 12);
    }

    // Built before SetUp runs, so it also catches what the server prints while starting.
    ConsoleCapture consoles;
    int32_t port = 0;
    // Declared with the tick as its callback; without it the client would wait for a server that
    // never gets a turn.
    DebugClient client{[] { TickDebugger(); }};
};

TEST_F(DebugLinkTest, ABatchOfNoRequestsIsTheSixteenByteHeader) {
    Attach();
    // Command 19 carries a batch, and its first word is the number of sub-commands. With none, the
    // reply is the three header words and a count of 0: the length byte 0x10 is 16 and 0x13 is the
    // command.
    ASSERT_TRUE(client.Send(19, Words({0})));
    EXPECT_EQ(client.Reply(),
              std::vector<uint8_t>({0xDE, 0xC0, 0x11, 0xBE, 0x10, 0, 0, 0, 0x13, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DebugLinkTest, AnUnknownCommandIsOnlyReported) {
    Attach();
    for (uint32_t command : {5u, 0u, 22u, 0xFFFFFFFFu}) {
        ASSERT_TRUE(client.Send(command));
        EXPECT_FALSE(client.AnythingArrives());
        // The command is printed as a signed number, so 0xFFFFFFFF appears as -1.
        EXPECT_NE(consoles.error.text.find("ProcessDebugPacket called with unknown command " +
                                           std::to_string(int32_t(command)) + "\n"),
                  std::string::npos)
            << consoles.error.text;
    }
    // An unknown sub-command in a batch writes nothing: the next number is read where its payload was.
    ReplyReader batch = Typed(19, Words({2, 99, 15}));
    EXPECT_EQ(batch.U32(), 2u);
    EXPECT_EQ(batch.U32(), 99u);
    EXPECT_EQ(batch.U32(), 15u);
    EXPECT_EQ(batch.S32(), -1); // no picked instance
    EXPECT_TRUE(batch.AtEnd());
    EXPECT_NE(consoles.debug.text.find("Debug_ReadCommand: unknown command 99\n"), std::string::npos);
}

// Quitting takes two stages: the command is merely noted while the connection lasts, and the
// server goes once the client has closed.
TEST_F(DebugLinkTest, QuitEndsTheServerOnceTheDebuggerHasGone) {
    Attach();
    ASSERT_TRUE(client.Send(20));
    EXPECT_FALSE(client.AnythingArrives());
    EXPECT_NE(consoles.error.text.find("Got Debugger quit command\n"), std::string::npos);
    // Still there, because the debugger that asked for the end is connected.
    EXPECT_TRUE(Debug_ServerExists());
    client.Close();
    // Closing is noticed during a tick. The limit of 200 keeps the test from hanging if the server
    // never ends.
    for (int tick = 0; tick < 200 && Debug_ServerExists(); ++tick)
        TickDebugger();
    EXPECT_FALSE(Debug_ServerExists());
    const std::string& text = consoles.error.text;
    // Comparing the positions of the two messages proves the order: first the disconnect, then the
    // end of the server.
    EXPECT_LT(text.find("Debugger disconnected\n"), text.find("Killing debug server\n")) << text;
    EXPECT_FALSE(VM_DebuggerConnected);
}

TEST_F(DebugLinkTest, PauseResumeAndTheStatusFlag) {
    Attach();
    ASSERT_TRUE(client.Send(3));
    // Command 3 pauses and has no reply of its own, so a status request, command 1, shows the
    // effect. The reply opens with the pause flag and then repeats the request's first word, 77;
    // the second word holds the switches.
    ReplyReader paused = Typed(1, Words({77, 3}));
    EXPECT_EQ(paused.U32(), 1u);
    EXPECT_EQ(paused.U32(), 77u);
    EXPECT_TRUE(Run_DebuggerPaused);
    // Switches 3: profiling on, pacing off; 0 turns both back.
    EXPECT_FALSE(Run_PacingEnabled);
    ASSERT_TRUE(client.Send(4));
    ReplyReader running = Typed(1, Words({78, 0}));
    EXPECT_EQ(running.U32(), 0u);
    EXPECT_TRUE(Run_PacingEnabled);
    // A debugger that goes takes its pause with it.
    ASSERT_TRUE(client.Send(3));
    // The status reply shows that the pause before it has been handled; closing at once could
    // otherwise leave nothing to undo.
    Typed(1, Words({0, 0}));
    client.Close();
    for (int tick = 0; tick < 200 && DebugState.connected; ++tick)
        TickDebugger();
    EXPECT_FALSE(DebugState.connected);
    EXPECT_FALSE(Run_DebuggerPaused);
}

// A request names a buffer and a block of 1024 bytes. A block past the end is replaced by the last
// one.
TEST_F(DebugLinkTest, BuffersArePagedByKilobyteBlocks) {
    Attach();
    const int32_t big = Buffer_Create(3000, BUFFER_FIXED, 1);
    const int32_t empty = Buffer_Create(1, BUFFER_GROW, 1);
    // Created with one byte and then shrunk, which gives a valid buffer of size 0 to tell apart
    // from an unknown id.
    Buffer_GetById(empty)->Resize(0);
    ASSERT_GE(big, 0);
    // Each byte holds the low eight bits of its position, so the expected content of a page
    // follows from its offset.
    for (int32_t i = 0; i < 3000; ++i)
        Buffer_GetById(big)->data[i] = uint8_t(i);
    // The count of 4 is followed by pairs of id and block. The large buffer has 3000 bytes, so its
    // last block is number 2: it starts at 2048 and has 952 bytes left. Both 5 and 0xFFFFFFFF end
    // up there.
    ReplyReader reply =
        Typed(16, Words({4, uint32_t(big), 5, uint32_t(empty), 0, 4242, 0, uint32_t(big), 0xFFFFFFFFu}));
    EXPECT_EQ(reply.U32(), 4u);
    const struct {
        int32_t id;
        uint32_t size, offset, bytes;
    } expected[] = {{big, 3000, 2048, 952}, {empty, 0, 0, 0}, {4242, 0, 0, 0}, {big, 3000, 2048, 952}};
    for (const auto& page : expected) {
        EXPECT_EQ(reply.S32(), page.id);
        // An unknown buffer is answered by its id and a single marker word, so the reader must go
        // straight to the next page or it would lose its place.
        if (page.id == 4242) {
            EXPECT_EQ(reply.U32(), 0xFFFFFFFFu); // unknown: nothing more
            continue;
        }
        EXPECT_EQ(reply.U32(), page.size);
        reply.U32(); // type
        EXPECT_EQ(reply.U32(), 1u);
        reply.U32(); // position
        EXPECT_EQ(reply.U32(), page.offset);
        EXPECT_EQ(reply.U32(), page.bytes);
        const std::vector<uint8_t> bytes = reply.Raw(page.bytes);
        for (uint32_t i = 0; i < bytes.size(); ++i)
            EXPECT_EQ(bytes[i], uint8_t(page.offset + i)) << i;
    }
    EXPECT_TRUE(reply.AtEnd());
}

TEST_F(DebugLinkTest, TagsAreSentOnceAndTheirOverflowIsReportedOnce) {
    const bool wasVersion2 = PackageIsVersion2;
    PackageIsVersion2 = true;
    Attach();
    Debug_AddTag(DEBUG_TAG_MESSAGE, "100%s done %d");
    // Together with the message above this makes DEBUG_TAG_LIMIT + 5 tags, five more than fit.
    for (int i = 1; i < DEBUG_TAG_LIMIT + 5; ++i)
        Debug_AddTag(DEBUG_TAG_ROOM, "room");
    const std::string overflow =
        "Tag name array exceeds max length of 4096 per frame (reduce calls to debug_event)\n";
    const std::string& text = consoles.error.text;
    EXPECT_NE(text.find(overflow), std::string::npos);
    // The first and the last occurrence are at the same place, so the text was printed a single
    // time for the five tags refused.
    EXPECT_EQ(text.find(overflow), text.rfind(overflow));
    // The tags come at the end of the status reply. The fields before them must be read one by one
    // because the history has a variable number of entries.
    ReplyReader status = Typed(1, Words({0, 0}));
    status.U32();
    status.U32();
    const uint32_t history = status.U32();
    for (uint32_t i = 0; i < history; ++i)
        status.F32();
    status.S32(); // fps
    status.U32(); // memory
    status.U64();
    // The count stops at the limit, and the message that was added first is still the first to be
    // sent.
    EXPECT_EQ(status.U16(), DEBUG_TAG_LIMIT);
    EXPECT_EQ(status.U16(), DEBUG_TAG_MESSAGE);
    EXPECT_EQ(status.String(), "100%s done %d"); // taken as it is, never as a format
    // A second status carries none.
    ReplyReader again = Typed(1, Words({0, 0}));
    again.U32();
    again.U32();
    const uint32_t more = again.U32();
    for (uint32_t i = 0; i < more; ++i)
        again.F32();
    again.S32();
    again.U32();
    again.U64();
    // Sending the tags emptied the list, so they are not repeated to the debugger.
    EXPECT_EQ(again.U16(), 0);
    PackageIsVersion2 = wasVersion2;
}

// Before a debugger logs in, the link announces itself by datagrams. The test sets up that state
// by hand and moves the clock to see when one goes out.
TEST_F(DebugLinkTest, PingsGoOutHalfASecondApartAndStopAtLogin) {
    // Receives the pings on a loopback port of the system's choosing, which is handed to the link
    // as the ping port below.
    const int receiver = host::net::CreateDatagram();
    ASSERT_EQ(host::net::Bind(receiver, host::net::Address{host::net::LoopbackAddress()}, 0), 0);
    const int32_t slot = Network_AllocSlot();
    // Placed in a network slot because the link refers to its ping socket by slot number. The link
    // gives it up at login, so the test does not delete it.
    auto* socket = new qqSocket(SOCKET_KIND_DATAGRAM);
    socket->CreateConfigured();
    Network_Slots[slot].socket = socket;
    DebugState.pingActive = true;
    DebugState.pingAddress = "127.0.0.1";
    DebugState.pingPort = host::net::BoundPort(receiver);
    DebugState.pingSocket = slot;
    // Counts what arrives during twenty short waits, so a result of 0 means that nothing came in
    // that time, not that the socket was looked at too early. Each ping is a header of 12 bytes
    // followed by 8 bytes of text.
    auto datagrams = [&] {
        int count = 0;
        uint8_t bytes[64];
        std::string sender;
        int32_t senderPort;
        for (int poll = 0; poll < 20; ++poll)
            if (host::net::WaitReadable(receiver, 5) > 0) {
                EXPECT_EQ(host::net::RecvFrom(receiver, bytes, sizeof bytes, &sender, &senderPort), 20);
                EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes + 12), 8), "KJA:Ping");
                ++count;
            }
        return count;
    };
    TickDebugger();
    EXPECT_EQ(datagrams(), 1);
    // 0.4 seconds after the first ping is too soon for another. The next step brings the total to
    // 0.6 seconds, past the half second.
    g_now += 400000;
    TickDebugger();
    EXPECT_EQ(datagrams(), 0);
    g_now += 200000;
    TickDebugger();
    EXPECT_EQ(datagrams(), 1);
    Attach();
    EXPECT_FALSE(DebugState.pingActive);
    // Login both stops the pinging and gives up the slot, and the log names the slot number.
    EXPECT_EQ(DebugState.pingSocket, -1);
    EXPECT_NE(consoles.error.text.find("DebuggerDestroyIPSocket " + std::to_string(slot) + "\n"),
              std::string::npos);
    // Two more seconds would be time for several pings, so silence now shows that they have ended.
    g_now += 2000000;
    TickDebugger();
    EXPECT_EQ(datagrams(), 0);
    host::net::Close(receiver);
}

TEST_F(DebugLinkTest, WithoutADebugInformationFileCommand21IsTwelveBytes) {
    Attach();
    // The reply is compared as raw bytes because its third word is 0 instead of the command, which
    // the check in Typed would reject.
    ASSERT_TRUE(client.Send(21));
    EXPECT_EQ(client.Reply(), std::vector<uint8_t>({0xDE, 0xC0, 0x11, 0xBE, 12, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DebugLinkTest, AnEmptyBreakpointListIsReceivedAndAnUnknownAddressChangesNothing) {
    Attach();
    // A copy of the whole breakpoint table, to compare with after a list whose addresses belong to
    // no code.
    const std::vector<Breakpoint> before(std::begin(Breakpoints), std::end(Breakpoints));
    // Even a list with no entries counts as received; the flag reports that the debugger has
    // spoken, not that breakpoints exist.
    ASSERT_TRUE(client.Send(9, Words({0})));
    EXPECT_FALSE(client.AnythingArrives());
    EXPECT_TRUE(DebugState.breakpointsReceived);
    // Two entries follow the count, each opening with a 64-bit address and a word.
    std::vector<uint8_t> list = Words({2});
    DebugClient::Put64(list, 0x1234);
    DebugClient::Put(list, 0);
    DebugClient::Put64(list, 0xDEAD0000);
    DebugClient::Put(list, 1);
    ASSERT_TRUE(client.Send(9, list));
    EXPECT_FALSE(client.AnythingArrives());
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(Breakpoints[i].code, before[i].code);
}

// The graphics summary of a variables reply: 38 words when asked for (the render states, this frame's
// texture changes and draw calls, the 3D switch), a lone 0 when not.
TEST_F(DebugLinkTest, TheGraphicsSummaryComesWithTheVariablesWhenAskedFor) {
    Attach();
    // An unusual value for one render state, so that finding it in the reply proves which position
    // that state is sent at.
    GPUState.SetRenderState(eGPURS_AlphaRef, 0x5A);
    Graphics_Set3DMode(true);
    // With 2 the graphics summary is asked for, with 0 it is not; the rest of the reply has the
    // same shape in both rounds.
    for (const uint32_t flags : {0u, 2u}) {
        SCOPED_TRACE(flags);
        ReplyReader reply = Typed(11, Words({flags}));
        EXPECT_EQ(reply.U32(), 0u); // running
        EXPECT_EQ(reply.U32(), 0u); // no globals asked for
        reply.String();             // captured output
        for (int table = 0; table < 6; ++table)
            reply.U32();
        EXPECT_EQ(reply.U32(), 0u); // no instances asked for
        if (flags) {
            // 35 render states and three further words make 38.
            ASSERT_EQ(reply.U32(), 38u);
            std::vector<uint32_t> states;
            for (int state = 1; state <= 35; ++state)
                states.push_back(reply.U32());
            // The states are sent from number 1 upward, so state n is found at index n - 1.
            EXPECT_EQ(states[eGPURS_AlphaRef - 1], 0x5Au);
            EXPECT_EQ(reply.U32(), NativeTexture_ChangeCount());
            EXPECT_EQ(reply.U32(), Graphics_DrawCallCount());
            EXPECT_EQ(reply.U32(), 1u); // 3D
        } else {
            EXPECT_EQ(reply.U32(), 0u);
        }
        EXPECT_EQ(reply.U32(), 0u);    // no texture list asked for
        EXPECT_EQ(reply.String(), ""); // no error waiting
        EXPECT_TRUE(reply.AtEnd());
    }
    // The 3D switch and the render states are global and are reset for later tests.
    Graphics_Set3DMode(false);
    GPUState.SetDefaults();
}

// The game's structure names each script's code index as the package gives it (a compiled script has no
// bytecode, so no address), and each instance creation code by the debug-information file's name for it.
struct DebugRoomsTest : DebugLinkTest {
    void SetUp() override {
        DebugLinkTest::SetUp();
        using namespace room_game;
        packer::PackageContents contents;
        contents.objects = {LoggingObject("obj_log")};
        // The nameless entry in the middle checks that an empty slot keeps its place in the list
        // rather than moving scr_second up.
        contents.scripts = {{"scr_first", 5}, {"", 0}, {"scr_second", 7}};
        // Three of the four instances get creation code. The one without it, 100002, must not use
        // up a name from the debug-information file.
        auto withCode = [](int32_t id) {
            packer::RoomInstanceRecord instance = InstanceOf(0, id);
            instance.creationCode = kCreationCode;
            return instance;
        };
        contents.rooms = {RoomWith("rm_one", {withCode(100001), InstanceOf(0, 100002), withCode(100003)}),
                          RoomWith("rm_two", {withCode(100004)})};
        ASSERT_TRUE(game.Load(contents, {"GEN8", "SPRT", "SCPT", "TMLN", "OBJT", "ROOM", "STRG"}));
    }
    void TearDown() override {
        // The names are dropped before the base fixture takes the game down, so that they do not
        // reach later tests.
        LoadDebugInfo(nullptr, 0);
        DebugLinkTest::TearDown();
    }
    // A debug-information file whose instance table has three entries: two names, then an entry whose
    // word lies outside the file.
    static void LoadInstanceNames() {
        std::vector<uint8_t> file;
        auto put = [&](uint32_t word) { DebugClient::Put(file, word); };
        file = {'F', 'O', 'R', 'M'};
        put(48);
        file.insert(file.end(), {'I', 'N', 'S', 'T'});
        put(40);
        put(3);
        for (uint32_t entry : {32u, 36u, 0xFFFFFF00u})
            put(entry);
        put(40);
        put(47);
        for (const char* name : {"inst_a", "inst_b"})
            file.insert(file.end(), name, name + strlen(name) + 1);
        // Pads the file to the size stated in its headers: 48 is 56 less the first 8 bytes, and 40
        // is 56 less both headers.
        file.resize(56, 0);
        // The bytes are copied into a block from the engine's allocator and passed to
        // LoadDebugInfo; the test does not free them itself.
        auto* bytes = static_cast<uint8_t*>(VEL_ALLOC(uint32_t(file.size()), false));
        memcpy(bytes, file.data(), file.size());
        LoadDebugInfo(bytes, uint32_t(file.size()));
    }
    room_game::RoomGame game;
};

TEST_F(DebugRoomsTest, ScriptsCarryTheirCodeIndicesAndCreationCodesTheirNames) {
    Attach();
    // The round without names has to come first because the loaded file stays in place until
    // TearDown.
    for (const bool withFile : {false, true}) {
        SCOPED_TRACE(withFile);
        if (withFile) LoadInstanceNames();
        ASSERT_TRUE(client.Send(2));
        const GameStructure structure = ReadGameStructure(client.Reply(), PackageIsVersion2);
        ASSERT_TRUE(structure.complete);
        ASSERT_EQ(structure.scripts.size(), 3u);
        EXPECT_EQ(structure.scripts[0].codeIndex, 5);
        EXPECT_EQ(structure.scripts[0].name, "scr_first");
        EXPECT_EQ(structure.scripts[0].block, 0u);
        // The index -1 marks the empty slot; 0 could be mistaken for a real code.
        EXPECT_EQ(structure.scripts[1].codeIndex, -1); // an empty slot
        EXPECT_EQ(structure.scripts[2].codeIndex, 7);
        ASSERT_EQ(structure.rooms.size(), 2u);
        using Names = std::vector<std::string>;
        // Names are matched by the order of creation codes across the rooms. The first two go to
        // rm_one, and the third code, in rm_two, meets the entry outside the file and so stays
        // "<null>" in both rounds.
        EXPECT_EQ(structure.rooms[0].instanceCodeNames,
                  withFile ? Names({"inst_a", "inst_b"}) : Names({"<null>", "<null>"}));
        EXPECT_EQ(structure.rooms[1].instanceCodeNames, Names({"<null>"}));
    }
}

// ---- arrays, watches and the game structure need the fixture game ------------------------------------

struct DebugGameTest : DebugLinkTest {
    void SetUp() override {
        DebugLinkTest::SetUp();
        ASSERT_TRUE(game.Load()) << game.bindingMessage;
    }
    // An array of `rows` rows of two numbers each, held by a global so that it stays reachable.
    uint64_t GlobalArray(int32_t slot, int32_t rows) {
        ScriptValue* cell = GlobalObject->SlotCell(slot);
        ValueFree(cell);
        // The cell is made a plain number first; the first element write then turns it into an
        // array.
        ValueSetReal(cell, 0);
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < 2; ++c) {
                ScriptValue number;
                ValueSetReal(&number, r * 10 + c);
                // Rows and columns share one index, with ARRAY_ROW_STRIDE positions for each row.
                ValueArraySet(cell, &number, r * ARRAY_ROW_STRIDE + c);
            }
        return Debug_HandOutReference(cell);
    }
    fixture_game::FixtureGame game;
};

// A start of -1 asks for the whole array if it is small: 7 rows are sent in full, but for 12 rows
// only the count is. From row 8 of 12 there are 4 left, from row 0 the limit of ten applies, and a
// start of 20 is repeated with nothing shown.
TEST_F(DebugGameTest, ArrayRowsComeInWindowsOfTen) {
    Attach();
    const uint64_t twelve = GlobalArray(0, 12);
    const uint64_t seven = GlobalArray(1, 7);
    std::vector<uint8_t> request = Words({6});
    const struct {
        uint64_t reference;
        int32_t start;
        uint32_t rows, startUsed, shown;
    } cases[] = {{twelve, -1, 12, 0, 0},  {seven, -1, 7, 0, 7},   {twelve, 8, 12, 8, 4},
                 {twelve, 20, 12, 20, 0}, {twelve, 0, 12, 0, 10}, {0xBADBADull, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        // The same table builds the request and checks the reply, so the answers are expected in
        // the order asked.
        DebugClient::Put64(request, c.reference);
        DebugClient::Put(request, uint32_t(c.start));
    }
    ReplyReader reply = Typed(12, request);
    EXPECT_EQ(reply.U32(), 6u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(reply.U64(), c.reference);
        EXPECT_EQ(reply.U32(), c.rows);
        EXPECT_EQ(reply.U32(), c.startUsed);
        EXPECT_EQ(reply.U32(), c.shown);
        for (uint32_t r = 0; r < c.shown; ++r) {
            EXPECT_EQ(reply.U32(), 2u);
            for (uint32_t column = 0; column < 2; ++column) {
                EXPECT_EQ(reply.U32(), uint32_t(VALUE_REAL));
                // Computed from the absolute row: a window starting at row 8 opens with 80 and 81.
                EXPECT_EQ(reply.F64(), double((c.startUsed + r) * 10 + column));
            }
        }
    }
    EXPECT_TRUE(reply.AtEnd());
    // An array that no value holds any more is answered as empty.
    ValueFree(GlobalObject->SlotCell(1));
    ValueSetReal(GlobalObject->SlotCell(1), 0);
    std::vector<uint8_t> gone = Words({1});
    DebugClient::Put64(gone, seven);
    DebugClient::Put(gone, 0);
    ReplyReader after = Typed(12, gone);
    after.U32();
    after.U64();
    EXPECT_EQ(after.U32(), 0u);
    ValueFree(GlobalObject->SlotCell(0));
    ValueSetReal(GlobalObject->SlotCell(0), 0);
}

// A watch block: the frame name, the code, one function fix-up when asked, no strings or patches.
std::vector<uint8_t> WatchBlock(const AssembledCode& code, const char* unknownFunction = nullptr) {
    std::vector<uint8_t> block;
    DebugClient::PutString(block, "watch");
    DebugClient::Put(block, uint32_t(code.bytes.size()));
    block.insert(block.end(), code.bytes.begin(), code.bytes.end());
    DebugClient::Put(block, 0); // variables
    // At most one function name is sent, for the watch that is meant to fail because the name
    // cannot be resolved.
    DebugClient::Put(block, unknownFunction ? 1 : 0);
    if (unknownFunction) {
        DebugClient::PutString(block, unknownFunction);
        DebugClient::Put(block, 1);
        DebugClient::Put(block, 0); // the call's function word
    }
    DebugClient::Put(block, 0); // strings
    DebugClient::Put(block, 0); // patches
    return block;
}

TEST_F(DebugGameTest, AFailingWatchIsUnableToEvaluateAndTheNextOneStillRuns) {
    Attach();
    // A list without watches is answered by its count alone.
    ReplyReader none = Typed(10, Words({0}));
    EXPECT_EQ(none.U32(), 0u);
    EXPECT_TRUE(none.AtEnd());

    // Created before the request so that the final check can show that a failed watch raises no
    // run-time error in the game.
    RuntimeErrorCapture errors;
    const AssembledCode failing = VM_Assemble("call.i 0 0\npopz.v\n");
    const AssembledCode answer = VM_Assemble("push.d 42\nconv.d.v\n");
    // Joining both error texts lets one check cover both programs.
    ASSERT_EQ(failing.error + answer.error, "");
    // The first word is the number of watches; 11 and 12 are ids chosen by the client and repeated
    // in the reply, which lets it match the answers.
    std::vector<uint8_t> request = Words({2, 11});
    const std::vector<uint8_t> first = WatchBlock(failing, "no_such_function_anywhere");
    request.insert(request.end(), first.begin(), first.end());
    DebugClient::Put(request, 12);
    const std::vector<uint8_t> second = WatchBlock(answer);
    request.insert(request.end(), second.begin(), second.end());
    ReplyReader reply = Typed(10, request);
    EXPECT_EQ(reply.U32(), 2u);
    EXPECT_EQ(reply.U32(), 11u);
    // A failure is sent as an ordinary string value, so the reply keeps its form and the second
    // watch can be read after it.
    EXPECT_EQ(reply.U32(), uint32_t(VALUE_STRING));
    EXPECT_EQ(reply.String(), "Unable to evaluate");
    EXPECT_EQ(reply.U32(), 12u);
    EXPECT_EQ(reply.U32(), uint32_t(VALUE_REAL));
    EXPECT_EQ(reply.F64(), 42.0);
    EXPECT_TRUE(reply.AtEnd());
    EXPECT_TRUE(errors.texts.empty());
}

// A watch that loops for ever spends its instruction budget and answers that it cannot be evaluated:
// the reply comes, the next watch of the batch runs, and the game's own code is unbounded again.
TEST_F(DebugGameTest, AWatchThatNeverEndsIsStoppedByItsInstructionBudget) {
    Attach();
    RuntimeErrorCapture errors;
    // A branch to itself, which could only end through the budget.
    const AssembledCode endless = VM_Assemble("again:\nb again\n");
    const AssembledCode answer = VM_Assemble("push.d 42\nconv.d.v\n");
    ASSERT_EQ(endless.error + answer.error, "");
    std::vector<uint8_t> request = Words({2, 11});
    const std::vector<uint8_t> first = WatchBlock(endless);
    request.insert(request.end(), first.begin(), first.end());
    DebugClient::Put(request, 12);
    const std::vector<uint8_t> second = WatchBlock(answer);
    request.insert(request.end(), second.begin(), second.end());
    ReplyReader reply = Typed(10, request);
    EXPECT_EQ(reply.U32(), 2u);
    EXPECT_EQ(reply.U32(), 11u);
    EXPECT_EQ(reply.U32(), uint32_t(VALUE_STRING));
    EXPECT_EQ(reply.String(), "Unable to evaluate");
    EXPECT_EQ(reply.U32(), 12u);
    EXPECT_EQ(reply.U32(), uint32_t(VALUE_REAL));
    EXPECT_EQ(reply.F64(), 42.0);
    EXPECT_TRUE(reply.AtEnd());
    EXPECT_TRUE(errors.texts.empty());
    // The limit is a global that the interpreter also uses for game code, so it must be back at 0,
    // meaning no limit, after the watches.
    EXPECT_EQ(VM_InstructionLimit, 0u);
}

TEST_F(DebugGameTest, TheGameStructureListsItsSectionsInOrder) {
    Attach();
    ASSERT_TRUE(client.Send(2));
    GameStructure structure = ReadGameStructure(client.Reply(), PackageIsVersion2);
    EXPECT_TRUE(structure.complete);
    ASSERT_GE(structure.tags.size(), 2u);
    EXPECT_EQ(structure.tags[0], 0xBE11C0DEu);
    // The length depends on the content, so both leading words are dropped; the first tag left to
    // compare is then 2, the command.
    structure.tags.erase(structure.tags.begin(), structure.tags.begin() + 2); // the magic and the length
    EXPECT_EQ(structure.tags, std::vector<uint32_t>({2, 0x5645525F, 9, 0, 0x434F4445, 0x4F424A5F, 0x53435254,
                                                     0x46554E43, 0x43434F44, 0x544D4C4E}));
    EXPECT_EQ(structure.objectCount, 3u);
    EXPECT_EQ(structure.scriptCount, 3u);
    // The names of the built-in functions are sent in full, one for each function the engine has
    // registered.
    EXPECT_EQ(structure.functionNames.size(), size_t(BuiltinFunctionCount));
    EXPECT_NE(consoles.debug.text.find("Debug_SendGameStructure: packet size "), std::string::npos);
}

// Script objects are listed by the names of their enumerable properties. A reference never handed out,
// a null one, and unknown instances, data structures, surfaces and textures answer empty.
TEST_F(DebugGameTest, ObjectsGoByPropertyNameAndUnknownReferencesAnswerEmpty) {
    Attach();
    JS_ReserveInternalSlotNames();
    ScriptValue* cell = GlobalObject->SlotCell(2);
    ValueFree(cell);
    QQObjectBase* object = JS_NewObject(cell);
    ScriptValue number;
    ValueSetReal(&number, 4.5);
    // Both properties get the same value and differ in their attributes alone, so if "hidden"
    // turned up in the reply, the attribute test would have to be at fault.
    object->SetOwnedValue("alpha", &number, JS_PROPERTY_ALL);
    object->SetOwnedValue("hidden", &number, JS_PROPERTY_WRITABLE);
    // The reference must be handed out before it is asked for; the other two in the request show
    // what happens without that.
    const uint64_t reference = Debug_HandOutReference(cell);
    std::vector<uint8_t> objects = Words({3});
    for (const uint64_t asked : {reference, uint64_t(0), uint64_t(0xBADBAD)})
        DebugClient::Put64(objects, asked);
    ReplyReader reply = Typed(8, objects);
    EXPECT_EQ(reply.U32(), 3u);
    EXPECT_EQ(reply.U64(), reference);
    EXPECT_EQ(reply.U32(), 1u);
    EXPECT_EQ(reply.U32(), 1u) << "only the enumerable property";
    EXPECT_EQ(reply.String(), "alpha");
    // The top four bits of the kind word may hold marks, so they are masked off before comparing.
    EXPECT_EQ(reply.U32() & 0x0FFFFFFFu, uint32_t(VALUE_REAL));
    EXPECT_EQ(reply.F64(), 4.5);
    for (const uint64_t unknown : {uint64_t(0), uint64_t(0xBADBAD)}) {
        EXPECT_EQ(reply.U64(), unknown);
        EXPECT_EQ(reply.U32(), 0u);
    }
    EXPECT_TRUE(reply.AtEnd());
    // The cell stops pointing to the object before the object is freed, so the global never refers
    // to released memory.
    ValueSetReal(cell, 0);
    QQObject_Free(object);

    constexpr uint32_t UNKNOWN = 999;
    // One batch with four sub-commands: 7 asks for an instance, 13 for six data structures, 17
    // tries to store a value, and 18 asks for a surface and a texture. Their answers must follow
    // one another without gaps, since a sub-command that read too little or too much would spoil
    // the next.
    std::vector<uint8_t> batch = Words({4, 7, 1, 424242, 13, 6});
    // Three words for each structure: the kind, an id that does not exist, and 0.
    for (uint32_t kind = 0; kind <= 5; ++kind)
        for (const uint32_t word : {kind, UNKNOWN, 0u})
            DebugClient::Put(batch, word);
    for (const uint32_t word : {17u, 0u, UNKNOWN, 0u, 0u, 0u})
        DebugClient::Put(batch, word);
    DebugClient::Put64(batch, 0x4045000000000000ull); // the number 42
    // Two entries with the same unknown id; the second word of each selects a surface with 0 and a
    // texture with 1.
    for (const uint32_t word : {18u, 2u, UNKNOWN, 0u, UNKNOWN, 1u})
        DebugClient::Put(batch, word);
    ReplyReader empty = Typed(19, batch);
    EXPECT_EQ(empty.U32(), 4u);
    EXPECT_EQ(empty.U32(), 7u);
    EXPECT_EQ(empty.U32(), 1u);
    EXPECT_EQ(empty.U32(), 424242u);
    EXPECT_EQ(empty.U32(), 0u) << "no such instance";
    EXPECT_EQ(empty.U32(), 13u);
    EXPECT_EQ(empty.U32(), 6u);
    for (uint32_t kind = 0; kind <= 5; ++kind) {
        EXPECT_EQ(empty.U32(), kind);
        EXPECT_EQ(empty.U32(), UNKNOWN);
        EXPECT_EQ(empty.U32(), 0u);
        // The kind, id and third word are repeated before the marker, so the debugger can tell
        // which structure was not found.
        EXPECT_EQ(empty.U32(), 0xFFFFFFFFu) << "no such structure of kind " << kind;
    }
    EXPECT_EQ(empty.U32(), 17u);
    EXPECT_EQ(empty.U32(), 0u) << "nothing stored";
    EXPECT_EQ(empty.U32(), 18u);
    EXPECT_EQ(empty.U32(), 2u);
    EXPECT_EQ(empty.S32(), -1) << "no such surface";
    EXPECT_EQ(empty.S32(), -1) << "no such texture";
    EXPECT_TRUE(empty.AtEnd());
}

// The server's own socket says where it listens: on loopback only.
TEST_F(DebugLinkTest, TheServerListensOnLoopbackOnly) {
    EXPECT_NE(consoles.error.text.find("Debug server listening on 127.0.0.1:" + std::to_string(port) + "\n"),
              std::string::npos)
        << consoles.error.text;
}

// Each code's locals go by name with the ids 200000 up; a local without a name is sent as "<null>".
TEST_F(DebugGameTest, TheGameStructureNamesTheLocalsOfEachCode) {
    // The package's code-locals part: {local count, name offset, then per local its index and name offset}.
    const std::vector<uint32_t> words = {2, 2, 52, 0, 60, 1, 0, 0, 62};
    std::vector<uint8_t> package(52, 0);
    memcpy(package.data(), words.data(), words.size() * 4);
    for (const char* text : {"vel_abc", "i", "vel_none"})
        package.insert(package.end(), text, text + strlen(text) + 1);
    ASSERT_TRUE(Variable_LoadCodeLocals(package.data(), uint32_t(package.size()), 0));
    Attach();
    ASSERT_TRUE(client.Send(2));
    const GameStructure structure = ReadGameStructure(client.Reply(), PackageIsVersion2);
    const uint32_t none = 0;
    // Loading a table with a count of 0 clears the global one. It is done before the checks, so
    // that a failed assertion cannot leave these locals to later tests.
    ASSERT_TRUE(Variable_LoadCodeLocals(reinterpret_cast<const uint8_t*>(&none), 4, 0));
    EXPECT_TRUE(structure.complete);
    ASSERT_EQ(structure.codeLocals.size(), 2u);
    EXPECT_EQ(structure.codeLocals[0].code, "vel_abc");
    using Locals = std::vector<std::pair<int32_t, std::string>>;
    // The ids are 200000 plus the local's index.
    EXPECT_EQ(structure.codeLocals[0].locals, (Locals{{200000, "i"}, {200001, "<null>"}}));
    EXPECT_EQ(structure.codeLocals[1].code, "vel_none");
    EXPECT_TRUE(structure.codeLocals[1].locals.empty());
}

TEST(DebugNames, AGlobalNameIsMarkedSentOnce) {
    // The record of sent names is global, so it is emptied both before and after the test.
    Debug_ForgetGlobalNames();
    EXPECT_TRUE(Debug_MarkNameSent(5));
    EXPECT_FALSE(Debug_MarkNameSent(5));
    // A number this high is not remembered. It reports "not sent yet" on each call, so the name
    // goes out again instead of being left out.
    EXPECT_TRUE(Debug_MarkNameSent(100000));
    EXPECT_TRUE(Debug_MarkNameSent(100000));
    Debug_ForgetGlobalNames();
}

// A breakpoint with a condition stops only when the condition holds.
TEST_F(DebugGameTest, AConditionalBreakpointStopsOnlyWhenItsConditionHolds) {
    const bool wasVersion2 = PackageIsVersion2;
    PackageIsVersion2 = true;
    Attach();
    const AssembledCode program = VM_Assemble("push.d 1\nconv.d.v\npopz.v\npush.d 2\nconv.d.v\n");
    ASSERT_EQ(program.error, "");
    CCode record(4000, 0);
    uint8_t* bytes = static_cast<uint8_t*>(VEL_ALLOC(uint32_t(program.bytes.size() + 4), false));
    memcpy(bytes, program.bytes.data(), program.bytes.size());
    delete record.code;
    record.code = new VMBuffer(bytes, int32_t(program.bytes.size()), true);
    // Static because the lambda below must convert to a plain function pointer and so cannot
    // capture. The separate assignment resets the count when the test is repeated in one process.
    static int stops = 0;
    stops = 0;
    void (*const linkLoop)() = VM_PausedLoop;
    // Replaces the loop that would wait for the debugger; a stop is counted and the program runs
    // on.
    VM_PausedLoop = [] { ++stops; };
    // The first condition gives 0 and must not stop the program, the second gives 1 and must, so
    // one stop is expected in total.
    for (const char* condition : {"push.d 0\nconv.d.v\n", "push.d 1\nconv.d.v\n"}) {
        const std::vector<uint8_t> block = WatchBlock(VM_Assemble(condition));
        std::vector<uint8_t> list = Words({1});
        // Breakpoints are addressed by where the code lies in memory, so the address is taken from
        // the buffer in use, 16 bytes from its start. The block's size and the condition's code
        // follow the flag word.
        DebugClient::Put64(list, uint64_t(reinterpret_cast<uintptr_t>(record.code->code)) + 16);
        DebugClient::Put(list, 1);
        DebugClient::Put(list, uint32_t(block.size()));
        list.insert(list.end(), block.begin(), block.end());
        // Removes the breakpoint of the previous round, so that its condition cannot add to the
        // count.
        Debug_ClearBreakpoints();
        ASSERT_TRUE(client.Send(9, list));
        // Besides proving that no reply comes, this lets the link take in the list before the
        // program runs.
        EXPECT_FALSE(client.AnythingArrives());
        ScriptValue result;
        ValueSetUndefined(&result);
        EXPECT_TRUE(VM_ExecuteCode(&record, nullptr, nullptr, &result, nullptr, 0, nullptr));
        // The program ends by pushing 2. Getting that result in both rounds shows that the
        // instruction under the breakpoint is carried out whether or not the program stopped
        // there.
        EXPECT_EQ(result.real, 2.0); // the covered instruction ran
        ValueFree(&result);
    }
    EXPECT_EQ(stops, 1);
    Debug_ClearBreakpoints();
    // The link's own loop must be back in place, or later pauses would be counted here and never
    // wait.
    VM_PausedLoop = linkLoop;
    PackageIsVersion2 = wasVersion2;
}

} // namespace
