#include /* the row */ "feature/library/TrackRow.hpp"
