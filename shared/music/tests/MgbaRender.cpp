#include "shared/music/tests/MgbaRender.hpp"

// clang-format off
#include <mgba/flags.h>
#include <mgba/core/blip_buf.h>
#include <mgba/core/config.h>
#include <mgba/core/core.h>
#include <mgba/core/log.h>
#include <mgba/gba/core.h>
#include <mgba-util/vfs.h>
// clang-format on

#include <zlib.h>
#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace orv::shared::music {

namespace {

uint32_t le32(const std::vector<uint8_t>& b, std::size_t at) {
    if (at + 4 > b.size())
        throw std::runtime_error("PSF cut short");
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

std::vector<uint8_t> inflateAll(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> out(1 << 20);
    uLongf produced = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &produced, data, static_cast<uLong>(size)) != Z_OK) {
        throw std::runtime_error("GSF program does not inflate");
    }
    out.resize(produced);
    return out;
}

void load(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& name, int depth,
          std::vector<uint8_t>& image) {
    if (depth > 8)
        throw std::runtime_error("GSF libraries nest deeper than 8 levels");
    const auto found = files.find(name);
    if (found == files.end())
        throw std::runtime_error("missing GSF file " + name);
    const std::vector<uint8_t>& psf = found->second;
    if (psf.size() < 16 || std::memcmp(psf.data(), "PSF\x22", 4) != 0)
        throw std::runtime_error("not a GSF");
    const uint32_t reserved = le32(psf, 4);
    const uint32_t program = le32(psf, 8);
    if (16ull + reserved + program > psf.size())
        throw std::runtime_error("GSF cut short");

    const auto tags = psfTags(psf);
    if (const auto lib = tags.find("_lib"); lib != tags.end())
        load(files, lib->second, depth + 1, image);
    if (program == 0)
        return;
    const std::vector<uint8_t> section = inflateAll(psf.data() + 16 + reserved, program);
    if (section.size() < 12)
        throw std::runtime_error("GSF program header cut short");
    const uint32_t offset = le32(section, 4) & 0x1FFFFFF;
    const uint32_t size = le32(section, 8);
    if (12ull + size > section.size())
        throw std::runtime_error("GSF program shorter than it says");
    if (image.size() < offset + size)
        image.resize(offset + size, 0);
    std::copy_n(section.begin() + 12, size, image.begin() + offset);
}

void quiet(mLogger*, int, mLogLevel, const char*, va_list) {}

struct CoreDeleter {
    void operator()(mCore* core) const {
        mCoreConfigDeinit(&core->config);
        core->deinit(core);
    }
};

}  // namespace

std::map<std::string, std::string> psfTags(const std::vector<uint8_t>& psf) {
    std::map<std::string, std::string> tags;
    if (psf.size() < 16)
        return tags;
    const std::size_t at = 16ull + le32(psf, 4) + le32(psf, 8);
    if (at + 5 > psf.size() || std::memcmp(psf.data() + at, "[TAG]", 5) != 0)
        return tags;
    const std::string text(psf.begin() + static_cast<std::ptrdiff_t>(at + 5), psf.end());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        if (const std::size_t eq = line.find('='); eq != std::string::npos && eq > 0) {
            tags[line.substr(0, eq)] = line.substr(eq + 1);
        }
        start = end + 1;
    }
    return tags;
}

std::vector<uint8_t> assembleGsfImage(const std::map<std::string, std::vector<uint8_t>>& files,
                                      const std::string& song) {
    std::vector<uint8_t> image;
    load(files, song, 0, image);
    return image;
}

std::vector<int16_t> renderGbaImage(const std::vector<uint8_t>& image, int sampleRate, int frames) {
    // Declared before the core: the core reads the ROM from it until the core is destroyed.
    std::vector<uint8_t> rom = image;
    static mLogger silent{quiet, nullptr};
    mLogSetDefaultLogger(&silent);
    std::unique_ptr<mCore, CoreDeleter> core(GBACoreCreate());
    if (!core)
        throw std::runtime_error("mGBA made no core");
    if (!core->init(core.get())) {
        core.release();
        throw std::runtime_error("mGBA core did not initialise");
    }
    mCoreInitConfig(core.get(), nullptr);
    core->setAudioBufferSize(core.get(), 4096);
    blip_t* left = core->getAudioChannel(core.get(), 0);
    blip_t* right = core->getAudioChannel(core.get(), 1);
    blip_set_rates(left, core->frequency(core.get()), sampleRate);
    blip_set_rates(right, core->frequency(core.get()), sampleRate);

    VFile* file = VFileFromMemory(rom.data(), rom.size());
    if (!core->loadROM(core.get(), file)) {
        file->close(file);
        throw std::runtime_error("mGBA did not take the image");
    }
    core->reset(core.get());

    std::vector<int16_t> out(static_cast<std::size_t>(frames) * 2);
    int done = 0;
    while (done < frames) {
        while (blip_samples_avail(left) <= 0)
            core->runFrame(core.get());
        const int n = std::min(blip_samples_avail(left), frames - done);
        blip_read_samples(left, out.data() + 2 * done, n, 1);
        blip_read_samples(right, out.data() + 2 * done + 1, n, 1);
        done += n;
    }
    core.reset();
    return out;
}

}  // namespace orv::shared::music
