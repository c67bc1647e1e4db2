// The decoder contract run over the three decoders in their helper process: what holds in this process holds
// through the helper, except that a closed decoder has no helper left to give track information.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "playback/decoders/tests/DecoderContract.hpp"
#include "playback/decoders/tests/DecoderSubjects.hpp"
#include "playback/isolated/IsolatedDecoderFactory.hpp"
#include "playback/isolated/tests/PatientBounds.hpp"

namespace orv::playback::isolated {
namespace {

// A subject of this process, opened through the helper.
template <typename InProcess>
struct Isolated : InProcess {
    static std::unique_ptr<api::AudioDecoderFactory> factory() {
        return std::make_unique<IsolatedDecoderFactory>(ORV_DECODER_HELPER, std::function<bool()>(), testing::PATIENT);
    }
    static constexpr bool INFO_WHEN_CLOSED = false;
};

}  // namespace
}  // namespace orv::playback::isolated

namespace orv::playback::decoders::testing {
using IsolatedSubjects =
    ::testing::Types<isolated::Isolated<GmeSubject>, isolated::Isolated<GsfSubject>, isolated::Isolated<KssSubject>>;
INSTANTIATE_TYPED_TEST_SUITE_P(Isolated, DecoderContractTest, IsolatedSubjects, SubjectNames);
}  // namespace orv::playback::decoders::testing
