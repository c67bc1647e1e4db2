#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/concurrent/MainDispatcher.hpp"
#include "platform/files/FaultyFileSystem.hpp"
#include "platform/files/IoError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "platform/preferences/PreferenceCodec.hpp"
#include "platform/preferences/PreferenceStore.hpp"
#include "testing/TempDir.hpp"

namespace orv::platform::preferences {
namespace {

using files::FaultyFileSystem;
using files::FileOperation;

class PreferenceStoreTest : public ::testing::Test {
  protected:
    orv::testing::TempDir folder;
    std::filesystem::path file = folder / "orveltide.preferences_pb";
    std::shared_ptr<FaultyFileSystem> fileSystem =
        std::make_shared<FaultyFileSystem>(std::make_shared<files::PosixFileSystem>());
    std::vector<std::string> warnings;
    std::shared_ptr<PreferenceStore> store =
        std::make_shared<PreferenceStore>(fileSystem, file, [this](const std::string& w) { warnings.push_back(w); });

    void writeRaw(std::string_view bytes) { fileSystem->write(file, files::asBytes(bytes)); }
    PreferenceMap readBack() { return PreferenceCodec::decode(fileSystem->read(file, 1 << 20)); }
};

TEST_F(PreferenceStoreTest, aMissingFileIsEmptyAndTheFirstEditCreatesIt) {
    EXPECT_TRUE(store->current().empty());
    EXPECT_FALSE(fileSystem->metadata(file));
    store->edit([](PreferenceMap& map) { map["frame"] = std::string("ORNATE"); });
    EXPECT_EQ(readBack(), (PreferenceMap{{"frame", std::string("ORNATE")}}));
    EXPECT_FALSE(fileSystem->metadata(folder / "orveltide.preferences_pb.new")) << "the temporary file is gone";
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreferenceStoreTest, aTemporaryFileLeftByAKillIsRemovedAtTheFirstRead) {
    fileSystem->write(file, PreferenceCodec::encode({{"frame", std::string("ORNATE")}}));
    fileSystem->write(folder / "orveltide.preferences_pb.0123456789abcdef.new", files::asBytes("half of a newer file"));
    EXPECT_EQ(store->current(), (PreferenceMap{{"frame", std::string("ORNATE")}}));
    EXPECT_FALSE(fileSystem->metadata(folder / "orveltide.preferences_pb.0123456789abcdef.new"));
    EXPECT_TRUE(warnings.empty());
}

TEST_F(PreferenceStoreTest, oneEditIsOneEmissionAndAnEqualEditWritesAndEmitsNothing) {
    auto main = concurrent::MainDispatcher::forTests();
    std::vector<PreferenceMap> seen;
    auto subscription = store->data().collect(main, [&](const PreferenceMap& map) { seen.push_back(map); });
    main->runUntilIdle();
    store->edit([](PreferenceMap& map) {
        map["repeat"] = std::string("ONE");
        map["shuffle_enabled"] = true;
    });
    main->runUntilIdle();
    int writesBefore = fileSystem->calls(FileOperation::WRITE);
    store->edit([](PreferenceMap& map) { map["repeat"] = std::string("ONE"); });
    main->runUntilIdle();
    EXPECT_EQ(fileSystem->calls(FileOperation::WRITE), writesBefore);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], (PreferenceMap{{"repeat", std::string("ONE")}, {"shuffle_enabled", true}}));
}

TEST_F(PreferenceStoreTest, aDamagedFileIsKeptAsideAndLaterEditsSucceed) {
    writeRaw("this is not a preference file");
    EXPECT_TRUE(store->current().empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("orveltide.preferences_pb.corrupt"), std::string::npos) << warnings[0];
    auto aside = fileSystem->read(folder / "orveltide.preferences_pb.corrupt", 1 << 20);
    EXPECT_EQ(std::string(aside.begin(), aside.end()), "this is not a preference file");

    store->edit([](PreferenceMap& map) { map["welcome_shown"] = true; });
    EXPECT_EQ(readBack(), (PreferenceMap{{"welcome_shown", true}}));
}

TEST_F(PreferenceStoreTest, aFailedWriteKeepsTheOldFileAndTheOldSnapshot) {
    store->edit([](PreferenceMap& map) { map["font"] = std::string("MANA"); });
    for (FileOperation failing : {FileOperation::WRITE, FileOperation::RENAME}) {
        fileSystem->failNth(failing, 1);
        EXPECT_THROW(store->edit([](PreferenceMap& map) { map["font"] = std::string("BROS_1"); }), files::IoError);
        EXPECT_EQ(readBack(), (PreferenceMap{{"font", std::string("MANA")}}));
        EXPECT_EQ(store->current(), readBack());
        EXPECT_FALSE(fileSystem->metadata(folder / "orveltide.preferences_pb.new"));
    }
}

TEST_F(PreferenceStoreTest, aFileThatCannotBeReadIsNeverOverwrittenByAnEdit) {
    {
        auto writer = std::make_shared<PreferenceStore>(fileSystem, file);
        writer->edit([](PreferenceMap& map) { map["theme_mode"] = std::string("DARK"); });
    }
    fileSystem->failNth(FileOperation::READ, 1);
    EXPECT_TRUE(store->current().empty()) << "unreadable: the defaults for now";
    EXPECT_EQ(warnings.size(), 1u);
    fileSystem->failNth(FileOperation::READ, 1);
    EXPECT_THROW(store->edit([](PreferenceMap& map) { map["font"] = std::string("MANA"); }), files::IoError);
    EXPECT_EQ(readBack(), (PreferenceMap{{"theme_mode", std::string("DARK")}}));

    store->edit([](PreferenceMap& map) { map["font"] = std::string("MANA"); });
    EXPECT_EQ(readBack(), (PreferenceMap{{"font", std::string("MANA")}, {"theme_mode", std::string("DARK")}}));
}

TEST_F(PreferenceStoreTest, editsFromManyThreadsLoseNothing) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 20; ++i) {
                store->edit([t](PreferenceMap& map) {
                    map["key" + std::to_string(t)] = int64_t{
                        std::get<int64_t>(map.try_emplace("key" + std::to_string(t), int64_t{0}).first->second) + 1};
                });
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    PreferenceMap stored = readBack();
    ASSERT_EQ(stored.size(), 8u);
    for (const auto& [key, value] : stored)
        EXPECT_EQ(std::get<int64_t>(value), 20) << key;
}

}  // namespace
}  // namespace orv::platform::preferences
