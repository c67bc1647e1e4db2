#import "feature/library/TrackRow.hpp"
