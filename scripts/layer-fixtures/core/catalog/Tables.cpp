#include "core/catalog/Res.hpp"
#include "feature/library/Res.hpp"
