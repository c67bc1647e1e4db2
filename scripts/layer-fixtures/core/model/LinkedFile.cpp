#include "core/model/LinkedRow.hpp"
