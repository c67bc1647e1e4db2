#include <gtest/gtest.h>

#include <string>

#include "playback/api/AudioDecodeException.hpp"
#include "playback/api/DecoderFactories.hpp"
#include "playback/api/Kss.hpp"

namespace orv::playback::api {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A factory that takes files beginning with its letter (or every file) and names itself in what it gives.
class LetterFactory : public AudioDecoderFactory {
  public:
    LetterFactory(std::string name, std::optional<std::uint8_t> letter) : name_(std::move(name)), letter_(letter) {}

    bool handles(std::span<const std::uint8_t> bytes) const override {
        ++asked;
        if (!letter_)
            return AudioDecoderFactory::handles(bytes);
        return !bytes.empty() && bytes[0] == *letter_;
    }
    std::unique_ptr<AudioDecoder> open(std::span<const std::uint8_t>, std::int32_t) override {
        throw AudioDecodeException(name_ + " refuses to open", FailureKind::UNREADABLE);
    }
    SourceInfo probe(std::span<const std::uint8_t>) override { return SourceInfo{{DecoderTrackInfo{.title = name_}}}; }

    mutable int asked = 0;

  private:
    std::string name_;
    std::optional<std::uint8_t> letter_;
};

// The default `handles` of the interface, untouched.
class AnyFactory final : public LetterFactory {
  public:
    AnyFactory() : LetterFactory("any", std::nullopt) {}
};

std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const AudioDecodeException& e) {
        return e.what();
    }
    return "no failure";
}

TEST(DecoderFactoriesTest, AnEmptyChainTakesNothing) {
    DecoderFactories chain({});
    const Bytes bytes{'P', 'S', 'F'};
    EXPECT_FALSE(chain.handles(bytes));
    EXPECT_EQ(failureOf([&] { chain.probe(bytes); }), "Nothing here plays this kind of file");
    EXPECT_EQ(failureOf([&] { chain.open(bytes, 48000); }), "Nothing here plays this kind of file");
}

TEST(DecoderFactoriesTest, TheFirstTakerWinsAndALastDefaultTakerAnswersForItself) {
    auto gsf = std::make_shared<LetterFactory>("gsf", 'P');
    auto kss = std::make_shared<LetterFactory>("kss", 'K');
    auto any = std::make_shared<AnyFactory>();
    DecoderFactories chain({gsf, kss, any});

    EXPECT_EQ(chain.probe(Bytes{'P'}).tracks.at(0).title, "gsf");
    EXPECT_EQ(any->asked, 0);
    EXPECT_EQ(chain.probe(Bytes{'K'}).tracks.at(0).title, "kss");
    EXPECT_EQ(chain.probe(Bytes{'Z'}).tracks.at(0).title, "any");
    EXPECT_TRUE(chain.handles(Bytes{}));
    EXPECT_EQ(failureOf([&] { chain.open(Bytes{'Z'}, 48000); }), "any refuses to open");

    DecoderFactories withoutDefault({gsf, kss});
    EXPECT_FALSE(withoutDefault.handles(Bytes{'Z'}));
    EXPECT_EQ(failureOf([&] { withoutDefault.probe(Bytes{'Z'}); }), "Nothing here plays this kind of file");
}

TEST(DecoderFactoriesTest, KssSignaturePrefix) {
    const Bytes kscc{'K', 'S', 'C', 'C', 0};
    EXPECT_TRUE(Kss::startsWith(kscc, Kss::KSCC));
    EXPECT_FALSE(Kss::startsWith(kscc, Kss::KSSX));
    EXPECT_TRUE(Kss::startsWith(Bytes(Kss::KSSX.begin(), Kss::KSSX.end()), Kss::KSSX));
    EXPECT_FALSE(Kss::startsWith(Bytes{'K', 'S', 'C'}, Kss::KSCC));
    EXPECT_TRUE(Kss::startsWith(Bytes{}, std::span<const std::uint8_t>{}));
}

}  // namespace
}  // namespace orv::playback::api
