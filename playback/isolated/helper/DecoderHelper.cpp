// orveltide-decoder: the program's decoders in a process of their own. Its standard input and output are the
// socket to the program; it takes no argument but "--probes" or "--probes-gsf" (a probe helper, for files of every
// other kind or for GSF songs) and reads no file.
#include "playback/decoders/DecoderChain.hpp"
#include "playback/isolated/helper/HelperMain.hpp"

int main(int argc, char** argv) {
    orv::playback::isolated::runHelper(argc, argv, orv::playback::decoders::makeDecoderChain);
}
