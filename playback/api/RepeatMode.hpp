#pragma once

#include "core/model/RepeatMode.hpp"

namespace orv::playback::api {

using core::model::nameOf;
using core::model::next;
using core::model::RepeatMode;

}  // namespace orv::playback::api
