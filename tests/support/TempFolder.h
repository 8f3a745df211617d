#pragma once
// A fresh folder under the temporary directory, removed with everything in it at the end of scope.

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

// The folder every TempFolder of this test program lies in, made once and removed when the program ends.
// Child processes (a death test's child re-runs the program and ends with _exit, so no destructor runs)
// find it through the environment and make their folders inside it; whatever they leave goes with it.
inline const std::string& TestTemporaryRoot() {
    struct Root {
        std::string path;
        pid_t owner = 0; // a forked child that exits normally must not remove its parent's folder
        Root() {
            const char* inherited = std::getenv("VEL_TEST_TEMP_ROOT");
            std::error_code ignored;
            if (inherited && std::filesystem::is_directory(inherited, ignored)) {
                path = inherited;
                return;
            }
            std::string pattern = (std::filesystem::temp_directory_path() / "vel_test_XXXXXX").string();
            if (!mkdtemp(pattern.data())) return;
            path = pattern;
            owner = getpid();
            setenv("VEL_TEST_TEMP_ROOT", path.c_str(), 1);
        }
        ~Root() {
            std::error_code ignored;
            if (owner == getpid()) std::filesystem::remove_all(path, ignored);
        }
    };
    static Root root;
    return root.path;
}

class TempFolder {
  public:
    TempFolder() {
        const std::string& root = TestTemporaryRoot();
        std::string pattern = root.empty()
                                  ? (std::filesystem::temp_directory_path() / "vel_test_XXXXXX").string()
                                  : root + "/t_XXXXXX";
        path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty() && owner == getpid()) std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return path; }
    std::string operator/(const std::string& name) const { return path + "/" + name; }

  private:
    std::string path;
    pid_t owner = getpid();
};

// Changes the current folder for a scope and changes it back.
class ScopedCurrentDirectory {
  public:
    explicit ScopedCurrentDirectory(const std::string& folder) : previous(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }

  private:
    std::filesystem::path previous;
};
