// Uses the check must let pass: its own module by name, by root path and by "../", a lower layer in both forms,
// system headers and a name the tree does not hold.
#include <linux/futex.h>
#include <vector>

#include <platform/text/Text.hpp>
#include "../model/Name.hpp"
#include "Name.hpp"
#include "core/model/Name.hpp"
#include "generated/Version.hpp"
#include "platform/text/Text.hpp"
