#pragma once

namespace orv::testing::http {

// A port on 127.0.0.1 that was free a moment ago and has no listener: a connection to it is refused.
int closedPort();

}  // namespace orv::testing::http
