#pragma once

#include <exception>
#include <string_view>

namespace orv::core::catalog {

// The log of the catalog side: the catalog refresh, the add-on installer, the picture fetcher and the user's
// backups write their lines here. Implementations accept calls from any thread.
class CatalogLog {
  public:
    virtual ~CatalogLog() = default;

    // A failure, with the error that caused it.
    virtual void error(std::string_view message, const std::exception& error) = 0;
    // An ordinary event.
    virtual void info(std::string_view message) = 0;
    // A problem that did not stop the work.
    virtual void warn(std::string_view message) = 0;
};

}  // namespace orv::core::catalog
