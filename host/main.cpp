// The program: `orveltide [--quick-action=<type>]`.
#include <iostream>

#include "host/DesktopHost.hpp"

int main(int argc, char** argv) {
    const auto arguments = orv::host::parseArguments(argc, argv);
    if (!arguments) {
        std::cerr << orv::host::USAGE << std::endl;
        return 2;
    }
    orv::host::blockQuitSignals();
    const auto environment = orv::linux::systemEnvironment();
    return orv::host::runDesktopHost(
        {.arguments = *arguments, .bundle = orv::host::bundleFolder(environment), .environment = environment});
}
