#pragma once

#include <functional>
#include <string>

#include "platform/concurrent/StateFlow.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::app::frame {

// Composes `content` in the app language (core::localization::AppLanguageFlow): the resource environment of its
// tag, the surrounding environment's theme and density kept, and `content` keyed by the tag, so a new language
// drops everything remembered below and every text is looked up again; what is remembered as saveable (scroll
// positions, the screens of the back stack) is handed to the content composed anew. Only reads the flow.
// Composable.
void InAppLanguage(const platform::concurrent::StateFlow<std::string>& language, const std::function<void()>& content,
                   const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::app::frame
