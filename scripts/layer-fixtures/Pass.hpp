#pragma once

#include "feature/library/TrackRow.hpp"
