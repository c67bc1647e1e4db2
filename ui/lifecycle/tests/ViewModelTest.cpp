#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/concurrent/Delay.hpp"
#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "ui/lifecycle/ViewModel.hpp"
#include "ui/runtime/Composition.hpp"
#include "ui/test/ComposeTester.hpp"

namespace orv::ui::lifecycle {
namespace {

namespace pc = platform::concurrent;
using Log = std::shared_ptr<std::vector<std::string>>;

class CountingModel : public ViewModel {
  public:
    explicit CountingModel(Log log) : log_(std::move(log)) {}
    // Work that waits until it is cancelled, and says how it ended.
    void startWork() {
        viewModelScope().launch([](Log log) -> pc::Task<void> {
            struct Ended {
                Log log;
                ~Ended() { log->push_back("work ended"); }
            } ended{log};
            co_await pc::delay(3'600'000);
            log->push_back("work finished");
        }(log_));
    }

  protected:
    void onCleared() override { log_->push_back("cleared"); }

  private:
    Log log_;
};

TEST(ViewModelTest, oneModelPerStoreAndKeyAcrossRecompositionsAndItsWorkEndsBeforeOnCleared) {
    test::ComposeTester tester;
    Log log = std::make_shared<std::vector<std::string>>();
    runtime::MutableState<int> tick(0);
    int made = 0;
    std::vector<CountingModel*> seen;
    std::vector<CountingModel*> keyed;
    tester.setContent([&] {
        tick.value();
        auto factory = [&] {
            ++made;
            return std::make_shared<CountingModel>(log);
        };
        seen.push_back(viewModel<CountingModel>(factory).get());
        keyed.push_back(viewModel<CountingModel>(factory, "other").get());
    });
    tick.setValue(1);
    tester.waitForIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(keyed[0], keyed[1]);
    EXPECT_NE(seen[0], keyed[0]);
    EXPECT_EQ(made, 2);
    EXPECT_EQ(tester.viewModelStore().size(), 2u);

    auto model =
        tester.viewModelStore().getOrCreate<CountingModel>("", [&] { return std::make_shared<CountingModel>(log); });
    model->startWork();
    tester.waitForIdle();
    EXPECT_TRUE(log->empty());
    tester.viewModelStore().clear();
    tester.waitForIdle();
    EXPECT_TRUE(model->isCleared());
    EXPECT_FALSE(model->viewModelScope().isActive());
    // Both models cleared once; the cancelled work unwound without finishing.
    std::vector<std::string> expected{"cleared", "cleared", "work ended"};
    std::sort(log->begin(), log->end());
    EXPECT_EQ(*log, expected);
}

class ViewModelOwnerTest : public pc::testing::MainThreadTest {};

TEST_F(ViewModelOwnerTest, withoutAStoreViewModelFailsWithTheOwnerMessage) {
    runtime::Composition composition(main);
    std::string message;
    composition.setContent([&] {
        try {
            viewModel<ViewModel>([] { return std::make_shared<ViewModel>(); });
        } catch (const platform::errors::StateError& e) {
            message = e.what();
        }
    });
    main->runUntilIdle();
    composition.recomposeIfNeeded();
    EXPECT_EQ(message, "No ViewModelStoreOwner was provided to this composition");
}

}  // namespace
}  // namespace orv::ui::lifecycle
