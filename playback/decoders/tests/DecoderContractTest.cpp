// The contract every decoder keeps, run over each: game-music-emu's, the GSF player's, the KSS player's, and our
// SGC and YM2413 VGM machines behind the KSS player.
// What only one decoder does stays in its own test file.
#include <gtest/gtest.h>

#include "playback/decoders/tests/DecoderContract.hpp"
#include "playback/decoders/tests/DecoderSubjects.hpp"

namespace orv::playback::decoders::testing {

using InProcessSubjects = ::testing::Types<GmeSubject, GsfSubject, KssSubject, SgcSubject, Ym2413VgmSubject>;
INSTANTIATE_TYPED_TEST_SUITE_P(InProcess, DecoderContractTest, InProcessSubjects, SubjectNames);

}  // namespace orv::playback::decoders::testing
