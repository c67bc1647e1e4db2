#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "ui/resources/FormatArgument.hpp"
#include "ui/resources/LocalizedResource.hpp"
#include "ui/resources/ResourceEnvironment.hpp"
#include "ui/resources/ResourceLookup.hpp"
#include "ui/runtime/CompositionLocal.hpp"

namespace orv::ui::foundation {

// What resources are chosen by: language (with script and region), dark theme and density. Without a provider:
// the system's preferred language (SystemLanguage.hpp), a light theme and the content's density.
extern const runtime::CompositionLocal<resources::ResourceEnvironment> LocalResourceEnvironment;

// Where texts are looked up. Without a provider every text shows its key.
inline const runtime::CompositionLocal<std::shared_ptr<const resources::ResourceLookup>> LocalResourceLookup =
    runtime::compositionLocalOf<std::shared_ptr<const resources::ResourceLookup>>([] { return nullptr; });

// The text of `resource` in the current environment with its placeholders replaced by `arguments` (shown as
// stored when there are none). Never throws: a missing or damaged entry is logged by the lookup and shows the
// default text, then the key.
std::string stringResource(const resources::TextResource& resource,
                           std::span<const resources::FormatArgument> arguments = {});
template <typename... Arguments>
requires(sizeof...(Arguments) > 0) std::string
    stringResource(const resources::TextResource& resource, const Arguments&... arguments) {
    const std::array<resources::FormatArgument, sizeof...(Arguments)> all{resources::FormatArgument(arguments)...};
    return stringResource(resource, std::span<const resources::FormatArgument>(all));
}

// The text of the quantity's plural category in the current environment (else the "other" text), with the
// placeholders replaced. Never throws, as stringResource.
std::string pluralStringResource(const resources::PluralResource& resource, std::int64_t quantity,
                                 std::span<const resources::FormatArgument> arguments = {});
template <typename... Arguments>
requires(sizeof...(Arguments) > 0) std::string
    pluralStringResource(const resources::PluralResource& resource, std::int64_t quantity,
                         const Arguments&... arguments) {
    const std::array<resources::FormatArgument, sizeof...(Arguments)> all{resources::FormatArgument(arguments)...};
    return pluralStringResource(resource, quantity, std::span<const resources::FormatArgument>(all));
}

}  // namespace orv::ui::foundation
