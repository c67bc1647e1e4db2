#include "feature/library/TrackRow.hpp"
