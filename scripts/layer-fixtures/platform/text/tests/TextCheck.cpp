#include "feature/library/TrackRow.hpp"
#include "platform/text/detail/Inner.hpp"

int main() {}
