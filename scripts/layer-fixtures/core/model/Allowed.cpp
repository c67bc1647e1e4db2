// Uses the check must let pass: its own module by name, by root path and by "../", its own generated header, a
// lower layer in both forms and system headers.
#include <linux/futex.h>
#include <vector>

#include <platform/text/Text.hpp>
#include "../model/Name.hpp"
#include "Name.hpp"
#include "core/model/Name.hpp"
#include "core/model/Res.hpp"
#include "platform/text/Text.hpp"
