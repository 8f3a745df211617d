// Each course and palace as its recorded play shows it: the view that the room's follow rule takes
// along the heroine's traced route keeps her walking line low on the screen, the HUD covers nothing she
// passes, every sign's balloon lies whole on the screen, up a shaft the next ledge is always in sight, every
// pit falls away into the dark, the sky course shows one sun at most, the frost course's nightfall is one sky
// with one sun or moon over its hills and dark pits, and its ice clowns throw at her only from where she sees
// them.
#include "PlayThrough.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

constexpr int kCell = 32;

// The fields of a room's line in the game's manifest that decide what its view shows.
struct RoomView {
    int width = 0, height = 0, viewWidth = 0, viewHeight = 0, hborder = 0, vborder = 0;
};

std::optional<RoomView> ManifestRoomView(const std::string& room) {
    std::istringstream lines(ReadText(VEL_TEST_DATA_DIR "/../../assets/game.manifest"));
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("room " + room + " ", 0) != 0) continue;
        std::map<std::string, std::pair<int, int>> sizes;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const size_t equals = word.find('='), cross = word.find('x', equals);
            if (equals == std::string::npos || cross == std::string::npos) continue;
            sizes[word.substr(0, equals)] = {std::atoi(word.c_str() + equals + 1),
                                             std::atoi(word.c_str() + cross + 1)};
        }
        RoomView view;
        std::tie(view.width, view.height) = sizes["size"];
        std::tie(view.viewWidth, view.viewHeight) = sizes["view"];
        const auto border = sizes.find("border");
        std::tie(view.hborder, view.vborder) =
            border != sizes.end() ? border->second : std::pair{view.viewWidth / 2, view.viewHeight / 2};
        return view;
    }
    return std::nullopt;
}

// The room's map as rows of cells.
std::vector<std::string> MapRows(const std::string& room) {
    std::istringstream lines(ReadText(VEL_TEST_DATA_DIR "/../../assets/rooms/" + room + ".map"));
    std::vector<std::string> rows;
    bool grid = false;
    for (std::string line; std::getline(lines, line);) {
        if (grid) rows.push_back(line);
        grid = grid || line == "grid";
    }
    return rows;
}

char Cell(const std::vector<std::string>& rows, int column, int row) {
    if (row < 0 || row >= int(rows.size()) || column < 0 || column >= int(rows[size_t(row)].size()))
        return '.';
    return rows[size_t(row)][size_t(column)];
}

// One step of view 0 after the followed instance, as the engine's follow rule takes it.
double Follow(double position, double size, double border, double target, double roomSize) {
    double at = position;
    if (2 * border >= size)
        at = target - size / 2;
    else if (position > target - border)
        at = target - border;
    else if (target + border > position + size)
        at = target + border - size;
    return std::clamp(at, 0.0, roomSize - size);
}

struct ViewAt {
    long long frame;
    double x, y;              // the heroine, at her feet
    double viewLeft, viewTop; // view 0
};

// Her route through the room, with the view of each frame.
std::vector<ViewAt> Route(const std::vector<TracePoint>& points, const std::string& room,
                          const RoomView& rv) {
    std::vector<ViewAt> route;
    double left = 0, top = 0;
    for (const TracePoint& point : points) {
        if (point.room != room || point.object != "obj_brisella") continue;
        left = Follow(left, rv.viewWidth, rv.hborder, std::floor(point.x), rv.width);
        top = Follow(top, rv.viewHeight, rv.vborder, std::floor(point.y), rv.height);
        route.push_back({point.frame, point.x, point.y, left, top});
    }
    return route;
}

// The share of the view under her walking line on each frame she stands where she stood the frame before
// and `counted` takes the frame.
std::vector<double> SharesUnderTheWalkingLine(const std::vector<ViewAt>& route, const RoomView& rv,
                                              const std::function<bool(const ViewAt&)>& counted) {
    std::vector<double> shares;
    for (size_t i = 1; i < route.size(); ++i)
        if (route[i].y == route[i - 1].y && route[i].frame == route[i - 1].frame + 1 && counted(route[i]))
            shares.push_back((route[i].viewTop + rv.viewHeight - route[i].y) / rv.viewHeight);
    std::sort(shares.begin(), shares.end());
    return shares;
}

// The HUD's boxes on the screen: the level, coins, lives, hit points and experience on the left, the
// score on the right.
struct ScreenRect {
    double left, top, right, bottom;
    bool Overlaps(const ScreenRect& o) const {
        return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};
std::vector<ScreenRect> HudBoxes(const RoomView& rv) {
    return {{24, 2, 324, 146}, {rv.viewWidth - 200.0, 2, rv.viewWidth - 24.0, 46}};
}

// The course-clear text on the screen: twelve glyphs of the large sprite font (40 pixels square) centred on
// the view, with their one-pixel outline.
ScreenRect ClearTextBox(const RoomView& rv) {
    return {rv.viewWidth / 2.0 - 6 * 40 - 1, rv.viewHeight / 2.0 - 20 - 1, rv.viewWidth / 2.0 + 6 * 40 + 1,
            rv.viewHeight / 2.0 + 20 + 1};
}

// What a bonus pipe shows on the screen at a view: the pipe (64 by 96) once it has come up out of the
// ground, and, once it has risen its 160 pixels, the label "PALACE ENTRANCE" in the 20-pixel sprite font
// centred 48 pixels above its top.
std::vector<ScreenRect> PipeBoxes(double x, double y, double startY, double viewLeft, double viewTop) {
    std::vector<ScreenRect> boxes;
    if (y >= startY) return boxes;
    boxes.push_back({x - viewLeft, y - viewTop, x + 64 - viewLeft, y + 96 - viewTop});
    if (y == startY - 160)
        boxes.push_back({x + 32 - 15 * 10 - viewLeft, y - 48 - 10 - viewTop, x + 32 + 15 * 10 - viewLeft,
                         y - 48 + 10 - viewTop});
    return boxes;
}

// Map cells of things the player must see: coins, blocks, items and enemies.
bool Placed(char cell) {
    return std::string("opPBMLXTFISYRUGHE1erfqzstakghmcwbi").find(cell) != std::string::npos;
}

// The things of the map that a HUD box covers as she passes them (on a frame she is within 96 pixels
// of one, the first such frame for each).
std::vector<std::string> CoveredOnTheWay(const std::vector<std::string>& rows,
                                         const std::vector<ViewAt>& route, const RoomView& rv) {
    std::vector<std::string> covered;
    const std::vector<ScreenRect> hud = HudBoxes(rv);
    for (int row = 0; row < int(rows.size()); ++row)
        for (int column = 0; column < int(rows[size_t(row)].size()); ++column) {
            if (!Placed(Cell(rows, column, row))) continue;
            const double x = column * kCell, y = row * kCell;
            auto onScreen = [&](const ViewAt& at) {
                return ScreenRect{x - at.viewLeft, y - at.viewTop, x + kCell - at.viewLeft,
                                  y + kCell - at.viewTop};
            };
            const auto hidden = std::find_if(route.begin(), route.end(), [&](const ViewAt& at) {
                const ScreenRect thing = onScreen(at);
                return std::abs(x + kCell / 2 - at.x) <= 96 &&
                       std::any_of(hud.begin(), hud.end(),
                                   [&](const ScreenRect& box) { return box.Overlaps(thing); });
            });
            if (hidden == route.end()) continue;
            const ScreenRect thing = onScreen(*hidden);
            covered.push_back(std::string(1, Cell(rows, column, row)) + " of column " +
                              std::to_string(column) + ", row " + std::to_string(row) + " at " +
                              std::to_string(int(thing.left)) + "," + std::to_string(int(thing.top)) +
                              " on the screen on frame " + std::to_string(hidden->frame));
        }
    return covered;
}

bool Ground(char cell) {
    return std::string("#~/\\[]{}()<>'`").find(cell) != std::string::npos;
}

bool Terrain(char cell) {
    return Ground(cell) || cell == '=' || cell == '-';
}

// Whether she stands on the surface: plain ground from under her feet down to the room's bottom.
bool OnTheSurface(const std::vector<std::string>& rows, const RoomView& rv, const ViewAt& at) {
    const int column = int(at.x) / kCell;
    for (int row = int(at.y) / kCell; row < rv.height / kCell; ++row)
        if (!Ground(Cell(rows, column, row))) return false;
    return true;
}

// The row her feet keep on most of the surface's frames: its level stretches, which its hills rise above.
double LevelOfTheSurface(const std::vector<ViewAt>& route, const std::vector<std::string>& rows,
                         const RoomView& rv) {
    std::map<double, int> frames;
    for (const ViewAt& at : route)
        if (OnTheSurface(rows, rv, at)) ++frames[at.y];
    const auto most = std::max_element(frames.begin(), frames.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == frames.end() ? 0 : most->first;
}

// The pits of the map, as runs of columns whose bottom cell is not ground: [first, last].
std::vector<std::pair<int, int>> Pits(const std::vector<std::string>& rows, const RoomView& rv) {
    std::vector<std::pair<int, int>> pits;
    const int bottom = rv.height / kCell - 1;
    for (int column = 0; column < rv.width / kCell; ++column) {
        if (Ground(Cell(rows, column, bottom))) continue;
        if (!pits.empty() && pits.back().second == column - 1)
            pits.back().second = column;
        else
            pits.push_back({column, column});
    }
    // The room's ends are walls, not pits.
    std::erase_if(pits,
                  [&](const auto& pit) { return pit.first == 0 || pit.second == rv.width / kCell - 1; });
    return pits;
}

// The room's lifts that ride down a shaft: each is the floor of the pit it stands in, below the pit's rims,
// and shows lit under her as it goes down.
bool ShaftWithALift(const std::string& room, const std::vector<std::string>& rows,
                    const std::pair<int, int>& pit) {
    auto top = [&](int column) {
        int row = 0;
        while (row < int(rows.size()) && !Ground(Cell(rows, column, row)))
            ++row;
        return row * kCell;
    };
    const int rims = std::min(top(pit.first - 1), top(pit.second + 1));
    std::istringstream lines(ReadText(VEL_TEST_DATA_DIR "/../../assets/rooms/" + room + ".room"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string object;
        int x = 0, y = 0;
        if (words >> object >> x >> y && object == "obj_moving_platform" && x >= pit.first * kCell &&
            x < (pit.second + 1) * kCell && y > rims)
            return true;
    }
    return false;
}

double Luminance(const Image& image, int x, int y) {
    const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
    return (0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0]) / 255;
}

// The mean over the screen's rectangle of what shows between the map's terrain (the view at `at`), and
// how many pixels that is.
double MeanLuminanceOffTerrain(const Image& image, const std::vector<std::string>& rows, const ViewAt& at,
                               int left, int top, int right, int bottom, int* shown = nullptr) {
    double sum = 0;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            if (Terrain(Cell(rows, int(at.viewLeft + x) / kCell, int(at.viewTop + y) / kCell))) continue;
            sum += Luminance(image, x, y);
            ++count;
        }
    if (shown) *shown = count;
    return count ? sum / count : 0;
}

double MeanLuminance(const Image& image, int left, int top, int right, int bottom) {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            sum += Luminance(image, x, y);
    return sum / std::max(1, (right - left) * (bottom - top));
}

// The places of a picture that show a sun: bright yellow discs the size of one, not a coin's.
int Suns(const Image& image, int belowRow) {
    const int width = int(image.width);
    std::vector<char> seen(size_t(width) * size_t(belowRow), 0);
    auto sunny = [&](int x, int y) {
        const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
        return p[2] > 200 && p[1] > 190 && p[0] < 0.8 * p[2];
    };
    int suns = 0;
    for (int y = 0; y < belowRow; ++y)
        for (int x = 0; x < width; ++x) {
            if (seen[size_t(y) * width + x] || !sunny(x, y)) continue;
            int area = 0;
            std::vector<std::pair<int, int>> stack{{x, y}};
            seen[size_t(y) * width + x] = 1;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                ++area;
                for (auto [nx, ny] : {std::pair{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}}) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= belowRow) continue;
                    if (seen[size_t(ny) * width + nx] || !sunny(nx, ny)) continue;
                    seen[size_t(ny) * width + nx] = 1;
                    stack.push_back({nx, ny});
                }
            }
            suns += area >= 1200;
        }
    return suns;
}

// A ledge: a run of cells along a row that she can stand on, terrain under an open cell.
struct Ledge {
    int row, first, last;
    auto operator<=>(const Ledge&) const = default;
};

// The ledges within the columns first to last, from the room's top down.
std::vector<Ledge> LedgesIn(const std::vector<std::string>& rows, int first, int last) {
    std::vector<Ledge> ledges;
    for (int row = 0; row < int(rows.size()); ++row)
        for (int column = first; column <= last; ++column) {
            if (!Terrain(Cell(rows, column, row)) || Terrain(Cell(rows, column, row - 1))) continue;
            if (!ledges.empty() && ledges.back().row == row && ledges.back().last == column - 1)
                ledges.back().last = column;
            else
                ledges.push_back({row, column, column});
        }
    return ledges;
}

// A course's way in from a fresh start and what its play must show. Every course's pits are checked.
struct CourseCase {
    const char* room;
    std::function<CoursePlay()> play;
    bool tall = false;    // a course that climbs and drops through several bands of height
    bool surface = false; // a tall course whose long surface stretches keep her walking line low all the same
    bool oneSun = false;  // its sun is in a sky that repeats sideways
    bool nightfall = false;
    bool arrow = false;    // its play ends at an arrow, with the course-clear text
    bool shooters = false; // its ice clowns' throws are followed through the trace
    bool sign = false;     // she passes a sign, or the gatekeeper, that shows her its balloon
    // The columns of a shaft she climbs from ledge to ledge, its walls (whose tops are its way out) and
    // both ends included; none when the last comes before the first.
    int shaftFirst = 0, shaftLast = -1;
};

// The blue palace is entered straight from the title's first frame; the yellow one through the first
// course's risen pipe; the red one through the night course's pipe, opened by the sky course's diamonds.
CoursePlay BluePalace() {
    CoursePlay play;
    play.run.name = "blue_palace";
    play.run.room = "rm_blue_palace";
    play.run.script = ScriptFromFrame(PlayScriptText("blue_palace.txt"), 3);
    play.run.lastFrame = 3 - 1 + 1639;
    play.firstFrame = 3;
    return play;
}

CoursePlay YellowPalace() {
    const std::string pipe = "2546 key up d\n2546 key up z\n2551 key up x\n2551 key down s\n2561 key up s\n";
    const std::string courseOne = ScriptFromFrame(PlayScriptText("course1.txt"), kCourseOneFirstFrame);
    CoursePlay play;
    play.run.name = "yellow_palace";
    play.run.script = NewGameScript() + ScriptBeforeFrame(courseOne, 2546) + pipe +
                      ScriptFromFrame(PlayScriptText("yellow_palace.txt"), 3056);
    play.run.lastFrame = 3056 - 1 + 1720;
    play.firstFrame = 3056;
    return play;
}

CoursePlay RedPalace() {
    return {RedPalaceByTheNightCoursesPipe("red_palace"), kRedPalaceFirstFrame};
}

// The checks below read captures at multiples of these steps only.
constexpr int32_t kPitCaptureStep = 20;
constexpr int32_t kSkyCaptureStep = 60;
static_assert(kSkyCaptureStep % kPitCaptureStep == 0, "the sky's frames are among the pits' frames");

// Every `step`th frame from `first` to `last`, as a capture list.
std::string EveryStepFrom(int32_t step, int32_t first, int32_t last) {
    std::string frames;
    for (int32_t frame = std::max(step, (first + step - 1) / step * step); frame <= last; frame += step)
        frames += (frames.empty() ? "" : ",") + std::to_string(frame);
    return frames;
}

// The frames a course's checks may read: in its room, every twentieth (the one nearest a frame of hers
// over a pit may lie half a step before the room's first).
std::string FramesToCapture(const CoursePlay& play) {
    return EveryStepFrom(kPitCaptureStep, play.firstFrame - kPitCaptureStep / 2, play.run.lastFrame);
}

const CourseCase kCourseViews[] = {
    {.room = "rm_course1",
     .play = [] { return CourseFromTheTitle(1, 2770, "course1"); },
     .arrow = true,
     .sign = true},
    {.room = "rm_course2",
     .play = [] { return CourseFromTheTitle(2, 2400, "course2"); },
     .arrow = true,
     .sign = true},
    {.room = "rm_course3",
     .play = [] { return CourseFromTheTitle(3, 5300, "course3"); },
     .tall = true,
     .oneSun = true,
     .arrow = true},
    {.room = "rm_course4",
     .play = [] { return CourseFromTheTitle(4, 5920, "course4"); },
     .arrow = true,
     .sign = true},
    {.room = "rm_course5",
     .play = [] { return CourseFromTheTitle(5, 7998, "course5"); },
     .tall = true,
     .surface = true,
     .arrow = true,
     .sign = true,
     .shaftFirst = 297,
     .shaftLast = 303},
    {.room = "rm_course6",
     .play = [] { return CourseFromTheTitle(6, 7672, "course6"); },
     .tall = true,
     .nightfall = true,
     .arrow = true,
     .shooters = true},
    {.room = "rm_yellow_palace", .play = YellowPalace},
    {.room = "rm_red_palace", .play = RedPalace},
    {.room = "rm_blue_palace", .play = BluePalace},
};

// The captured frame nearest to `frame` over a pit.
long long NearestPitCapture(long long frame) {
    return std::max<long long>(kPitCaptureStep,
                               (frame + kPitCaptureStep / 2) / kPitCaptureStep * kPitCaptureStep);
}

// The view of the route on that frame, or none when she is not traced on it.
const ViewAt* ViewOn(const std::vector<ViewAt>& route, long long frame) {
    const auto at = std::lower_bound(route.begin(), route.end(), frame,
                                     [](const ViewAt& v, long long f) { return v.frame < f; });
    return at != route.end() && at->frame == frame ? &*at : nullptr;
}

// The bottom 64 rows of the screen under each pit the view at `at` shows, as far as the map's terrain
// does not cover them: at most a quarter of the sky's luminance.
void ExpectDarkPitsOnScreen(const Image& frame, const std::vector<std::string>& rows, const RoomView& rv,
                            const ViewAt& at, const std::vector<std::pair<int, int>>& pits) {
    for (const auto& [first, last] : pits) {
        const int left = std::clamp(int(first * kCell - at.viewLeft) + 4, 0, rv.viewWidth);
        const int right = std::clamp(int((last + 1) * kCell - at.viewLeft) - 4, 0, rv.viewWidth);
        if (right - left < 16) continue;
        const double sky = MeanLuminance(frame, 330, 150, rv.viewWidth, 250);
        const double depth =
            MeanLuminanceOffTerrain(frame, rows, at, left, rv.viewHeight - 64, right, rv.viewHeight);
        EXPECT_LE(depth, sky / 4) << "the pit of columns " << first << " to " << last << " on frame "
                                  << at.frame;
    }
}

// A sun's bright pixels in the screen's column x, over the rows where the sky course's sun stands.
bool SunInColumn(const Image& image, int x) {
    int bright = 0;
    for (int y = 40; y < 140; ++y) {
        const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
        bright += p[2] > 200 && p[1] > 190 && p[0] < 0.8 * p[2];
    }
    return bright >= 4;
}

// An ice clown or an orb followed through the trace from frame to frame.
struct Followed {
    double x, y;
    double dx = 0, dy = 0; // its motion over the last frame
    int thrower = -1;      // for an orb once thrown: the clown that threw it
    double distanceToHer = 0;
};

// Matches the frame's positions to the followed instances, nearest pairs first, measured from where each
// would be had it kept last frame's motion; a position that matches none starts a new one. Returns the
// index of each position.
std::vector<size_t> FollowInstances(std::vector<Followed>& followed,
                                    const std::vector<std::pair<double, double>>& at, double reach) {
    struct Pairing {
        double distance;
        size_t point, instance;
    };
    std::vector<Pairing> pairings;
    for (size_t p = 0; p < at.size(); ++p)
        for (size_t i = 0; i < followed.size(); ++i) {
            const double d = std::hypot(followed[i].x + followed[i].dx - at[p].first,
                                        followed[i].y + followed[i].dy - at[p].second);
            if (d <= reach) pairings.push_back({d, p, i});
        }
    std::sort(pairings.begin(), pairings.end(),
              [](const Pairing& a, const Pairing& b) { return a.distance < b.distance; });
    std::vector<size_t> which(at.size(), SIZE_MAX);
    std::vector<bool> taken(followed.size(), false);
    for (const Pairing& pairing : pairings) {
        if (which[pairing.point] != SIZE_MAX || taken[pairing.instance]) continue;
        which[pairing.point] = pairing.instance;
        taken[pairing.instance] = true;
    }
    for (size_t p = 0; p < at.size(); ++p) {
        if (which[p] != SIZE_MAX) continue;
        which[p] = followed.size();
        followed.push_back({at[p].first, at[p].second});
    }
    for (size_t p = 0; p < at.size(); ++p) {
        Followed& one = followed[which[p]];
        one.dx = at[p].first - one.x;
        one.dy = at[p].second - one.y;
        one.x = at[p].first;
        one.y = at[p].second;
    }
    return which;
}

// The ice clowns' throws at her that the player could not see coming. An orb is thrown on the first frame
// it moves, by the clown nearest where it hung, and flies at her while it is on the screen and comes
// nearer to her (her middle, 32 pixels over her feet); a frozen clown is missing from the trace and keeps
// its place until it wakes. Each throw's clown must be in sight, whole on the screen and clear of the
// HUD, as it throws and while its orb flies at her, and no more than two orbs fly at her at once.
std::vector<std::string> ThrowsOutOfSight(const std::vector<TracePoint>& points, const std::string& room,
                                          const std::vector<ViewAt>& route, const RoomView& rv, int* throws) {
    std::map<long long, std::vector<std::pair<double, double>>> clownsOn, orbsOn;
    for (const TracePoint& point : points) {
        if (point.room != room) continue;
        if (point.object == "obj_ice_clown") clownsOn[point.frame].push_back({point.x, point.y});
        if (point.object == "obj_mage_clown_spell") orbsOn[point.frame].push_back({point.x, point.y});
    }
    const std::vector<ScreenRect> hud = HudBoxes(rv);
    std::vector<Followed> clowns, orbs;
    std::vector<std::string> faults;
    *throws = 0;
    for (const ViewAt& at : route) {
        // The clown's whole picture (48 by 64 about its middle) on the screen, clear of the HUD.
        auto inSight = [&](const Followed& clown) {
            const ScreenRect box{clown.x - 24 - at.viewLeft, clown.y - 32 - at.viewTop,
                                 clown.x + 24 - at.viewLeft, clown.y + 32 - at.viewTop};
            return box.left >= 0 && box.top >= 0 && box.right <= rv.viewWidth &&
                   box.bottom <= rv.viewHeight &&
                   std::none_of(hud.begin(), hud.end(), [&](const ScreenRect& h) { return h.Overlaps(box); });
        };
        auto where = [&](const Followed& clown) {
            return std::to_string(int(clown.x - at.viewLeft)) + "," +
                   std::to_string(int(clown.y - at.viewTop)) + " on the screen on frame " +
                   std::to_string(at.frame);
        };
        FollowInstances(clowns, clownsOn[at.frame], 12);
        const size_t knownOrbs = orbs.size();
        const std::vector<size_t> orbIndex = FollowInstances(orbs, orbsOn[at.frame], 12);
        std::vector<Followed> next;
        int atHer = 0;
        for (const size_t index : orbIndex) {
            Followed orb = orbs[index];
            const bool known = index < knownOrbs;
            const double distance = std::hypot(orb.x - at.x, orb.y - (at.y - 32));
            if (known && orb.thrower < 0 && std::hypot(orb.dx, orb.dy) > 2) {
                // Thrown: by the clown nearest where it hung.
                double nearest = 1e9;
                for (size_t c = 0; c < clowns.size(); ++c) {
                    const double d =
                        std::hypot(clowns[c].x - (orb.x - orb.dx), clowns[c].y - (orb.y - orb.dy));
                    if (d < nearest) nearest = d, orb.thrower = int(c);
                }
                ++*throws;
                if (orb.thrower >= 0 && !inSight(clowns[size_t(orb.thrower)]))
                    faults.push_back("an orb thrown by the clown at " + where(clowns[size_t(orb.thrower)]));
            }
            const bool onScreen = orb.x >= at.viewLeft && orb.x <= at.viewLeft + rv.viewWidth &&
                                  orb.y >= at.viewTop && orb.y <= at.viewTop + rv.viewHeight;
            if (orb.thrower >= 0 && known && onScreen && distance < orb.distanceToHer) {
                ++atHer;
                if (!inSight(clowns[size_t(orb.thrower)]))
                    faults.push_back("an orb flies at her from the clown at " +
                                     where(clowns[size_t(orb.thrower)]));
            }
            orb.distanceToHer = distance;
            next.push_back(orb);
        }
        orbs = next;
        if (atHer > 2)
            faults.push_back(std::to_string(atHer) + " orbs fly at her on frame " + std::to_string(at.frame));
    }
    return faults;
}

// A sign's balloon on the screen: the fancy box (238 by 160, its origin at its middle) drawn 16 pixels
// right of and 106 above the message's place, with the text inside it. Every frame the balloon is traced
// on, from its making until its creator destroys it, it lies whole in the view; returns those frames.
int ExpectBalloonsInTheView(const std::vector<TracePoint>& points, const std::string& room,
                            const std::vector<ViewAt>& route, const RoomView& rv) {
    int frames = 0;
    for (const TracePoint& point : points) {
        if (point.room != room || point.object != "obj_info_sign_message") continue;
        const ViewAt* at = ViewOn(route, point.frame);
        if (!at) continue;
        ++frames;
        const ScreenRect box{point.x - 103 - at->viewLeft, point.y - 186 - at->viewTop,
                             point.x + 135 - at->viewLeft, point.y - 26 - at->viewTop};
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= rv.viewWidth && box.bottom <= rv.viewHeight)
            << "the balloon at " << point.x << "," << point.y << " on frame " << point.frame << ": "
            << box.left << "," << box.top << " to " << box.right << "," << box.bottom << " on the screen";
    }
    return frames;
}

// Every frame she stands on a ledge of the shaft, the next ledge up (every ledge of the nearest row above
// her feet), its cells whole on the screen and clear of the HUD's boxes: the way on is in sight before she
// jumps. One fault for each ledge she stood on, at its worst frame. Returns the ledges she stood on.
std::set<Ledge> ExpectTheNextLedgeUpInSight(const std::vector<ViewAt>& route,
                                            const std::vector<Ledge>& ledges, const RoomView& rv) {
    const std::vector<ScreenRect> hud = HudBoxes(rv);
    std::set<Ledge> stoodOn;
    std::map<Ledge, std::pair<double, std::string>> faults; // by the ledge she stood on: the highest top
    for (size_t i = 1; i < route.size(); ++i) {
        const ViewAt& at = route[i];
        if (at.y != route[i - 1].y || std::fmod(at.y, kCell) != 0) continue;
        // Her mask reaches 15 pixels to either side of her x.
        const auto on = std::find_if(ledges.begin(), ledges.end(), [&](const Ledge& ledge) {
            return ledge.row * kCell == at.y && at.x + 15 > ledge.first * kCell &&
                   at.x - 15 < (ledge.last + 1) * kCell;
        });
        if (on == ledges.end()) continue;
        int next = -1;
        for (const Ledge& ledge : ledges)
            if (ledge.row < on->row) next = std::max(next, ledge.row);
        if (next < 0) continue;
        stoodOn.insert(*on);
        for (const Ledge& ledge : ledges) {
            if (ledge.row != next) continue;
            const ScreenRect box{ledge.first * kCell - at.viewLeft, ledge.row * kCell - at.viewTop,
                                 (ledge.last + 1) * kCell - at.viewLeft,
                                 (ledge.row + 1) * kCell - at.viewTop};
            const bool whole =
                box.left >= 0 && box.top >= 0 && box.right <= rv.viewWidth && box.bottom <= rv.viewHeight;
            const bool clear =
                std::none_of(hud.begin(), hud.end(), [&](const ScreenRect& h) { return h.Overlaps(box); });
            if (whole && clear) continue;
            std::ostringstream fault;
            fault << "on the ledge of row " << on->row << ", columns " << on->first << " to " << on->last
                  << ", frame " << at.frame << ": the ledge of row " << ledge.row << ", columns "
                  << ledge.first << " to " << ledge.last << " at " << box.left << "," << box.top << " to "
                  << box.right << "," << box.bottom << " on the screen" << (clear ? "" : ", under the HUD");
            const auto known = faults.find(*on);
            if (known == faults.end() || box.top < known->second.first) faults[*on] = {box.top, fault.str()};
        }
    }
    for (const auto& [ledge, fault] : faults)
        ADD_FAILURE() << fault.second;
    return stoodOn;
}

class CourseView : public ::testing::TestWithParam<CourseCase> {
  protected:
    void SetUp() override {
#if defined(VEL_SANITIZED_TREE)
        GTEST_SKIP() << "whole courses are played in the optimised tree";
#endif
    }

    // The captured frame nearest to `frame`, among those the run took.
    std::optional<Image> Captured(const PlayRun& run, long long frame) const {
        const long long nearest = NearestPitCapture(frame);
        Image image;
        if (!ReadPng(work / ("shots/" + run.name + "/frame_" + std::to_string(nearest) + ".png"), image))
            return std::nullopt;
        return image;
    }

    void ExpectDarkPits(const PlayRun& run, const std::vector<ViewAt>& route,
                        const std::vector<std::string>& rows, const RoomView& rv);
    void ExpectOneSun(const PlayRun& run, const std::vector<ViewAt>& route);
    void ExpectOneSkyThroughNightfall(const PlayRun& run, const std::vector<ViewAt>& route,
                                      const std::vector<std::string>& rows, const RoomView& rv);
    static void ExpectClearTextClearOfThePipes(const std::vector<TracePoint>& points, const std::string& room,
                                               const std::vector<ViewAt>& route, const RoomView& rv);

    TempFolder work, home;
};

// Each pit she passes, in the frame where she is nearest its middle.
void CourseView::ExpectDarkPits(const PlayRun& run, const std::vector<ViewAt>& route,
                                const std::vector<std::string>& rows, const RoomView& rv) {
    for (const auto& pit : Pits(rows, rv)) {
        if (ShaftWithALift(GetParam().room, rows, pit)) continue;
        const double middle = (pit.first + pit.second + 1) * kCell / 2.0;
        const auto nearest =
            std::min_element(route.begin(), route.end(), [&](const ViewAt& a, const ViewAt& b) {
                return std::abs(a.x - middle) < std::abs(b.x - middle);
            });
        if (nearest == route.end() || std::abs(nearest->x - middle) > rv.viewWidth / 2.0) continue;
        const std::optional<Image> frame = Captured(run, nearest->frame);
        ASSERT_TRUE(frame) << "no capture near frame " << nearest->frame;
        // Where the view stood on the captured frame.
        const ViewAt* at = ViewOn(route, NearestPitCapture(nearest->frame));
        if (at) ExpectDarkPitsOnScreen(*frame, rows, rv, *at, {pit});
    }
}

// Every sixtieth frame in the room: the sun never shows at both of the screen's edges.
void CourseView::ExpectOneSun(const PlayRun& run, const std::vector<ViewAt>& route) {
    int frames = 0;
    for (long long frame = (route.front().frame / kSkyCaptureStep + 1) * kSkyCaptureStep;
         frame <= route.back().frame; frame += kSkyCaptureStep) {
        Image image;
        if (!ReadPng(work / ("shots/" + run.name + "/frame_" + std::to_string(frame) + ".png"), image))
            continue;
        ++frames;
        EXPECT_FALSE(SunInColumn(image, 0) && SunInColumn(image, int(image.width) - 1))
            << "a sun cut in two at both edges on frame " << frame;
    }
    EXPECT_GE(frames, 60) << "frames of the sky";
}

// Every captured frame from the moment she passes the room's middle until the night has fallen (834
// steps of the day's layers fading): one sun at most, the hills' many colours along their rows, a sky
// that changes smoothly from row to row, and dark pits and drops under her feet.
void CourseView::ExpectOneSkyThroughNightfall(const PlayRun& run, const std::vector<ViewAt>& route,
                                              const std::vector<std::string>& rows, const RoomView& rv) {
    const auto start =
        std::find_if(route.begin(), route.end(), [&](const ViewAt& at) { return at.x >= rv.width / 2.0; });
    ASSERT_NE(start, route.end()) << "she never passes the middle";
    const std::vector<std::pair<int, int>> pits = Pits(rows, rv);
    int frames = 0, darkBelow = 0;
    for (long long frame = (start->frame / kSkyCaptureStep + 1) * kSkyCaptureStep;
         frame <= start->frame + 840; frame += kSkyCaptureStep) {
        Image image;
        if (!ReadPng(work / ("shots/" + run.name + "/frame_" + std::to_string(frame) + ".png"), image))
            continue;
        ++frames;
        EXPECT_LE(Suns(image, 300), 1) << "frame " << frame;
        // The hills' firs and slopes break every row of their band into many colours.
        int distinct = 0;
        for (int y = 200; y < 240; y += 8) {
            std::vector<uint32_t> colours;
            for (int x = 0; x < rv.viewWidth; ++x) {
                const uint8_t* p = &image.bgra[(size_t(y) * image.width + size_t(x)) * 4];
                colours.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
            }
            std::sort(colours.begin(), colours.end());
            distinct += int(std::unique(colours.begin(), colours.end()) - colours.begin());
        }
        EXPECT_GE(distinct / 5, 24) << "hills behind frame " << frame;
        const ViewAt* at = ViewOn(route, frame);
        if (!at) continue;
        // Wherever the backdrop shows in the screen's bottom rows (a pit, a shaft, a climb) it is dark.
        int shown = 0;
        const double depth = MeanLuminanceOffTerrain(image, rows, *at, 0, rv.viewHeight - 64, rv.viewWidth,
                                                     rv.viewHeight, &shown);
        if (shown >= 64 * 64) {
            ++darkBelow;
            EXPECT_LE(depth, MeanLuminance(image, 330, 150, rv.viewWidth, 250) / 4)
                << "the backdrop under her feet on frame " << frame;
        }
        ExpectDarkPitsOnScreen(image, rows, rv, *at, pits);
        // The sky's rows above her, right of the HUD and left of the score, where the map has no terrain
        // and she does not stand.
        std::optional<double> above;
        for (int y = 0; y < 260; ++y) {
            double sum = 0;
            int count = 0;
            for (int x = 330; x < 720; ++x) {
                const int column = int(at->viewLeft + x) / kCell, row = int(at->viewTop + y) / kCell;
                if (Terrain(Cell(rows, column, row)) || std::abs(x + at->viewLeft - at->x) < 48) continue;
                sum += Luminance(image, x, y);
                ++count;
            }
            if (count < 60) {
                above.reset();
                continue;
            }
            const double row = sum / count;
            if (above) {
                EXPECT_LE(std::abs(row - *above), 0.25 * std::max({row, *above, 0.05}))
                    << "row " << y << " of frame " << frame;
            }
            above = row;
        }
    }
    EXPECT_GE(frames, 12) << "frames through the nightfall";
    EXPECT_GE(darkBelow, 6) << "frames through the nightfall that show the backdrop under her feet";
}

// From her touch of the arrow the view stays where it was (she is gone) and the clear text shows there
// from the third second to the sixth: no pipe or label of the room crosses it in those six seconds.
void CourseView::ExpectClearTextClearOfThePipes(const std::vector<TracePoint>& points,
                                                const std::string& room, const std::vector<ViewAt>& route,
                                                const RoomView& rv) {
    const long long touch = route.back().frame;
    const ScreenRect text = ClearTextBox(rv);
    std::map<double, double> pipeStarts; // by the pipe's x, the y it was first traced at
    int pipeFrames = 0;
    for (const TracePoint& point : points) {
        if (point.room != room || point.object != "obj_bonus_pipe") continue;
        const double start = pipeStarts.emplace(point.x, point.y).first->second;
        if (point.frame <= touch || point.frame > touch + 6 * 62) continue;
        ++pipeFrames;
        for (const ScreenRect& box :
             PipeBoxes(point.x, point.y, start, route.back().viewLeft, route.back().viewTop))
            if (box.Overlaps(text)) {
                ADD_FAILURE() << "the pipe at " << point.x << "," << point.y << " on frame " << point.frame
                              << ": " << box.left << "," << box.top << " to " << box.right << ","
                              << box.bottom << " on the screen";
                return;
            }
    }
    if (!pipeStarts.empty()) {
        EXPECT_GT(pipeFrames, 0) << "the room goes on after her touch of the arrow";
    }
}

TEST_P(CourseView, TheViewFramesTheRouteAndTheHudCoversNothingOnIt) {
    const CourseCase& course = GetParam();
    const std::optional<RoomView> rv = ManifestRoomView(course.room);
    ASSERT_TRUE(rv) << course.room;
    const CoursePlay play = course.play();
    PlayRun run = play.run;
    run.traceObjects = std::string("obj_brisella,obj_bonus_pipe,obj_info_sign_message") +
                       (course.shooters ? ",obj_ice_clown,obj_mage_clown_spell" : "");
    run.timeoutSeconds = 280;
    run.captureFrames = FramesToCapture(play);
    const PlayOutcome outcome = Play(run, work.Path(), home.Path());
    ASSERT_EQ(outcome.program.exitCode, 0)
        << outcome.log
        << outcome.program.err.substr(outcome.program.err.size() -
                                      std::min<size_t>(outcome.program.err.size(), 2000));
    const std::vector<TracePoint> points = TracedPoints(outcome.program.err);
    const std::vector<ViewAt> route = Route(points, course.room, *rv);
    ASSERT_GT(route.size(), 600u) << "she plays the room";

    const std::vector<std::string> rows = MapRows(course.room);
    const std::vector<double> shares =
        SharesUnderTheWalkingLine(route, *rv, [](const ViewAt&) { return true; });
    ASSERT_FALSE(shares.empty());
    const double median = shares[shares.size() / 2], threeQuarters = shares[shares.size() * 3 / 4];
    if (course.tall) {
        EXPECT_LE(threeQuarters, 0.5) << "on three quarters of the route";
    } else {
        EXPECT_LE(median, 1.0 / 3) << "the median";
        EXPECT_LE(threeQuarters, 1.0 / 3) << "on three quarters of the route";
    }
    if (course.surface) {
        const std::vector<double> surface = SharesUnderTheWalkingLine(
            route, *rv, [&](const ViewAt& at) { return OnTheSurface(rows, *rv, at); });
        ASSERT_GT(surface.size(), 600u) << "frames on the surface";
        EXPECT_LE(surface[surface.size() / 2], 1.0 / 3) << "the median on the surface";
        const double level = LevelOfTheSurface(route, rows, *rv);
        const std::vector<double> hills = SharesUnderTheWalkingLine(
            route, *rv, [&](const ViewAt& at) { return at.y < level && OnTheSurface(rows, *rv, at); });
        ASSERT_GT(hills.size(), 300u) << "frames on the hills above the surface's row " << level;
        EXPECT_LE(hills[hills.size() / 2], 1.0 / 3) << "the median on the hills";
    }
    const int balloonFrames = ExpectBalloonsInTheView(points, course.room, route, *rv);
    if (course.sign) {
        EXPECT_GT(balloonFrames, 0) << "frames with a sign's balloon";
    }

    if (course.shaftFirst <= course.shaftLast) {
        const std::vector<Ledge> ledges = LedgesIn(rows, course.shaftFirst, course.shaftLast);
        const std::set<Ledge> stoodOn = ExpectTheNextLedgeUpInSight(route, ledges, *rv);
        // She climbs it ledge by ledge, up to the top row.
        for (const Ledge& ledge : ledges)
            if (ledge.row > ledges.front().row) {
                EXPECT_TRUE(stoodOn.count(ledge)) << "she never stands on the ledge of row " << ledge.row
                                                  << ", columns " << ledge.first << " to " << ledge.last;
            }
    }
    for (const std::string& thing : CoveredOnTheWay(rows, route, *rv))
        ADD_FAILURE() << "under the HUD: " << thing;
    ExpectDarkPits(run, route, rows, *rv);
    if (course.oneSun) ExpectOneSun(run, route);
    if (course.nightfall) ExpectOneSkyThroughNightfall(run, route, rows, *rv);
    if (course.arrow) ExpectClearTextClearOfThePipes(points, course.room, route, *rv);
    if (course.shooters) {
        int throws = 0;
        for (const std::string& fault : ThrowsOutOfSight(points, course.room, route, *rv, &throws))
            ADD_FAILURE() << fault;
        EXPECT_GE(throws, 12) << "both orbs of each of the six clowns thrown at her";
    }
}

INSTANTIATE_TEST_SUITE_P(Rooms, CourseView, ::testing::ValuesIn(kCourseViews),
                         [](const ::testing::TestParamInfo<CourseCase>& info) {
                             return std::string(info.param.room).substr(3);
                         });

} // namespace
