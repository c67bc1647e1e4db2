#include "Pass.hpp"
