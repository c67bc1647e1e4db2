#pragma once

#include "platform/log/Log.hpp"

namespace orv::core::catalog {

// The log of the catalog side: the catalog refresh, the add-on installer, the picture fetcher and the user's
// backups write their lines here.
using CatalogLog = platform::log::Log;

}  // namespace orv::core::catalog
