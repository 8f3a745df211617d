/*
 * Supplies the native event functions of a set of small test games and joins their
 * name-and-function tables into one array, which PlayFixture_DescribeCode hands to the engine
 * through CompiledGameInfo. The event functions drive the engine mostly through script built-ins,
 * looked up by name in Call, and report what they observe as debug-message lines, usually by way
 * of PrintLine. Handles and counters that must outlast one event sit in file-level variables, so a
 * fixture's create event has to run before the events that use them. The order of the tables fixes
 * the place of each entry in the joined array, and static assertions tie the table sizes to
 * constants declared elsewhere.
 */
#include "tests/support/PlayFixture.h"
#include "tests/support/DisplayFixture.h"

#include "Code/Code_Call.h"
#include "Code/Code_Function.h"
#include "Code/GameValue.h"
#include "Value/ScriptValue.h"
#include "Function/Function_Graphics.h"
#include "Function/Function_Misc.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics_API/Graphics_DisplayM.h"
#include "Object/Instance.h"
#include "Physics/PhysicsObject_Class.h"
#include "Run/Run_Command.h"
#include "Run/Run_Room.h"
#include "Variable/Variable_Global.h"
#include "Value/CompiledGameInfo.h"
#include "Function/Function_Graphics_Sprite.h"
#include "Graphics/Graphics_Surface.h"
#include "Graphics_API/Shader_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_Draw.h"
#include "Support/Support_Various.h"
#include "Variable/Variable_Global.h"
#include "Variable/Variable_Instance.h"

#include <vector>

#include "game_code.h"
#include "tests/support/ControllerInputCalls.h"
#include "tests/support/PeakMemory.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void StepRight(CInstance* self, CInstance*) {
    self->x += 4;
    // The field x is written directly here, not through SetPosition, so the bounding box has to be
    // flagged as out of date by hand.
    self->bboxDirty = true;
}

// The engine's white texel stretched over the square, on a window cleared to black each frame.
void DrawSquare(CInstance* self, CInstance*) {
    Graphics_Clear(0x000000, 1.0f, 0, 1);
    // Because the source is a single texel, the scale factors are the side of the square in
    // pixels.
    const auto size = static_cast<float>(kPlayFixtureSquareSize);
    Texture_DrawExt(Display_WhiteTexture(), 0, 0, self->x, self->y, size, size, 0, kPlayFixtureSquareColour,
                    1.0f);
}

void PrintX(CInstance* self, CInstance*) {
    ScriptValue x;
    ValueSetReal(&x, self->x);
    ShowDebugMessage(&x);
}

// A built-in through the table, as compiled code calls the ones it does not call directly.
vel::Value Call(CInstance* self, const char* name, std::vector<vel::Value> args) {
    int32_t id = -1;
    vel::Value result;
    // An unknown name returns the default-constructed value with no message, so a misspelt name
    // shows up only as an effect or result that is missing.
    if (!BuiltinFunction_Find(name, &id)) return result;
    // The built-in takes an array of pointers to its arguments. They point into args, which was
    // passed by value and therefore lives until this function returns.
    std::vector<ScriptValue*> pointers;
    for (vel::Value& argument : args)
        pointers.push_back(&argument);
    CallBuiltinByIndex(self, nullptr, &result, static_cast<int32_t>(args.size()), id, pointers.data());
    return result;
}

constexpr double kShapeDisk = 1, kShapeSnow = 13, kSpriteDot = 0;
// Handle of the particle system, held as a plain number between events. It is -1 until
// SetUpParticles has run, and PrintParticleCount depends on it.
double g_particleSystem = -1;

void SetUpParticles(CInstance*, CInstance*) {
    const vel::Value snow = Call(nullptr, "part_type_create", {});
    Call(nullptr, "part_type_shape", {snow, kShapeSnow});
    Call(nullptr, "part_type_size", {snow, 0.25, 0.25, 0, 0});
    Call(nullptr, "part_type_direction", {snow, 250, 290, 0, 2});
    Call(nullptr, "part_type_speed", {snow, 1, 1.5, 0, 0});
    // The minimum and maximum life are equal, so all snow particles live equally long and the
    // printed particle count does not depend on a random lifetime.
    Call(nullptr, "part_type_life", {snow, kParticleFixtureStreamLife, kParticleFixtureStreamLife});
    Call(nullptr, "part_type_alpha3", {snow, 1, 1, 0.5});
    const vel::Value system = Call(nullptr, "part_system_create", {});
    g_particleSystem = system.Real();
    // GameMaker draws lower depths later, so at -7 the system lies in front of whatever is drawn
    // at depth 0.
    Call(nullptr, "part_system_depth", {system, -7});
    const vel::Value stream = Call(nullptr, "part_emitter_create", {system});
    Call(nullptr, "part_emitter_region", {system, stream, 0, kPlayFixtureWidth, 0, 20, 0, 0});
    Call(nullptr, "part_emitter_stream", {system, stream, snow, kParticleFixtureStream});

    const vel::Value disk = Call(nullptr, "part_type_create", {});
    Call(nullptr, "part_type_shape", {disk, kShapeDisk});
    // The sprite takes the place of the disk shape set just above. Of the three flags only the
    // last is on, so each particle starts at a random frame, without animating or stretching over
    // its life.
    Call(nullptr, "part_type_sprite", {disk, kSpriteDot, false, false, true});
    // GameMaker colours hold blue in the high byte: 16777215 is 0xFFFFFF, white, and 13672608 is
    // 0xD0A0A0, that is red 160, green 160, blue 208. Each disk gets a colour mixed between the
    // two.
    Call(nullptr, "part_type_color_mix", {disk, 16777215, 13672608});
    Call(nullptr, "part_type_direction", {disk, 0, 360, 0, 0});
    Call(nullptr, "part_type_speed", {disk, 0.5, 1.5, 0, 0});
    Call(nullptr, "part_type_life", {disk, kParticleFixtureBurstLife, kParticleFixtureBurstLife});
    const vel::Value burst = Call(nullptr, "part_emitter_create", {system});
    Call(nullptr, "part_emitter_region", {system, burst, 80, 120, 40, 80, 1, 1});
    // The burst happens once, at set-up, while the stream above keeps emitting. The printed count
    // therefore drops when the disks reach the end of their life, and the snow remains.
    Call(nullptr, "part_emitter_burst", {system, burst, disk, kParticleFixtureBurst});
}

void PrintParticleCount(CInstance*, CInstance*) {
    vel::Value line("particles ");
    // The count becomes text through the built-in `string`, so the line shows the number as a
    // script would print it.
    line += Call(nullptr, "string", {Call(nullptr, "part_particles_count", {g_particleSystem})});
    ShowDebugMessage(&line);
}

void ClearBlack(CInstance*, CInstance*) {
    // Only the background is prepared here. The particles are left to the engine's automatic
    // drawing of the system.
    Graphics_Clear(0x000000, 1.0f, 0, 1);
}

// The palette of `sprite` at the sampler "texColmap" of the shader.
void SetPalette(CInstance* self, int32_t shader, int32_t sprite) {
    // The sampler index belongs to one shader, so the caller passes the same shader that it has
    // just made current with ShaderSet.
    Call(self, "texture_set_stage",
         {Call(self, "shader_get_sampler_index", {shader, "texColmap"}),
          Call(self, "sprite_get_texture", {sprite, 0})});
}

// What the heroine's set-up and drawing do with the palette shaders, laid side by side.
void DrawPalettes(CInstance* self, CInstance*) {
    const int32_t sprite = Sprite_Find("spr_brisella");
    const int32_t encode = Shader_FindByName("shader_basecolor"),
                  decode = Shader_FindByName("shader_colorchar");
    // With blending on, the encoded colours would be mixed with what is already in the target, and
    // the decoding pass would look up the wrong palette entries. With it off, the shader's output
    // is stored as it is.
    Call(self, "draw_enable_alphablend", {0});
    Graphics_Clear(0x00000000, 1.0f, 0, 1);
    // First panel: the sprite without a shader, as the reference for the other two.
    DrawSprite(self, sprite, 0, 48, 80);
    // The sprite is drawn at the same place, 48, 80, in the surface as in the first panel.
    // Shifting the whole surface by one or two panel steps then lines the three pictures up.
    const int32_t surface = Surface_Create(96, 80, -1);
    Surface_SetTarget(0, surface);
    Call(self, "draw_clear_alpha", {0, 0});
    ShaderSet(encode);
    SetPalette(self, encode, Sprite_Find("spr_palette_normal"));
    DrawSprite(self, sprite, 0, 48, 80);
    ShaderReset();
    // The surface must stop being the render target before it is drawn from, since it is the
    // source of the second and third panels.
    Surface_ResetTarget();
    Surface_Draw(surface, kPaletteFixturePanelStep, 0);
    // Third panel: the encoded surface goes through the decoding shader with another palette. The
    // second panel shows the same surface undecoded.
    ShaderSet(decode);
    SetPalette(self, decode, Sprite_Find("spr_palette_fire"));
    Surface_Draw(surface, 2 * kPaletteFixturePanelStep, 0);
    ShaderReset();
    // A new surface is created on each draw event, so it has to be released here or one would be
    // left behind per frame.
    Surface_Free(surface, false);
}

// Once: the package sprite's frames side by side on a surface, read back as a sprite and saved.
void DrawSheet(CInstance* self, CInstance*) {
    // The flag is shared by all instances for the life of the process, so the sheet is written
    // once even if several instances, or many frames, run this event.
    static bool done = false;
    if (done) return;
    done = true;
    const double side = kSheetFixtureSide;
    const int32_t surface = Surface_Create(kSheetFixtureSide * kSheetFixtureFrames, kSheetFixtureSide, -1);
    Surface_SetTarget(0, surface);
    Graphics_Clear(0x000000, 1.0f, 0, 1);
    // Frame n lands at x = n * side: frame 0 at 0, frame 1 at one side, and so on. The two
    // read-back steps below rely on this same spacing.
    for (int32_t frame = 0; frame < kSheetFixtureFrames; ++frame)
        SpriteDraw(Sprite_Data(0), frame, float(frame * side), 0, 1, 1, 0, 0xFFFFFF, 1);
    Surface_ResetTarget();
    // surface, x, y, w, h, removeback, smooth, xorig, yorig
    const vel::Value sprite =
        Call(self, "sprite_create_from_surface", {double(surface), 0.0, 0.0, side, side, 0.0, 0.0, 0.0, 0.0});
    for (int32_t frame = 1; frame < kSheetFixtureFrames; ++frame)
        // sprite, surface, x, y, w, h, removeback, smooth
        Call(self, "sprite_add_from_surface",
             {sprite, double(surface), frame * side, 0.0, side, side, 0.0, 0.0});
    Call(self, "sprite_save_strip", {sprite, vel::Value(kSheetFixtureFile)});
    Surface_Free(surface, true);
}

void ProbeCreate(CInstance* self, CInstance*) {
    vel::Global(global::lock_controls) = 0;
    vel::Run(self, self, vel_Script_input_init);
}

// The game controller's begin step of the input library, then action 0's row.
void ProbeBeginStep(CInstance* self, CInstance*) {
    // The input calls come first, so that the row read below is that of the present step and not
    // of the one before.
    ControllerInputCalls(self);
    vel::Value state = vel::Self(self, slot::input_state);
    std::string line = "input " + std::to_string(int64_t(Timing_Time() / 1000));
    for (int32_t column : {0, 1, 2, 3, 4, 5})
        line += " " + std::to_string(int(state(0, column).Real()));
    // A bare ScriptValue is used here, so its string is released by hand, after the message has
    // been shown. The vel::Value locals in the other functions need no such call.
    ScriptValue text;
    ValueSetString(&text, line.c_str());
    ShowDebugMessage(&text);
    ValueFree(&text);
}

// Handle of the path made by SetUpPath, -1 before that. The step and draw events of the path
// fixture both use it.
double g_path = -1;

// The declaration is separate because GCC does not take an attribute after the parameter list of a
// definition. It makes the compiler check the arguments from the second one on against the format
// in the first.
void PrintLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void PrintLine(const char* format, ...) {
    // A formatted line is cut at 255 characters, the last byte being kept for the terminating
    // zero. Long reports, such as those that print whole values, are bound by this limit.
    char text[256];
    va_list list;
    va_start(list, format);
    vsnprintf(text, sizeof text, format, list);
    va_end(list);
    vel::Value line(text);
    ShowDebugMessage(&line);
}

void SetUpPath(CInstance* self, CInstance*) {
    g_path = Call(nullptr, "path_add", {}).Real();
    // Kind 1 makes the path a smooth curve through its control points and not a chain of straight
    // segments, which also affects the length printed below.
    Call(nullptr, "path_set_kind", {g_path, 1});
    for (const auto& [x, y] : kPathFixturePoints)
        Call(nullptr, "path_add_point", {g_path, x, y, 100});
    // This call needs a real self, because it is the instance that will follow the path. The calls
    // above act on the path resource and pass null. The last argument makes the path absolute, so
    // the instance moves to the path's own coordinates.
    Call(self, "path_start", {g_path, kPathFixtureSpeed, 1.0, 1.0});
    PrintLine("pathlength %.6f", Call(nullptr, "path_get_length", {g_path}).Real());
}

void PrintPathPlace(CInstance* self, CInstance*) {
    // One reading of the position serves both path queries, so the line sets the place of the
    // instance beside the path evaluated at exactly the same point.
    const double t = self->pathPosition;
    PrintLine("path %.5f %.5f %.7f %.5f %.5f", self->x, self->y, t,
              Call(nullptr, "path_get_x", {g_path, t}).Real(),
              Call(nullptr, "path_get_y", {g_path, t}).Real());
}

void DrawPath(CInstance*, CInstance*) {
    Graphics_Clear(0x000000, 1.0f, 0, 1);
    Call(nullptr, "draw_set_colour", {0xFFFFFF});
    // The final 1 asks for absolute drawing, which makes the two zero coordinates irrelevant: the
    // path appears where its points lie.
    Call(nullptr, "draw_path", {g_path, 0, 0, 1});
}

// ---- the saved-game fixture --------------------------------------------------------------------------

int32_t g_saveFrame = 0;

std::string Printed(const ScriptValue& value) {
    vel::Value copy;
    // Call takes vel::Value arguments, so the bare cell is copied first and the caller's value
    // stays untouched. A result that is not a string, or has no text, is printed as nothing.
    ValueCopy(&copy, &value);
    const vel::Value text = Call(nullptr, "string", {copy});
    return ValueKind(&text) == VALUE_STRING && text.str && text.str->text ? text.str->text : "";
}

void PrintSaveState(CInstance* self, const char* tag) {
    // The same line is printed before saving, after changing and after loading, so two lines can
    // be compared field by field. The `plain` field follows activation as well as existence,
    // because instance_exists does not count a deactivated instance in GameMaker.
    const std::string line = std::string(tag) + " room " + std::to_string(Run_RoomIndex) + " pending " +
                             std::to_string(PendingRoomChange) + " x " + std::to_string(self->x) + " score " +
                             std::to_string(GameGlobals.score) + " global " +
                             Printed(*GlobalObject->SlotCell(global::g_game_courses.index)) + " text " +
                             Printed(*GlobalObject->SlotCell(global::g_game_song_map.index)) + " var " +
                             Printed(*self->SlotCell(slot::current_char.index)) + " plain " +
                             std::to_string(Call(self, "instance_exists", {100002.0}).Real());
    // The line contains script text, so it is passed as an argument and not as the format. A
    // percent sign in a value would otherwise be taken as a conversion.
    PrintLine("%s", line.c_str());
}

// The nested array {{1, "two"}, {{3}}}.
void SetNestedArray(ScriptValue* cell) {
    // The old content is released first, so the cell starts as a new array and no elements of a
    // former value remain.
    ValueFree(cell);
    vel::Value one(1.0), two("two"), three(3.0), inner;
    ValueArraySet(&inner, &three, 0);
    ValueArraySet(cell, &one, 0);
    ValueArraySet(cell, &two, 1);
    // Rows of an array are ARRAY_ROW_STRIDE indexes apart, so this is row 1, column 0. Indexes 0
    // and 1 above are row 0, columns 0 and 1.
    ValueArraySet(cell, &inner, ARRAY_ROW_STRIDE);
}

void SaveFixtureCreate(CInstance* self, CInstance*) {
    PrintLine("create %d", self->id);
}

void SaveFixtureRoomStart(CInstance*, CInstance*) {
    PrintLine("room start %d", Run_RoomIndex);
}

// Changes every part of the state a load must put back.
void ChangeSaveState(CInstance* self) {
    // These values must differ from those built in the first step, or a load that restores nothing
    // would go unnoticed: the score goes from 77 to 0 and x from 33 to 200.
    GameGlobals.score = 0;
    vel::Global(global::g_game_courses) = 5.0;
    vel::Self(self, slot::current_char) = vel::Value("changed");
    self->SetPosition(200, self->y);
}

// Begin step by begin step: build a state in rm_save_a and go to rm_save_b; save there; change
// everything and load; save again, then save with a room change pending; change and load that.
void SaveFixtureBeginStep(CInstance* self, CInstance*) {
    // The counter is native memory outside the game's own variables, so a load does not turn it
    // back. The sequence goes on to the next case after each load instead of repeating.
    switch (++g_saveFrame) {
    case 1: {
        SetNestedArray(GlobalObject->SlotCell(global::g_game_courses.index));
        // Joins "a", the result of chr(0) and "b", so that the saved text involves the character
        // that ends a C string.
        vel::Value text("a");
        text += Call(nullptr, "chr", {0.0});
        text += vel::Value("b");
        vel::Global(global::g_game_song_map) = text;
        // Puts a map handle inside an array held by an instance variable, so the save has to deal
        // with a handle that is not at the top level.
        vel::Value maps;
        const vel::Value map = Call(nullptr, "ds_map_create", {});
        ValueArraySet(&maps, &map, 0);
        vel::Self(self, slot::current_char) = maps;
        GameGlobals.score = 77;
        self->imageSpeed = 0;
        self->SetPosition(33, self->y);
        Call(self, "instance_deactivate_object", {1.0});
        // The room changes after the event and not inside this call, so the first save belongs to
        // the next step, when the new room is running.
        Call(self, "room_goto", {1.0});
        break;
    }
    case 2:
        PrintSaveState(self, "saved");
        Call(self, "game_save", {vel::Value("one.sav")});
        break;
    case 3:
        ChangeSaveState(self);
        PrintSaveState(self, "changed");
        // The outcome of the load is printed by the next case, not here, where the state may still
        // be the changed one.
        Call(self, "game_load", {vel::Value("one.sav")});
        break;
    case 4:
        PrintSaveState(self, "loaded");
        Call(self, "game_save", {vel::Value("two.sav")});
        Call(self, "room_goto", {0.0});
        // Printed between the request and the save: the line shows the present room together with
        // the pending change that the file has to carry.
        PrintSaveState(self, "pending");
        Call(self, "game_save", {vel::Value("pending.sav")});
        break;
    case 5:
        ChangeSaveState(self);
        PrintSaveState(self, "moved");
        Call(self, "game_load", {vel::Value("pending.sav")});
        break;
    // Step 6 and any later one end here, so the game stops even if the request to end takes effect
    // with a delay.
    default:
        PrintSaveState(self, "after");
        Call(self, "game_end", {});
        break;
    }
}

const CompiledScriptEntry kSaveFixtureCode[] = {
    {"fixture_save_create", nullptr, SaveFixtureCreate},
    {"fixture_save_begin_step", nullptr, SaveFixtureBeginStep},
    {"fixture_save_room_start", nullptr, SaveFixtureRoomStart},
};

// The count is a constant declared outside this file. Adding or removing an entry stops the build
// until that constant agrees. The other tables are checked in the same way.
static_assert(std::size(kSaveFixtureCode) == kSaveFixtureCodeCount);

// ---- the network fixture -----------------------------------------------------------------------------

struct NetworkFixtureState {
    // Without settings from the environment the process is a TCP client. The flag allArrived
    // latches, so the closing steps in NetworkReceived run once even if more packets come in.
    bool server = false, tcp = true, connected = false, allArrived = false;
    int32_t port = 0;
    double socket = -1;
    // One flag per expected number keeps a repeated packet from being counted twice in
    // receivedCount.
    std::vector<bool> received = std::vector<bool>(kNetworkFixturePackets, false);
    int32_t receivedCount = 0;
};
// Server and client are separate runs of the same code, each with its own copy of this state.
// NetworkCreate decides which role it describes.
NetworkFixtureState g_net;

int32_t EnvironmentNumber(const char* name) {
    const char* text = std::getenv(name);
    // An unset variable gives 0, and so does text that does not begin with a number.
    return text ? std::atoi(text) : 0;
}

// One packet holding the number: framed over a stream, a reliable datagram to the address otherwise.
void SendNumber(double socket, int32_t number, const vel::Value& ip, double port) {
    const vel::Value buffer = Call(nullptr, "buffer_create", {4.0, 0.0, 1.0});
    // The number fills the four bytes of the buffer. NetworkEvent reads it back with the same type
    // code 6, so the two calls have to change together.
    Call(nullptr, "buffer_write", {buffer, 6.0, double(number)});
    // The address and port matter only for a datagram. Over TCP the connected socket already
    // determines the receiver, and both are ignored.
    if (g_net.tcp)
        Call(nullptr, "network_send_packet", {socket, buffer, 4.0});
    else
        Call(nullptr, "network_send_udp", {socket, ip, port, buffer, 4.0});
    Call(nullptr, "buffer_delete", {buffer});
}

void NetworkCreate(CInstance*, CInstance*) {
    const char* role = std::getenv(kNetworkFixtureRoleVariable);
    const char* mode = std::getenv(kNetworkFixtureModeVariable);
    // Only the exact text "server" selects the server and only the exact text "udp" selects
    // datagrams. Anything else, for example "UDP", leaves the defaults of client and TCP.
    g_net.server = role && std::string(role) == "server";
    g_net.tcp = !mode || std::string(mode) != "udp";
    g_net.port = EnvironmentNumber(kNetworkFixturePortVariable);
    if (g_net.tcp) {
        g_net.socket = g_net.server
                           ? Call(nullptr, "network_create_server", {0.0, double(g_net.port), 4.0}).Real()
                           : Call(nullptr, "network_create_socket", {0.0}).Real();
    } else {
        // The server binds the agreed port so that clients can find it. A client passes 0 and has
        // no fixed port, so the server answers to the address and port that arrive with a packet.
        g_net.socket =
            Call(nullptr, "network_create_socket_ext", {1.0, g_net.server ? double(g_net.port) : 0.0}).Real();
        Call(nullptr, "network_set_config", {2.0, g_net.socket});
    }
    PrintLine("socket %d", int(g_net.socket));
}

void NetworkBeginStep(CInstance*, CInstance*) {
    // The server only reacts to events. A client returns here once it is connected, which keeps
    // the numbers from being sent again on later steps.
    if (g_net.server || g_net.connected) return;
    // A failed TCP connection leaves `connected` false, so the next begin step tries again and the
    // client may start before the server. Datagrams need no connection, and in that mode the first
    // step sends at once.
    if (g_net.tcp &&
        Call(nullptr, "network_connect", {g_net.socket, "127.0.0.1", double(g_net.port)}).Real() != 0)
        return;
    g_net.connected = true;
    PrintLine("connected");
    for (int32_t n = 0; n < kNetworkFixturePackets; ++n)
        SendNumber(g_net.socket, n, "127.0.0.1", g_net.port);
}

void NetworkReceived(double socket, int32_t number, const vel::Value& ip, double port) {
    // Keeps the number inside the vector that it indexes below. Numbers outside the expected range
    // are dropped without a line.
    if (number < 0 || number >= kNetworkFixturePackets) return;
    PrintLine("received %d", number);
    if (!g_net.received[size_t(number)]) {
        g_net.received[size_t(number)] = true;
        ++g_net.receivedCount;
    }
    // A TCP server sends each number back on the socket it came from, duplicates included. The
    // client fills its own count from these echoes, and that is how it knows it is finished.
    if (g_net.server && g_net.tcp) SendNumber(socket, number, ip, port);
    if (g_net.receivedCount < kNetworkFixturePackets || g_net.allArrived) return;
    // All arrived: a client is done; a datagram server says so once.
    g_net.allArrived = true;
    // A client ends its game here and a datagram server sends its final number. A TCP server does
    // neither: it ends when NetworkEvent reports that the client has disconnected.
    if (!g_net.server)
        Call(nullptr, "game_end", {});
    else if (!g_net.tcp)
        SendNumber(g_net.socket, kNetworkFixtureDone, ip, port);
}

void NetworkEvent(CInstance*, CInstance*) {
    const vel::Value map = double(AsyncLoadMap);
    const auto find = [&](const char* key) { return Call(nullptr, "ds_map_find_value", {map, key}); };
    const int32_t type = int32_t(find("type").Real());
    if (type == 1) PrintLine("client connected");
    if (type == 2) {
        PrintLine("client disconnected");
        Call(nullptr, "game_end", {});
    }
    // Types 1 and 2 have been dealt with above and carry no number. Only type 3 has a buffer to
    // read.
    if (type != 3) return;
    const int32_t number = int32_t(Call(nullptr, "buffer_read", {find("buffer"), 6.0}).Real());
    const vel::Value ip = find("ip");
    const double port = find("port").Real();
    if (number == kNetworkFixtureDone && !g_net.server) {
        PrintLine("done");
        // The game ends in this same event, so nothing could be sent again later. Repeating the
        // message covers the loss of a datagram, and one arrival is enough to end the server.
        for (int i = 0; i < 3; ++i)
            SendNumber(g_net.socket, kNetworkFixtureBye, ip, port);
        Call(nullptr, "game_end", {});
        return;
    }
    if (number == kNetworkFixtureBye && g_net.server) {
        Call(nullptr, "game_end", {});
        return;
    }
    NetworkReceived(find("id").Real(), number, ip, port);
}

const CompiledScriptEntry kNetworkFixtureCode[] = {
    {"fixture_net_create", nullptr, NetworkCreate},
    {"fixture_net_begin_step", nullptr, NetworkBeginStep},
    {"fixture_net_event", nullptr, NetworkEvent},
};
static_assert(std::size(kNetworkFixtureCode) == kNetworkFixtureCodeCount);

// The physics fixture: collisions only need an event to exist; the game's end prints each box.
void PhysicsCollision(CInstance*, CInstance*) {}

void PrintPhysicsBox(CInstance* self, CInstance*) {
    // An instance without a physics body is reported as 0, the same as one that is awake.
    const bool sleeping = self->physicsBody && !self->physicsBody->IsAwake();
    PrintLine("box %d %.9g %.9g %.9g %d", self->id, self->x, self->y, self->imageAngle, sleeping ? 1 : 0);
}

const CompiledScriptEntry kPhysicsFixtureCode[] = {
    {"fixture_physics_collision", nullptr, PhysicsCollision},
    {"fixture_physics_game_end", nullptr, PrintPhysicsBox},
};
static_assert(std::size(kPhysicsFixtureCode) == kPhysicsFixtureCodeCount);

// The store fixture: every steam_ name called with undefined arguments, then the store activated.
std::string ValueLine(const vel::Value& value) {
    // The buffer serves only the two numeric cases. Seventeen significant digits identify a double
    // exactly, so two reals that print alike are the same value. Strings are put in quotes, which
    // tells an empty string from undefined.
    char text[128];
    switch (value.Kind()) {
    case VALUE_REAL:
        snprintf(text, sizeof text, "real %.17g", value.real);
        return text;
    case VALUE_INT64:
        snprintf(text, sizeof text, "int64 %lld", static_cast<long long>(value.i64));
        return text;
    case VALUE_STRING:
        return std::string("string \"") + (value.Text() ? value.Text() : "") + "\"";
    case VALUE_UNDEFINED:
        return "undefined";
    default:
        return "kind " + std::to_string(value.Kind());
    }
}

void StoreCreate(CInstance* self, CInstance*) {
    for (int32_t id = 0; id < BuiltinFunctionCount; ++id) {
        char* name = nullptr;
        BuiltinFunctionCode code = nullptr;
        int32_t count = 0, flag = 0;
        BuiltinFunction_Get(id, &name, &code, &count, &flag);
        // Six is the length of "steam_", so this compares just the prefix and lets through names
        // of any length.
        if (std::strncmp(name, "steam_", 6) != 0) continue;
        // As many default-constructed values are passed as the function table gives for this
        // built-in, so the list need not be kept by hand when functions are added.
        const vel::Value result = Call(self, name, std::vector<vel::Value>(size_t(count)));
        PrintLine("%s %s", name, ValueLine(result).c_str());
    }
    PrintLine("iap_status %s", ValueLine(Call(self, "iap_status", {})).c_str());
    // The store takes a list of products, each described by a map. Here one map with the single
    // key "id" is put in the list.
    const vel::Value coins = Call(self, "ds_map_create", {});
    Call(self, "ds_map_add", {coins, "id", "coins"});
    const vel::Value products = Call(self, "ds_list_create", {});
    Call(self, "ds_list_add", {products, coins});
    Call(self, "iap_activate", {products});
    // The status is printed before and after the activation, so the output shows what the call
    // itself changed. StoreEvent prints it once more when the event arrives.
    PrintLine("iap_status %s", ValueLine(Call(self, "iap_status", {})).c_str());
}

// The store's status event: the store is not available, so a purchase is ignored.
void StoreEvent(CInstance* self, CInstance*) {
    const vel::Value map = double(AsyncLoadMap);
    PrintLine("iap_event type=%s status=%s",
              ValueLine(Call(self, "ds_map_find_value", {map, "type"})).c_str(),
              ValueLine(Call(self, "ds_map_find_value", {map, "status"})).c_str());
    PrintLine("iap_status %s", ValueLine(Call(self, "iap_status", {})).c_str());
    PrintLine("iap_acquire %s", ValueLine(Call(self, "iap_acquire", {"coins", ""})).c_str());
    PrintLine("iap_is_purchased %s", ValueLine(Call(self, "iap_is_purchased", {"coins"})).c_str());
    Call(self, "game_end", {});
}

const CompiledScriptEntry kStoreFixtureCode[] = {
    {"fixture_store_create", nullptr, StoreCreate},
    {"fixture_store_event", nullptr, StoreEvent},
};
static_assert(std::size(kStoreFixtureCode) == kStoreFixtureCodeCount);

// The water fixture: a water group and single drops made at creation, drawn each frame, and their
// state printed at the game's end.
double g_waterGroup = -1;

void WaterCreate(CInstance* self, CInstance*) {
    // The radius has to be set before any particle is made, since it determines how densely the
    // group's box is filled.
    Call(self, "physics_particle_set_radius", {kWaterFixtureRadius});
    Call(self, "physics_particle_group_begin", {0, 0, 160, 60, 0, 0, 0, 0, 0xFF8040, 1, 1, 1});
    // The shape given between begin and end defines the group, whose particles come into being at
    // the end call. That call returns the handle used later to count them.
    Call(self, "physics_particle_group_box", {kWaterFixtureGroupHalf, kWaterFixtureGroupHalf});
    g_waterGroup = Call(self, "physics_particle_group_end", {}).Real();
    // Single drops stand ten units apart in a row at y 20: the first at x 60, the second at 70,
    // the third at 80.
    for (int32_t i = 0; i < kWaterFixtureSingles; ++i)
        Call(self, "physics_particle_create", {0, 60.0 + 10 * i, 20, 0, 0, 0x40FF40, 1, 2});
}

void WaterDraw(CInstance* self, CInstance*) {
    // The first argument is 2^32 - 1, all 32 bits set, so the type mask leaves out no kind of
    // particle. It is written as a real because it does not fit a signed 32-bit integer.
    Call(self, "physics_particle_draw", {4294967295.0, 0, 0, 0});
}

void WaterGameEnd(CInstance* self, CInstance*) {
    const double count = Call(self, "physics_particle_count", {}).Real();
    const double buffer = Call(self, "buffer_create", {8, 1, 1}).Real();
    Call(self, "physics_particle_get_data", {buffer, 2});
    // In room coordinates y grows downwards, so the lowest particle has the greatest y and its
    // search starts from a very small number. With no particles these starting values are printed
    // unchanged.
    double lowest = -1e9, left = 1e9, right = -1e9;
    for (int32_t i = 0; i < int32_t(count); ++i) {
        // The data is one x and one y per particle, read in that order, so the two reads must stay
        // in sequence.
        const double x = Call(self, "buffer_read", {buffer, 8}).Real();
        const double y = Call(self, "buffer_read", {buffer, 8}).Real();
        lowest = std::max(lowest, y);
        left = std::min(left, x);
        right = std::max(right, x);
    }
    Call(self, "buffer_delete", {buffer});
    PrintLine("particles %d group %d lowest %.9g left %.9g right %.9g", int(count),
              int(Call(self, "physics_particle_group_count", {g_waterGroup}).Real()), lowest, left, right);
    // If no instance has this id, the line is left out and the rest of the report still stands.
    if (const CInstance* box = InstanceById(kWaterFixtureFloatId))
        PrintLine("float %.9g %.9g", box->x, box->y);
}

void SkeletonEvent(CInstance* self, CInstance*) {
    auto text = [&](const char* key) {
        // The fields come from EventDataMap, not from the AsyncLoadMap that the network, store and
        // HTTP events read. Each passes through `string`, so numbers and text print alike.
        const vel::Value value = Call(self, "string", {Call(self, "ds_map_find_value", {EventDataMap, key})});
        return std::string(value.Text() ? value.Text() : "");
    };
    PrintLine("skeleton event %s %s %s", text("name").c_str(), text("string").c_str(), text("track").c_str());
}

void SkeletonDraw(CInstance* self, CInstance*) {
    Graphics_Clear(0x000000, 1.0f, 0, 1);
    DrawSelf(self);
}

const CompiledScriptEntry kSkeletonFixtureCode[] = {
    {"fixture_skeleton_event", nullptr, SkeletonEvent},
    {"fixture_skeleton_draw", nullptr, SkeletonDraw},
};
static_assert(std::size(kSkeletonFixtureCode) == kSkeletonFixtureCodeCount);

const CompiledScriptEntry kWaterFixtureCode[] = {
    {"fixture_particle_water_create", nullptr, WaterCreate},
    {"fixture_particle_water_draw", nullptr, WaterDraw},
    {"fixture_particle_water_game_end", nullptr, WaterGameEnd},
};
static_assert(std::size(kWaterFixtureCode) == kWaterFixtureCodeCount);

// The HTTP fixture: one GET at creation, each event phase of a frame named by the frame's number.
int32_t g_httpFrame = 0;
// Set when the request was made by adding an image, so that HttpAsync also reports peak memory at
// completion.
bool g_httpAdds = false;

void PrintPeakMemory(const char* when) {
    PrintLine("memory %s %lld", when, static_cast<long long>(PeakMemory()));
}

void HttpCreate(CInstance* self, CInstance*) {
    const vel::Value url = Call(self, "environment_get_variable", {kHttpFixtureUrlVariable});
    const vel::Value added = Call(self, "environment_get_variable", {kHttpFixtureAddVariable});
    const std::string add = added.Text() ? added.Text() : "";
    // Any other value of the variable, unset included, means a plain http_get.
    if (add != "sprite_add" && add != "background_add") {
        PrintLine("http_get %d", int(Call(self, "http_get", {url}).Real()));
        return;
    }
    g_httpAdds = true;
    // The reset has to come right before the add, so that the peak printed afterwards covers the
    // add and not earlier work. If the peak cannot be reset, the line says "unmeasured" instead.
    PrintPeakMemory(ResetPeakMemory() ? "before" : "unmeasured");
    const vel::Value index = add == "sprite_add" ? Call(self, "sprite_add", {url, 1.0, 0.0, 0.0, 0.0, 0.0})
                                                 : Call(self, "background_add", {url, 0.0, 0.0});
    PrintPeakMemory("peak");
    PrintLine("%s %d", add.c_str(), int(index.Real()));
    // A negative index means that the add failed, so the game ends here and does not wait for a
    // completion event.
    if (index.Real() < 0) Call(self, "game_end", {});
}

void HttpBeginStep(CInstance*, CInstance*) {
    // Only this event advances the number. The step, asynchronous and end-step lines printed
    // before the next begin step therefore share it, which shows where in a frame a completion
    // arrived.
    PrintLine("begin %d", ++g_httpFrame);
}

void HttpStep(CInstance*, CInstance*) {
    PrintLine("step %d", g_httpFrame);
}

// The map of async_load as "key=value" pairs in a fixed order; the completion ends the game.
void HttpAsync(CInstance* self, CInstance*) {
    const vel::Value map = double(AsyncLoadMap);
    std::string line = "async " + std::to_string(g_httpFrame);
    for (const char* key :
         {"id", "status", "http_status", "url", "result", "contentLength", "sizeDownloaded", "filename"}) {
        // A key that is absent is left out of the line, which keeps it distinct from a key whose
        // value is empty.
        if (Call(self, "ds_map_exists", {map, key}).Real() < 0.5) continue;
        const vel::Value value = Call(self, "string", {Call(self, "ds_map_find_value", {map, key})});
        line += std::string(" ") + key + "=" + (value.Text() ? value.Text() : "");
    }
    // Status 1 is a progress report, after which more events follow. Any other status, such as 0
    // or a negative one, is final and ends the game.
    const bool last = Call(self, "ds_map_find_value", {map, "status"}).Real() != 1;
    if (last && g_httpAdds) PrintPeakMemory("peak");
    PrintLine("%s", line.c_str());
    if (last) Call(self, "game_end", {});
}

void HttpEndStep(CInstance*, CInstance*) {
    PrintLine("end %d", g_httpFrame);
}

// The dialog fixture: one asynchronous question for a number; its answer ends the game.
void DialogCreate(CInstance* self, CInstance*) {
    PrintLine("get_integer_async %d", int(Call(self, "get_integer_async", {"Lives", 3.0}).Real()));
}

void DialogAsync(CInstance* self, CInstance*) {
    const vel::Value map = double(AsyncLoadMap);
    // This counter is shared with the HTTP fixture and moves only when fixture_http_begin_step
    // runs; otherwise it stays at 0.
    std::string line = "dialog " + std::to_string(g_httpFrame);
    for (const char* key : {"id", "status", "result", "value"}) {
        const vel::Value value = Call(self, "string", {Call(self, "ds_map_find_value", {map, key})});
        line += std::string(" ") + key + "=" + (value.Text() ? value.Text() : "");
    }
    PrintLine("%s", line.c_str());
    Call(self, "game_end", {});
}

// The high-score fixture: the first place as loaded, then one score added and the game ended.
void HighScoreCreate(CInstance* self, CInstance*) {
    // The first place is read before the new score is added, so the line shows the table as it was
    // loaded and not this run's entry.
    const vel::Value name = Call(self, "highscore_name", {1.0});
    PrintLine("highscore %s %d", name.Text() ? name.Text() : "",
              int(Call(self, "highscore_value", {1.0}).Real()));
    Call(self, "highscore_add", {"Cleo", 7.0});
    Call(self, "game_end", {});
}

// The outside-call fixture: add2 of the test library beside the package, defined and called as a
// script would, then the game ends.
void ExternalCreate(CInstance* self, CInstance*) {
    const vel::Value id =
        Call(self, "external_define", {kExternalFixtureLibrary, "add2", 0.0, 0.0, 2.0, 0.0, 0.0});
    PrintLine("external_define %d", int(id.Real()));
    PrintLine("external_call %g", Call(self, "external_call", {id, 2.0, 3.0}).Real());
    Call(self, "game_end", {});
}

// The URL fixture: one web address and one refused address handed to url_open, then the game ends.
void UrlCreate(CInstance* self, CInstance*) {
    // The doubled backslash in the source is a single one in the string, so the address holds both
    // a repeated slash and a backslash.
    PrintLine("url_open %g", Call(self, "url_open", {"http://example.com//a\\b"}).Real());
    PrintLine("url_open %g", Call(self, "url_open", {"javascript:alert(1)"}).Real());
    Call(self, "game_end", {});
}

const CompiledScriptEntry kDialogFixtureCode[] = {
    {"fixture_dialog_create", nullptr, DialogCreate},
    {"fixture_dialog_async", nullptr, DialogAsync},
    {"fixture_highscore_create", nullptr, HighScoreCreate},
    {"fixture_external_create", nullptr, ExternalCreate},
    {"fixture_url_create", nullptr, UrlCreate},
};
static_assert(std::size(kDialogFixtureCode) == kDialogFixtureCodeCount);

// The action fixture's events, each only the action built-ins that drag-and-drop steps become.
void ActionBallCreate(CInstance* self, CInstance*) {
    Call(self, "action_set_life", {3.0});
    Call(self, "action_set_hspeed", {4.0});
}

void ActionBallMeetsWall(CInstance* self, CInstance*) {
    Call(self, "action_bounce", {0.0, 0.0});
    // Relative mode stays on until it is switched off. While it is on, -1 is added to the lives,
    // which go from 3 to 2, 1 and 0. Without the reset below, later actions would also treat their
    // values as offsets.
    Call(self, "action_set_relative", {1.0});
    Call(self, "action_set_life", {-1.0});
    Call(self, "action_set_relative", {0.0});
}

void ActionBallNoMoreLives(CInstance* self, CInstance*) {
    Call(self, "action_kill_object", {});
}

void DrawSquareByActions(CInstance* self, uint32_t colour) {
    Call(self, "action_color", {double(colour)});
    Call(self, "action_set_relative", {1.0});
    // In relative mode the corners are offsets from the instance's position. The far corner is
    // side - 1 because the last pixel is included: a side of 16 would run from 0 to 15.
    Call(self, "action_draw_rectangle", {0.0, 0.0, kActionFixtureSide - 1.0, kActionFixtureSide - 1.0, 0.0});
    Call(self, "action_set_relative", {0.0});
}

void ActionBallDraw(CInstance* self, CInstance*) {
    DrawSquareByActions(self, kActionFixtureBallColour);
}

void ActionWallDraw(CInstance* self, CInstance*) {
    DrawSquareByActions(self, 0xFFFFFF);
}

void ActionProbeEndStep(CInstance*, CInstance*) {
    const int32_t lives = GameGlobals.lives;
    CInstance* ball = InstanceById(100001);
    // A ball that was destroyed earlier in the step can still be found by its id but is marked. It
    // counts as gone, just like one that is no longer found at all.
    if (ball && !ball->marked)
        PrintLine("ball %.2f %.2f %d", ball->x, ball->hSpeed, lives);
    else
        PrintLine("ball gone %d", lives);
}

// The audio fixture: a buffer sound played, and a queue of two stretches of the same buffer.
int32_t g_playbackEvents = 0;

void AudioCreate(CInstance* self, CInstance*) {
    constexpr double kBufferFixed = 0, kBufferS16 = 4, kAudioMono = 0;
    const vel::Value buffer = Call(self, "buffer_create", {double(kAudioFixtureBytes), kBufferFixed, 1.0});
    // Each sample takes two bytes, hence half as many writes as bytes. The wave is a sawtooth with
    // a period of 64 samples: -6400 at i = 0, 0 at 32, 6200 at 63, then -6400 again. At 48000
    // samples a second that is 750 Hz.
    for (int32_t i = 0; i < kAudioFixtureBytes / 2; ++i)
        Call(self, "buffer_write", {buffer, kBufferS16, double((i % 64) * 200 - 6400)});
    const vel::Value sound =
        Call(self, "audio_create_buffer_sound", {buffer, kBufferS16, 48000.0, 0.0, 0.0, kAudioMono});
    PrintLine("buffer_sound %d", int(sound.Real()));
    // The handle of the playing sound is reduced to 1 or 0, so the line does not depend on which
    // number the engine gives out.
    PrintLine("sound_playing %d", int(Call(self, "audio_play_sound", {sound, 1.0, 0.0}).Real() > 0));
    const vel::Value queue = Call(self, "audio_create_play_queue", {kBufferS16, 48000.0, kAudioMono});
    PrintLine("queue %d", int(queue.Real()));
    const double half = kAudioFixtureBytes / 2;
    // The two stretches share one buffer, the second starting where the first ends. The buffer is
    // not deleted here because the queue still has to play from it.
    Call(self, "audio_queue_sound", {queue, buffer, 0.0, half});
    Call(self, "audio_queue_sound", {queue, buffer, half, half});
    PrintLine("queue_playing %d", int(Call(self, "audio_play_sound", {queue, 1.0, 0.0}).Real() > 0));
}

// Each finished stretch's map; the second ends the game.
void AudioPlayback(CInstance* self, CInstance*) {
    const vel::Value map = double(AsyncLoadMap);
    std::string line = "playback";
    for (const char* key : {"queue_id", "buffer_id", "queue_shutdown"}) {
        const vel::Value value = Call(self, "string", {Call(self, "ds_map_find_value", {map, key})});
        line += std::string(" ") + key + "=" + (value.Text() ? value.Text() : "");
    }
    PrintLine("%s", line.c_str());
    // Two matches the number of stretches queued in AudioCreate, and the two must change together.
    // The test for equality also means that a further event would not ask for the end again.
    if (++g_playbackEvents == 2) Call(self, "game_end", {});
}

const CompiledScriptEntry kAudioFixtureCode[] = {
    {"fixture_audio_create", nullptr, AudioCreate},
    {"fixture_audio_playback", nullptr, AudioPlayback},
};
static_assert(std::size(kAudioFixtureCode) == kAudioFixtureCodeCount);

// The length of this table is also the index at which the display fixtures' code begins, so a new
// entry here moves all the tables that follow it.
const CompiledScriptEntry kFixtureCode[] = {
    {"fixture_keyboard_right", nullptr, StepRight},
    {"fixture_game_end", nullptr, PrintX},
    {"fixture_draw", nullptr, DrawSquare},
    {"fixture_particles_create", nullptr, SetUpParticles},
    {"fixture_particles_step", nullptr, PrintParticleCount},
    {"fixture_particles_draw", nullptr, ClearBlack},
    {"fixture_palette_draw", nullptr, DrawPalettes},
    {"fixture_sheet", nullptr, DrawSheet},
    {"fixture_probe_create", nullptr, ProbeCreate},
    {"fixture_probe_begin_step", nullptr, ProbeBeginStep},
    {"fixture_path_create", nullptr, SetUpPath},
    {"fixture_path_step", nullptr, PrintPathPlace},
    {"fixture_path_draw", nullptr, DrawPath},
    {"fixture_http_create", nullptr, HttpCreate},
    {"fixture_http_begin_step", nullptr, HttpBeginStep},
    {"fixture_http_step", nullptr, HttpStep},
    {"fixture_http_async", nullptr, HttpAsync},
    {"fixture_http_end_step", nullptr, HttpEndStep},
    {"fixture_action_ball_create", nullptr, ActionBallCreate},
    {"fixture_action_ball_meets_wall", nullptr, ActionBallMeetsWall},
    {"fixture_action_ball_no_more_lives", nullptr, ActionBallNoMoreLives},
    {"fixture_action_ball_draw", nullptr, ActionBallDraw},
    {"fixture_action_wall_draw", nullptr, ActionWallDraw},
    {"fixture_action_probe_end_step", nullptr, ActionProbeEndStep},
};

// The display fixtures' code follows the play fixture's own entries.
static_assert(std::size(kFixtureCode) == kDisplayFixtureFirstCode);

// The play fixture's code, then the display fixtures', the saved-game fixture's, the audio fixture's,
// the network fixture's, the dialog fixture's, the physics fixture's, the store fixture's and the water
// fixture's, then the skeleton fixture's and the pass switch's.
std::vector<CompiledScriptEntry> AllFixtureCode() {
    // The index of an entry is the total size of the tables before its own plus its place in that
    // table. The first save entry, for instance, is at kDisplayFixtureFirstCode +
    // kDisplayFixtureCodeCount. Changing the order of these inserts moves entries without any
    // assertion here noticing.
    std::vector<CompiledScriptEntry> all(std::begin(kFixtureCode), std::end(kFixtureCode));
    all.insert(all.end(), kDisplayFixtureCode, kDisplayFixtureCode + kDisplayFixtureCodeCount);
    all.insert(all.end(), std::begin(kSaveFixtureCode), std::end(kSaveFixtureCode));
    all.insert(all.end(), std::begin(kAudioFixtureCode), std::end(kAudioFixtureCode));
    all.insert(all.end(), std::begin(kNetworkFixtureCode), std::end(kNetworkFixtureCode));
    all.insert(all.end(), std::begin(kDialogFixtureCode), std::end(kDialogFixtureCode));
    all.insert(all.end(), std::begin(kPhysicsFixtureCode), std::end(kPhysicsFixtureCode));
    all.insert(all.end(), std::begin(kStoreFixtureCode), std::end(kStoreFixtureCode));
    all.insert(all.end(), std::begin(kWaterFixtureCode), std::end(kWaterFixtureCode));
    all.insert(all.end(), std::begin(kSkeletonFixtureCode), std::end(kSkeletonFixtureCode));
    all.insert(all.end(), kPassSwitchFixtureCode, kPassSwitchFixtureCode + kPassSwitchFixtureCodeCount);
    return all;
}

} // namespace

void PlayFixture_DescribeCode(CompiledGameInfo* info) {
    // The game's names and slots, for its scripts; the fixture's own table.
    GameCode_Describe(info);
    // The engine's structure receives a bare pointer into this vector, so the vector has to
    // outlive the call. Being static, it is built on the first call and never changed afterwards,
    // which keeps the pointer valid.
    static const std::vector<CompiledScriptEntry> code = AllFixtureCode();
    // Assigned after GameCode_Describe, so the fixture's table is the one that remains, whatever
    // that call has put in these two fields.
    info->compiledScripts = code.data();
    info->compiledScriptCount = static_cast<int32_t>(code.size());
}
