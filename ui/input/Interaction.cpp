#include "ui/input/Interaction.hpp"

#include <algorithm>

namespace orv::ui::input {

MutableInteractionSource::MutableInteractionSource() : impl_(std::make_shared<Impl>()) {}

void MutableInteractionSource::emit(const Interaction& interaction) const {
    auto& open = impl_->openPresses;
    using Kind = Interaction::Kind;
    if (interaction.kind == Kind::PRESS) {
        open.push_back(interaction.pressId);
    } else if (interaction.kind == Kind::RELEASE || interaction.kind == Kind::CANCEL) {
        std::erase(open, interaction.pressId);
    }
    impl_->pressCount.setValue(static_cast<int>(open.size()));
    impl_->flow.tryEmit(interaction);
}

}  // namespace orv::ui::input
