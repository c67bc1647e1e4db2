#include "playback/player/EngineReport.hpp"
#include "platform/lang/Overloaded.hpp"

#include <sstream>

namespace orv::playback::player {
using platform::lang::Overloaded;

std::optional<std::int32_t> generationOf(const EngineReport& report) {
    return std::visit(Overloaded{
                          [](const reports::Loaded& r) -> std::optional<std::int32_t> { return r.generation; },
                          [](const reports::Position& r) -> std::optional<std::int32_t> { return r.generation; },
                          [](const reports::Sought& r) -> std::optional<std::int32_t> { return r.generation; },
                          [](const reports::Ended& r) -> std::optional<std::int32_t> { return r.generation; },
                          [](const reports::Failed& r) -> std::optional<std::int32_t> { return r.generation; },
                          [](const auto&) -> std::optional<std::int32_t> { return std::nullopt; },
                      },
                      report);
}

std::ostream& operator<<(std::ostream& out, const EngineReport& report) {
    std::visit(Overloaded{
                   [&](const reports::Loaded& r) { out << "Loaded(generation=" << r.generation << ')'; },
                   [&](const reports::Position& r) {
                       out << "Position(generation=" << r.generation << ", positionMs=" << r.positionMs << ')';
                   },
                   [&](const reports::Sought& r) {
                       out << "Sought(generation=" << r.generation << ", positionMs=" << r.positionMs << ')';
                   },
                   [&](const reports::Ended& r) { out << "Ended(generation=" << r.generation << ')'; },
                   [&](const reports::Failed& r) {
                       out << "Failed(generation=" << r.generation << ", message=" << r.message << ", kind=" << r.kind
                           << ')';
                   },
                   [&](const reports::Interrupted&) { out << "Interrupted"; },
                   [&](const reports::Resumed&) { out << "Resumed"; },
                   [&](const reports::OutputLost&) { out << "OutputLost"; },
               },
               report);
    return out;
}

std::string toString(const EngineReport& report) {
    std::ostringstream out;
    out << report;
    return out.str();
}

}  // namespace orv::playback::player
