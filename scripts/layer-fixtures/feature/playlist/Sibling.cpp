#include "../library/TrackRow.hpp"
