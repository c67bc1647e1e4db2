#include "core/model/linked/TrackRow.hpp"
