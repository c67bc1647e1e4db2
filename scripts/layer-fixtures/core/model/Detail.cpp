#include "platform/text/detail/Inner.hpp"
