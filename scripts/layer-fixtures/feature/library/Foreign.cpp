// A file of feature/library that a core target compiles.
#include "feature/library/TrackRow.hpp"
