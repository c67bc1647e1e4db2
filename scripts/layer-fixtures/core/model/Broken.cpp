// clang-format off
#include \
    "feature/library/TrackRow.hpp"
// clang-format on
