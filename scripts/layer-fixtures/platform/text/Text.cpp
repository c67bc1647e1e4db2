#include "platform/text/Text.hpp"
#include "platform/text/detail/Inner.hpp"
