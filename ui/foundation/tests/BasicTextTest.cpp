#include "ui/foundation/BasicText.hpp"
#include "ui/foundation/TextServices.hpp"

#include "platform/errors/StateError.hpp"
#include "platform/files/PosixFileSystem.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/runtime/MutableState.hpp"
#include "ui/scroll/ScrollModifiers.hpp"
#include "ui/scroll/ScrollState.hpp"
#include "ui/test/ComposeTester.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::ui::foundation {
namespace {

using graphics::Color;
using layout::Modifier;
using test::ComposeTester;
using namespace unit::literals;

// Rows (top, bottom inclusive) and columns (left, right inclusive) holding pixels of one colour.
struct Ink {
    int top = -1, bottom = -1, left = -1, right = -1;
    bool empty() const { return top < 0; }
};

Ink inkOf(const graphics::ImageBitmap& image, Color color) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != color)
                continue;
            if (ink.empty())
                ink = {y, y, x, x};
            ink.bottom = y;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
        }
    }
    return ink;
}

// How many pixels of two pictures of one size differ.
int differingPixels(const graphics::ImageBitmap& a, const graphics::ImageBitmap& b) {
    int wrong = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            wrong += a.pixel(x, y) != b.pixel(x, y);
    }
    return wrong;
}

// The chain of the tests: DotGothic16 as the base, Unifont last, and an 8-pixel pixel font as a second style.
class BasicTextTest : public ::testing::Test {
  protected:
    BasicTextTest() {
        platform::files::PosixFileSystem files;
        auto fonts = std::make_shared<text::FontCollection>();
        fonts->add("font:base", files.read(ORV_TEST_FONT_BASE, 64u << 20));
        fonts->add("font:unifont", files.read(ORV_TEST_FONT_LAST, 64u << 20));
        fonts->add("font:other", files.read(ORV_TEST_FONT_OTHER, 64u << 20));
        fonts->setFallbacks({"font:base", "font:unifont"});
        services_ = std::make_shared<TextServices>(fonts);
    }

    std::function<void()> withText(std::function<void()> content) {
        return [this, content = std::move(content)] {
            runtime::CompositionLocalProvider({LocalTextServices.provides(services_)}, content);
        };
    }

    static BasicTextOptions styled(Color color, float sp, const char* font = "font:base") {
        return {.style = {.color = color, .fontSize = unit::Sp{sp}, .fontFamily = font}};
    }

    std::shared_ptr<TextServices> services_;
};

TEST_F(BasicTextTest, TheHarnessFindsNodesByTextAlongsideTheirTags) {
    ComposeTester tester;
    tester.setContent(withText([] {
        layout::Column([] {
            BasicText("Hello", Modifier().testTag("greeting"));
            BasicText("World");
            BasicText("World");
        });
    }));
    const auto hello = tester.onNodeWithText("Hello");
    EXPECT_EQ(hello.config.testTag, "greeting");
    EXPECT_GT(hello.boundsInRoot.width(), 0);
    EXPECT_GT(hello.boundsInRoot.height(), 0);
    EXPECT_EQ(tester.onNodeWithText("ell", test::TextMatch::SUBSTRING).boundsInRoot, hello.boundsInRoot);
    EXPECT_THROW(tester.onNodeWithText("ell"), std::runtime_error);  // not the whole text
    EXPECT_THROW(tester.onNodeWithText("Missing"), std::runtime_error);
    const auto worlds = tester.onAllNodesWithText("World");
    ASSERT_EQ(worlds.size(), 2u);
    EXPECT_EQ(worlds[1].boundsInRoot.top, worlds[0].boundsInRoot.bottom);  // stacked by the Column
    EXPECT_THROW(tester.onNodeWithText("World"), std::runtime_error);
}

// Two texts of different fonts and sizes side by side. Aligned by baseline, the bottoms of their "H"s (which have
// no descender) share a row, though the big one starts higher:
//   RRR
//   R R  B B
//   RRR  BBB
//   R R  B B     <- one bottom row
// Top-aligned (the Row's default), their bottoms differ.
TEST_F(BasicTextTest, FirstBaselinesOfTwoStylesAlignInARow) {
    const Color red = Color::RED, blue = Color::BLUE;
    for (bool byBaseline : {true, false}) {
        ComposeTester tester({.width = 200, .height = 80});
        std::optional<text::TextLayoutResult> big, small;
        const Modifier aligned = byBaseline ? Modifier().alignByBaseline() : Modifier();
        tester.setContent(withText([&] {
            layout::Row([&] {
                auto bigOptions = styled(red, 16);
                bigOptions.onTextLayout = [&](const text::TextLayoutResult& r) { big = r; };
                BasicText("H", aligned, bigOptions);
                auto smallOptions = styled(blue, 8, "font:other");
                smallOptions.onTextLayout = [&](const text::TextLayoutResult& r) { small = r; };
                BasicText("H", aligned, smallOptions);
            });
        }));
        ASSERT_TRUE(big && small);
        ASSERT_NE(big->firstBaseline(), small->firstBaseline());
        const Ink r = inkOf(tester.captureToImage(), red), b = inkOf(tester.captureToImage(), blue);
        ASSERT_FALSE(r.empty());
        ASSERT_FALSE(b.empty());
        EXPECT_LT(r.right, b.left);
        if (byBaseline) {
            EXPECT_LT(r.top, b.top);
            EXPECT_EQ(r.bottom, b.bottom);
            // The small text moved down by the difference of the baselines.
            const auto nodes = tester.onAllNodesWithText("H");
            ASSERT_EQ(nodes.size(), 2u);
            EXPECT_EQ(nodes[0].boundsInRoot.top, 0);
            EXPECT_EQ(nodes[1].boundsInRoot.top, big->firstBaseline() - small->firstBaseline());
        } else {
            EXPECT_NE(r.bottom, b.bottom);
        }
    }
}

TEST_F(BasicTextTest, OneLineWithEllipsisStaysInsideTheWidth) {
    ComposeTester tester({.width = 200, .height = 60});
    std::optional<text::TextLayoutResult> laid;
    std::optional<text::TextLayoutResult> oneLine;
    tester.setContent(withText([&] {
        layout::Column([&] {
            auto options = styled(Color::BLACK, 16);
            options.maxLines = 1;
            options.overflow = text::TextOverflow::ELLIPSIS;
            options.onTextLayout = [&](const text::TextLayoutResult& r) { laid = r; };
            BasicText("A rather long title that cannot fit", Modifier().width(60_dp), options);
            auto single = styled(Color::RED, 16);
            single.onTextLayout = [&](const text::TextLayoutResult& r) { oneLine = r; };
            BasicText("A", {}, single);
        });
    }));
    ASSERT_TRUE(laid && oneLine);
    ASSERT_EQ(laid->lines.size(), 1u);
    EXPECT_TRUE(laid->lines[0].ellipsized);
    EXPECT_LE(laid->width, 60);
    const auto node = tester.onNodeWithText("A rather long title that cannot fit");
    EXPECT_EQ(node.boundsInRoot.width(), 60);
    EXPECT_EQ(node.boundsInRoot.height(), oneLine->height);
    const Ink ink = inkOf(tester.captureToImage(), Color::BLACK);
    ASSERT_FALSE(ink.empty());
    EXPECT_LT(ink.right, 60);
    EXPECT_LT(ink.bottom, oneLine->height);
}

TEST_F(BasicTextTest, SizesFollowTheTextIntrinsicsAndDensity) {
    ComposeTester tester({.width = 300, .height = 400, .density = {2, 1.5f}});
    std::optional<text::TextLayoutResult> narrowest;
    tester.setContent(withText([&] {
        layout::Column([&] {
            BasicText("", Modifier().testTag("empty"), styled(Color::BLACK, 8));
            BasicText("Ag", Modifier().testTag("line"), styled(Color::BLACK, 8));
            layout::Box(Modifier().width(layout::IntrinsicSize::MAX),
                        [&] { BasicText("two words", Modifier().testTag("max"), styled(Color::BLACK, 8)); });
            layout::Box(Modifier().width(layout::IntrinsicSize::MIN), [&] {
                auto options = styled(Color::BLACK, 8);
                options.onTextLayout = [&](const text::TextLayoutResult& r) { narrowest = r; };
                BasicText("two words", Modifier().testTag("min"), options);
            });
            text::AnnotatedString spanned =
                text::AnnotatedString::Builder().append("a").append("B", {.fontSize = 16.f}).build();
            BasicText(spanned, Modifier().testTag("span"), styled(Color::BLACK, 8));
        });
    }));
    // 8 sp at density 2 and font scale 1.5 is 24 px; the span's 16 sp is 48 px.
    const auto direct = [&](text::AnnotatedString t, float px) {
        return text::layoutText(services_->fonts(), {.text = std::move(t), .style = {"font:base", px, {}}});
    };
    const auto line = direct("Ag", 24.f);
    EXPECT_EQ(tester.onNodeWithTag("line").boundsInRoot.height(), line.height);
    EXPECT_EQ(tester.onNodeWithTag("empty").boundsInRoot.height(), line.height);
    EXPECT_EQ(tester.onNodeWithTag("max").boundsInRoot.width(), direct("two words", 24.f).maxIntrinsicWidth);
    ASSERT_TRUE(narrowest);
    EXPECT_EQ(tester.onNodeWithTag("min").boundsInRoot.width(), direct("words", 24.f).width);
    EXPECT_EQ(narrowest->lines.size(), 2u);
    const auto spanned =
        direct(text::AnnotatedString::Builder().append("a").append("B", {.fontSize = 48.f}).build(), 24.f);
    EXPECT_EQ(tester.onNodeWithTag("span").boundsInRoot.width(), spanned.width);
    EXPECT_EQ(tester.onNodeWithTag("span").boundsInRoot.height(), spanned.height);
}

TEST_F(BasicTextTest, DrawingIsClippedToTheNodeUnlessOverflowIsVisible) {
    for (auto overflow : {text::TextOverflow::CLIP, text::TextOverflow::VISIBLE}) {
        ComposeTester tester({.width = 120, .height = 40});
        tester.setContent(withText([&] {
            auto options = styled(Color::BLUE, 16);
            options.overflow = overflow;
            options.softWrap = false;
            BasicText("Wide unbroken text", Modifier().size(30_dp, 30_dp), options);
        }));
        const Ink ink = inkOf(tester.captureToImage(), Color::BLUE);
        ASSERT_FALSE(ink.empty());
        if (overflow == text::TextOverflow::CLIP) {
            EXPECT_LT(ink.right, 30);
        } else {
            EXPECT_GE(ink.right, 30);
        }
    }
}

TEST_F(BasicTextTest, ARecompositionWithTheSameTextReusesItsLayout) {
    ComposeTester tester;
    runtime::MutableState<int> unrelated(0);
    int layouts = 0;
    tester.setContent(withText([&] {
        (void)unrelated.value();
        auto options = styled(Color::BLACK, 16);
        options.onTextLayout = [&](const text::TextLayoutResult&) { ++layouts; };
        BasicText("Same", {}, options);
    }));
    const auto made = services_->measurer().layoutsMade();
    unrelated.setValue(1);
    tester.waitForIdle();
    EXPECT_GE(tester.recompositionCount(), 1u);
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(services_->measurer().layoutsMade(), made);
}

// A text composed again keeps its measurement (and the layout it draws) while its text, style and constraints are
// the same; a changed text, size, line limit or width measures it again. Either way the picture is the one a fresh
// composition of the new values draws (a kept text moved by its neighbour is drawn again from its kept layout).
TEST_F(BasicTextTest, ATextKeepsItsMeasurementOnlyWhileItsInputsAndConstraintsAreTheSame) {
    struct Shown {
        std::string text = "Kept text that wraps";
        Color color = Color::RED;
        float sp = 12.f;
        int maxLines = INT_MAX;
        float boxWidth = 60.f;
        float above = 4.f;
        int unrelated = 0;
        bool operator==(const Shown&) const = default;
    };
    struct Case {
        std::string name;
        std::function<void(Shown&)> change;
        std::optional<bool> measuresAgain;  // none: either is right (the colour does not change the layout)
    };
    const std::vector<Case> cases = {
        {"a recomposition with equal values", [](Shown& s) { ++s.unrelated; }, false},
        {"another text", [](Shown& s) { s.text = "Other words here"; }, true},
        {"its box moves down", [](Shown& s) { s.above = 9.f; }, false},
        {"another colour", [](Shown& s) { s.color = Color::BLUE; }, std::nullopt},
        {"another font size", [](Shown& s) { s.sp = 16.f; }, true},
        {"fewer lines", [](Shown& s) { s.maxLines = 1; }, true},
        {"a narrower box (other constraints)", [](Shown& s) { s.boxWidth = 40.f; }, true},
    };
    auto content = [this](const runtime::MutableState<Shown>& state) {
        return withText([&state] {
            const Shown& s = state.value();
            layout::Box(Modifier().offset(0_dp, unit::Dp{s.above}).width(unit::Dp{s.boxWidth}), {}, [&] {
                BasicText(s.text, Modifier().testTag("text"),
                          {.style = styled(s.color, s.sp).style, .maxLines = s.maxLines});
            });
        });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runtime::MutableState<Shown> state{Shown{}};
        ComposeTester tester({.width = 100, .height = 60, .background = Color::WHITE});
        tester.setContent(content(state));
        // The root's box, the text.
        const layout::LayoutNode& text = *tester.scene().root()->children()[0]->children()[0];
        const auto measures = text.measureCount();
        Shown next = state.peek();
        c.change(next);
        state.setValue(next);
        tester.waitForIdle();
        ASSERT_EQ(&text, tester.scene().root()->children()[0]->children()[0].get());
        if (c.measuresAgain)
            EXPECT_EQ(text.measureCount() > measures, *c.measuresAgain);

        runtime::MutableState<Shown> fresh{next};
        ComposeTester whole({.width = 100, .height = 60, .background = Color::WHITE});
        whole.setContent(content(fresh));
        EXPECT_EQ(tester.onNodeWithTag("text").boundsInRoot, whole.onNodeWithTag("text").boundsInRoot);
        const auto drawn = tester.captureToImage(), expected = whole.captureToImage();
        EXPECT_EQ(differingPixels(drawn, expected), 0);
        EXPECT_FALSE(inkOf(drawn, next.color).empty());
    }
}

// Rows of text in a scrolled column keep their measurements while the wheel moves them; each picture equals a fresh
// composition resting at the same scroll position.
TEST_F(BasicTextTest, TextRowsMovedByTheWheelDrawAsAFreshCompositionAtThatPosition) {
    auto content = [this](int initial, std::optional<scroll::ScrollState>* state) {
        return withText([initial, state] {
            auto scroll = scroll::rememberScrollState(initial);
            if (state)
                *state = scroll;
            layout::Column(Modifier().size(90_dp, 50_dp).then(scroll::verticalScroll(scroll)), {}, [] {
                for (int i = 0; i < 30; ++i) {
                    layout::Row([i] {
                        layout::Box(Modifier().size(4_dp).background(i % 2 ? Color::GREEN : Color::BLUE));
                        BasicText("Row " + std::to_string(i), {}, styled(Color::RED, 8));
                    });
                }
            });
        });
    };
    std::optional<scroll::ScrollState> state;
    ComposeTester tester({.width = 100, .height = 60, .background = Color::WHITE});
    tester.setContent(content(0, &state));
    for (float notches : {3.f, 2.f, -4.f}) {
        SCOPED_TRACE(notches);
        const auto measures = tester.measureCount();
        tester.scrollWheel({40, 25}, notches);
        tester.waitForIdle();
        ASSERT_GT(state->value(), 0);
        // The viewport's node and the root above it.
        EXPECT_LE(tester.measureCount(), measures + 2);
        ComposeTester fresh({.width = 100, .height = 60, .background = Color::WHITE});
        fresh.setContent(content(state->value(), nullptr));
        const auto drawn = tester.captureToImage(), expected = fresh.captureToImage();
        EXPECT_EQ(differingPixels(drawn, expected), 0);
        EXPECT_FALSE(inkOf(drawn, Color::RED).empty());
    }
}

// A text composed again damages its old and new bounds (grown by the overflow when it is visible), not the window;
// the picture drawn into that area alone equals one drawn whole.
TEST_F(BasicTextTest, ARecomposedTextDamagesOnlyItsBoundsAndThePictureStaysRight) {
    struct Case {
        std::string name;
        text::TextOverflow overflow;
        std::string before, after;
    };
    const std::vector<Case> cases = {
        {"a cut text that gets longer", text::TextOverflow::CLIP, "1:23", "10:24"},
        {"a cut text that gets shorter", text::TextOverflow::CLIP, "10:24", "1:2"},
        {"a visible overflow past a narrow box", text::TextOverflow::VISIBLE, "12:34", "56:78"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto content = [&](const runtime::MutableState<std::string>& shown) {
            return withText([&, shown] {
                layout::Column(Modifier(), {}, [&] {
                    layout::Box(Modifier().size(80_dp, 10_dp).background(Color::BLUE));
                    layout::Row(Modifier(), {}, [&] {
                        layout::Box(Modifier().size(10_dp).background(Color::GREEN));
                        layout::Box(Modifier().width(c.overflow == text::TextOverflow::VISIBLE ? 6_dp : 40_dp), {},
                                    [&] {
                                        BasicText(shown.value(), Modifier().testTag("time"),
                                                  {.style = styled(Color::RED, 12.f).style, .overflow = c.overflow});
                                    });
                        layout::Box(Modifier().size(10_dp).background(Color::GREEN));
                    });
                    layout::Box(Modifier().size(80_dp, 10_dp).background(Color::BLUE));
                });
            });
        };
        runtime::MutableState<std::string> shown(c.before);
        ComposeTester tester({.width = 100, .height = 60, .background = Color::WHITE});
        tester.setContent(content(shown));
        const unit::IntRect old = tester.onNodeWithTag("time").boundsInRoot;
        shown.setValue(c.after);
        tester.waitForIdle();
        const unit::IntRect now = tester.onNodeWithTag("time").boundsInRoot;
        const unit::IntRect damage = tester.scene().lastDamage();
        if (c.overflow == text::TextOverflow::CLIP) {
            EXPECT_EQ(damage, (unit::IntRect{std::min(old.left, now.left), std::min(old.top, now.top),
                                             std::max(old.right, now.right), std::max(old.bottom, now.bottom)}));
        } else {
            // Grown to the right and down only: the box above and the one to the left are not drawn again.
            EXPECT_TRUE(damage.intersect(now) == now);
            EXPECT_EQ(damage.left, now.left);
            EXPECT_EQ(damage.top, now.top);
        }
        runtime::MutableState<std::string> fresh(c.after);
        ComposeTester whole({.width = 100, .height = 60, .background = Color::WHITE});
        whole.setContent(content(fresh));
        const auto drawn = tester.captureToImage(), expected = whole.captureToImage();
        EXPECT_EQ(differingPixels(drawn, expected), 0);
        EXPECT_FALSE(inkOf(drawn, Color::RED).empty());
    }
}

TEST_F(BasicTextTest, TextWithoutTextServicesOrLinesIsRefused) {
    ComposeTester tester;
    EXPECT_THROW(tester.setContent([] { BasicText("x"); }), platform::errors::StateError);
    ComposeTester other;
    EXPECT_THROW(other.setContent(withText([&] { BasicText("x", {}, {.maxLines = 0}); })), std::invalid_argument);
}

// Each line's ink between the rows of its line box, measured against the text node's own bounds.
TEST_F(BasicTextTest, AlignmentPlacesEachLineAcrossTheNodesFinalWidth) {
    struct Gaps {
        int left, right;
    };
    auto lineGaps = [](const graphics::ImageBitmap& image, const unit::IntRect& node, const text::LineInfo& line) {
        Gaps gaps{-1, -1};
        for (int y = node.top + line.top; y < node.top + line.bottom; ++y) {
            for (int x = node.left; x < node.right; ++x) {
                if (image.pixel(x, y) != Color::BLUE)
                    continue;
                if (gaps.left < 0 || x - node.left < gaps.left)
                    gaps.left = x - node.left;
                gaps.right = gaps.right < 0 ? node.right - 1 - x : std::min(gaps.right, node.right - 1 - x);
            }
        }
        return gaps;
    };
    for (auto align : {text::TextAlign::START, text::TextAlign::CENTER, text::TextAlign::END}) {
        ComposeTester tester({.width = 200, .height = 80});
        std::vector<text::LineInfo> lines;
        tester.setContent(withText([&] {
            layout::Column([&] {
                auto options = styled(Color::BLUE, 16);
                options.style.textAlign = align;
                BasicText("42", Modifier().sizeIn(64_dp, unit::Dp{NAN}, unit::Dp{NAN}, unit::Dp{NAN}).testTag("value"),
                          options);
                options.onTextLayout = [&](const text::TextLayoutResult& r) { lines = r.lines; };
                BasicText("4\n4444", Modifier().width(100_dp).testTag("two"), options);
            });
        }));
        const auto& image = tester.captureToImage();
        const auto value = tester.onNodeWithTag("value").boundsInRoot;
        EXPECT_EQ(value.width(), 64);
        ASSERT_EQ(lines.size(), 2u);
        const Gaps single = lineGaps(image, value, lines[0]);
        const auto two = tester.onNodeWithTag("two").boundsInRoot;
        const Gaps first = lineGaps(image, two, lines[0]), second = lineGaps(image, two, lines[1]);
        ASSERT_GE(single.left, 0);
        ASSERT_GE(first.left, 0);
        ASSERT_GE(second.left, 0);
        switch (align) {
            case text::TextAlign::START:
                EXPECT_LE(single.left, 2);
                EXPECT_EQ(first.left, second.left);
                break;
            case text::TextAlign::CENTER:
                EXPECT_NEAR(single.left, single.right, 1);
                EXPECT_NEAR(first.left, first.right, 1);
                EXPECT_NEAR(second.left, second.right, 1);
                EXPECT_GT(first.left, second.left);
                break;
            case text::TextAlign::END:
                EXPECT_LE(single.right, 2);
                EXPECT_EQ(first.right, second.right);
                EXPECT_GT(first.left, second.left);
                break;
        }
    }
}

}  // namespace
}  // namespace orv::ui::foundation
