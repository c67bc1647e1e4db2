/*
 * Composes a modal dialog as a window holding the caller's content, a gap and a row of one or two
 * buttons. It keeps no open or closed state: back, an outside click and the buttons only run
 * callbacks, and the caller ends the dialog by no longer composing it.
 */
#include "design/component/OrvelDialog.hpp"

#include <cmath>

#include "design/component/OrvelButton.hpp"
#include "design/component/OrvelWindow.hpp"
#include "ui/layout/Box.hpp"
#include "ui/layout/RowColumn.hpp"
#include "ui/overlay/Dialog.hpp"

namespace orv::design::component {

using ui::layout::Modifier;
using ui::unit::Dp;

namespace {
constexpr Dp BUTTONS_GAP{8.f};
constexpr Dp BODY_TO_BUTTONS{16.f};
}  // namespace

void OrvelDialog(std::function<void()> onDismiss, const std::string& confirmText, std::function<void()> onConfirm,
                 const Modifier& modifier, const OrvelDialogOptions& options, const ui::layout::Content& content,
                 const ui::runtime::Site& site) {
    ui::runtime::group(site, [&] {
        // With `dismissible` false and `backDismisses` true, back dismisses but an outside click
        // does not; `backDismisses` adds nothing when `dismissible` is true.
        const ui::overlay::DialogProperties properties{
            .dismissOnBackPress = options.dismissible || options.backDismisses,
            .dismissOnClickOutside = options.dismissible};
        // `onDismiss` is not moved here, because the dismiss button may need it again.
        ui::overlay::Dialog(onDismiss, properties, [&] {
            // NAN stands in the two height places, so only the width is bounded.
            OrvelWindow(
                modifier.sizeIn(DialogMinWidth, Dp{NAN}, DialogMaxWidth, Dp{NAN}), {.title = options.title}, [&] {
                    content();
                    ui::layout::Spacer(Modifier().height(BODY_TO_BUTTONS));
                    // Aligned to the end rather than filling the width, so that a narrow body and its
                    // buttons leave the window at its narrowest.
                    ui::layout::Row(Modifier().align(ui::layout::HorizontalAlignment::END),
                                    {.horizontalArrangement = ui::layout::Arrangement::spacedBy(BUTTONS_GAP, 1.f),
                                     .verticalAlignment = ui::layout::VerticalAlignment::CENTER_VERTICALLY},
                                    [&] {
                                        // An empty `onDismissButton` tests false and falls back to
                                        // `onDismiss`. A set one replaces it for this button
                                        // alone; back and outside clicks still call `onDismiss`.
                                        if (options.dismissText)
                                            OrvelButton(*options.dismissText,
                                                        options.onDismissButton ? options.onDismissButton : onDismiss);
                                        OrvelButton(confirmText, onConfirm);
                                    });
                });
        });
    });
}

}  // namespace orv::design::component
