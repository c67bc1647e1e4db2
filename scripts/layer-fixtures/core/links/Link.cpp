#include "platform/text/Text.hpp"
