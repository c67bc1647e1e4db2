#include "ui/input/Interaction.hpp"

#include <algorithm>

namespace orv::ui::input {

MutableInteractionSource::MutableInteractionSource() : impl_(std::make_shared<Impl>()) {}

void MutableInteractionSource::emit(const Interaction& interaction) const {
    auto& open = impl_->openPresses;
    if (interaction.kind == Interaction::Kind::FOCUS || interaction.kind == Interaction::Kind::UNFOCUS) {
        impl_->focused.setValue(interaction.kind == Interaction::Kind::FOCUS);
        impl_->flow.tryEmit(interaction);
        return;
    }
    if (interaction.kind == Interaction::Kind::PRESS) {
        open.push_back(interaction.pressId);
    } else {
        std::erase(open, interaction.pressId);
    }
    impl_->pressCount.setValue(static_cast<int>(open.size()));
    impl_->flow.tryEmit(interaction);
}

}  // namespace orv::ui::input
