// BasicTextField: an outer box (the caller's modifier, the focus target, keys, semantics, focus on press) holding
// the decoration, and the inner field the decorator places: one layout node whose policy lays out
// [selection] text [composition underline] [caret] on one line and places them shifted by the horizontal scroll.
//
// Each composition lays the shown text out (the text with the composition in place of the selection) through the
// text services' cache, so caret and selection positions are known before layout; the policy then takes the
// viewport width from its constraints and moves the scroll state by the least distance that keeps the caret in view.
// The caret's blink is a state read only by that layout (a hidden caret is measured empty), so blinking relayouts and
// redraws the caret's area alone, with no recomposition; the blink runs on delay timers restarted by every change.
// After each layout the caret's rectangle in the scene goes to the text input service when it moved.
#include "ui/textfield/BasicTextField.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/concurrent/Delay.hpp"
#include "platform/errors/StateError.hpp"
#include "platform/text/Utf16.hpp"
#include "ui/foundation/BasicText.hpp"
#include "ui/foundation/TextServices.hpp"
#include "ui/input/Clipboard.hpp"
#include "ui/input/Focus.hpp"
#include "ui/input/KeyInput.hpp"
#include "ui/input/PointerInput.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/ComposeScene.hpp"
#include "ui/layout/Layout.hpp"
#include "ui/runtime/Effects.hpp"
#include "ui/text/TextBoundaries.hpp"
#include "ui/text/TextHitTest.hpp"
#include "ui/textfield/InputText.hpp"
#include "ui/textfield/TextFieldEditing.hpp"

namespace orv::ui::textfield {

namespace {

using platform::concurrent::Task;
using unit::Constraints;

constexpr int64_t BLINK_MS = 500;
constexpr int64_t DOUBLE_CLICK_MS = 500;
constexpr float SELECTION_ALPHA = 0.4f;

// Equality takes part in the blink effect's key, so a change of composed text or of its cursor
// restarts the caret's blink.
struct Composing {
    std::string text;
    std::size_t cursor = 0;  // UTF-16 units into text
    bool operator==(const Composing&) const = default;
};

// What one composition decided, in pixels of the text's own coordinates (before scrolling).
struct Plan {
    std::shared_ptr<const text::TextLayoutResult> layout;
    std::u16string shown;
    // Both this and composingLength stay 0 without a composition, which makes toTextOffset return
    // each offset unchanged.
    std::size_t composingStart = 0;
    std::size_t composingLength = 0;
    int lineHeight = 0;
    int baseline = 0;
    int contentWidth = 0;
    int caretX = 0;
    int caretWidth = 0;
    // Whether a caret child is composed at all (focused and editable). The blink phase is
    // separate: it lives in FieldMemory::caretOn and changes the child's size, not its presence.
    bool caret = false;
    // Empty means that no child is composed for it, and FieldPolicy::measure tests the same field
    // to keep its child index in step.
    std::optional<std::pair<int, int>> selection;  // left, right
    std::optional<std::pair<int, int>> underline;

    // A shown offset as an offset of the state's text (a point inside the composition goes to its start).
    std::size_t toTextOffset(std::size_t shownOffset) const {
        if (shownOffset <= composingStart)
            return shownOffset;
        if (shownOffset >= composingStart + composingLength)
            return shownOffset - composingLength;
        return composingStart;
    }
};

// What outlives one composition.
struct FieldMemory {
    // The composition is kept here and stays out of the TextFieldState until a commit inserts it,
    // so dropping it needs no undo of the text.
    runtime::MutableState<std::optional<Composing>> composing{std::nullopt};
    runtime::MutableState<bool> caretOn{true};
    // The scroll the line was last placed at (the scroll state's value then).
    int scroll = 0;
    // Offset of the line inside the inner field when the field is taller than the line. Measure
    // writes it together with scroll, and both the hit test and the caret report read it.
    int top = 0;
    // Last rectangle sent to the text input service. It is emptied when the field is not focused,
    // so regaining focus reports again even if the caret has not moved.
    std::optional<unit::IntRect> reportedCaret;
    std::shared_ptr<const Plan> plan;
    int64_t lastPressMs = 0;
    input::Offset lastPressAt{};
    int clicks = 0;
};

// What the inner field's gesture reads at each event (the latest composition's).
struct GestureData {
    TextFieldState state;
    std::shared_ptr<FieldMemory> memory;
    bool enabled = true;

    // Turns a point in the inner field into an offset of the state's text by undoing the placement
    // done in measure: add the scroll, subtract the top. With scroll 30, a press at x 12.7 tests
    // text x 42. Needs a plan, which BasicTextField stores before it hands out the gesture data.
    std::size_t offsetAt(input::Offset at) const {
        const Plan& plan = *memory->plan;
        // Floor, not a plain cast: a cast would round -0.5 up to 0, while a drag just left of the
        // field should give -1.
        int x = static_cast<int>(std::floor(at.x)) + memory->scroll;
        int y = static_cast<int>(std::floor(at.y)) - memory->top;
        return plan.toTextOffset(text::offsetForPosition(*plan.layout, plan.shown, x, y));
    }
};

// Handles one press: places the caret, extends the selection with Shift, selects a segment on the
// second click and everything from the third on, then follows a drag until the pointers are
// released.
Task<void> selectionGesture(input::PointerInputScope scope) {
    auto down = co_await input::awaitFirstDown(scope, input::RequireUnconsumed::YES);
    auto data = scope.data<GestureData>();
    if (!data->enabled)
        co_return;
    down.consume();
    // memory and state are references into data, so data has to stay alive in this coroutine while
    // they are used.
    FieldMemory& memory = *data->memory;
    const TextFieldState& state = data->state;
    auto slop = scope.density().toPx(scope.viewConfiguration().touchSlop).value;
    input::Offset moved = down.position - memory.lastPressAt;
    // Each press is compared with the one before, not with the first of the series: presses at
    // 1000, 1300 and 1700 ms in one spot count 1, 2, 3. The clicks > 0 test keeps the zero
    // defaults from passing for an earlier press.
    bool again = memory.clicks > 0 && down.uptimeMs - memory.lastPressMs < DOUBLE_CLICK_MS &&
                 std::hypot(moved.x, moved.y) <= slop;
    memory.clicks = again ? memory.clicks + 1 : 1;
    memory.lastPressMs = down.uptimeMs;
    memory.lastPressAt = down.position;
    std::size_t at = data->offsetAt(down.position);
    std::size_t anchor = at;
    bool shift = scope.currentEvent().modifiers.shift;
    if (memory.clicks == 2) {
        auto word = text::segmentAt(state.units(), at);
        state.edit([&](TextFieldBuffer& b) { b.select({word.first, word.second}); });
        co_return;
    }
    if (memory.clicks > 2) {
        state.edit([](TextFieldBuffer& b) { b.selectAll(); });
        co_return;
    }
    // The selection's start is its fixed end, even when it runs backwards. With 2 to 5 selected, a
    // Shift press at 9 gives 2 to 9, and the drag below keeps 2 as the anchor.
    if (shift)
        anchor = state.selection().start;
    state.edit([&](TextFieldBuffer& b) { b.select({anchor, at}); });
    for (;;) {
        auto event = co_await scope.awaitPointerEvent();
        bool pressed = false;
        for (const auto& change : event.changes) {
            if (!change.pressed)
                continue;
            // Set before the movement test, so a pointer held still keeps the gesture going; the
            // loop ends on an event in which no pointer is pressed.
            pressed = true;
            if (change.positionChangeIgnoreConsumed() == input::Offset{})
                continue;
            // Fetched again for each move, because the edit made by the previous move may have
            // recomposed the field with a new plan and scroll.
            auto latest = scope.data<GestureData>();
            std::size_t to = latest->offsetAt(change.position);
            latest->state.edit([&](TextFieldBuffer& b) { b.select({anchor, to}); });
            change.consume();
        }
        if (!pressed)
            co_return;
    }
}

Task<void> innerGesture(input::PointerInputScope scope) {
    return input::awaitEachGesture(scope, selectionGesture);
}

// A press anywhere in the field (decoration included) focuses it.
Task<void> focusGesture(input::PointerInputScope scope) {
    return input::awaitEachGesture(scope, [](input::PointerInputScope s) -> Task<void> {
        // Accepts a consumed press, since selectionGesture in the inner field consumes its down;
        // requiring an unconsumed one would leave clicks on the text without focus.
        co_await input::awaitFirstDown(s, input::RequireUnconsumed::NO);
        if (auto target = s.data<input::FocusTarget>())
            std::const_pointer_cast<input::FocusTarget>(target)->requestFocus();
    });
}

Task<void> blink(runtime::MutableState<bool> on, bool active) {
    // Set before the active test, so each restart shows the caret at once: while typing or moving
    // it stays solid, and a blink stopped in its dark half does not leave the state off.
    on.setValue(true);
    if (!active)
        co_return;
    for (;;) {
        co_await platform::concurrent::delay(BLINK_MS);
        on.setValue(false);
        co_await platform::concurrent::delay(BLINK_MS);
        on.setValue(true);
    }
}

// Measures children by position, so the order here must match the one InnerField composes:
// selection, text, underline, caret, with the optional ones present under the same plan fields in
// both places.
class FieldPolicy final : public layout::MeasurePolicy {
  public:
    FieldPolicy(std::shared_ptr<const Plan> plan, std::shared_ptr<FieldMemory> memory, scroll::ScrollState scroll)
        : plan_(std::move(plan)), memory_(std::move(memory)), scroll_(std::move(scroll)) {}

    layout::MeasureResult measure(layout::MeasureScope& scope, std::span<layout::Measurable* const> children,
                                  const Constraints& c) override {
        const Plan& p = *plan_;
        FieldMemory& m = *memory_;
        // A bounded width is filled whole, so the viewport does not change as text is typed; with
        // no bound the field is as wide as its content.
        int width = c.hasBoundedWidth() ? c.maxWidth : c.constrainWidth(p.contentWidth);
        int height = c.constrainHeight(p.lineHeight);
        // Centres the line in extra height: height 40 and line height 20 give 10. If the field is
        // shorter than the line, 0 keeps the top of the line in view and the clip cuts the bottom.
        int top = std::max(0, (height - p.lineHeight) / 2);
        // The least scroll that shows the caret, within what the content allows. Writing it lays out once more,
        // which then finds it in place.
        int maxScroll = std::max(0, p.contentWidth - width);
        int scroll = std::min(scroll_.value(), maxScroll);
        // With content 300 and width 100, the maximum is 200. A caret 2 wide at 250 moves scroll 0
        // to 152, putting it at the right edge; a later caret at 40 moves 152 to 40, the left
        // edge. Positions between leave the scroll alone. This applies even when no caret is
        // drawn.
        if (p.caretX - scroll < 0)
            scroll = p.caretX;
        if (p.caretX + p.caretWidth - scroll > width)
            scroll = p.caretX + p.caretWidth - width;
        scroll = std::clamp(scroll, 0, maxScroll);
        scroll_.setLayout(maxScroll, width);
        // The guard ends the cycle of layouts: the pass caused by the write computes the same
        // value and writes nothing.
        if (scroll != scroll_.value())
            scroll_.scrollTo(scroll);
        m.scroll = scroll;
        m.top = top;
        // Reading caretOn during measure is what ties the blink to layout. Without a caret the
        // read is skipped, so the state is not observed.
        bool caretShown = p.caret && m.caretOn.value();
        size_t next = 0;
        // Gives the next child an exact size and shifts it by the scroll: x 250 at scroll 152
        // lands at 98. Negative sizes become 0, as when a selection's right position lies left of
        // its left one.
        auto place = [&](int x, int y, int w, int h) {
            auto& placeable = children[next++]->measure(Constraints::fixed(std::max(0, w), std::max(0, h)));
            layout::PlacementScope at;
            at.place(placeable, x - scroll, y);
        };
        if (p.selection)
            place(p.selection->first, top, p.selection->second - p.selection->first, p.lineHeight);
        {
            // Measured without bounds so the line keeps its full length; the clip set in
            // InnerField hides what falls outside the viewport.
            auto& text = children[next++]->measure(Constraints{0, Constraints::INFINITE, 0, Constraints::INFINITE});
            layout::PlacementScope at;
            at.place(text, -scroll, top);
        }
        if (p.underline)
            place(p.underline->first, top + p.baseline + 1, p.underline->second - p.underline->first,
                  scope.roundToPx(unit::Dp{1.f}));
        if (p.caret) {
            if (caretShown) {
                place(p.caretX, top, p.caretWidth, p.lineHeight);
            } else {
                // The child is still measured and placed while dark, at zero size, so that the
                // same children are laid out in both blink phases.
                place(p.caretX, top, 0, 0);
            }
        }
        return scope.layout(width, height, {}, top + p.baseline);
    }

  private:
    std::shared_ptr<const Plan> plan_;
    std::shared_ptr<FieldMemory> memory_;
    scroll::ScrollState scroll_;
};

// After each layout: tells the text input service where the caret is when it moved.
class CaretReporter final : public layout::AttachedElement {
  public:
    CaretReporter(std::shared_ptr<FieldMemory> memory, std::shared_ptr<input::FocusTarget> target)
        : memory_(std::move(memory)), target_(std::move(target)) {}
    // Relies on measure having stored scroll and top for this layout. With the field at 20 in the
    // root, caretX 250 and scroll 152, the rectangle's left is 118. Its width is at least 1, so it
    // is not empty even if the caret rounds to 0 pixels.
    void attach(std::shared_ptr<layout::ElementState>&, const layout::AttachContext& context) const override {
        FieldMemory& m = *memory_;
        auto* manager = target_->manager();
        if (!target_->peekFocused() || !manager || !manager->textInputService() || !m.plan) {
            m.reportedCaret.reset();
            return;
        }
        const Plan& p = *m.plan;
        unit::IntRect rect{context.boundsInRoot.left + p.caretX - m.scroll, context.boundsInRoot.top + m.top,
                           context.boundsInRoot.left + p.caretX - m.scroll + std::max(1, p.caretWidth),
                           context.boundsInRoot.top + m.top + p.lineHeight};
        if (m.reportedCaret == rect)
            return;
        m.reportedCaret = rect;
        manager->textInputService()->setCaretRect(rect);
    }

  private:
    std::shared_ptr<FieldMemory> memory_;
    std::shared_ptr<input::FocusTarget> target_;
};

// One line, no wrapping: these settings have to agree with those InnerField gives BasicText, or
// the caret and selection would be computed for a different layout than the one drawn.
text::TextLayoutInput layoutInput(const std::string& shown, const foundation::TextStyle& style,
                                  const unit::Density& density) {
    text::TextLayoutInput input;
    input.text = text::AnnotatedString(shown);
    input.style.fontFamily = style.fontFamily;
    input.style.fontSize = density.toPx(style.fontSize).value;
    if (style.lineHeight)
        input.style.lineHeight = density.toPx(*style.lineHeight).value;
    input.maxLines = 1;
    input.softWrap = false;
    return input;
}

// Builds the shown text, measures it and derives the pixel positions from that layout. Example:
// "hello" with 1 to 3 selected and "XY" composing shows "hXYlo", with composingStart 1 and
// composingLength 2; a composing cursor of 1 puts the caret at 2. The state itself is not edited.
std::shared_ptr<const Plan> planOf(const TextFieldState& state, const std::optional<Composing>& composing, bool caret,
                                   bool focused, const BasicTextFieldOptions& options,
                                   foundation::TextServices& services, const unit::Density& density) {
    auto plan = std::make_shared<Plan>();
    const std::u16string& units = state.units();
    TextRange selection = state.selection();
    // The end is the moving side of a selection. Dragging left from 8 to 3 stores start 8 and end
    // 3, so the caret is at 3; min() and max() are used wherever text order matters.
    std::size_t caretAt = selection.end;
    if (composing) {
        std::u16string inserted = platform::text::toUtf16(composing->text);
        plan->shown = units.substr(0, selection.min()) + inserted + units.substr(selection.max());
        plan->composingStart = selection.min();
        plan->composingLength = inserted.size();
        caretAt = selection.min() + std::min(composing->cursor, inserted.size());
    } else {
        plan->shown = units;
    }
    std::string shownText = composing ? platform::text::fromUtf16(plan->shown) : state.text();
    plan->layout = services.measurer().measure(layoutInput(shownText, options.textStyle, density));
    const auto& layout = *plan->layout;
    plan->lineHeight = layout.height;
    plan->baseline = layout.firstBaseline();
    plan->caretWidth = density.roundToPx(unit::Dp{2.f});
    plan->caretX = text::caretX(layout, caretAt);
    plan->caret = caret;
    // Includes the caret's own width, so a caret after the last character can be scrolled fully
    // into view: text 298 wide with a caret of 2 gives content 300.
    plan->contentWidth = std::max(text::caretX(layout, plan->shown.size()), plan->caretX + plan->caretWidth);
    // Left out during a composition, because the composed text has taken the selection's place and
    // the state's offsets no longer match the shown text.
    if (focused && !composing && !selection.collapsed())
        plan->selection = std::pair{text::caretX(layout, selection.min()), text::caretX(layout, selection.max())};
    if (composing && plan->composingLength > 0)
        plan->underline = std::pair{text::caretX(layout, plan->composingStart),
                                    text::caretX(layout, plan->composingStart + plan->composingLength)};
    return plan;
}

// A caller's handler replaces the default action and receives it as a function it may call. The
// default clears focus for SEARCH and DONE and does nothing for other actions or without a focus
// manager.
void runKeyboardAction(const BasicTextFieldOptions& options, input::FocusManager* focus) {
    ImeAction action = options.keyboardOptions.imeAction;
    auto performDefault = [action, focus] {
        if (focus && (action == ImeAction::SEARCH || action == ImeAction::DONE))
            focus->clearFocus();
    };
    if (options.onKeyboardAction) {
        options.onKeyboardAction(performDefault);
    } else {
        performDefault();
    }
}

// Keys withheld from the field during a composition. A key missing here goes on to applyEditingKey
// even while composing.
bool isEditingKey(input::Key key) {
    using input::Key;
    switch (key) {
        case Key::LEFT:
        case Key::RIGHT:
        case Key::UP:
        case Key::DOWN:
        case Key::HOME:
        case Key::END:
        case Key::BACKSPACE:
        case Key::DELETE:
        case Key::ENTER:
        case Key::NUMPAD_ENTER:
        case Key::ESCAPE:
        case Key::TAB:
        case Key::SPACE:
            return true;
        default:
            return false;
    }
}

void InnerField(const std::shared_ptr<const Plan>& plan, const std::shared_ptr<FieldMemory>& memory,
                const layout::Modifier& modifier, const BasicTextFieldOptions& options,
                const std::shared_ptr<input::FocusTarget>& target, const scroll::ScrollState& scrollState) {
    // The boxes set no size of their own; FieldPolicy gives them fixed constraints. The selection
    // comes before the text so that it is painted beneath it, and the caret comes last, on top.
    layout::Layout(modifier.then(std::make_shared<const CaretReporter>(memory, target)).clip(),
                   std::make_shared<FieldPolicy>(plan, memory, scrollState), [&] {
                       graphics::Color color = options.cursorColor;
                       if (plan->selection)
                           layout::Box(layout::Modifier().background(color.withAlphaFactor(SELECTION_ALPHA)));
                       foundation::BasicText(platform::text::fromUtf16(plan->shown), {},
                                             {.style = options.textStyle, .softWrap = false, .maxLines = 1});
                       if (plan->underline)
                           layout::Box(layout::Modifier().background(options.textStyle.color));
                       if (plan->caret)
                           layout::Box(layout::Modifier().background(color));
                   });
}

}  // namespace

void BasicTextField(const TextFieldState& state, const layout::Modifier& modifier, const BasicTextFieldOptions& options,
                    const runtime::Site& site) {
    runtime::group(site, [&] {
        auto services = foundation::LocalTextServices.current();
        input::FocusManager* focus = input::LocalFocusManager.current();
        input::Clipboard* clipboard = input::LocalClipboard.current();
        unit::Density density = layout::LocalDensity.current();
        auto target = input::rememberFocusTarget();
        // Remembered whether or not the caller supplies a source, as is the scroll state below, so
        // the set of remembered values does not depend on the options.
        auto& ownSource = runtime::remember([] { return input::MutableInteractionSource(); });
        input::MutableInteractionSource source = options.interactionSource.value_or(ownSource);
        auto memory = runtime::remember([] { return std::make_shared<FieldMemory>(); });
        scroll::ScrollState ownScroll = scroll::rememberScrollState();
        scroll::ScrollState scrollState = options.scrollState.value_or(ownScroll);

        // A read-only field can still be focused, selected in and sent keys, since those paths
        // test enabled; editable governs the caret, text input and the semantic setText.
        const bool editable = options.enabled && !options.readOnly;
        const bool singleLine = options.lineLimits == TextFieldLineLimits::SINGLE_LINE;
        const bool focused = target->isFocused();
        const std::optional<Composing> composing = memory->composing.value();
        const std::string& text = state.text();
        const TextRange selection = state.selection();

        // Typed, committed and composed text for the focused field.
        target->onTextInput =
            editable ? std::function<void(const input::TextInputEvent&)>([state, memory,
                                                                          singleLine](const input::TextInputEvent& e) {
                std::string clean = cleanInputText(e.text, singleLine);
                if (e.kind == input::TextInputEvent::Kind::COMMIT) {
                    // Ends the composition before inserting. The state's selection was untouched
                    // while composing, so the committed text replaces what the composition was
                    // covering. An empty commit just drops the composition.
                    memory->composing.setValue(std::nullopt);
                    if (!clean.empty())
                        insertOverSelection(state, clean);
                    return;
                }
                // Tested after cleaning, so composed text of which nothing remains also ends the
                // composition.
                if (clean.empty()) {
                    memory->composing.setValue(std::nullopt);
                    return;
                }
                // Taken before clean is moved from below. The cursor is clamped to the cleaned
                // text: with length 4, a cursor of 9 becomes 4 and -1 becomes 0.
                std::size_t length = platform::text::utf16Length(clean);
                std::size_t cursor = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, e.cursor)), length);
                memory->composing.setValue(Composing{std::move(clean), cursor});
            })
                     : std::function<void(const input::TextInputEvent&)>();

        auto plan = planOf(state, composing, focused && editable, focused, options, *services, density);
        // Stored before the layout that follows, so the caret reporter and the gestures work from
        // the same plan that FieldPolicy receives.
        memory->plan = plan;
        // A change in any of these keys restarts the blink: focus or editability, text, either end
        // of the selection, or the composition.
        runtime::LaunchedEffect(std::tuple(focused && editable, text, selection.start, selection.end, composing),
                                blink(memory->caretOn, focused && editable));

        EditingContext editing{!editable, singleLine, clipboard};
        auto onKey = [state, memory, editing, options, focus, enabled = options.enabled](const input::KeyEvent& e) {
            if (!enabled)
                return false;
            // While a composition shows, the input method owns the editing keys and Enter.
            if (memory->composing.peek() && isEditingKey(e.key))
                return true;
            // Holding Enter runs the action once: repeated downs are reported as handled but do
            // nothing, and the release is reported as unhandled.
            if (e.key == input::Key::ENTER || e.key == input::Key::NUMPAD_ENTER) {
                if (e.isDown() && !e.repeat)
                    runKeyboardAction(options, focus);
                return e.isDown();
            }
            return applyEditingKey(state, e, editing);
        };
        auto semantics = [state, options, focus, enabled = options.enabled, editable,
                          singleLine](layout::SemanticsConfiguration& c) {
            c.mergeDescendants = true;
            c.disabled = !enabled;
            c.editableText = state.text();
            // Offered for editable fields, and passed through the same cleaning as typed text. The
            // keyboard action below is offered whenever the field is enabled, read-only included.
            if (editable) {
                c.setText = [state, singleLine](const std::string& next) {
                    state.setTextAndPlaceCursorAtEnd(cleanInputText(next, singleLine));
                    return true;
                };
            }
            if (enabled) {
                c.onKeyboardAction = [options, focus] {
                    runKeyboardAction(options, focus);
                    return true;
                };
            }
        };
        // Losing focus discards the composed text without inserting it; the text it covered shows
        // again.
        auto onFocus = [memory](bool now) {
            if (!now)
                memory->composing.setValue(std::nullopt);
        };
        layout::Modifier outer = modifier.then(input::onFocusChanged(onFocus))
                                     .then(input::focusable(target, options.enabled, source))
                                     .then(input::onKeyEvent(onKey))
                                     .semantics(semantics)
                                     .then(input::pointerInput(options.enabled, focusGesture, target));
        auto gestureData = std::make_shared<GestureData>(GestureData{state, memory, options.enabled});
        layout::Modifier inner = input::pointerInput(0, innerGesture, gestureData);

        // Counts calls made while the Box composes its content. Zero would leave no inner field,
        // and two would have both share one scroll and one FieldMemory.
        int composed = 0;
        // Captures locals by reference, so a decorator has to call it during this composition and
        // not keep it for later.
        auto innerTextField = [&] {
            ++composed;
            InnerField(plan, memory, inner, options, target, scrollState);
        };
        layout::Box(outer, [&] {
            if (options.decorator) {
                options.decorator(innerTextField);
            } else {
                innerTextField();
            }
        });
        if (composed != 1)
            throw platform::errors::StateError(
                "The text field's decorator must compose the inner text field exactly once");
    });
}

}  // namespace orv::ui::textfield
