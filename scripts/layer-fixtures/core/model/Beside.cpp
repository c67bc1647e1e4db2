#include "testing/Fake.hpp"
