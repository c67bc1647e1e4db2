// orveltide-strings: turns a module's JSON string sources into its nine string table files and the C++
// accessors of its keys. Exits 1 with one line on standard error when a source breaks a rule, so the build
// stops there.
//
//   orveltide-strings --sources <module>/resources/strings --package <package> --namespace <c++ namespace>
//                     --tables <bundle folder> --code <folder of generated code>
#include "platform/files/PosixFileSystem.hpp"
#include "tools/strings/StringTableGenerator.hpp"

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <span>
#include <string>

namespace {

namespace strings = orv::tools::strings;

// Writes a file only when its bytes change, so that an unchanged table rebuilds nothing after it.
void writeIfChanged(orv::platform::files::FileSystem& fileSystem, const std::filesystem::path& file,
                    const std::string& content) {
    if (std::ifstream in(file, std::ios::binary); in) {
        const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (old == content) {
            return;
        }
    }
    fileSystem.createDirectories(file.parent_path());
    fileSystem.writeAtomically(file, orv::platform::files::asBytes(content), ".part");
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) {
        options[argv[i]] = argv[i + 1];
    }
    for (const char* required : {"--sources", "--package", "--namespace", "--tables", "--code"}) {
        if (!options.contains(required) || argc % 2 == 0) {
            std::cerr
                << "usage: orveltide-strings --sources DIR --package NAME --namespace NS --tables DIR --code DIR\n";
            return 2;
        }
    }
    try {
        const strings::ModuleSources sources = strings::readModuleSources(options["--sources"]);
        const strings::GeneratedModule module =
            strings::generateModule(sources, {.package = options["--package"], .cppNamespace = options["--namespace"]});
        orv::platform::files::PosixFileSystem fileSystem;
        for (const strings::GeneratedFile& table : module.tables) {
            writeIfChanged(fileSystem, std::filesystem::path(options["--tables"]) / table.path, table.content);
        }
        for (const strings::GeneratedFile& code : module.code) {
            writeIfChanged(fileSystem, std::filesystem::path(options["--code"]) / code.path, code.content);
        }
    } catch (const std::exception& error) {  // GeneratorError, IoError
        std::cerr << "orveltide-strings: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
