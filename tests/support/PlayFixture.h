#pragma once
// The play fixture: one room of speed 60 without creation code, holding one instance of an object whose
// keyboard event for key 39 (right) adds 4 to x, whose draw event fills a square at its position on a
// cleared window and whose game-end event prints x, and one input probe: its create event sets the
// game's input library up on itself, its begin step makes the game controller's input calls and prints
// action 0's row as "input <current_time> <pressed> <down> <released> <repeated> <long> <double>". The
// program brisella_fixture_play carries its compiled code with the game's scripts; tests write its
// package.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct CompiledGameInfo;
namespace packer {
struct ObjectRecord;
struct PackageContents;
} // namespace packer

constexpr int32_t kPlayFixtureStartX = 20;
constexpr int32_t kPlayFixtureStartY = 30;
// The room's size and the window's.
constexpr int32_t kPlayFixtureWidth = 200;
constexpr int32_t kPlayFixtureHeight = 120;
// The square: its top-left corner at the instance's position; script colour (0xBBGGRR) on black.
constexpr int32_t kPlayFixtureSquareSize = 16;
constexpr uint32_t kPlayFixtureSquareColour = 0x40C0FF;

// A fixture package's one room (speed 60, the window its size) holding one instance (id 100001) of its
// only object; and the package's bytes, empty when the writer refuses it.
void PlaceOneObjectRoom(packer::PackageContents& contents, const packer::ObjectRecord& object,
                        const char* roomName, int32_t width, int32_t height);
std::vector<uint8_t> WriteFixturePackage(const packer::PackageContents& contents);

// The package's contents, and the package (built with the package writer).
packer::PackageContents PlayFixtureContents();
std::vector<uint8_t> PlayFixturePackage();
// The package written to a file; false when it cannot be built or written.
bool WritePlayFixturePackage(const std::string& path);

// The particle fixture: a room of the same size and speed whose one instance (depth 0, at 0, 0) clears
// the window black in its draw event and, when created, sets up a system at depth -7 holding a stream
// emitter of snow-shaped particles (2 a step, life 40) over the room's top strip and a burst of 10
// particles of a type with the disk shape and an 8 by 8 sprite (life 45) around the room's centre. Its
// step event prints "particles <count>" every frame.
constexpr int32_t kParticleFixtureStream = 2, kParticleFixtureStreamLife = 40;
constexpr int32_t kParticleFixtureBurst = 10, kParticleFixtureBurstLife = 45;
std::vector<uint8_t> ParticleFixturePackage();

// The palette fixture: the game's own sprites and shaders with one room whose one instance draws, each
// frame, on a window cleared to transparent black and without blending: at x 0 spr_brisella frame 0 as
// it is; at x 100 the index image shader_basecolor makes of it with spr_palette_normal on a 96 x 80
// surface cleared to (0, 0, 0, 0); at x 200 that surface drawn with shader_colorchar and
// spr_palette_fire. Empty when the game's manifest (the path of assets/game.manifest) cannot be built.
constexpr int32_t kPaletteFixtureWidth = 300;
constexpr int32_t kPaletteFixtureHeight = 90;
constexpr int32_t kPaletteFixturePanelStep = 100;
std::vector<uint8_t> PaletteFixturePackage(const std::string& manifestPath);
// The sheet fixture: a room whose one instance, at its first Draw event, draws the three frames of the
// package sprite spr_frames side by side onto a surface, makes a sprite of the first with
// sprite_create_from_surface, adds the other two with sprite_add_from_surface (the game's argument
// counts, 9 and 8) and writes it with sprite_save_strip as kSheetFixtureFile in the save area.
constexpr int32_t kSheetFixtureFrames = 3;
constexpr int32_t kSheetFixtureSide = 8;
constexpr char kSheetFixtureFile[] = "sheet.png";
// Pixel (x, y) of frame f, 0xAARRGGBB, opaque: every pixel of the sheet differs.
constexpr uint32_t SheetFixturePixel(int32_t frame, int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(60 + 60 * frame) << 16 | uint32_t(20 + 25 * x) << 8 | uint32_t(20 + 25 * y);
}
std::vector<uint8_t> SheetFixturePackage();

// The path fixture: a room of the same size and speed whose one instance builds a smooth closed path
// through the four points in its create event, prints "pathlength <length>" and follows the path at
// speed 4, starting over at its end and placed on it. Each step it prints "path <x> <y> <position>
// <path_get_x> <path_get_y>" (at its path position); it draws the path white on black.
constexpr double kPathFixtureSpeed = 4;
constexpr std::pair<double, double> kPathFixturePoints[] = {{40, 20}, {160, 20}, {160, 100}, {40, 100}};
std::vector<uint8_t> PathFixturePackage();

// The saved-game fixture: rm_save_a (persistent) holds the persistent obj_saver (id 100001), whose create
// and room start events print "create <id>" and "room start <room>", and obj_plain (id 100002). In its
// begin steps obj_saver builds a state (a nested array and a text with a zero byte in globals, a
// data-structure id in an array in an instance variable, the score, obj_plain deactivated) and goes to
// rm_save_b; saves "one.sav"; changes everything and loads it; saves "two.sav", asks for rm_save_a and
// saves "pending.sav"; in rm_save_a changes everything and loads that; then ends the game. It prints
// "<stage> room <r> pending <p> x <x> score <s> global <g> text <t> var <v> plain <0|1>" at the stages
// saved, changed, loaded, pending, moved and after.
std::vector<uint8_t> SaveFixturePackage();

// The HTTP fixture: a room of the same size and speed whose one instance, when created, starts an
// http_get of the URL in the environment variable below and prints "http_get <id>". Each frame it
// prints "begin <n>" in its begin step, "step <n>" in its step and "end <n>" in its end step (frames
// counted from 1); its asynchronous event 62 prints "async <n>" with the pairs "key=value" of async_load
// (id, status, http_status, url, result, contentLength, sizeDownloaded, filename: those present) and,
// once the status is not 1, ends the game. With the second variable set to "sprite_add" or
// "background_add" it adds a picture instead, sprite_add(<URL or file name>, 1, 0, 0, 0, 0) or
// background_add(<URL or file name>, 0, 0), prints "sprite_add <index>" or "background_add <index>"
// (ending the game at once when that is -1) and prints its image event (60) as it prints event 62. Then
// it prints "memory before <bytes>" as the add starts, the process's peak resident memory started over
// there ("memory unmeasured <bytes>" when the system does not let it start over), and "memory peak
// <bytes>", the peak so far, as the add returns and as the image event arrives (before its line): what
// the picture cost within the run, whatever the run held before it and whatever later frames draw.
constexpr char kHttpFixtureUrlVariable[] = "VEL_FIXTURE_HTTP_URL";
constexpr char kHttpFixtureAddVariable[] = "VEL_FIXTURE_HTTP_ADD";
std::vector<uint8_t> HttpFixturePackage();

// The dialog fixture: the HTTP fixture's frame lines around one get_integer_async("Lives", 3) made when
// its instance is created, printed as "get_integer_async <id>"; its dialog event (63) prints "dialog <n>"
// with the pairs "key=value" of async_load (id, status, result, value) and ends the game.
std::vector<uint8_t> DialogFixturePackage();

// The high-score fixture: its one instance, when created, prints "highscore <name> <value>" of the first
// place, adds "Cleo" with 7 and ends the game.
std::vector<uint8_t> HighScoreFixturePackage();
// The outside-call fixture: its one instance defines add2 (two numbers) of the library named below,
// beside the package, prints "external_define <id>" and "external_call <result of add2(2, 3)>", and
// ends the game.
constexpr char kExternalFixtureLibrary[] = "testext.so";
std::vector<uint8_t> ExternalFixturePackage();
// The URL fixture: its one instance prints "url_open <result>" for url_open("http://example.com//a\\b")
// and for url_open("javascript:alert(1)"), and ends the game.
std::vector<uint8_t> UrlFixturePackage();

// The action fixture: a room of the play fixture's size whose objects run only drag-and-drop actions.
// A 16 x 16 ball (id 100001) starts at (kActionFixtureBallX, kActionFixtureBallY) with 3 lives and
// hspeed 4; meeting either solid wall it bounces and loses a life (under the relative flag), and with
// no lives left it destroys itself. The ball is drawn as a filled square of kActionFixtureBallColour,
// the walls (at kActionFixtureWallLeftX and kActionFixtureWallRightX, y kActionFixtureWallY) white, on
// black. A probe prints "ball <x> <hspeed> <lives>" at every end step while the ball exists, then
// "ball gone <lives>".
constexpr int32_t kActionFixtureSide = 16;
constexpr int32_t kActionFixtureBallX = 60, kActionFixtureBallY = 50;
constexpr int32_t kActionFixtureWallLeftX = 20, kActionFixtureWallRightX = 150, kActionFixtureWallY = 40;
constexpr uint32_t kActionFixtureBallColour = 0x40C0FF;
std::vector<uint8_t> ActionFixturePackage();

// The saved-game fixture's code entries follow the display fixtures'; the audio fixture's follow
// them, then the network fixture's.
constexpr int32_t kSaveFixtureCodeCount = 3;

// The audio fixture: a room of the same size and speed whose one instance, when created, fills a fixed
// buffer of kAudioFixtureBytes with 16-bit samples, makes a buffer sound of all of it and plays it
// (printing "buffer_sound <id>" and "sound_playing 1"), then makes a 48 kHz mono 16-bit play queue
// ("queue <id>"), queues the buffer's two halves and plays the queue ("queue_playing 1"). Its
// ev_audio_playback event prints "playback queue_id=<q> buffer_id=<b> queue_shutdown=<0|1>"; the second
// ends the game.
constexpr int32_t kAudioFixtureBytes = 3200;
std::vector<uint8_t> AudioFixturePackage();
constexpr int32_t kAudioFixtureCodeCount = 2;

// The network fixture: one instance whose role and mode come from the environment variables below.
// A "server" over "tcp" makes a handshake server on the port, prints "client connected" at its
// client's connect event, "received <n>" for each packet (a 4-byte signed number) and sends it back,
// and at the disconnect event prints "client disconnected" and ends the game. A "client" over "tcp"
// tries network_connect to 127.0.0.1 at every begin step until it succeeds, prints "connected", sends
// the packets 0 to kNetworkFixturePackets - 1, prints "received <n>" for each that comes back and ends
// the game once all have. Over "udp" both make reliable datagram sockets on their ports; the client
// sends the packets at its first begin step; the server prints "received <n>" for each and, when it has
// them all, sends kNetworkFixtureDone; the client prints "done", sends kNetworkFixtureBye three times and
// ends; the server ends at the first kNetworkFixtureBye. Only the server's port is given: a datagram
// client's own port is one the system picks.
constexpr char kNetworkFixtureRoleVariable[] = "VEL_FIXTURE_NET_ROLE";
constexpr char kNetworkFixtureModeVariable[] = "VEL_FIXTURE_NET_MODE";
constexpr char kNetworkFixturePortVariable[] = "VEL_FIXTURE_NET_PORT";
constexpr int32_t kNetworkFixtureCodeCount = 3;
constexpr int32_t kNetworkFixturePackets = 100;
constexpr int32_t kNetworkFixtureDone = 1000, kNetworkFixtureBye = 2000;
std::vector<uint8_t> NetworkFixturePackage();
constexpr int32_t kDialogFixtureCodeCount = 5;

// The physics fixture: a room of kPhysicsFixtureWidth x kPhysicsFixtureHeight at speed 60 with a physics
// world (scale 0.1, gravity (0, 10)), a static floor of physics object obj_floor whose top is at
// kPhysicsFixtureFloorY, and kPhysicsFixtureBoxes dynamic 16 x 16 boxes of obj_box dropped on it, each
// drawn with its sprite. Boxes collide with the floor and with each other; at the game's end each prints
// "box <id> <x> <y> <image_angle> <sleeping>".
constexpr int32_t kPhysicsFixtureWidth = 320, kPhysicsFixtureHeight = 240;
constexpr int32_t kPhysicsFixtureFloorY = 200, kPhysicsFixtureBoxes = 10, kPhysicsFixtureBoxSide = 16;
// Its code follows the dialog fixture's.
int32_t PhysicsFixtureFirstCode();
constexpr int32_t kPhysicsFixtureCodeCount = 2;
std::vector<uint8_t> PhysicsFixturePackage();

// The store fixture: a package naming Steam application id kStoreFixtureAppId whose one instance, when
// created, calls every steam_ built-in with undefined arguments and prints "<name> <result>", the result
// as "real <n>", "int64 <n>", "string "<text>"" or "undefined"; then prints "iap_status <result>",
// activates the store with the product of id "coins" and prints the status again. Its purchase event prints
// "iap_event type=<result> status=<result>", the status, "iap_acquire <result>" and
// "iap_is_purchased <result>", and ends the game. Its code follows the physics fixture's.
constexpr int32_t kStoreFixtureAppId = 480;
constexpr int32_t kStoreFixtureCodeCount = 2;
std::vector<uint8_t> StoreFixturePackage();
// The water fixture: the physics fixture's room size, world and floor, with static walls of
// kWaterFixtureWall room units at both sides, and an object obj_water that at its creation sets the
// particle radius to kWaterFixtureRadius, makes a water group box of kWaterFixtureGroupHalf half
// size at (160, 60) and kWaterFixtureSingles single particles above it, and draws every particle
// with the 4 x 4 sprite spr_drop centred. A light dynamic box of obj_float, kPhysicsFixtureBoxSide
// square, damped and colliding with nothing, is dropped at (kWaterFixtureFloatX, kWaterFixtureFloatY): only
// the water can hold it up. At the game's end it prints "particles <count> group <group count> lowest <y>
// left <x> right <x>", from the particles' positions read back through a buffer, and "float <x> <y>",
// the box's position.
constexpr int32_t kWaterFixtureWall = 16, kWaterFixtureGroupHalf = 24, kWaterFixtureSingles = 20;
constexpr double kWaterFixtureRadius = 2;
constexpr int32_t kWaterFixtureFloatX = 60, kWaterFixtureFloatY = 120, kWaterFixtureFloatId = 100005;
// Its code follows the store fixture's.
int32_t WaterFixtureFirstCode();
constexpr int32_t kWaterFixtureCodeCount = 3;
std::vector<uint8_t> WaterFixturePackage();

// The skeleton fixture: a room of the play fixture's size at speed 30 whose one instance, at
// (kSkeletonFixtureX, kSkeletonFixtureY), shows the project's fixture skeleton (SkeletonFixture.h) as a
// package sprite, drawn with draw_self on a window cleared black each frame; its animation event prints
// "skeleton event <name> <string> <track>". `json` replaces the skeleton's JSON text when given. Its code
// follows the water fixture's.
constexpr int32_t kSkeletonFixtureX = 60, kSkeletonFixtureY = 80;
int32_t SkeletonFixtureFirstCode();
constexpr int32_t kSkeletonFixtureCodeCount = 2;
std::vector<uint8_t> SkeletonFixturePackage(const std::string& json = "");

// The fixture's compiled-code table, for the descriptor of the program that runs it.
void PlayFixture_DescribeCode(CompiledGameInfo* info);
