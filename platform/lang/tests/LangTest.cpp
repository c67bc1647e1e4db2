#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/lang/DistinctInOrder.hpp"
#include "platform/lang/Overloaded.hpp"

namespace orv::platform::lang {
namespace {

TEST(DistinctInOrderTest, KeepsTheFirstOfEachInTheOrderMet) {
    using Strings = std::vector<std::string>;
    EXPECT_EQ(distinctInOrder(Strings{"b", "a", "b", "c", "a"}), (Strings{"b", "a", "c"}));
    EXPECT_EQ(distinctInOrder(Strings{}), Strings{});
    struct Item {
        std::string id;
        int n;
    };
    const std::vector<Item> items = {{"x", 1}, {"y", 2}, {"x", 3}};
    EXPECT_EQ(distinctInOrder(items, &Item::id), (Strings{"x", "y"}));
}

TEST(OverloadedTest, PicksTheLambdaOfTheAlternative) {
    const auto name = [](const std::variant<int, std::string>& v) {
        return std::visit(Overloaded{[](int) { return std::string("int"); }, [](const std::string& s) { return s; }},
                          v);
    };
    EXPECT_EQ(name(3), "int");
    EXPECT_EQ(name(std::string("text")), "text");
}

}  // namespace
}  // namespace orv::platform::lang
