// orveltide-decoder: the program's decoders in a process of their own. Its standard input and output are the
// socket to the program; it takes no arguments and reads no file.
#include "playback/isolated/helper/HelperMain.hpp"
#include "playback/linux/DecoderChain.hpp"

int main() {
    orv::playback::isolated::runHelper(orv::playback::linux::makeDecoderChain);
}
