#include "TrackRow.hpp"
