/*
 * Checks that state kept under a provider key survives its content leaving and returning, moving
 * to another parent, and is gone once removed. The fixture composes one counter at the spot that
 * `place` names, and each test writes the counter, changes the place and reads the counter again.
 * moveTo() settles the composition before it returns, so the pointers captured during composition
 * are current when a test uses them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/concurrent/tests/ConcurrentTesting.hpp"
#include "ui/runtime/Composition.hpp"
#include "ui/runtime/Remember.hpp"
#include "ui/runtime/SaveableStateHolder.hpp"
#include "ui/runtime/tests/CompositionTesting.hpp"

namespace orv::ui::runtime {
namespace {

namespace pc = platform::concurrent;

// Where the counter is shown: nowhere, under one parent or under another.
enum class Place { NONE, FIRST, SECOND };

class SaveableStateHolderTest : public pc::testing::MainThreadTest {
  protected:
    std::unique_ptr<Composition> composition = std::make_unique<Composition>(main);
    MutableState<Place> place{Place::FIRST};
    // Points into the composition and is set again whenever the provider's content runs. It is
    // null while nothing is shown, so read it only after a move to FIRST or SECOND.
    MutableState<int>* counter = nullptr;
    SaveableStateHolder* holder = nullptr;

    void SetUp() override {
        composition->setContent([this] {
            auto& kept = remember([] { return SaveableStateHolder(); });
            holder = &kept;
            auto counted = [this] { counter = &rememberSaveable([] { return MutableState<int>(0); }); };
            switch (place.value()) {
                case Place::NONE:
                    counter = nullptr;
                    break;
                case Place::FIRST:
                    group(Site::current(), [&] { kept.SaveableStateProvider("counter", counted); });
                    break;
                case Place::SECOND:
                    // The extra group gives the provider a different parent than in FIRST, while
                    // the key "counter" stays the same.
                    group(Site::current(),
                          [&] { group(Site::current(), [&] { kept.SaveableStateProvider("counter", counted); }); });
                    break;
            }
        });
        settle();
    }
    void settle() { testing::settle(*main, *composition); }
    void moveTo(Place next) {
        place.setValue(next);
        settle();
    }
    void TearDown() override {
        // The composition was built on `main`, so it goes before the base fixture tears down.
        composition.reset();
        MainThreadTest::TearDown();
    }
};

TEST_F(SaveableStateHolderTest, aSavedValueComesBackWithItsProviderAlsoUnderAnotherParent) {
    counter->setValue(7);
    moveTo(Place::NONE);
    EXPECT_TRUE(holder->holds("counter"));
    moveTo(Place::FIRST);
    EXPECT_EQ(counter->peek(), 7);

    counter->setValue(8);
    moveTo(Place::NONE);
    moveTo(Place::SECOND);
    EXPECT_EQ(counter->peek(), 8);
}

TEST_F(SaveableStateHolderTest, contentMovedInOneCompositionKeepsItsValues) {
    counter->setValue(5);
    // There is no stop at NONE here: one change of place both drops the old provider and adds the
    // new one under the same key.
    moveTo(Place::SECOND);
    EXPECT_EQ(counter->peek(), 5);
    counter->setValue(6);
    moveTo(Place::FIRST);
    EXPECT_EQ(counter->peek(), 6);
}

TEST_F(SaveableStateHolderTest, removedStateDoesNotComeBack) {
    // Removed after the content left, and removed while it is still shown.
    counter->setValue(3);
    moveTo(Place::NONE);
    holder->removeState("counter");
    EXPECT_FALSE(holder->holds("counter"));
    moveTo(Place::FIRST);
    EXPECT_EQ(counter->peek(), 0);

    // The provider is still composed when its state is removed, so its later departure must not
    // save the 4 again.
    counter->setValue(4);
    holder->removeState("counter");
    moveTo(Place::NONE);
    EXPECT_FALSE(holder->holds("counter"));
    moveTo(Place::FIRST);
    EXPECT_EQ(counter->peek(), 0);
}

}  // namespace
}  // namespace orv::ui::runtime
