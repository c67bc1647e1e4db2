#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orv::shared::music {

// Test-only stand-ins for the GSF loader that comes later: enough to show that libmgba plays what the
// makers write.

// The tag lines of a PSF file's "[TAG]" block, keys as written; empty when there is none.
std::map<std::string, std::string> psfTags(const std::vector<uint8_t>& psf);

// The cartridge image of `song` with its libraries from `files` (by exact name): the "_lib" chain's
// programs first, then the song's own, each inflated to its load address. Throws std::runtime_error on
// anything it cannot follow, and on more than 8 library levels.
std::vector<uint8_t> assembleGsfImage(const std::map<std::string, std::vector<uint8_t>>& files,
                                      const std::string& song);

// Runs the image as a cartridge on mGBA's Game Boy Advance core (no BIOS) and returns `frames` stereo
// frames of 16-bit sound at `sampleRate`.
std::vector<int16_t> renderGbaImage(const std::vector<uint8_t>& image, int sampleRate, int frames);

}  // namespace orv::shared::music
