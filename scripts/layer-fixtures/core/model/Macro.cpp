#define ROW "feature/library/TrackRow.hpp"
#include ROW
