#pragma once

#include <filesystem>
#include <string_view>

namespace orv::testing {

// A fresh folder under the system's temporary folder, deleted with everything in it when the object goes.
// Thread affinity: any thread; not shared.
class TempDir {
  public:
    explicit TempDir(std::string_view prefix = "orveltide-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

}  // namespace orv::testing
