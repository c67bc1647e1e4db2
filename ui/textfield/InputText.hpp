#pragma once

#include <string>
#include <string_view>

namespace orv::ui::textfield {

// Text from outside (typed, composed by an input method, pasted, set by an assistive tool) made safe to insert:
// ill-formed UTF-8 becomes U+FFFD and control characters are dropped. In a single-line field each line break
// (CR LF, CR, LF, U+2028, U+2029) and each tab becomes one space; elsewhere they are kept.
std::string cleanInputText(std::string_view raw, bool singleLine);

}  // namespace orv::ui::textfield
