#pragma once

#include <memory>

#include "feature/player/NowPlayingScreen.hpp"
#include "playback/api/AudioOutputChoice.hpp"
#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::player {

// The sound-output button: a speaker that opens the list of outputs, the system default first and then the
// system's outputs by name, with a check mark at the one playback goes to; choosing one sends playback there, and
// an output that cannot be opened is told in a dialog, as is a chosen output that a start of playback could not
// open (the sound went to the system default). The speaker is in the accent colour while playback goes to an
// output other than the system default, and follows the output in use as it changes (an output that went away
// drops it at once). The list is read again every time the button is composed and after every choice. `modifier`
// goes on the button's box (the title bar makes it 44 dp square, and the button as wide). Composable.
void OutputChooser(const std::shared_ptr<playback::api::AudioOutputChoice>& choice,
                   const ui::layout::Modifier& modifier = {},
                   const ui::runtime::Site& site = ui::runtime::Site::current());

// What fills LocalOutputPicker: OutputChooser over `choice`.
OutputPicker outputPickerOf(std::shared_ptr<playback::api::AudioOutputChoice> choice);

}  // namespace orv::feature::player
