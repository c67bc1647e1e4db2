#include "services/library/AddOnLibrary.hpp"

#include <gtest/gtest.h>

namespace orv::services::library {
namespace {

// A library that lists a fixed set of packs, in any order.
class FixedLibrary final : public AddOnLibrary {
  public:
    explicit FixedLibrary(std::vector<InstalledAddOn> packs) : packs_(std::move(packs)) {}
    std::vector<InstalledAddOn> installed() override { return packs_; }
    std::vector<std::string> list(std::string_view, std::string_view) override { return {}; }
    std::vector<std::uint8_t> read(std::string_view, std::string_view) override { return {}; }

  private:
    std::vector<InstalledAddOn> packs_;
};

TEST(AddOnLibraryTest, VersionJoinsPacksInIdOrder) {
    EXPECT_EQ(FixedLibrary({}).version(), "");
    EXPECT_EQ(FixedLibrary({{"msx", "2"}, {"game-boy", "1"}}).version(), "game-boy:1;msx:2");
}

}  // namespace
}  // namespace orv::services::library
