// orveltide-decoder: the program's decoders in a process of their own, talking to the program over the socket it
// finds as descriptor HelperProcess::SOCKET_DESCRIPTOR; it takes no argument but "--probes" or "--probes-gsf" (a probe
// helper, for files of every other kind or for GSF songs) and reads no file.
#include "playback/decoders/DecoderChain.hpp"
#include "playback/isolated/helper/HelperMain.hpp"

int main(int argc, char** argv) {
    orv::playback::isolated::runHelper(argc, argv, orv::playback::decoders::makeDecoderChain);
}
