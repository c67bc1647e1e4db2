/*
 * Counts up from 1, so NavElement's default id 0 is never handed out.
 */
#include "ui/navigation/NavBackStack.hpp"

namespace orv::ui::navigation::detail {

uint64_t nextElementId() {
    static uint64_t next = 0;
    return ++next;
}

}  // namespace orv::ui::navigation::detail
