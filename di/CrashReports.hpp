#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace orv::di {

// Where the core hands a failure to the host's crash reporting. Until the host sets its recorder every text is
// dropped. Thread affinity: any thread (the recorder is called on the thread that met the failure).
class CrashReports {
  public:
    static void setRecorder(std::function<void(const std::string&)> recorder);
    static void record(std::string_view text);
};

}  // namespace orv::di
