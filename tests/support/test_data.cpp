#include "support/test_data.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

std::optional<fs::path> dataDir() {
    if (const char* env = std::getenv("SKARVELIN_TEST_DATA"); env && *env) {
        fs::path p(env);
        if (fs::is_directory(p)) return p;
        return std::nullopt;
    }
    fs::path p = fs::path(SKARVELIN_SOURCE_DIR) / ".." / "shared" / "data";
    std::error_code ec;
    if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec);
    return std::nullopt;
}

std::optional<fs::path> dataFile(const std::string& relative) {
    auto dir = dataDir();
    if (!dir) return std::nullopt;
    fs::path p = *dir / relative;
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    return p;
}

fs::path resourceFile(const std::string& relative) { return fs::path(SKARVELIN_SOURCE_DIR) / "resources" / relative; }

fs::path sourceFile(const std::string& relative) { return fs::path(SKARVELIN_SOURCE_DIR) / relative; }

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    path_ = fs::temp_directory_path() /
            ("skarvelin-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

fs::path TempDir::write(const std::string& name, const std::string& bytes) const {
    fs::path p = path_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
}

}  // namespace testsupport
