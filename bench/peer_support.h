#pragma once
// Running a peer program beside a benchmark: finding the peers, running one without a shell, and the
// median of rounds.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace bench_peer {

// The love-bunnymark folder, or "" when it is not found.
inline std::string FindPeer() {
    std::error_code ignored;
    auto isPeer = [&](const std::filesystem::path& dir) {
        return std::filesystem::exists(dir / "main.lua", ignored);
    };
    if (const char* dir = std::getenv("VEL_PEERS_DIR")) {
        std::filesystem::path peer = std::filesystem::path(dir) / "love-bunnymark";
        return isPeer(peer) ? peer.string() : std::string();
    }
    for (std::filesystem::path start :
         {std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path(),
          std::filesystem::current_path(ignored)}) {
        for (std::filesystem::path dir = start; !dir.empty() && dir != dir.root_path();
             dir = dir.parent_path()) {
            std::filesystem::path peer = dir / "shared" / "peers" / "love-bunnymark";
            if (isPeer(peer)) return peer.string();
        }
    }
    return {};
}

// Runs a program without a shell and returns what it printed.
inline std::string RunCapture(const std::vector<std::string>& arguments) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return output;
}

// The average frame time LÖVE's bunnymark reports for N sprites in that mode, negative when it did not run.
inline double RunLoveBunnymark(const std::string& peer, int count, int frames, const char* mode, int warmup) {
    if (peer.empty()) return -1;
    // The peer stops itself after 60 seconds; the outer limit covers a peer that never gets going.
    std::string output =
        RunCapture({"timeout", "120", "xvfb-run", "-a", "-s", "-screen 0 1280x720x24", "love", peer,
                    std::to_string(count), std::to_string(frames), mode, std::to_string(warmup), "60"});
    size_t at = output.find("avg_frame_ms=");
    return at == std::string::npos ? -1 : std::atof(output.c_str() + at + std::strlen("avg_frame_ms="));
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The bunnymark's sprites: a fixed random start inside the area, moved with wall bounces each frame.
struct Sprite {
    float x, y, vx, vy;
};

inline std::vector<Sprite> MakeSprites(int count, float width, float height, float size) {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<Sprite> sprites(static_cast<size_t>(count));
    for (Sprite& s : sprites)
        s = Sprite{unit(random) * (width - size), unit(random) * (height - size), (unit(random) - 0.5f) * 8,
                   (unit(random) - 0.5f) * 8};
    return sprites;
}

inline void MoveSprites(std::vector<Sprite>& sprites, float width, float height, float size) {
    const float maxX = width - size, maxY = height - size;
    for (Sprite& s : sprites) {
        float x = s.x + s.vx, y = s.y + s.vy;
        if (x < 0) {
            x = -x;
            s.vx = -s.vx;
        } else if (x > maxX) {
            x = 2 * maxX - x;
            s.vx = -s.vx;
        }
        if (y < 0) {
            y = -y;
            s.vy = -s.vy;
        } else if (y > maxY) {
            y = 2 * maxY - y;
            s.vy = -s.vy;
        }
        s.x = x;
        s.y = y;
    }
}

} // namespace bench_peer
