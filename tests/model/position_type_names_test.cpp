#include "model/position_type_names.h"

#include <gtest/gtest.h>

namespace model {
namespace {

TEST(PositionTypeNames, NamesByCodeAndNoneAbove20) {
    struct Case {
        int code;
        std::optional<std::string_view> name;
    };
    const Case cases[] = {
        {0, "NO_SOLUTION"}, {1, "STAND_ALONE"}, {4, "FIXED"}, {13, "VAR FIX"}, {18, "Terra-L"},
        {19, "NO_INFO"},    {20, "?"},          {21, std::nullopt}, {200, std::nullopt}, {255, std::nullopt},
        {-1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(positionTypeName(c.code), c.name) << "code " << c.code;
}

}  // namespace
}  // namespace model
