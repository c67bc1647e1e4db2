// The contract every decoder keeps, run over the three: game-music-emu's, the GSF player's and the KSS player's.
// What only one decoder does stays in its own test file.
#include <gtest/gtest.h>

#include "playback/linux/tests/DecoderContract.hpp"
#include "playback/linux/tests/DecoderSubjects.hpp"

namespace orv::playback::linux::testing {

using InProcessSubjects = ::testing::Types<GmeSubject, GsfSubject, KssSubject>;
INSTANTIATE_TYPED_TEST_SUITE_P(InProcess, DecoderContractTest, InProcessSubjects, SubjectNames);

}  // namespace orv::playback::linux::testing
