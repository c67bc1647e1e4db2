#include "misc/Pass.hpp"
