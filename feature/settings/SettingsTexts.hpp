#pragma once

#include <string>

#include "ui/layout/Modifier.hpp"
#include "ui/runtime/Composer.hpp"

namespace orv::feature::settings {

// The three kinds of small text the settings screens share. Composables.
// A hint: caption style, dimmed.
void Hint(const std::string& text, const ui::runtime::Site& site = ui::runtime::Site::current());
// A heading inside a dialog: label style, dimmed.
void SectionLabel(const std::string& text, const ui::runtime::Site& site = ui::runtime::Site::current());
// What a status or outcome line says, and whether it tells of a failure.
struct StatusText {
    std::string text;
    bool failure = false;
    bool operator==(const StatusText&) const = default;
};
// A status or outcome line: caption style; a failure in the accent colour (the colour of errors), anything else
// in the text colour.
void StatusLine(const StatusText& status, const ui::layout::Modifier& modifier = {},
                const ui::runtime::Site& site = ui::runtime::Site::current());

}  // namespace orv::feature::settings
